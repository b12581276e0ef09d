#pragma once

// Everything Halyx knows about one installed mod, version by version, as text a user can read
// or copy when something about the mod looks wrong.

#include "halyx/state/mod_metadata.h"
#include "models/mod.h"
#include "mod_manager/version_checker.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct DebugInfoRow {
    QString label;
    QString value;
    bool operator==(const DebugInfoRow&) const = default;
};

// One installed variant.
struct DebugInfoCard {
    // The name (the id without one) and the version.
    QString title;
    // id, version with the version checker's, internal id, folder, icon.
    QList<DebugInfoRow> identity;
    QString modInfo;
    QString versionCheckerLocal;
    QString versionCheckerRemote;
    // Whole mod and this version.
    QList<DebugInfoRow> metadata;
    QString searchTags;
    bool operator==(const DebugInfoCard&) const = default;
};

// The cards of the mod's variants, the highest version first. `results` are the cached remote
// checks by variant id; `metadata` is none while it has not loaded.
QList<DebugInfoCard> debugInfoCards(const Mod& mod, const QMap<QString, RemoteVersionCheckResult>& results,
                                    const std::optional<ModsMetadata>& metadata);

// The same from the application's state.
QList<DebugInfoCard> debugInfoCards(ProviderContainer& container, const Mod& mod);
