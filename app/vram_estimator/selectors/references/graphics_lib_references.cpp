/*
 * Finds a mod's GraphicsLib map table among its files, turns its rows into typed entries and
 * answers which images those entries tag as maps. parse() yields the entries, and the other
 * functions take that list as input, so it has to run first. A cheap look at each CSV's first line
 * decides whether the file is read whole. Files in GraphicsLib's own cache are recognised by path
 * without any table, so they count even when the list is empty.
 */
#include "vram_estimator/selectors/references/graphics_lib_references.h"

#include "starsector_json/game_csv.h"
#include "utils/files/file_system_exception.h"
#include "utils/number_utils.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Compares whole cells, in any column order. This is stricter than the byte search in
// startsWithGraphicsLibTableHeader, where a column called "width" already satisfies "id".
bool isGraphicsLibTableHeader(const QStringList& header) {
    return header.contains(QLatin1String("id")) && header.contains(QLatin1String("type")) &&
           header.contains(QLatin1String("map")) && header.contains(QLatin1String("path"));
}

// The match is exact, so "Normal" or a cell with a space around the word gives no type and its row
// is skipped.
std::optional<MapType> mapTypeOfCell(const QString& cell) {
    if (cell == QLatin1String("normal")) return MapType::Normal;
    if (cell == QLatin1String("material")) return MapType::Material;
    if (cell == QLatin1String("surface")) return MapType::Surface;
    return std::nullopt;
}

bool isGraphicsLibCacheFile(const VramCheckerMod& mod, const VramModFile& file) {
    // By the path inside the mod folder: a mods folder that itself lies below a "cache"
    // folder must not make every image of GraphicsLib a map.
    return mod.modId() == QLatin1String("shaderLib") && file.relativePath.contains(QLatin1String("cache"));
}

// Whether the file's first line (up to 64 KiB) could be a map table's header: all four names
// appear in it. Plain POSIX calls, as for the image headers: every table of every mod is
// opened for this, and QFile's engine added a stat and buffers to each.
bool startsWithGraphicsLibTableHeader(const QString& path) {
    constexpr qsizetype blockBytes = 4096;
    constexpr qsizetype headBytes = 64 * 1024 - 1;
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileSystemException(QStringLiteral("Cannot open file: ") + qt_error_string(errno), path);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    QByteArray head(headBytes, Qt::Uninitialized);
    qsizetype got = 0;
    // Reads block by block until a line end turns up, so a short header costs one read. Without a
    // line end the loop stops at the end of the file or after 65535 bytes, the last block being
    // cut to 4095.
    while (got < headBytes) {
        const ssize_t n = ::read(fd, head.data() + got, size_t(std::min(blockBytes, headBytes - got)));
        // A read interrupted by a signal has delivered nothing and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileSystemException(QStringLiteral("Cannot read file: ") + qt_error_string(errno), path);
        if (n == 0) break;
        const qsizetype lineEnd = QByteArrayView(head.constData() + got, n).indexOf('\n');
        got += n;
        if (lineEnd >= 0) {
            // Cuts back to just after the line end, so that data rows cannot supply a missing
            // name. With 4096 bytes from the first block and the line end at index 100 of a full
            // second one, 8192 - 4096 + 100 + 1 keeps 4197.
            got = got - n + lineEnd + 1;
            break;
        }
    }
    head.truncate(got);
    return head.contains("id") && head.contains("type") && head.contains("map") && head.contains("path");
}

}  // namespace

QList<QStringList> readReferenceCsvRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Cannot open file: ") + file.errorString(), path);
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList problems;
    QList<QStringList> rows = CsvJsonParsingUtils::tryParseCsv(text, problems, path, QStringLiteral("VramChecker"));
    // One reported problem rejects the whole file, even if some rows were parsed; callers log the
    // exception and go on.
    if (!problems.isEmpty()) throw HalyxException(problems.first());
    return rows;
}

bool isTextCell(const QString& cell) {
    const QStringView trimmed = QStringView(cell).trimmed();
    // An empty cell is not text, but one holding only spaces is. Otherwise a cell such as " 12 "
    // or "0.5" counts as a number despite the spaces around it.
    if (trimmed.isEmpty()) return !cell.isEmpty();
    return !parseWholeNumber(trimmed) && !parseRealNumber(trimmed);
}

