#pragma once

// What a catalog card's action button stands for: install, update, open a download page or
// only show that the mod is installed, with the choice it runs and the download it follows.

#include "catalog/data/download_candidates.h"
#include "catalog/forum_llm_data.h"
#include "catalog/mod_repo_entry.h"
#include "mod_manager/version_checker.h"
#include "models/download_target.h"
#include "models/mod.h"

#include <QList>

#include <optional>

enum class CatalogDownloadState {
    updateDirectDownload,
    updateWebsite,
    installedEnabled,
    installedDisabled,
    notInstalledDirectDownload,
    notInstalledWebsite,
    noDownloadLink,
};

struct CatalogDownloadChoice {
    CatalogDownloadState state = CatalogDownloadState::noDownloadLink;
    QList<DownloadCandidate> candidates;
    // The first choice that downloads without a manual step.
    std::optional<DownloadCandidate> primary;
    // The primary with every other choice ranking equal to it.
    QList<DownloadCandidate> tieSet;
    // The first web page or manual download.
    std::optional<DownloadCandidate> browse;
    DownloadTarget target;
    // The primary is an install link.
    bool oneClickInstall = false;

    bool isDirect() const {
        return state == CatalogDownloadState::updateDirectDownload ||
               state == CatalogDownloadState::notInstalledDirectDownload;
    }
    // Several equal downloads: the button offers a menu of them.
    bool offersMenu() const { return isDirect() && tieSet.size() >= 2; }
    bool isInstalledPill() const {
        return state == CatalogDownloadState::installedEnabled || state == CatalogDownloadState::installedDisabled;
    }
};

CatalogDownloadChoice resolveCatalogDownload(const ModRepoEntry& entry, const std::optional<Mod>& installedMod,
                                             const std::optional<VersionCheckComparison>& updateCheck,
                                             const std::optional<ForumLlmMod>& llmMod, bool updateMuted);
