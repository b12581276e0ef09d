#pragma once

// Small hand-made variants and mods for the version checker and sort value tests.

#include "mod_manager/version_checker.h"
#include "models/mod.h"
#include "models/mod_variant.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The version-checker file of a variant: its remote address and version.
inline VersionCheckerInfo checkerInfo(const QString& masterUrl, int major, int minor, int patch = 0,
                                      std::optional<QString> changelogUrl = std::nullopt) {
    VersionCheckerInfo info;
    info.modName = QStringLiteral("mod");
    info.masterVersionFile = masterUrl;
    info.modVersion = VersionObject{Json(major), Json(minor), Json(patch)};
    info.changelogURL = std::move(changelogUrl);
    return info;
}

inline ModVariant makeVariant(const QString& id, const QString& version, std::optional<VersionCheckerInfo> checker = {},
                              bool inPlace = true) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = id + QStringLiteral(" name");
    variant.modInfo.version = Version::parse(version);
    variant.versionCheckerInfo = std::move(checker);
    variant.modFolder = QStringLiteral("/mods/") + id + QLatin1Char('-') + version;
    variant.hasNonBrickedModInfo = inPlace;
    return variant;
}

// A result made `minutesAgo` minutes before now with the given remote version.
inline RemoteVersionCheckResult resultFor(const ModVariant& variant, std::optional<VersionCheckerInfo> remote,
                                          int minutesAgo = 0) {
    RemoteVersionCheckResult result(variant.versionCheckerInfo, std::move(remote),
                                    variant.versionCheckerInfo ? variant.versionCheckerInfo->masterVersionFile
                                                               : std::nullopt,
                                    QDateTime::currentDateTimeUtc().addSecs(-60LL * minutesAgo));
    result.zuliId = variant.zuliId();
    return result;
}
