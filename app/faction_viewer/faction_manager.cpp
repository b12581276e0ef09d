/*
 * Turns the faction files of each source into records, passes them through the viewer cache and
 * merges them into one faction per merge key. Both parse methods of the domain end in
 * parseFactionFolder, whose payload is encoded for the cache and decoded back into the same
 * records. The list notifier publishes those records, and MergedFactionListProviderFamily hands
 * them with the ordered sources to mergeFactionFiles. A record carries its source's id and its
 * merge key all the way, and the merge relies on both. The family remembers its last result per
 * flag, so unchanged inputs cost no new merge.
 */
#include "faction_viewer/faction_manager.h"

#include "faction_viewer/factions_csv.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

std::optional<FactionsCachePayload> parseFactionFolder(const QString& rootFolder, const ModVariant* variant,
                                                       ParseRecorder& recorder, ParseMessages& messages) {
    const QString folder = QDir::cleanPath(QDir(rootFolder).filePath(QStringLiteral("data/world/factions")));
    if (!QFileInfo(folder).isDir()) {
        // Recorded empty, so the folder's later creation is seen as a change.
        recorder.directory(folder, {}, true);
        return std::nullopt;
    }
    const QString sourceName = viewerSourceLabel(variant);
    QSet<QString> keys;
    const QString csv = folder + QStringLiteral("/factions.csv");
    if (QFileInfo(csv).isFile()) {
        // Recorded before the read, so a csv that fails to load still counts among the inputs of
        // this parse.
        recorder.file(csv);
        try {
            // If this throws, `keys` stays empty: the source's files are still parsed, but none of
            // them registers a faction.
            keys = parseFactionsCsvKeys(readAsStringUtf8OrLatin1(csv));
        } catch (const std::exception& error) {
            messages.addError(
                QStringLiteral("[%1] Error reading factions.csv: %2").arg(sourceName, QString::fromUtf8(error.what())));
        }
    }
    FactionsCachePayload payload;
    try {
        QStringList listing = listFolderEntries(folder, true);
        // Sorted by code units: the file system's own order differs between machines.
        std::sort(listing.begin(), listing.end());
        recorder.directory(folder, listing, true);
        for (const QString& path : listing) {
            // The suffix test is case-sensitive, so "x.FACTION" is passed over. The isFile test
            // drops a folder that happens to carry the suffix.
            if (!path.endsWith(QLatin1String(".faction")) || !QFileInfo(path).isFile()) continue;
            try {
                recorder.file(path);
                const Json json = parseStarsectorJson(readAsStringUtf8OrLatin1(path));
                // The merge works on objects by key, so a file whose top level is a list or a bare
                // value is refused here.
                if (!json.is_object()) throw HalyxException(QStringLiteral("not a JSON object"));
                // The merge key is the path below the folder without its suffix:
                // "<folder>/sub/abc.faction" loses the folder and one separator, then the 8
                // characters of ".faction", which leaves "sub/abc". cleanPath above matters here,
                // as a trailing slash in `folder` would shift the cut by one.
                QString key = path.mid(folder.size() + 1);
                key.chop(8);
                // Copies of one file are matched across sources by this text, so the separator
                // must be the same on every platform.
                key.replace(QLatin1Char('\\'), QLatin1Char('/'));
                FactionFileData file;
                file.mergeKey = key;
                file.sourceName = sourceName;
                // Left unset for the game core; mergeFactionFiles reads an unset id as the vanilla
                // key.
                if (variant) file.sourceZuliId = variant->zuliId();
                // Just the lookup is lower-cased, so `keys` has to hold lower-case names, while
                // mergeKey keeps the case of the file name.
                file.registersFaction = keys.contains(key.toLower());
                file.json = json;
                payload.files.append(std::move(file));
            } catch (const std::exception& error) {
                messages.addError(QStringLiteral("[%1] Error parsing faction file %2: %3")
                                      .arg(sourceName, path, QString::fromUtf8(error.what())));
            }
        }
    } catch (const std::exception& error) {
        messages.addError(
            QStringLiteral("Error scanning factions in %1: %2").arg(rootFolder, QString::fromUtf8(error.what())));
    }
    // A folder without usable files gives none, like a missing folder, but its errors remain in
    // `messages`.
    if (payload.files.isEmpty()) return std::nullopt;
    return payload;
}

