#include "widgets/mod_controls/mod_icon_image.h"

#include <QImageReader>

#include <cmath>

int modIconDecodeSide(double size) { return std::max(0, int(std::trunc(size * 2))); }

std::optional<QImage> decodeModIcon(const QString& path, double size) {
    const int side = modIconDecodeSide(size);
    if (path.isEmpty() || side <= 0) return std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (original.isValid() && !original.isEmpty()) {
        // Decode straight at the covering size, so a large icon never becomes a full bitmap.
        const QSize covering = original.scaled(side, side, Qt::KeepAspectRatioByExpanding);
        reader.setScaledSize(covering);
        reader.setScaledClipRect(QRect((covering.width() - side) / 2, (covering.height() - side) / 2, side, side));
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (image.size() != QSize(side, side)) {
        // Readers that cannot scale while decoding.
        image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    }
    return image;
}
