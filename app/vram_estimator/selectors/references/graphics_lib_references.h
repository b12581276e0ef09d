#pragma once

// GraphicsLib's map table: the mod's CSV that lists its normal, material and surface maps.
// The scan reads it before selecting, to tag those images; the "graphicslib" parser counts
// every map it lists as referenced.

#include "vram_estimator/selectors/vram_selector.h"

#include <QHash>

struct GraphicsLibReferences {
    // The rows of the first CSV (in listing order) whose header holds "id", "type", "map" and
    // "path"; rows whose map is not "normal", "material" or "surface" give nothing. A file or
    // row that cannot be read writes a line and is passed over.
    static QList<GraphicsLibInfo> parse(const QList<VramModFile>& files,
                                        const std::function<void(const QString&)>& verboseOut);
    // GraphicsLib's own generated maps lie below a "cache" folder inside it; any other image is
    // a map when the table lists its path exactly.
    static std::optional<MapType> mapTypeFor(const VramCheckerMod& mod, const VramModFile& file,
                                             const QList<GraphicsLibInfo>& graphicsLibEntries);
    // mapTypeFor over a mod's many files: the table's paths looked up, not compared one by one.
    class MapTypes {
    public:
        MapTypes(const VramCheckerMod& mod, const QList<GraphicsLibInfo>& graphicsLibEntries);
        std::optional<MapType> of(const VramModFile& file) const;

    private:
        const VramCheckerMod& mod_;
        // The first entry of each path, as mapTypeFor's walk finds it.
        QHash<QString, MapType> byPath_;
    };
    static ReferenceMap referencedPathsWithSources(const VramCheckerMod& mod, const QList<VramModFile>& files,
                                                   const QList<GraphicsLibInfo>& graphicsLibEntries);
};

// The rows of a CSV file as the reference parsers read it: the whole text with CR LF made LF,
// lenient about quoting. Throws FileSystemException when the file cannot be read.
QList<QStringList> readReferenceCsvRows(const QString& path);
// Whether a CSV cell is text rather than a number (a purely numeric cell is never a path).
bool isTextCell(const QString& cell);
