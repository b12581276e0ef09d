#include "starsector_json/merge/game_data_merge.h"

#include "starsector_json/java_values.h"
#include "utils/background_pool.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

const std::string kClearArray = "core_clearArray";

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// A value's text as the game's own code would print it.
QString textForm(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(javaToString(value));
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Lists that the game extends only with items they do not hold yet (keys in lower case).
bool keepsNoRepeats(const std::string& lowerKey) {
    static const std::unordered_set<std::string> keys{"builtinmods", "removebuiltinmods", "hints", "addhints",
                                                      "removehints", "tags",        "removetags", "renderhints"};
    return keys.contains(lowerKey);
}

// Equal numbers hash alike whether written as 1 or 1.0, as Json's == treats them.
struct ListItemHash {
    std::size_t operator()(const Json& value) const {
        if (value.is_number()) return std::hash<double>{}(value.get<double>());
        return std::hash<Json>{}(value);
    }
};
using ListItemSet = std::unordered_set<Json, ListItemHash>;

// The merged object is built in this tree, which finds a key in constant time however many
// keys an object has, and becomes a Json object once at the end.
struct MergeObject;

struct MergeValue {
    Json leaf;  // a value that is not an object (null when `object` is set)
    std::unique_ptr<MergeObject> object;
    // The items of a list that keeps no repeats, made on its first extension.
    std::unique_ptr<ListItemSet> listItems;

    void setLeaf(Json value) {
        object.reset();
        listItems.reset();
        leaf = std::move(value);
    }
    // JSON null reads as no value, as in the game's own merge.
    bool isAbsent() const { return !object && leaf.is_null(); }
};

struct MergeObject {
    static constexpr std::size_t kScanLimit = 8;

    std::vector<std::pair<std::string, MergeValue>> entries;
    // Key to position, kept for the entries once there are more than a few.
    std::unordered_map<std::string, std::size_t> positions;

    MergeValue* find(const std::string& key) {
        if (entries.size() <= kScanLimit) {
            for (auto& entry : entries) {
                if (entry.first == key) return &entry.second;
            }
            return nullptr;
        }
        // Keys are only ever appended, so the positions cover a prefix of the entries.
        for (std::size_t i = positions.size(); i < entries.size(); ++i) positions.emplace(entries[i].first, i);
        const auto found = positions.find(key);
        return found == positions.end() ? nullptr : &entries[found->second].second;
    }

    MergeValue& append(const std::string& key) {
        entries.emplace_back(key, MergeValue{});
        return entries.back().second;
    }
};

Json toJson(MergeObject&& object);

Json toJson(MergeValue&& value) { return value.object ? toJson(std::move(*value.object)) : std::move(value.leaf); }

Json toJson(MergeObject&& object) {
    Json json(Json::value_t::object);
    // Keys are unique already: append without the ordered map's linear search per key.
    auto& entries = static_cast<Json::object_t::Container&>(json.get_ref<Json::object_t&>());
    entries.reserve(object.entries.size());
    for (auto& [key, value] : object.entries) entries.emplace_back(key, toJson(std::move(value)));
    return json;
}

using SourceRef = std::pair<const Json*, const MergeSource*>;

class DeepMerger {
public:
    // `takeValues`: the inputs are the caller's to give up, so values move into the result
    // instead of being copied.
    DeepMerger(LogCollapser& collapser, qsizetype sourceCount, bool takeValues)
        : collapser_(collapser), takeValues_(takeValues) {
        result_.sources.reserve(sourceCount);
    }

    void apply(const Json& json, const MergeSource& source) {
        result_.sources.append(source);
        if (json.is_object()) mergeInto(root_, json, source.name, std::string(), QString());
    }

    DeepMergeResult finish() {
        result_.merged = toJson(std::move(root_));
        return std::move(result_);
    }

private:
    void mergeInto(MergeObject& base, const Json& overlay, const QString& sourceName, const std::string& prefix,
                   const QString& prefixText) {
        for (auto it = overlay.begin(); it != overlay.end(); ++it) {
            const std::string& key = it.key();
            const Json& value = it.value();
            const std::string path = prefix.empty() ? key : prefix + '.' + key;
            MergeValue* existing = base.find(key);
            const bool absent = !existing || existing->isAbsent();

            if (value.is_array()) {
                if (absent || (!existing->object && existing->leaf.is_array())) {
                    mergeList(base, existing, key, value, sourceName, path);
                } else {
                    collapser_.add(QLatin1Char('[') + sourceName + QStringLiteral("] ") +
                                   quoted(QString::fromStdString(path)) +
                                   QStringLiteral(" is a list here but not in the base data; keeping the base value."));
                }
            } else if (value.is_object()) {
                if (existing && existing->object) {
                    mergeInto(*existing->object, value, sourceName, path, QString::fromStdString(path));
                } else if (absent) {
                    MergeValue& slot = existing ? *existing : base.append(key);
                    slot.setLeaf(Json());
                    slot.object = std::make_unique<MergeObject>();
                    mergeInto(*slot.object, value, sourceName, path, QString::fromStdString(path));
                } else {
                    collapser_.add(QLatin1Char('[') + sourceName + QStringLiteral("] ") +
                                   quoted(QString::fromStdString(path)) +
                                   QStringLiteral(
                                       " is an object here but not in the base data; keeping the base value."));
                }
            } else {
                MergeValue& slot = existing ? *existing : base.append(key);
                slot.setLeaf(taken(value));
                result_.valueSources[prefixText].insert(QString::fromStdString(key), sourceName);
            }
        }
    }

    // `existing` is absent, null or a list.
    void mergeList(MergeObject& base, MergeValue* existing, const std::string& key, const Json& list,
                   const QString& sourceName, const std::string& path) {
        const auto isClearMarker = [](const Json& item) {
            return item.is_string() && item.get_ref<const std::string&>() == kClearArray;
        };
        const bool clear = !list.empty() && isClearMarker(list.front());
        Json items = Json::array();
        items.get_ref<Json::array_t&>().reserve(list.size());
        for (const Json& item : list) {
            if (!isClearMarker(item)) items.push_back(taken(item));
        }

        const QString pathText = QString::fromStdString(path);
        if (clear) {
            result_.listContributions.remove(pathText);
            contributionPositions_.remove(pathText);
            result_.valueSources.remove(pathText);
        }
        const bool keepBase = existing && !clear && !existing->isAbsent();
        const std::size_t baseLength = keepBase ? existing->leaf.size() : 0;

        const std::string lowerKey = asciiLower(key);
        // Colours and button tuples are four numbers; music lists are chosen, not pooled.
        const std::size_t length = baseLength > 0 ? baseLength : items.size();
        if (lowerKey.starts_with("music_") ||
            (length == 4 && (lowerKey.find("color") != std::string::npos ||
                             lowerKey.find("button") != std::string::npos))) {
            MergeValue& slot = existing ? *existing : base.append(key);
            slot.setLeaf(std::move(items));
            return;
        }

        MergeValue& slot = existing ? *existing : base.append(key);
        if (!keepBase) slot.setLeaf(Json::array());
        Json& merged = slot.leaf;
        const std::size_t before = merged.size();
        if (keepsNoRepeats(lowerKey)) {
            if (!slot.listItems) slot.listItems = std::make_unique<ListItemSet>(merged.begin(), merged.end());
            for (Json& item : items) {
                if (slot.listItems->insert(item).second) merged.push_back(std::move(item));
            }
        } else {
            for (Json& item : items) merged.push_back(std::move(item));
        }

        const std::size_t added = merged.size() - before;
        if (added == 0) return;
        QList<ListContribution>& contributions = result_.listContributions[pathText];
        QHash<QString, qsizetype>& positions = contributionPositions_[pathText];
        const auto position = positions.constFind(sourceName);
        if (position != positions.cend()) {
            contributions[*position].count += static_cast<int>(added);
        } else {
            positions.insert(sourceName, contributions.size());
            contributions.append(ListContribution{static_cast<int>(added), sourceName});
        }
        QHash<QString, QString>* itemSources = nullptr;
        for (std::size_t i = before; i < merged.size(); ++i) {
            const Json& item = merged[i];
            if (!item.is_string()) continue;
            if (!itemSources) itemSources = &result_.valueSources[pathText];
            itemSources->insert(QString::fromStdString(item.get_ref<const std::string&>()), sourceName);
        }
    }

    // A value of the input, moved out when the inputs are given up.
    Json taken(const Json& value) const {
        if (takeValues_) return std::move(const_cast<Json&>(value));
        return value;
    }

    LogCollapser& collapser_;
    const bool takeValues_;
    MergeObject root_;
    DeepMergeResult result_;
    // Per list path, where each source's entry lies in its contributions, so hundreds of
    // sources extending one list cost one lookup each.
    QHash<QString, QHash<QString, qsizetype>> contributionPositions_;
};

// `takeValues`: the caller owns the inputs and gives them up.
DeepMergeResult deepMergeRefs(const std::vector<SourceRef>& sources, LogCollapser& collapser, bool takeValues = false) {
    if (sources.empty()) return DeepMergeResult::empty();
    DeepMerger merger(collapser, static_cast<qsizetype>(sources.size()), takeValues);
    for (const auto& [json, source] : sources) {
        if (source->isVanilla) merger.apply(*json, *source);
    }
    for (const auto& [json, source] : sources) {
        if (!source->isVanilla) merger.apply(*json, *source);
    }
    return merger.finish();
}

QList<MergedFile> mergeRule2ByPath(const QList<SourceFiles>& sources, const QString& label) {
    LogCollapser collapser;
    QList<MergedFile> merged = mergeFilesByPath(sources, collapser);
    collapser.flush(label);
    return merged;
}

DeepMergeResult mergeRule2(const QList<SourceJson>& sources, const QString& label) {
    LogCollapser collapser;
    DeepMergeResult merged = deepMerge(sources, collapser);
    collapser.flush(label);
    return merged;
}

QList<MergedSpec> mergeRule3(QList<SourceItems<Json>>&& rows, QList<SourceFiles>&& files, const QString& idKey,
                             const QString& fileKind, const QString& noun, const QString& label) {
    LogCollapser collapser;
    QList<MergedSpec> mergedItems = mergeSpecs(collapser, std::move(rows), idKey, fileKind, std::move(files), noun);
    collapser.flush(label);
    return mergedItems;
}

}  // namespace

