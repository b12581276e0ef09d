/*
 * Downloads a changelog for each mod whose version check yields an address, and cuts the text into
 * sections by version. build goes through the mods one after another: fetchChangelog gets the
 * text, processChangelog splits it with parseVersionFromChangelog line by line, and the result
 * goes into both the run's own map and known_. Each new entry is published at once, so watchers
 * see the map grow during a run. A later run starts from known_ and fetches just the mods missing
 * there.
 */
#include "changelogs/mod_changelogs.h"

#include "halyx/state/http_client_provider.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/version_checker_notifier.h"
#include "utils/logging.h"
#include "utils/net/http_client.h"

#include <QRegularExpression>
#include <QStringDecoder>

QDebug operator<<(QDebug debug, const ChangelogVersion& version) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "ChangelogVersion(version: " << version.version.toString()
                    << ", changelog: " << version.changelog << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const ModChangelog& changelog) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "ModChangelog(modId: " << changelog.modId << ", zuliId: " << changelog.zuliId
                    << ", url: " << changelog.url
                    << ", versions: " << changelog.parsedVersions.value_or(QList<ChangelogVersion>()).size() << ')';
    return debug;
}

std::optional<QString> parseVersionFromChangelog(const QString& text) {
    // The marker and the "v" are optional, but the number must be followed by a colon, an opening
    // parenthesis or the end of the line. "Version 1.2a" gives "1.2a" and a line holding just "3"
    // gives "3", while "1.2 fixes a crash" and the list item "1. Fixed" are no headers.
    const QRegularExpression header(
        QStringLiteral(R"(^\s*(?:(?:##\s*)?version|>>>)?\s*(?:[vV])?\s*([0-9]+(?:\.[0-9A-Za-z]+)*)(?=\s*(?:[:\(]|$)))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString& rawLine : text.split(lineBreaks)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) continue;
        const QRegularExpressionMatch match = header.match(line);
        if (match.hasMatch() && !match.captured(1).isEmpty()) return match.captured(1);
    }
    return std::nullopt;
}

QCoro::Task<QString> ModChangelogsManager::fetchChangelog(std::shared_ptr<HalyxHttpClient> client, QString url,
                                                          QString modId) {
    try {
        auto getting = client->get(url);
        const HalyxHttpResponse response = co_await getting;
        // Thrown into the handler below, so a bad status is logged and returned as text in the
        // same way as a network error.
        if (response.statusCode < 200 || response.statusCode > 299) {
            throw HalyxException(QStringLiteral("HTTP %1 from %2").arg(response.statusCode).arg(url));
        }
        QString text;
        if (response.isText()) {
            text = response.text();
        } else if (response.isJson()) {
            text = QString::fromStdString(response.json().dump());
        } else {
            // Stateless makes a sequence cut off at the end count as an error instead of being
            // held back for a further call.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = decoder.decode(response.bytes());
            if (decoder.hasError()) throw HalyxException(QStringLiteral("The changelog is not valid UTF-8 text."));
        }
        co_return text.trimmed();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        Fimber::w(QStringLiteral("Failed to fetch changelog for mod \"%1\" (%2)").arg(modId, url), error);
        co_return LoggedError(error).text();
    }
}

ModChangelog ModChangelogsManager::processChangelog(const QString& text, const QString& url, const QString& modId,
                                                    const QString& zuliId) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // The title goes even when it says more, as in "My Mod Changelog"; a first line without that
    // word stays.
    if (!lines.isEmpty() && lines.first().contains(QLatin1String("changelog"), Qt::CaseInsensitive))
        lines.removeFirst();

    // One blank line after a "version" line goes.
    QStringList working;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        working.append(lines[i]);
        if (i + 1 < lines.size() && lines[i].trimmed().toLower().startsWith(QLatin1String("version")) &&
            lines[i + 1].trimmed().isEmpty()) {
            ++i;
        }
    }

    QList<ChangelogVersion> versions;
    std::optional<Version> current;
    QString buffer;
    // Given "Version 1.1", "- Fixed", "Version 1.0", "- First", the second header closes 1.1 with
    // "- Fixed", and the end of the text closes 1.0 with "- First". Lines before the first header
    // belong to no section, but stay in the full text.
    for (const QString& line : working) {
        try {
            const std::optional<QString> header = parseVersionFromChangelog(line.trimmed());
            if (header) {
                if (current) versions.append(ChangelogVersion{*current, buffer.trimmed()});
                buffer.clear();
                try {
                    current = Version::parse(*header);
                } catch (...) {
                    Fimber::d(QStringLiteral("Failed to parse version '%1' in zuliId %2").arg(*header, zuliId),
                              std::current_exception());
                }
            } else if (current) {
                buffer += line + QLatin1Char('\n');
            }
        } catch (...) {
            Fimber::d(QStringLiteral("Error parsing changelog."), std::current_exception());
        }
    }
    // The last section has no header after it to close it.
    if (current) versions.append(ChangelogVersion{*current, buffer.trimmed()});

    ModChangelog changelog;
    changelog.modId = modId;
    changelog.zuliId = zuliId;
    changelog.changelog = working.join(QLatin1Char('\n'));
    changelog.url = url;
    // The field stays none rather than holding an empty list, which is how a reader tells a text
    // without version headers.
    if (!versions.isEmpty()) changelog.parsedVersions = versions;
    return changelog;
}

