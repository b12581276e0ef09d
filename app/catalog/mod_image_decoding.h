#pragma once

// Decoding a catalog mod's picture. The pictures come from addresses in outside data, so a
// picture is read from at most 20 MB and decoded at most 4096 pixels on its longer side,
// the full-size preview included.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

inline constexpr qint64 maxModImageBytes = 20 * 1024 * 1024;
inline constexpr int maxModImageSide = 4096;

// The picture decoded to fit within a square of `bound` pixels (never enlarged, at least 1
// by 1), or at its own size when none; none when the bytes are no image or over the limit.
std::optional<QImage> decodeModImage(const QByteArray& bytes, std::optional<int> bound);
// The same for a file; none when it is missing or larger than the limit.
std::optional<QImage> decodeModImageFile(const QString& path, std::optional<int> bound);
