/*
 * Turns a path written in a data file into the absolute path of the file that wins among an
 * ordered list of sources. resolve normalises the text and answers from the cache if it can;
 * otherwise find does the search. Paths under "graphics/" are answered from indexes in memory,
 * through the shared winners table when one was given, while other paths go through one folder
 * index per source. Source order decides the result, so the winners table and the folder indexes
 * must follow the order of sources_.
 */
#include "starsector_json/merge/game_file_resolver.h"

#include "utils/files/file_path.h"

namespace {

// A normalised game path that could only name something outside its source: a ".." segment,
// or a drive ("c:/...", which a Windows join would take as absolute).
bool leavesSource(const QString& normalizedPath) {
    // Expects normalizeGamePath's output: with leading slashes gone, the drive in "c:/x.png" shows
    // as a colon at position 1.
    if (normalizedPath.size() >= 2 && normalizedPath.at(1) == QLatin1Char(':')) return true;
    for (const QStringView segment : QStringView(normalizedPath).split(QLatin1Char('/'))) {
        if (segment == QLatin1String("..")) return true;
    }
    return false;
}

}  // namespace

GameFileSource GameFileSource::withImageFiles(QString rootPath, const QStringList& imageFiles) {
    GameFileSource source{std::move(rootPath), {}};
    source.graphicsIndex.reserve(imageFiles.size());
    // Spellings that differ only in letter case share one key, and the one later in the list
    // replaces the earlier.
    for (const QString& image : imageFiles) source.graphicsIndex.insert(image.toLower(), image);
    return source;
}

std::optional<QString> normalizeGamePath(const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    QString normalized = path->trimmed();
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    normalized = normalized.toLower();
    qsizetype start = 0;
    while (QStringView(normalized).sliced(start).startsWith(QLatin1String("./"))) start += 2;
    while (start < normalized.size() && normalized.at(start) == QLatin1Char('/')) ++start;
    // A text made only of such prefixes, like "./" or "//", has nothing left and counts as none.
    if (start >= normalized.size()) return std::nullopt;
    return normalized.sliced(start);
}

std::shared_ptr<const GraphicsWinners> graphicsWinnersOf(const QList<GameFileSource>& sources) {
    auto winners = std::make_shared<GraphicsWinners>();
    for (qsizetype index = 0; index < sources.size(); ++index) {
        const QHash<QString, QString>& images = sources[index].graphicsIndex;
        for (auto it = images.cbegin(); it != images.cend(); ++it) {
            // The check keeps the lowest index: an image found in sources 0 and 2 stays with
            // source 0 and its spelling there.
            if (!winners->byPath.contains(it.key())) winners->byPath.insert(it.key(), {index, *it});
        }
    }
    return winners;
}

GameFileResolver::GameFileResolver(QList<GameFileSource> sources) : sources_(std::move(sources)) {
    folderIndexes_.reserve(sources_.size());
    // Entry i here belongs to entry i of sources_, so find gives earlier sources precedence by
    // walking the indexes in order.
    for (const GameFileSource& source : sources_) folderIndexes_.emplace_back(source.rootPath);
}

GameFileResolver::GameFileResolver(QList<GameFileSource> sources, std::shared_ptr<const GraphicsWinners> winners)
    : GameFileResolver(std::move(sources)) {
    // The table stores positions in the list, not root paths, so it must be made from a list in
    // the same order; find does not check this.
    winners_ = std::move(winners);
}

std::optional<QString> GameFileResolver::resolve(const std::optional<QString>& path) {
    const std::optional<QString> normalized = normalizeGamePath(path);
    if (!normalized) return std::nullopt;
    const auto cached = cache_.constFind(*normalized);
    if (cached != cache_.cend()) return *cached;
    std::optional<QString> found = find(*normalized);
    // A miss is stored as an empty optional, which differs from having no entry, so a failed
    // search is not repeated.
    cache_.insert(*normalized, found);
    return found;
}

std::optional<QString> GameFileResolver::find(const QString& normalizedPath) {
    if (leavesSource(normalizedPath)) return std::nullopt;
    if (normalizedPath.startsWith(QLatin1String("graphics/"))) {
        if (winners_) {
            const auto winner = winners_->byPath.constFind(normalizedPath);
            // The table already combines the image indexes of its sources, so no entry means a
            // miss, with no search of the single sources.
            if (winner == winners_->byPath.cend()) return std::nullopt;
            return normalizePath(joinPath(sources_[winner->first].rootPath, winner->second));
        }
        for (const GameFileSource& source : sources_) {
            const auto hit = source.graphicsIndex.constFind(normalizedPath);
            if (hit != source.graphicsIndex.cend()) return normalizePath(joinPath(source.rootPath, *hit));
        }
        return std::nullopt;
    }
    for (CaseFoldedFolderIndex& index : folderIndexes_) {
        if (std::optional<QString> file = index.findFile(normalizedPath)) return normalizePath(*file);
    }
    return std::nullopt;
}