// ---- DeepMergeResult ------------------------------------------------------------------------

TopLevelKeysBySource DeepMergeResult::topLevelKeysBySource() const {
    TopLevelKeysBySource keys;
    const auto firstSegment = [](const QString& path) { return path.section(QLatin1Char('.'), 0, 0); };
    for (auto it = valueSources.cbegin(); it != valueSources.cend(); ++it) {
        if (it.key().isEmpty()) {
            for (auto value = it->cbegin(); value != it->cend(); ++value) keys[value.value()].insert(value.key());
        } else {
            const QString segment = firstSegment(it.key());
            for (const QString& source : *it) keys[source].insert(segment);
        }
    }
    for (auto it = listContributions.cbegin(); it != listContributions.cend(); ++it) {
        const QString segment = firstSegment(it.key());
        for (const ListContribution& contribution : *it) keys[contribution.source].insert(segment);
    }
    return keys;
}

const DeepMergeResult& DeepMergeResult::empty() {
    static const DeepMergeResult result;
    return result;
}

// ---- Steps ----------------------------------------------------------------------------------

QString duplicateKeyMessage(const QString& sourceName, const QString& noun, const QString& key) {
    return QLatin1Char('[') + sourceName + QStringLiteral("] duplicate ") + noun + QStringLiteral(" key ") +
           quoted(key) + QStringLiteral(" in one source; keeping the first and ignoring the rest.");
}

