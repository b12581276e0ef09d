/*
 * Turns a link entry into what the user can be shown and what would be downloaded, and decides
 * whether the installed mods already cover it. The look-up starts from the entry's own version and
 * address and, for a version file, replaces them with what the fetched file says. The installed
 * checks share one search by id or version-file address and then compare versions. Faults of the
 * fetch end up as text in the result, next to whatever was known before.
 */
#include "halyx/links/resolved_mod_entry.h"

#include "l10n/app_localizations.h"
#include "mod_manager/version_checker.h"
#include "utils/logging.h"
#include "utils/net/fix_url.h"
#include "utils/net/http_client.h"

#include <QFileInfo>

QString ResolvedModEntry::displayName() const {
    if (modName) return *modName;
    // The encoded path keeps an escaped slash (%2F) from splitting the segment.
    // "/files/Cool%20Mod.1.2.zip" gives "Cool%20Mod.1.2"; "/files/" and "/.version" leave an empty
    // stem, so the host is used.
    const QString path = entry.url.path(QUrl::FullyEncoded);
    const QString last = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? last.left(dot) : (dot == 0 ? QString() : last);
    return stem.isEmpty() ? entry.url.host() : stem;
}

namespace {

// The keys must already have gone through fixUrl, as the variant's address does here; otherwise
// equal files would not match.
bool sameVersionFile(const ModVariant& variant, const QStringList& keys) {
    if (!variant.versionCheckerInfo || !variant.versionCheckerInfo->masterVersionFile) return false;
    return keys.contains(fixUrl(*variant.versionCheckerInfo->masterVersionFile));
}

// Returns the first mod in list order that matches by either test. The pointer goes into `mods`,
// so it is valid only while that list lives unchanged.
const Mod* findMod(const QList<Mod>& mods, const std::optional<QString>& id, const QStringList& versionFileKeys) {
    for (const Mod& mod : mods) {
        if (id && *id == mod.id()) return &mod;
        if (versionFileKeys.isEmpty()) continue;
        for (const ModVariant& variant : mod.modVariants()) {
            if (sameVersionFile(variant, versionFileKeys)) return &mod;
        }
    }
    return nullptr;
}

std::optional<Version> ownVersion(const ModVariant& variant) {
    if (std::optional<Version> checker = variant.versionCheckerVersion()) return checker;
    return variant.modInfo.version;
}

}  // namespace

std::optional<Version> installedVersionForDependency(const QList<Mod>& mods, const DeepLinkModEntry& entry) {
    const QStringList keys =
        entry.source == DeepLinkModSource::versionFile ? QStringList{fixUrl(entry.url.toString())} : QStringList{};
    const Mod* mod = findMod(mods, entry.id, keys);
    if (!mod) return std::nullopt;
    const std::optional<ModVariant> highest = mod->findHighestVersion();
    if (!highest) return std::nullopt;
    return ownVersion(*highest);
}

bool isDependencySatisfied(const QList<Mod>& mods, const DeepLinkModEntry& entry) {
    const std::optional<Version> installed = installedVersionForDependency(mods, entry);
    // An installed mod without a known version also ends here, unlike in the two checks below,
    // which count such a mod as installed.
    if (!installed) return false;
    if (!entry.version) return true;
    return installed->compareTo(Version::parse(*entry.version, false)) >= 0;
}

bool isVersionFileInstalled(const QList<Mod>& mods, const VersionCheckerInfo& info, const QUrl& address,
                            const std::optional<QString>& id) {
    // The file may be known by the link's address or by the master address it names itself, so
    // either one finds the mod.
    QStringList keys{fixUrl(address.toString())};
    if (info.masterVersionFile) keys << fixUrl(*info.masterVersionFile);
    const Mod* mod = findMod(mods, id, keys);
    if (!mod) return false;
    if (!info.modVersion) return true;
    bool anyCompared = false;
    for (const ModVariant& variant : mod->modVariants()) {
        if (!variant.versionCheckerInfo || !variant.versionCheckerInfo->modVersion) continue;
        anyCompared = true;
        if (variant.versionCheckerInfo->modVersion->compareTo(info.modVersion) >= 0) return true;
    }
    // With no variant to compare, the mod's presence is enough; once one was compared and found
    // older, the answer is false.
    return !anyCompared;
}

bool isDirectDownloadInstalled(const QList<Mod>& mods, const std::optional<QString>& id,
                               const std::optional<QString>& version) {
    if (!id) return false;
    const Mod* mod = findMod(mods, id, {});
    if (!mod) return false;
    if (!version) return true;
    const Version wanted = Version::parse(*version, false);
    bool anyCompared = false;
    for (const ModVariant& variant : mod->modVariants()) {
        const std::optional<Version> own = ownVersion(variant);
        if (!own) continue;
        anyCompared = true;
        if (own->compareTo(wanted) >= 0) return true;
    }
    return !anyCompared;
}

// The parameters are taken by value because they are still needed after the fetch has suspended
// the coroutine.
QCoro::Task<ResolvedModEntry> resolveDeepLinkEntry(DeepLinkModEntry entry, std::shared_ptr<HalyxHttpClient> client,
                                                   QList<Mod> mods, bool isDependency) {
    // A dependency only has to meet the version the link asks for: with 1.0 required, 1.2
    // installed and 1.5 in the version file it counts as installed, while a main mod would be
    // offered as an update.
    const bool satisfied = isDependency && isDependencySatisfied(mods, entry);
    ResolvedModEntry resolved{entry, std::nullopt, entry.version, entry.url, satisfied, std::nullopt};
    if (entry.source == DeepLinkModSource::directDownload) {
        resolved.alreadyInstalled = satisfied || isDirectDownloadInstalled(mods, entry.id, entry.version);
        co_return resolved;
    }
    try {
        auto fetching = fetchRemoteVersionCheckerInfo(entry.url.toString(), client);
        const VersionCheckerInfo info = co_await fetching;
        // Set before the download address is examined, so an installed mod can carry an error as
        // well.
        resolved.alreadyInstalled = satisfied || isVersionFileInstalled(mods, info, entry.url, entry.id);
        resolved.modName = info.modName;
        if (info.modVersion) resolved.version = info.modVersion->toString();
        if (info.hasDirectDownload()) {
            if (const std::optional<QUrl> download = validateHttpUrl(*info.directDownloadURL)) {
                resolved.downloadUrl = *download;
            } else {
                resolved.error = appText("links.error.invalidDownloadLink"_msg);
            }
        } else {
            resolved.error = appText("links.error.noDownloadLink"_msg);
        }
    } catch (const VersionFileFetchException& failure) {
        resolved.error = appText("links.error.fetchStatus"_msg).arg(failure.statusCode());
    } catch (...) {
        Fimber::w(QStringLiteral("Error fetching .version file: ") + addressForLog(entry.url.toString()),
                  std::current_exception());
        resolved.error = appText("links.error.unreadable"_msg);
    }
    co_return resolved;
}