QCoro::Task<QMap<QString, ModChangelog>> ModChangelogsManager::build(Ref& ref) {
    const LifetimeToken alive = lifetimeToken();
    // A copy: the reference handed in may not outlive the first suspension.
    const Ref run = ref;
    const QList<Mod> mods = ref.watch(ModState::mods);
    const std::shared_ptr<HalyxHttpClient> client = ref.watch(halyxHttpClient);
    const AsyncValue<VersionCheckerState>& checks = ref.watch(versionCheckResultsProvider);
    // Without a version-check state the map is empty, so no mod gets an address and the run ends
    // with what is already known.
    const QMap<QString, RemoteVersionCheckResult> results = checks.valueOrNull()
                                                                ? checks.valueOrNull()->versionCheckResultsByZuliId
                                                                : QMap<QString, RemoteVersionCheckResult>();

    // Mods already in the map are never fetched again while the program runs.
    QMap<QString, ModChangelog> changelogs = known_;

    for (const Mod& mod : mods) {
        if (changelogs.contains(mod.id())) continue;
        const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
        if (!variant || !variant->versionCheckerInfo) continue;
        // Only a mod with a stored version-check result has a comparison, hence an address.
        const std::optional<VersionCheckComparison> comparison = updateCheck(mod.modVariants(), results);
        if (!comparison) continue;
        const std::optional<QString> url =
            getChangelogUrl(comparison->localVersionCheck(), comparison->remoteVersionCheck);
        if (!url || url->isEmpty()) continue;
        auto fetching = fetchChangelog(client, *url, mod.id());
        const QString text = co_await fetching;
        // During the wait this notifier may have been destroyed or a newer run started. The token
        // is tested before known_ or setData is touched; the map returned is a local one.
        if (alive.expired() || !run.isCurrent()) co_return changelogs;
        // An empty text is not recorded, so the next run asks for this mod again.
        if (text.isEmpty()) continue;
        changelogs.insert(mod.id(), processChangelog(text, *url, mod.id(), variant->zuliId()));
        // Recorded at once rather than at the end, so a run that is replaced halfway leaves its
        // finished fetches to the next one.
        known_.insert(mod.id(), changelogs.value(mod.id()));
        setData(changelogs);
    }
    co_return changelogs;
}

const AsyncNotifierProvider<ModChangelogsManager> changelogsProvider(QStringLiteral("changelogs"), [] {
    return std::make_unique<ModChangelogsManager>();
});