std::optional<QString> csvKey(const Json& row, const QStringList& columns) {
    QStringList parts;
    parts.reserve(columns.size());
    bool anyText = false;
    for (const QString& column : columns) {
        QString part;
        if (row.is_object()) {
            const auto found = row.find(column.toStdString());
            if (found != row.end() && !found->is_null()) part = textForm(*found).trimmed();
        }
        anyText = anyText || !part.isEmpty();
        parts.append(std::move(part));
    }
    if (!anyText) return std::nullopt;
    return parts.join(QStringLiteral(" | "));
}

DeepMergeResult deepMerge(const QList<SourceJson>& sources, LogCollapser& collapser) {
    std::vector<SourceRef> refs;
    refs.reserve(sources.size());
    for (const SourceJson& source : sources) refs.emplace_back(&source.json, &source.source);
    return deepMergeRefs(refs, collapser);
}

namespace {

// csvKey over the one column "id", without building a list of parts for each of thousands of
// rows.
std::optional<QString> rowIdKey(const Json& row) {
    if (!row.is_object()) return std::nullopt;
    const auto found = row.find("id");
    if (found == row.end() || found->is_null()) return std::nullopt;
    QString id = textForm(*found).trimmed();
    if (id.isEmpty()) return std::nullopt;
    return id;
}

// Items in a run of the joining, and the fewest files whose ids are worth reading side by side.
constexpr std::size_t mergeSpecsSideBySide = 256;

// A run of items worked on one thread, with a collapser of its own.
struct ProblemRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    LogCollapser problems;
};

