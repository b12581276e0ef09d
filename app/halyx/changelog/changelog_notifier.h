#pragma once

// Halyx's own changelog: a Markdown file at the top of a branch of its source repository. The
// branch is the one the newest release was made from, else "main".

#include "models/version.h"
#include "utils/json.h"
#include "utils/state/provider_container.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// Where the changelog comes from: the release list of the repository, and the base address
// that a branch name and "/changelog.md" follow. Build settings; tests point them at a local
// server.
struct ChangelogSource {
    QString releasesUrl;
    QString rawBaseUrl;
    // A fetch that has not ended by then fails: without a network, requests can wait in the
    // shared queue or on a silent connection far longer than anyone watches a spinner.
    std::chrono::milliseconds timeLimit = std::chrono::seconds(30);
    bool operator==(const ChangelogSource&) const = default;

    static ChangelogSource fromBuild();
    QString changelogUrlForBranch(const QString& branch) const;
};

extern const StateProvider<ChangelogSource> changelogSourceProvider;

// A branch name that may go into an address as it is: letters, digits, ".", "_", "-" and "/",
// no ".." and no leading "/".
bool isPlainBranchName(const QString& branch);

// The branch the changelog is read from, by the release list (the first release's
// "target_commitish"); none for an empty list, "main" for a missing, null or unusable name.
// Throws when the list is not a list.
std::optional<QString> changelogBranchFromReleases(const Json& releases);

// A fetch that ran out of its time limit.
class ChangelogTimeoutException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

class ChangelogNotifier final : public AsyncNotifier<QString> {
public:
    QCoro::Task<QString> build(Ref& ref) override;
    // Loading, then the text of a new fetch or its error.
    QCoro::Task<> refresh();

private:
    QCoro::Task<QString> fetchChangelog();
};

extern const AsyncNotifierProvider<ChangelogNotifier> changelogProvider;

// What the viewer shows of the text.

// The text from the first line that names the version (its parts joined by dots); the whole
// text when none does.
QString changelogFromVersion(const QString& text, const std::optional<Version>& version);
// The version headings ("# " and a digit) of the text, as written without the hash, trimmed.
QStringList changelogVersionHeaders(const QString& text);
// The text from the heading of `header`; the whole text without one or when none matches.
QString changelogFromHeader(const QString& text, const std::optional<QString>& header);
