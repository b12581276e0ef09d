#pragma once

// Finds the portraits of a source (the game core or a mod variant): every image file below its
// folder that passes the file test (its name's ending, at least 15,360 bytes) and the image test
// (square, 128 to 256 pixels a side). Paths the game data or the replacements name are "known":
// they skip only the size test, so a faction's large portrait is found too.

#include "portraits/portrait_model.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// A source: a mod variant, or none for the game core.
using PortraitSource = std::optional<ModVariant>;

// The sources' portraits in source order; a source without portraits has an empty list.
using PortraitsBySource = QList<std::pair<PortraitSource, QList<Portrait>>>;

namespace PortraitScanner {

inline constexpr qint64 minimumFileSize = 15360;
inline constexpr qint64 minimumSide = 128;
inline constexpr qint64 maximumSide = 256;
// The images of one source read at the same time.
inline constexpr int readsAtOnce = 20;

// The file test: the lower-cased path ends with "jpg", "jpeg", "png" or ".webp", and the file
// holds at least 15,360 bytes.
bool isValidImageFile(const QString& path, qint64 sizeInBytes);
// Shaders and distortion maps are images of the right size but never portraits.
bool isSkippedPath(const QString& path);

// The image test of one file. The header is read first and the whole file only when the image
// passes (or its path is known), so the megabytes of textures are never read whole. None when
// it is no portrait; unreadable and undecodable files are logged as warnings.
std::optional<Portrait> processImageFile(const QString& file, const PortraitSource& source, const QString& sourceFolder,
                                         bool isKnownPath);

// The source's folder: the variant's mod folder, or the game core folder.
QString sourceFolderOf(const PortraitSource& source, const QString& gameCoreFolder);

// Every portrait of one source, each distinct image once at its first path (in path order).
// Empty for a missing folder, for the "shaderLib" mod, and, with a warning, for a folder that
// cannot be listed. Reads on worker threads.
QCoro::Task<QList<Portrait>> scanSingleVariant(PortraitSource source, QString gameCoreFolder);

// The portraits at the given relative paths of one source, asking `cancelled` before each. A
// path that is absolute after one leading "/" is dropped, or that climbs with "..", is skipped
// with a warning; so is a file whose real path lies outside the source's folder.
QCoro::Task<QList<Portrait>> scanKnownPortraits(PortraitSource source, QString gameCoreFolder,
                                                QStringList relativePaths, std::function<bool()> cancelled);

// Scans the sources one after another; after each, `scanned` gets every source scanned so far
// with its portraits, and the scan stops when it returns false.
QCoro::Task<> scanVariantsStream(QList<PortraitSource> sources, QString gameCoreFolder,
                                 std::function<bool(const PortraitsBySource&)> scanned);

}  // namespace PortraitScanner