// `count` items in runs of `perRun`, worked side by side when there are several; the runs'
// problems join `collapser` in item order.
template <class Work>
void runInProblemRuns(std::size_t count, std::size_t perRun, LogCollapser& collapser, Work work) {
    std::vector<ProblemRun> runs;
    for (std::size_t begin = 0; begin < count; begin += perRun) {
        runs.push_back(ProblemRun{begin, std::min(begin + perRun, count), {}});
    }
    if (runs.size() > 1) {
        QtConcurrent::blockingMap(&backgroundPool(), runs, work);
    } else {
        for (ProblemRun& run : runs) work(run);
    }
    for (const ProblemRun& run : runs) collapser.addAll(run.problems);
}

// `takeValues`: the caller owns every file of the sources (none shared) and gives them up.
// `keysByFile`, when given, gets each merged file's top-level keys by source, gathered in the
// same runs as the merges.
QList<MergedFile> mergeFilesByPathFrom(const QList<SourceFiles>& sources, LogCollapser& collapser, bool takeValues,
                                       std::vector<TopLevelKeysBySource>* keysByFile = nullptr) {
    QHash<QString, qsizetype> positionByPath;
    std::vector<std::pair<QString, std::vector<SourceRef>>> copiesByPath;
    for (const SourceFiles& source : sources) {
        for (auto it = source.filesByPath.cbegin(); it != source.filesByPath.cend(); ++it) {
            auto position = positionByPath.constFind(it.key());
            if (position == positionByPath.cend()) {
                position = positionByPath.insert(it.key(), static_cast<qsizetype>(copiesByPath.size()));
                copiesByPath.emplace_back(it.key(), std::vector<SourceRef>());
            }
            copiesByPath[*position].second.emplace_back(&it.value(), &source.source);
        }
    }
    QList<MergedFile> merged(static_cast<qsizetype>(copiesByPath.size()));
    // Thousands of files (a mod list's hulls) merge side by side, problems in path order.
    constexpr std::size_t pathsPerRun = 256;
    // Written through the pointer, so no run touches the list's sharing.
    MergedFile* const out = merged.data();
    if (keysByFile) keysByFile->assign(copiesByPath.size(), TopLevelKeysBySource());
    runInProblemRuns(copiesByPath.size(), pathsPerRun, collapser, [&](ProblemRun& run) {
        for (std::size_t i = run.begin; i < run.end; ++i) {
            out[i] = MergedFile{deepMergeRefs(copiesByPath[i].second, run.problems, takeValues), copiesByPath[i].first};
            if (keysByFile) (*keysByFile)[i] = out[i].file.topLevelKeysBySource();
        }
    });
    return merged;
}

