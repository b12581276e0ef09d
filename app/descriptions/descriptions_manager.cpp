/*
 * Parses each source's descriptions.csv in the background and publishes the merged result as a
 * `DescriptionMap`. `build` reads the inputs and queues `runBuild`, which fills `memo_`, the
 * parsed rows by source key, only for sources it lacks. `publish` composes a new map from the memo
 * in source order and sets it as the state. Since a newer build can start during a wait,
 * `runBuild` asks `isCurrent` after each one and stops before touching shared state if it has been
 * overtaken. The provider family at the end serves single entries out of the published map.
 */
#include "descriptions/descriptions_manager.h"

#include "starsector_json/game_csv.h"
#include "starsector_json/log_collapser.h"
#include "starsector_json/merge/game_data_merge.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

namespace {

// The text form of a typed cell; a null (blank) cell has none.
std::optional<QString> descriptionCellText(const Json& row, const char* key) {
    const auto found = row.find(key);
    if (found == row.end() || found->is_null()) return std::nullopt;
    return jsonTextForm(*found);
}

// A missing or blank cell gives an empty text, which makes the parser skip the row. Trimming here
// matters because lookups compare keys exactly.
QString descriptionKeyText(const Json& row, const char* key) {
    const auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    return jsonTextForm(*found).trimmed();
}

QString descriptionSourceLabel(const MergeSource& source) { return source.name; }

}  // namespace

// A folder without the file gives an empty result with no error and `filesParsed` 0. A file that
// exists counts as parsed even if reading it then fails.
DescriptionParseResult parseDescriptionsCsv(const QString& folder, const QString& label) {
    DescriptionParseResult result;
    const QString file = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("data/strings/descriptions.csv")));
    if (!QFileInfo(file).isFile()) return result;
    result.filesParsed = 1;
    const QString fileText = QStringLiteral("File: '%1'").arg(file);
    QString text;
    try {
        text = readAsStringUtf8OrLatin1(file);
    } catch (const FileSystemException& error) {
        result.errors.append(
            QStringLiteral("[%1] Failed to read %2: %3").arg(label, fileText, QString::fromUtf8(error.what())));
        return result;
    } catch (const std::exception& error) {
        result.errors.append(QStringLiteral("[%1] Unexpected error reading %2: %3")
                                 .arg(label, fileText, QString::fromUtf8(error.what())));
        return result;
    }
    const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text);
    const QList<QStringList> rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, result.errors, file, label);
    if (rows.isEmpty()) return result;
    QStringList headers;
    headers.reserve(rows.first().size());
    for (const QString& cell : rows.first()) headers.append(cell.trimmed());
    result.rows.reserve(rows.size() - 1);
    QSet<DescriptionKey> seen;
    seen.reserve(rows.size());
    LogCollapser duplicates;
    // Row 0 holds the headers. Each row has its own `try`, so one that throws is reported and the
    // rest are still read.
    for (qsizetype index = 1; index < rows.size(); ++index) {
        try {
            const Json typed = CsvJsonParsingUtils::rowToTypedMap(rows[index], headers);
            DescriptionRow row{descriptionKeyText(typed, "id"),     descriptionKeyText(typed, "type"),
                               descriptionCellText(typed, "text1"), descriptionCellText(typed, "text2"),
                               descriptionCellText(typed, "text3"), descriptionCellText(typed, "text4")};
            if (row.id.isEmpty() || row.type.isEmpty()) continue;
            // Copies the texts, because `row` is moved into the result further down while the key
            // goes into `seen`.
            DescriptionKey key(row.id, row.type);
            // The first row of a pair within a file wins; later ones are only reported. This gives
            // `DescriptionMap` the lists without repeated pairs that it expects.
            if (seen.contains(key)) {
                duplicates.add(duplicateKeyMessage(label, QStringLiteral("descriptions.csv"),
                                                   row.id + QStringLiteral(" | ") + row.type));
                continue;
            }
            seen.insert(std::move(key));
            result.rows.append(std::move(row));
        } catch (const std::exception& error) {
            // Falls back to the row's index when no line number was tracked for it.
            const int line = index < stripped.lineNumbers.size() ? stripped.lineNumbers[index] : int(index);
            result.errors.append(QStringLiteral("[%1] Row %2 in %3: %4")
                                     .arg(label)
                                     .arg(line)
                                     .arg(fileText, QString::fromUtf8(error.what())));
        }
    }
    duplicates.flush(QStringLiteral("Merging descriptions.csv"));
    return result;
}

// The order comes from `sources`, not from the map, whose order is that of its keys. A source with
// no rows in the map yet is passed over, so this also works halfway through a build. Copying a
// `QList` shares its rows.
DescriptionMap composeDescriptions(const std::map<QString, QList<DescriptionRow>>& rowsBySource,
                                   const QList<MergeSource>& sources) {
    std::vector<QList<DescriptionRow>> ordered;
    ordered.reserve(size_t(sources.size()));
    for (const MergeSource& source : sources) {
        const auto found = rowsBySource.find(source.key);
        if (found != rowsBySource.end()) ordered.push_back(found->second);
    }
    return DescriptionMap(std::move(ordered));
}

DescriptionsNotifier::DescriptionsNotifier(ViewerInputsWatcher inputs) : inputs_(std::move(inputs)) {}

AsyncValue<DescriptionMap> DescriptionsNotifier::build(Ref& ref) {
    ViewerBuildInputs inputs = inputs_(ref);
    // Gives this build its own number, by which an older run still waiting on a parse can be told
    // from the current one.
    const int build = ++buildCounter_;
    // From the event loop: nothing of the build may replace the state inside this computation.
    QMetaObject::invokeMethod(
        &container(),
        [this, token = lifetimeToken(), build, inputs = std::move(inputs)]() mutable {
            if (isCurrent(build, token)) runBuild(build, std::move(inputs));
        },
        Qt::QueuedConnection);
    // Carries the last published map, if there is one, along with the loading state.
    return AsyncValue<DescriptionMap>::loading(last_);
}