QList<GraphicsLibInfo> GraphicsLibReferences::parse(const QList<VramModFile>& files,
                                                    const std::function<void(const QString&)>& verboseOut) {
    QList<QStringList> table;
    for (const VramModFile& file : files) {
        if (!file.file.endsWith(QLatin1String(".csv"))) continue;
        try {
            // Most of a mod's tables are something else: their first line tells, without
            // reading them whole.
            if (!startsWithGraphicsLibTableHeader(file.file)) continue;
            QList<QStringList> rows = readReferenceCsvRows(file.file);
            if (rows.isEmpty() || !isGraphicsLibTableHeader(rows.first())) continue;
            table = std::move(rows);
            break;
        } catch (const std::exception& error) {
            verboseOut(QStringLiteral("Unable to read %1: %2").arg(file.file, QString::fromUtf8(error.what())));
        }
    }
    QList<GraphicsLibInfo> entries;
    if (table.isEmpty()) return entries;
    const QStringList& header = table.first();
    const qsizetype idColumn = header.indexOf(QLatin1String("id"));
    const qsizetype mapColumn = header.indexOf(QLatin1String("map"));
    const qsizetype pathColumn = header.indexOf(QLatin1String("path"));
    // The header row passes through this loop too. Its map cell reads "map", which is no map type,
    // so it drops out without a line.
    for (const QStringList& row : table) {
        try {
            // With the columns at 0, 2 and 3 a row needs four cells. Checking first keeps the at()
            // calls below within range.
            if (row.size() <= std::max({idColumn, mapColumn, pathColumn}))
                throw HalyxException(QStringLiteral("Row too short"));
            const std::optional<MapType> type = mapTypeOfCell(row.at(mapColumn));
            if (!type) continue;
            if (!isTextCell(row.at(idColumn)) || !isTextCell(row.at(pathColumn)))
                throw HalyxException(QStringLiteral("Expected text"));
            // Both lookups compare paths exactly, so the table's spelling is tidied here:
            // "graphics//maps/./a.png" becomes "graphics/maps/a.png".
            entries.append({row.at(idColumn), *type, QDir::cleanPath(row.at(pathColumn).trimmed())});
        } catch (const std::exception& error) {
            verboseOut(QLatin1Char('[') + row.join(QStringLiteral(", ")) + QStringLiteral("] - ") +
                       QString::fromUtf8(error.what()));
        }
    }
    return entries;
}

std::optional<MapType> GraphicsLibReferences::mapTypeFor(const VramCheckerMod& mod, const VramModFile& file,
                                                         const QList<GraphicsLibInfo>& graphicsLibEntries) {
    if (isGraphicsLibCacheFile(mod, file)) return MapType::Normal;
    for (const GraphicsLibInfo& entry : graphicsLibEntries) {
        if (entry.relativeFilePath == file.relativePath) return entry.mapType;
    }
    return std::nullopt;
}

// Keeps a reference to the mod, which must outlive this object; the entries are copied into the
// hash. The contains() test matters because insert() would replace an earlier entry of the same
// path, and the first one has to win as in mapTypeFor.
GraphicsLibReferences::MapTypes::MapTypes(const VramCheckerMod& mod, const QList<GraphicsLibInfo>& graphicsLibEntries)
    : mod_(mod) {
    byPath_.reserve(graphicsLibEntries.size());
    for (const GraphicsLibInfo& entry : graphicsLibEntries)
        if (!byPath_.contains(entry.relativeFilePath)) byPath_.insert(entry.relativeFilePath, entry.mapType);
}

std::optional<MapType> GraphicsLibReferences::MapTypes::of(const VramModFile& file) const {
    if (isGraphicsLibCacheFile(mod_, file)) return MapType::Normal;
    const auto found = byPath_.constFind(file.relativePath);
    return found == byPath_.constEnd() ? std::nullopt : std::optional(*found);
}

ReferenceMap GraphicsLibReferences::referencedPathsWithSources(const VramCheckerMod& mod,
                                                               const QList<VramModFile>& files,
                                                               const QList<GraphicsLibInfo>& graphicsLibEntries) {
    ReferenceMap references;
    std::optional<QString> source;
    // The source named for the listed maps is the first CSV whose path fits, chosen by path alone.
    // If none fits, the maps are still added, with no source.
    if (!graphicsLibEntries.isEmpty()) {
        for (const VramModFile& file : files) {
            const QString path = PathNormalizer::normalize(file.relativePath);
            if (path.endsWith(QLatin1String(".csv")) &&
                (path.contains(QLatin1String("graphics_options")) || path.contains(QLatin1String("data/config/")))) {
                source = file.relativePath;
                break;
            }
        }
    }
    for (const GraphicsLibInfo& entry : graphicsLibEntries)
        references.addRefsWithSource(PathNormalizer::expand(entry.relativeFilePath), source);
    for (const VramModFile& file : files) {
        // A cache file is named as its own source, since no table has to list it.
        if (isGraphicsLibCacheFile(mod, file))
            references.addRefsWithSource(PathNormalizer::expand(file.relativePath), file.relativePath);
    }
    return references;
}