// The lists and maps are made this caller's own, so moving values out of them touches no
// other holder's copy.
template <class T>
void ownItems(QList<SourceItems<T>>& sources) {
    for (SourceItems<T>& source : sources) source.items.detach();
}

void ownFiles(QList<SourceFiles>& sources) {
    for (SourceFiles& source : sources) source.filesByPath.detach();
}

}  // namespace

QList<MergedFile> mergeFilesByPath(const QList<SourceFiles>& sources, LogCollapser& collapser) {
    return mergeFilesByPathFrom(sources, collapser, false);
}

QList<MergedFile> mergeFilesByPath(QList<SourceFiles>&& sources, LogCollapser& collapser) {
    ownFiles(sources);
    return mergeFilesByPathFrom(std::as_const(sources), collapser, true);
}

QStringList pathsInResolutionOrder(const QList<SourceFiles>& sources) {
    QStringList paths;
    QSet<QString> listed;
    for (const SourceFiles& source : sources) {
        // A QMap's keys are already sorted as plain texts.
        for (auto it = source.filesByPath.keyBegin(); it != source.filesByPath.keyEnd(); ++it) {
            if (listed.contains(*it)) continue;
            listed.insert(*it);
            paths.append(*it);
        }
    }
    return paths;
}

QList<MergedSpec> mergeSpecs(LogCollapser& collapser, const QList<SourceItems<Json>>& rows, const QString& idKey,
                             const QString& fileKind, const QList<SourceFiles>& files, const QString& noun) {
    return mergeSpecs(collapser, QList<SourceItems<Json>>(rows), idKey, fileKind, QList<SourceFiles>(files), noun);
}

