#pragma once

// An entry's ways to be downloaded, ranked: the install links and files its thread's AI data
// lists, the installed mod's version-checker download, the catalog's releases and direct
// address, and its web page last. Pure computation over the records.

#include "catalog/forum_data.h"
#include "catalog/forum_llm_data.h"
#include "catalog/mod_repo_entry.h"
#include "models/version_checker_info.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// In ranking order: earlier ranks higher.
enum class DownloadCandidateKind { halyxDeepLink, versionChecker, catalogDirect, forumDirect, forumMirror, website };
HALYX_ENUM_TABLE(DownloadCandidateKind, website, false,  //
                 {DownloadCandidateKind::halyxDeepLink, "halyxDeepLink", "halyxDeepLink"},
                 {DownloadCandidateKind::versionChecker, "versionChecker", "versionChecker"},
                 {DownloadCandidateKind::catalogDirect, "catalogDirect", "catalogDirect"},
                 {DownloadCandidateKind::forumDirect, "forumDirect", "forumDirect"},
                 {DownloadCandidateKind::forumMirror, "forumMirror", "forumMirror"},
                 {DownloadCandidateKind::website, "website", "website"});

struct DownloadCandidate {
    QString url;
    // May be empty (a release that names nothing).
    QString label;
    DownloadCandidateKind kind = DownloadCandidateKind::website;
    // Only for choices the AI data lists.
    std::optional<LlmDownloadConfidence> confidence;
    std::optional<QString> host;
    // A page that needs the user before a file arrives: opened, never downloaded directly.
    bool requiresManualStep = false;

    // "DownloadCandidate(<kind>, <confidence>, manual: <flag>, <label> -> <url>)", for logs.
    QString toString() const;
    bool operator==(const DownloadCandidate&) const = default;
};

struct DependencyStatus {
    QString name;
    bool isInstalled = false;
    bool operator==(const DependencyStatus&) const = default;
};

// The choices for one mod of a forum thread.
struct DownloadGroup {
    std::optional<QString> displayName;
    std::optional<QString> name;
    LlmModRole role = LlmModRole::unknown;
    QList<DownloadCandidate> candidates;
    // An install link brings its own dependencies.
    bool primaryIsInstallLink = false;
    // The required mods the thread does not offer; only the main group has them.
    QList<DependencyStatus> dependencies;
    bool isViewedMod = false;
    bool isRequired = false;
    bool operator==(const DownloadGroup&) const = default;
};

// The ranked choices of an entry.
QList<DownloadCandidate> resolveDownloadCandidates(
    const ModRepoEntry& entry, const std::optional<ForumLlmMod>& llmMod,
    const std::optional<VersionCheckerInfo>& remoteVersion = std::nullopt);
// The ranked choices of one AI-listed mod's downloads.
QList<DownloadCandidate> forumDownloadCandidates(const ForumLlmMod& mod);
// What a one-click button takes: the first choice that is no web page and needs no manual step.
std::optional<DownloadCandidate> primaryCandidate(const QList<DownloadCandidate>& candidates);
// The primary choice with every other one ranking equal to it.
QList<DownloadCandidate> primaryTieSet(const QList<DownloadCandidate>& candidates);

struct DownloadGroupsRequest {
    std::optional<ModRepoEntry> catalogMod;
    std::optional<ForumLlmMod> dialogMod;
    std::optional<ForumModIndex> index;
    std::optional<QList<ForumLink>> scrapedLinks;
};
// One group per mod of a thread for a dialog; `isInstalled` answers for a requirement's name.
QList<DownloadGroup> buildDownloadGroups(const std::function<bool(const QString&)>& isInstalled,
                                         const DownloadGroupsRequest& request);

// A mod's name without version tags, bracketed notes, a trailing version or the word "mod";
// a name made only of such decorations comes back trimmed.
QString cleanModDisplayName(const QString& name);
// The cleaned names equal ignoring case, or their letters and digits do.
bool modNamesMatch(const QString& first, const QString& second);
