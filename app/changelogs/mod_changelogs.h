#pragma once

// Mods' changelogs: each installed mod's changelog file (named by its version-checker data)
// fetched once, split into one section per version, kept by mod id until the program exits.

#include "models/version.h"
#include "utils/state/provider_container.h"

#include <QDebug>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class HalyxHttpClient;

struct ChangelogVersion {
    Version version;
    // The lines under the version's header, trimmed.
    QString changelog;

    bool operator==(const ChangelogVersion&) const = default;
};
QDebug operator<<(QDebug debug, const ChangelogVersion& version);

struct ModChangelog {
    QString modId;
    // The variant the changelog was fetched for.
    QString zuliId;
    // The fetched text after the clean-up (a failed fetch: the error's text).
    QString changelog;
    QString url;
    // None when no version header was found.
    std::optional<QList<ChangelogVersion>> parsedVersions;

    bool operator==(const ModChangelog&) const = default;
};
QDebug operator<<(QDebug debug, const ModChangelog& changelog);

// The version text of the first non-empty line that is a version header ("Version 1.2",
// "## Version 1.2", ">>> 1.2", "v1.2", "1.2:", "1.2 (date)"); none when no line is.
std::optional<QString> parseVersionFromChangelog(const QString& text);

class ModChangelogsManager final : public AsyncNotifier<QMap<QString, ModChangelog>> {
public:
    QCoro::Task<QMap<QString, ModChangelog>> build(Ref& ref) override;

    // The trimmed body; on any failure (also an answer outside 200-299, so an error page never
    // becomes a changelog) the failure's text.
    static QCoro::Task<QString> fetchChangelog(std::shared_ptr<HalyxHttpClient> client, QString url, QString modId);
    static ModChangelog processChangelog(const QString& text, const QString& url, const QString& modId,
                                         const QString& zuliId);

private:
    // Every changelog fetched so far: a run starts from it (a build cannot read its own state).
    QMap<QString, ModChangelog> known_;
};

// The application's changelogs by mod id.
extern const AsyncNotifierProvider<ModChangelogsManager> changelogsProvider;