QList<MergedSpec> mergeSpecs(LogCollapser& collapser, QList<SourceItems<Json>>&& rows, const QString& idKey,
                             const QString& fileKind, QList<SourceFiles>&& files, const QString& noun) {
    const QString duplicateNoun = noun + QStringLiteral(" id");
    ownItems(rows);

    // Rule 1 over the rows, each row's key read once: the winners by their place in the
    // sources, and every source whose rows define each id, in merge order.
    struct WinnerPlace {
        qsizetype source = 0;
        qsizetype row = 0;
        QString id;
    };
    // The keys are read first, the sources side by side; the rule then runs over them in order.
    std::vector<std::vector<std::optional<QString>>> keysBySource(static_cast<std::size_t>(rows.size()));
    const auto readKeys = [&rows, &keysBySource](std::vector<std::optional<QString>>& keys) {
        const SourceItems<Json>& source = std::as_const(rows)[&keys - keysBySource.data()];
        keys.reserve(static_cast<std::size_t>(source.items.size()));
        for (const Json& row : source.items) keys.push_back(rowIdKey(row));
    };
    if (rows.size() > 1) {
        QtConcurrent::blockingMap(&backgroundPool(), keysBySource, readKeys);
    } else {
        for (auto& keys : keysBySource) readKeys(keys);
    }
    std::vector<WinnerPlace> winners;
    QHash<QString, QList<MergeSource>> rowSourcesById;
    QSet<QString> seenInSource;
    for (qsizetype sourceIndex = 0; sourceIndex < rows.size(); ++sourceIndex) {
        const SourceItems<Json>& source = rows[sourceIndex];
        seenInSource.clear();
        for (qsizetype rowIndex = 0; rowIndex < source.items.size(); ++rowIndex) {
            std::optional<QString>& key = keysBySource[std::size_t(sourceIndex)][std::size_t(rowIndex)];
            if (!key || key->isEmpty()) continue;
            if (seenInSource.contains(*key)) {
                collapser.add(duplicateKeyMessage(source.source.name, duplicateNoun, *key));
                continue;
            }
            seenInSource.insert(*key);
            QList<MergeSource>& definedBy = rowSourcesById[*key];
            definedBy.append(source.source);
            // The first source to define the id wins it.
            if (definedBy.size() == 1) winners.push_back(WinnerPlace{sourceIndex, rowIndex, std::move(*key)});
        }
    }

    ownFiles(files);
    std::vector<TopLevelKeysBySource> keysByFile;
    QList<MergedFile> merged = mergeFilesByPathFrom(std::as_const(files), collapser, true, &keysByFile);
    // Which merged file declares each id: the first in resolution order, which is the order of
    // the merged files. The ids are read side by side.
    const std::string idKeyText = idKey.toStdString();
    std::vector<QString> idByFile(static_cast<std::size_t>(merged.size()));
    const auto readId = [&](QString& id) {
        const Json& json = std::as_const(merged)[&id - idByFile.data()].file.merged;
        const auto found = json.find(idKeyText);
        if (found != json.end() && !found->is_null()) id = textForm(*found);
    };
    if (idByFile.size() > mergeSpecsSideBySide) {
        QtConcurrent::blockingMap(&backgroundPool(), idByFile, readId);
    } else {
        for (QString& id : idByFile) readId(id);
    }
    QHash<QString, qsizetype> fileById;
    fileById.reserve(merged.size());
    QStringList declaredIds;
    for (qsizetype position = 0; position < merged.size(); ++position) {
        const QString& id = idByFile[std::size_t(position)];
        if (id.isEmpty()) continue;
        const auto kept = fileById.constFind(id);
        if (kept != fileById.cend()) {
            collapser.add(QStringLiteral("Two ") + fileKind + QStringLiteral(" files both declare ") + noun +
                          QStringLiteral(" id ") + quoted(id) + QStringLiteral(": ") + quoted(merged[*kept].path) +
                          QStringLiteral(" is used and ") + quoted(merged[position].path) +
                          QStringLiteral(" is ignored."));
            continue;
        }
        fileById.insert(id, position);
        declaredIds.append(id);
    }

    // Each winner is joined with its file on its own, in runs side by side: winning ids are
    // unique, so each merged file serves one item at most and no two runs touch one file. The
    // problems join the caller's in winner order.
    QList<MergedSpec> mergedItems(static_cast<qsizetype>(winners.size()));
    std::vector<char> used(static_cast<std::size_t>(merged.size()), 0);
    // Written through the pointers, so no run touches the lists' sharing.
    MergedSpec* const itemsOut = mergedItems.data();
    MergedFile* const mergedFiles = merged.data();
    SourceItems<Json>* const rowSources = rows.data();
    runInProblemRuns(winners.size(), mergeSpecsSideBySide, collapser, [&](ProblemRun& run) {
        for (std::size_t i = run.begin; i < run.end; ++i) {
            WinnerPlace& winner = winners[i];
            SourceItems<Json>& source = rowSources[winner.source];
            // The row's id, trimmed: its key, as the key has the one column.
            const QString& id = winner.id;
            MergedSpec& mergedItem = itemsOut[i];
            mergedItem.id = id;
            mergedItem.row = std::move(source.items.data()[winner.row]);
            mergedItem.rowSource = source.source;
            mergedItem.rowSources = rowSourcesById.value(id);
            const auto file = fileById.constFind(id);
            if (file != fileById.cend()) {
                used[std::size_t(*file)] = 1;
                MergedFile& declaring = mergedFiles[*file];
                mergedItem.fileSources = declaring.file.sources;
                mergedItem.fileSource = declaring.file.sources.constLast();
                mergedItem.filePath = declaring.path;
                mergedItem.fileJson = std::move(declaring.file.merged);
                mergedItem.topLevelKeysBySource = std::move(keysByFile[std::size_t(*file)]);
            } else {
                run.problems.add(QLatin1Char('[') + source.source.name + QStringLiteral("] no ") + fileKind +
                                 QStringLiteral(" file for ") + noun + QStringLiteral(" id ") + quoted(id) +
                                 QStringLiteral(" in any mod. Showing the row without it (the ") + noun +
                                 QStringLiteral(" will be missing in the game too)."));
            }
        }
    });
    for (const QString& id : declaredIds) {
        if (used[std::size_t(fileById.value(id))]) continue;
        collapser.add(fileKind + QStringLiteral(" file ") + quoted(merged[fileById.value(id)].path) +
                      QStringLiteral(" declares ") + noun + QStringLiteral(" id ") + quoted(id) +
                      QStringLiteral(", which no spreadsheet row defines. Skipping it."));
    }
    // Freeing what the merge kept of each file takes longer than the rest of this tail:
    // another thread does it meanwhile.
    backgroundPool().start([merged = std::move(merged)]() mutable { merged.clear(); });
    return mergedItems;
}

