#pragma once

// One mod of an install link after it was looked up: what to show the user and what to
// download. Also the checks of whether an installed mod already satisfies an entry, and the
// look-up itself (a version file is fetched; a direct download is taken as it is).

#include "halyx/links/deep_link.h"
#include "models/mod.h"
#include "models/version.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class HalyxHttpClient;

struct ResolvedModEntry {
    DeepLinkModEntry entry;
    // The mod's name from its version file.
    std::optional<QString> modName;
    // The version file's version, else the entry's own.
    std::optional<QString> version;
    // The version file's download address when valid, else the entry's own address.
    QUrl downloadUrl;
    bool alreadyInstalled = false;
    // Why it cannot be installed; none when it can.
    std::optional<QString> error;

    // The name, else the address's last path segment without extension (encoded), else its host.
    QString displayName() const;
    bool isInstallable() const { return !error && !alreadyInstalled; }
    bool isSelectable() const { return !error; }
    QString key() const { return entry.key(); }
    bool operator==(const ResolvedModEntry&) const = default;
};

// The contents of a pending confirmation: the links' main mods and their dependencies.
struct DeepLinkConfirmData {
    QList<ResolvedModEntry> mods;
    QList<ResolvedModEntry> dependencies;
    bool operator==(const DeepLinkConfirmData&) const = default;
};

// The installed version that an entry (found by id, or by its version file) has; none when no
// such mod is installed or it has no version.
std::optional<Version> installedVersionForDependency(const QList<Mod>& mods, const DeepLinkModEntry& entry);
// An installed mod has at least the entry's version (any version when the entry names none).
bool isDependencySatisfied(const QList<Mod>& mods, const DeepLinkModEntry& entry);

// Whether the mod of a version file (matched by id or by its version-file address) is
// installed at least at the file's version.
bool isVersionFileInstalled(const QList<Mod>& mods, const VersionCheckerInfo& info, const QUrl& address,
                            const std::optional<QString>& id);
// Whether the mod of this id is installed at least at this version; never without an id.
bool isDirectDownloadInstalled(const QList<Mod>& mods, const std::optional<QString>& id,
                               const std::optional<QString>& version);

// Looks an entry up. Never fails: a fault is the result's `error`.
QCoro::Task<ResolvedModEntry> resolveDeepLinkEntry(DeepLinkModEntry entry, std::shared_ptr<HalyxHttpClient> client,
                                                   QList<Mod> mods, bool isDependency);
