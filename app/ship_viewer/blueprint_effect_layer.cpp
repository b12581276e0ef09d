/*
 * Keeps one image that effect passes reuse, clearing and adding only the area in use. Each frame
 * calls begin, draws while growing the rectangle from touched(), then calls addOnto, which also
 * notes what the next begin must clear; without that call the old pixels would stay.
 */
#include "ship_viewer/blueprint_effect_layer.h"

#include <QPainter>

#include <cmath>
#include <cstring>

QImage& BlueprintEffectLayer::begin(QSize picturePixels, double scale) {
    // Rounded up so that the last column and row are covered: 101 pixels at scale 0.5 need 51.
    const QSize pixels(static_cast<int>(std::ceil(picturePixels.width() * scale)),
                       static_cast<int>(std::ceil(picturePixels.height() * scale)));
    if (image_.size() != pixels || scale_ != scale) {
        scale_ = scale;
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
        drawn_ = QRect();
    } else if (!drawn_.isEmpty()) {
        // By rows: a fill through QPainter would hand large areas to Qt's own thread pool.
        const QRect area = drawn_ & image_.rect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // A pixel takes four bytes in this format, and all zeros is transparent.
            std::memset(image_.scanLine(y) + area.left() * 4, 0, static_cast<size_t>(area.width()) * 4);
        }
        drawn_ = QRect();
    }
    touched_ = QRect();
    return image_;
}

void BlueprintEffectLayer::addOnto(QPainter& painter, qreal devicePixelRatio) {
    drawn_ = touched_ & image_.rect();
    if (drawn_.isEmpty()) return;
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    // Converts layer pixels to the painter's units, which the pixel ratio enlarges again: scale
    // 0.5 at ratio 2 gives 1.
    const double toPicture = 1 / (scale_ * devicePixelRatio);
    if (scale_ == 1) {
        painter.drawImage(QRectF(QPointF(drawn_.topLeft()) * toPicture, QSizeF(drawn_.size()) * toPicture), image_,
                          QRectF(drawn_));
    } else {
        // A pixel of border, clear in the layer, so the scaled edge fades as the rest does.
        const QRect source = drawn_.adjusted(-1, -1, 1, 1) & image_.rect();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(source.topLeft()) * toPicture, QSizeF(source.size()) * toPicture), image_,
                          QRectF(source));
        drawn_ = source;
    }
    painter.restore();
}