// ---- Entry points ---------------------------------------------------------------------------

QList<WinningRow> mergeDescriptions(const QList<SourceItems<Json>>& sources) {
    LogCollapser collapser;
    const QStringList columns{QStringLiteral("id"), QStringLiteral("type")};
    QList<WinningItem<Json>> winners = mergeFirstSourceWins(
        sources, [&columns](const Json& row) { return csvKey(row, columns); }, QStringLiteral("descriptions.csv"),
        collapser);
    collapser.flush(QStringLiteral("Merging descriptions.csv"));
    QList<WinningRow> rows;
    rows.reserve(winners.size());
    for (WinningItem<Json>& winner : winners) rows.append(WinningRow{std::move(winner.item), std::move(winner.source)});
    return rows;
}

QList<MergedSpec> mergeWeapons(const QList<SourceItems<Json>>& rows, const QList<SourceFiles>& files) {
    return mergeWeapons(QList<SourceItems<Json>>(rows), QList<SourceFiles>(files));
}

QList<MergedSpec> mergeWeapons(QList<SourceItems<Json>>&& rows, QList<SourceFiles>&& files) {
    return mergeRule3(std::move(rows), std::move(files), QStringLiteral("id"), QStringLiteral(".wpn"),
                      QStringLiteral("weapon"), QStringLiteral("Merging weapons"));
}

QList<MergedSpec> mergeShips(const QList<SourceItems<Json>>& rows, const QList<SourceFiles>& files) {
    return mergeShips(QList<SourceItems<Json>>(rows), QList<SourceFiles>(files));
}

QList<MergedSpec> mergeShips(QList<SourceItems<Json>>&& rows, QList<SourceFiles>&& files) {
    return mergeRule3(std::move(rows), std::move(files), QStringLiteral("hullId"), QStringLiteral(".ship"),
                      QStringLiteral("ship"), QStringLiteral("Merging ships"));
}

QList<MergedFile> mergeShipSkins(const QList<SourceFiles>& sources) {
    return mergeRule2ByPath(sources, QStringLiteral("Merging ship skins"));
}

QList<MergedFile> mergeShipSkins(QList<SourceFiles>&& sources) {
    LogCollapser collapser;
    QList<MergedFile> merged = mergeFilesByPath(std::move(sources), collapser);
    collapser.flush(QStringLiteral("Merging ship skins"));
    return merged;
}

QList<MergedFile> mergeFactions(const QList<SourceFiles>& sources) {
    return mergeRule2ByPath(sources, QStringLiteral("Merging factions"));
}

DeepMergeResult mergeShipRoles(const QList<SourceJson>& sources) {
    return mergeRule2(sources, QStringLiteral("Merging ship roles"));
}

DeepMergeResult mergeHullStyles(const QList<SourceJson>& sources) {
    return mergeRule2(sources, QStringLiteral("Merging hull styles"));
}

DeepMergeResult mergeEngineStyles(const QList<SourceJson>& sources) {
    return mergeRule2(sources, QStringLiteral("Merging engine styles"));
}

DeepMergeResult mergeHalyxModConfig(const QList<SourceJson>& sources) {
    return mergeRule2(sources, QStringLiteral("Merging Halyx mod config"));
}