std::optional<FactionsCachePayload> FactionsDomain::parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                                 ParseMessages& messages) const {
    return parseFactionFolder(gameCoreFolder, nullptr, recorder, messages);
}

std::optional<FactionsCachePayload> FactionsDomain::parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                                 ParseMessages& messages) const {
    return parseFactionFolder(variant.modFolder, &variant, recorder, messages);
}

QByteArray FactionsDomain::encodePayload(const FactionsCachePayload& payload) const {
    Json list = Json::array();
    // The order of the records is kept, since mergeFactionFiles derives the order of the factions
    // from it.
    for (const FactionFileData& file : payload.files) list.push_back(file.toMap());
    return encodePayloadList("files", std::move(list));
}

FactionsCachePayload FactionsDomain::decodePayload(const QByteArray& bytes) const {
    // Outside the try below: bytes that are unreadable as a whole fail the entire call, unlike a
    // single bad element.
    const Json list = decodePayloadList(bytes, "files");
    FactionsCachePayload payload;
    for (const Json& element : list) {
        try {
            payload.files.append(FactionFileData::fromMap(element));
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Error decoding cached faction file: ") + QString::fromUtf8(error.what()));
        }
    }
    return payload;
}

FactionListNotifier::FactionListNotifier(ViewerInputsWatcher inputs)
    : CachedStreamListNotifier(std::make_shared<const FactionsDomain>(), std::move(inputs)) {}

// The container is the context object of the queued call, so Qt drops the call if the container is
// destroyed first.
void FactionListNotifier::onBuildStart() {
    // Called inside the list's computation, which must not change another provider.
    QMetaObject::invokeMethod(
        &container(),
        [this, token = lifetimeToken()] {
            // The token is tested before anything else because container() is reached through
            // `this`, which may be gone by the time the event loop gets here.
            if (!token.expired()) container().notifier(isLoadingFactionsList).set(true);
        },
        Qt::QueuedConnection);
}

void FactionListNotifier::onBuildComplete(bool complete) {
    // Cleared whatever `complete` says, so that a build which ends early does not leave the page
    // loading.
    container().notifier(isLoadingFactionsList).set(false);
    CachedStreamListNotifier::onBuildComplete(complete);
}

const FactionListProvider factionListNotifierProvider(QStringLiteral("factionListNotifierProvider"));

const StateProvider<bool> isLoadingFactionsList(QStringLiteral("isLoadingFactionsList"), false);

// ---- The merge ----------------------------------------------------------------------------

QList<Faction> mergeFactionFiles(const QList<FactionFileData>& files, const QList<MergeSource>& sources) {
    const QString vanillaKey = MergeSource::vanilla().key;
    const auto sourceKeyOf = [&](const FactionFileData& file) { return file.sourceZuliId.value_or(vanillaKey); };

    QHash<QString, QList<const FactionFileData*>> bySource;
    QSet<QString> registered;
    QSet<QString> registeredBySource;  // "<source key>|<merge key>"
    for (const FactionFileData& file : files) {
        // Pointers into `files` are enough here: the list is not changed while this function runs.
        bySource[sourceKeyOf(file)].append(&file);
        if (file.registersFaction) {
            registered.insert(file.mergeKey);
            // The id must have the same form as the text put together further down for the lookup,
            // or no source would be seen to register its faction.
            registeredBySource.insert(file.itemId());
        }
    }

    QList<SourceFiles> input;
    QList<QString> keyOrder;
    QSet<QString> seenKeys;
    // Walking the sources, not the files, fixes both orders at once. With source A holding x and
    // y, and source B holding y and z, keyOrder becomes x, y, z, and A comes before B in the merge
    // input.
    for (const MergeSource& source : sources) {
        const auto found = bySource.constFind(source.key);
        if (found == bySource.constEnd()) continue;
        SourceFiles sourceFiles;
        sourceFiles.source = source;
        for (const FactionFileData* file : *found) {
            sourceFiles.filesByPath.insert(file->mergeKey, file->json);
            if (!seenKeys.contains(file->mergeKey)) {
                seenKeys.insert(file->mergeKey);
                keyOrder.append(file->mergeKey);
            }
        }
        input.append(std::move(sourceFiles));
    }
    if (input.isEmpty()) return {};

    QHash<QString, MergedFile> merged;
    // Indexed by path, so the result can follow keyOrder whatever order mergeFactions returns.
    for (MergedFile& file : mergeFactions(input)) merged.insert(file.path, std::move(file));

    QList<Faction> factions;
    factions.reserve(keyOrder.size());
    for (const QString& key : keyOrder) {
        const auto found = merged.constFind(key);
        if (found == merged.constEnd()) continue;
        const DeepMergeResult& result = found->file;
        QList<FactionSource> factionSources;
        // Stays false when no source that took part registers the faction. Say mod A, outside the
        // set, registers "abc" and mod B, inside it, has a patch: `registered` holds "abc", B does
        // not register it, and it is left out. A key that no factions.csv lists at all is kept.
        bool anyRegisters = false;
        for (const MergeSource& source : result.sources) {
            FactionSource factionSource;
            factionSource.name = source.name;
            factionSource.modVariant = source.modVariant;
            factionSource.registersFaction = registeredBySource.contains(source.key + QLatin1Char('|') + key);
            anyRegisters |= factionSource.registersFaction;
            factionSources.append(std::move(factionSource));
        }
        // Added only by a source outside the set, which the sources inside merely patch.
        if (registered.contains(key) && !anyRegisters) continue;
        QHash<QString, QList<SourceContribution>> sections;
        for (auto it = result.listContributions.cbegin(); it != result.listContributions.cend(); ++it) {
            QList<SourceContribution>& list = sections[it.key()];
            for (const ListContribution& contribution : it.value()) {
                list.append(SourceContribution{contribution.source, contribution.count});
            }
        }
        // One faction that cannot be built is logged and left out; the others still reach the
        // list.
        try {
            factions.append(buildFactionFromJson(key, result.merged, std::move(factionSources), std::move(sections),
                                                 result.valueSources));
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Building faction \"%1\" failed: %2").arg(key, QString::fromUtf8(error.what())));
        }
    }
    return factions;
}

