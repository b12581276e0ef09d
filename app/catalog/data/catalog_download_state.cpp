/*
 * Reduces a catalog entry, the mod installed for it and its update check to the single choice a
 * card's button runs. The candidates come first, the primary, tie set and browse page are picked
 * from them, and the state is then decided from those picks and from whether a mod is installed.
 */
#include "catalog/data/catalog_download_state.h"

CatalogDownloadChoice resolveCatalogDownload(const ModRepoEntry& entry, const std::optional<Mod>& installedMod,
                                             const std::optional<VersionCheckComparison>& updateCheck,
                                             const std::optional<ForumLlmMod>& llmMod, bool updateMuted) {
    CatalogDownloadChoice choice;
    const std::optional<VersionCheckerInfo> remote =
        updateCheck && updateCheck->remoteVersionCheck ? updateCheck->remoteVersionCheck->remoteVersion : std::nullopt;
    choice.candidates = resolveDownloadCandidates(entry, llmMod, remote);
    choice.primary = primaryCandidate(choice.candidates);
    choice.tieSet = primaryTieSet(choice.candidates);
    // The earliest candidate in list order wins, so the order given by resolveDownloadCandidates
    // decides which page opens.
    for (const DownloadCandidate& candidate : choice.candidates) {
        if (candidate.kind == DownloadCandidateKind::website || candidate.requiresManualStep) {
            choice.browse = candidate;
            break;
        }
    }
    // A muted update counts as no update, so an installed mod then shows as enabled or disabled.
    const bool updatePending = updateCheck && updateCheck->hasUpdate() && !updateMuted;
    if (installedMod && updatePending) {
        choice.state =
            choice.primary ? CatalogDownloadState::updateDirectDownload : CatalogDownloadState::updateWebsite;
    } else if (installedMod) {
        choice.state = installedMod->isEnabledInGame() ? CatalogDownloadState::installedEnabled
                                                       : CatalogDownloadState::installedDisabled;
    } else if (choice.primary) {
        choice.state = CatalogDownloadState::notInstalledDirectDownload;
    } else {
        // With no direct download, a browse page still gives the button something to open; without
        // one the state is noDownloadLink.
        choice.state = choice.browse ? CatalogDownloadState::notInstalledWebsite : CatalogDownloadState::noDownloadLink;
    }
    choice.target = DownloadTarget{installedMod ? std::optional<QString>(installedMod->id()) : std::nullopt,
                                   choice.primary ? std::optional<QString>(choice.primary->url) : std::nullopt,
                                   entry.name, entry.name};
    choice.oneClickInstall = choice.primary && choice.primary->kind == DownloadCandidateKind::halyxDeepLink;
    return choice;
}
