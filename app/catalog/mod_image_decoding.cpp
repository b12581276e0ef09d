/*
 * Decodes picture bytes with limits on both input and output. The size is read from the image
 * before its pixels, so a large picture can be given a smaller target size before decoding.
 */
#include "catalog/mod_image_decoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

std::optional<QImage> decodeModImage(const QByteArray& bytes, std::optional<int> bound) {
    if (bytes.isEmpty() || bytes.size() > maxModImageBytes) return std::nullopt;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    // A bound above maxModImageSide is lowered to it.
    const int limit = std::min(bound.value_or(maxModImageSide), maxModImageSide);
    const int longer = std::max(size.width(), size.height());
    if (longer > limit) {
        // With a limit of 1000, 8000 by 2000 gives scale 0.125 and 1000 by 250. For 5000 by 1 the
        // height rounds to 0 and is raised to 1.
        const double scale = static_cast<double>(limit) / longer;
        reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
                                   std::max(1, static_cast<int>(std::lround(size.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

std::optional<QImage> decodeModImageFile(const QString& path, std::optional<int> bound) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxModImageBytes) return std::nullopt;
    return decodeModImage(file.read(maxModImageBytes), bound);
}
