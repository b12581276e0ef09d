#include "widgets/mod_controls/mod_icon_image.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>

int modIconDecodeSide(double size) { return std::max(0, int(std::trunc(size * 2))); }

namespace {

std::optional<QImage> decodeAt(QImageReader& reader, int side) {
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

}  // namespace

std::optional<QImage> decodeModIcon(const QString& path, double size) {
    const int side = modIconDecodeSide(size);
    if (path.isEmpty() || side <= 0) return std::nullopt;
    // First as the format its name says, without asking the image plugins: asking loads every one
    // of them, and while a plugin loads no thread can start. The icons are read at a start, while
    // the UI thread is still making its workers.
    QImageReader named(path, QFileInfo(path).suffix().toLower().toLatin1());
    named.setAutoDetectImageFormat(false);
    if (std::optional<QImage> image = decodeAt(named, side)) return image;
    // Named otherwise than it is (or not at all): the plugins are asked after all.
    QImageReader probing(path);
    return decodeAt(probing, side);
}