namespace {

// Compares the buffers, not the records. Copies of a QList share one buffer until one is changed,
// and the memo's copy keeps its buffer alive, so the same address and size mean the same content.
// Equal records in another buffer count as different, which merely costs a merge.
bool sameFileList(const QList<FactionFileData>& a, const QList<FactionFileData>& b) {
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

}  // namespace

MergedFactionListProviderFamily::MergedFactionListProviderFamily(const FactionListProvider& files,
                                                                 const OrderedSourcesProviderFamily& sources)
    : files_(files), sources_(sources),
      memo_(QStringLiteral("_lastMergedFactions"), [](Ref&) { return std::make_shared<LastMergedFactions>(); }),
      family_([this](const bool& onlyEnabledMods) {
          const QString name = QStringLiteral("mergedFactionListProvider(") +
                               (onlyEnabledMods ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
          return std::make_unique<Provider<FactionList>>(name, [this, onlyEnabledMods](Ref& ref) -> FactionList {
              // One shared empty list, so repeated empty results are the very same object too.
              static const FactionList empty = std::make_shared<const QList<Faction>>();
              // Both inputs are watched before the early return, so the arrival of either one
              // recomputes an empty result.
              const QList<FactionFileData>* files = ref.watch(files_).valueOrNull();
              const OrderedSources sources = ref.watch(sources_(onlyEnabledMods));
              if (!files || files->isEmpty() || !sources) return empty;
              // Read, not watched: the memo is changed in place below and must not trigger its own
              // reader. The two flags have separate entries, so switching between them does not
              // discard the other's merge.
              LastMergedFactions::Entry& last = ref.read(memo_)->byFlag[onlyEnabledMods];
              if (last.factions && last.sources == sources && sameFileList(last.files, *files)) return last.factions;
              last.files = *files;
              last.sources = sources;
              last.factions = std::make_shared<const QList<Faction>>(mergeFactionFiles(*files, *sources));
              return last.factions;
          });
      }) {}

const MergedFactionListProviderFamily mergedFactionListProvider(factionListNotifierProvider, orderedSourcesProvider);

// Keeps the order of `factions`; the comparison is case-sensitive.
QList<Faction> factionsWithSourceNamed(const QList<Faction>& factions, const QString& sourceName) {
    QList<Faction> found;
    for (const Faction& faction : factions) {
        const bool named = std::any_of(faction.sources.cbegin(), faction.sources.cend(),
                                       [&](const FactionSource& source) { return source.name == sourceName; });
        if (named) found.append(faction);
    }
    return found;
}