void DescriptionsNotifier::publish(const QList<MergeSource>& sources) {
    // Kept in `last_` as well, for the loading state of the next build and the count in the final
    // log line.
    last_ = composeDescriptions(memo_, sources);
    setState(AsyncValue<DescriptionMap>::data(*last_));
}

QCoro::Task<> DescriptionsNotifier::runBuild(int build, ViewerBuildInputs inputs) {
    const LifetimeToken token = lifetimeToken();
    const ProviderComputationHold hold = container().holdWhileRunning();
    // Leaves the state as `build` returned it, loading. The checks on the folder must come before
    // the double dereference below.
    if (!inputs.modsHaveLoaded || inputs.modVariantsFailed || !inputs.gameCoreFolder || !*inputs.gameCoreFolder ||
        (*inputs.gameCoreFolder)->isEmpty()) {
        co_return;
    }
    const QString coreFolder = **inputs.gameCoreFolder;
    const QList<MergeSource> sources = inputs.sources ? *inputs.sources : QList<MergeSource>{MergeSource::vanilla()};
    const QString vanillaKey = MergeSource::vanilla().key;

    // Another game folder makes only the vanilla rows outdated; the mods' rows stay. Erasing them
    // is enough to have them parsed again, even if this run is overtaken first.
    if (lastGameCorePath_ != coreFolder) {
        memo_.erase(vanillaKey);
        lastGameCorePath_ = coreFolder;
    }
    QSet<QString> keys;
    for (const MergeSource& source : sources) keys.insert(source.key);
    // Forgets sources that are no longer listed: with vanilla, A and C in the memo and only A and
    // B listed, C goes and would be parsed anew on its return. Vanilla stays even when unlisted.
    std::erase_if(memo_, [&](const auto& entry) { return entry.first != vanillaKey && !keys.contains(entry.first); });

    QElapsedTimer elapsed;
    elapsed.start();
    QStringList errors;
    int filesParsed = 0;
    const auto take = [&](const MergeSource& source, DescriptionParseResult parsed) {
        errors.append(parsed.errors);
        filesParsed += parsed.filesParsed;
        // Empty rows are stored too, so a mod without the file is not looked at again while it
        // stays listed.
        memo_.insert_or_assign(source.key, std::move(parsed.rows));
    };
    // Vanilla is not published by itself; its rows go out with the first publication below.
    if (!memo_.contains(vanillaKey)) {
        auto parsing =
            runInBackground([coreFolder] { return parseDescriptionsCsv(coreFolder, QStringLiteral("Vanilla")); });
        DescriptionParseResult parsed = co_await parsing;
        if (!isCurrent(build, token)) co_return;
        take(MergeSource::vanilla(), std::move(parsed));
    }
    // The first source parsed is always published at once.
    std::optional<std::chrono::steady_clock::time_point> lastPublication;
    for (const MergeSource& source : sources) {
        if (source.isVanilla || !source.modVariant || memo_.contains(source.key)) continue;
        const QString folder = source.modVariant->modFolder;
        const QString label = descriptionSourceLabel(source);
        auto parsing = runInBackground([folder, label] { return parseDescriptionsCsv(folder, label); });
        DescriptionParseResult parsed = co_await parsing;
        if (!isCurrent(build, token)) co_return;
        take(source, std::move(parsed));
        const auto now = std::chrono::steady_clock::now();
        // Composing a map walks all rows, so publications are spaced out. With an interval of T
        // and parses ending at 0, 0.4T, 0.9T and 1.2T, only the first and the last publish here.
        if (!lastPublication || now - *lastPublication >= publicationInterval) {
            publish(sources);
            lastPublication = now;
            // Setting the state can itself lead to a newer build, so the check is repeated before
            // the next parse.
            if (!isCurrent(build, token)) co_return;
        }
    }
    // Brings in what the spacing held back. It is also needed when nothing was parsed, since
    // sources may have been removed or reordered and the state is still loading. After it `last_`
    // is set, which the log line relies on.
    publish(sources);
    if (!errors.isEmpty()) Fimber::w(QStringLiteral("Descriptions parsing errors:\n") + errors.join(QLatin1Char('\n')));
    Fimber::i(QStringLiteral("Descriptions: %1 entries from %2 sources (%3 files parsed fresh) in %4ms")
                  .arg(last_->size())
                  .arg(sources.size())
                  .arg(filesParsed)
                  .arg(elapsed.elapsed()));
}

const DescriptionsProvider descriptionsNotifierProvider(QStringLiteral("descriptionsNotifierProvider"));

// The lambdas hold `descriptions` by reference, so that provider must outlive the family. The one
// defined just above is constructed before the family below because both are in the same source
// file.
DescriptionProviderFamily::DescriptionProviderFamily(const DescriptionsProvider& descriptions)
    : family_([&descriptions](const DescriptionKey& key) {
          return std::make_unique<Provider<std::optional<DescriptionEntry>>>(
              QStringLiteral("descriptionProvider(%1, %2)").arg(key.first, key.second),
              [&descriptions, key](Ref& ref) -> std::optional<DescriptionEntry> {
                  const DescriptionMap* map = ref.watch(descriptions).valueOrNull();
                  // Readers get the same empty result for no map yet and for a pair that no source
                  // has. Watching the map has the entry looked up again when a new one is
                  // published.
                  if (map == nullptr) return std::nullopt;
                  return map->find(key.first, key.second);
              });
      }) {}

const DescriptionProviderFamily descriptionProvider(descriptionsNotifierProvider);
