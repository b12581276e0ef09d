#pragma once

#include "models/mod_file_lookup.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Finding the file that wins for a game-relative path (a sprite or data path written in a
// data file): the first source that has it, searching the mods in load order, then the game
// core, the way the game itself overrides core files with a mod's files.

// One root that the resolver searches.
struct GameFileSource {
    // Absolute path of the source's folder (a mod variant's folder or the game core folder).
    QString rootPath;
    // The source's image files found by the graphics index: the relative path in lower case
    // with "/" separators, to the same path as spelled on disk.
    QHash<QString, QString> graphicsIndex;

    // The source with an index of these image paths (relative to the root, "/" separators).
    static GameFileSource withImageFiles(QString rootPath, const QStringList& imageFiles);

    bool operator==(const GameFileSource&) const = default;
};

// Trimmed, "\" turned into "/", lower case, without leading "./" and then without leading "/"
// (".\Graphics\A.png" -> "graphics/a.png"). None for none and for a text that ends up empty.
std::optional<QString> normalizeGamePath(const std::optional<QString>& path);

// Per lower-cased image path, the first source whose graphics index has it and its spelling
// there: one lookup per image instead of one per source. Made once for a list of sources, it
// is read by any number of resolvers over that list, on any thread.
struct GraphicsWinners {
    QHash<QString, std::pair<qsizetype, QString>> byPath;
};
std::shared_ptr<const GraphicsWinners> graphicsWinnersOf(const QList<GameFileSource>& sources);

// One resolver per list of sources. Every answer is kept for the resolver's life, misses
// included, so a file added on disk meanwhile is seen only by the next resolver. User-interface
// thread only.
class GameFileResolver final {
public:
    explicit GameFileResolver(QList<GameFileSource> sources);
    // With the image winners of these very sources (graphicsWinnersOf), for resolvers that
    // look up many images.
    GameFileResolver(QList<GameFileSource> sources, std::shared_ptr<const GraphicsWinners> winners);
    GameFileResolver(const GameFileResolver&) = delete;
    GameFileResolver& operator=(const GameFileResolver&) = delete;

    // Searched in this order: the mods in load order, then the game core.
    const QList<GameFileSource>& sources() const { return sources_; }

    // The absolute, normalised path of the winning file, or none when the path is empty, no
    // source has it, or it is no path inside a source (a ".." segment, a drive).
    std::optional<QString> resolve(const std::optional<QString>& path);

    // As resolve for an already normalised path, without the cache. Images ("graphics/...")
    // are looked up only in the sources' graphics indexes, never on disk; other files on
    // disk, in any letter case.
    std::optional<QString> find(const QString& normalizedPath);

    // Every answer given so far by normalised path (none for a miss); callers that normalise
    // paths themselves may look here first.
    QHash<QString, std::optional<QString>>& cache() { return cache_; }

private:
    QList<GameFileSource> sources_;
    std::shared_ptr<const GraphicsWinners> winners_;
    // Per source, built as lookups pass through its folders.
    std::vector<CaseFoldedFolderIndex> folderIndexes_;
    QHash<QString, std::optional<QString>> cache_;
};
