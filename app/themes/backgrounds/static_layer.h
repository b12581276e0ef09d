#pragma once

#include "themes/backgrounds/background_effect.h"
#include "themes/backgrounds/raster_bands.h"

#include <QImage>
#include <QPainter>

#include <cmath>

// A part of a background that changes only with the area, the colours or the effect's own
// shapes (circuit traces, radar rings), rendered once into an image and then drawn each frame
// with one blit, which the raster engine copies on the painting thread. Used where RasterBands
// applies, at its scale.
class StaticLayer {
public:
    struct Key {
        QSizeF size;
        int scale = 0;
        QList<QColor> colors;
        double intensity = 0;
        // Changes whenever the effect's shapes do.
        int shapes = 0;
        bool operator==(const Key&) const = default;
    };

    // Draws the layer at the painter's origin, rendering it again with render(QPainter&) in
    // the area's logical pixels when the key changed.
    template <typename Render>
    void draw(QPainter& painter, const Key& key, Render render) {
        if (image_.isNull() || !(key == key_)) {
            image_ = QImage(static_cast<int>(std::ceil(key.size.width() * key.scale)),
                            static_cast<int>(std::ceil(key.size.height() * key.scale)),
                            QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(key.scale);
            image_.fill(Qt::transparent);
            QPainter layer(&image_);
            layer.setRenderHints(painter.renderHints());
            render(layer);
            layer.end();
            key_ = key;
        }
        // An image blit is one span per row.
        RasterBands bands(painter);
        bands.rows(QRectF(QPointF(0, 0), key.size), blitBand, [&] { painter.drawImage(QPointF(0, 0), image_); });
    }

private:
    static constexpr int blitBand = 80;

    QImage image_;
    Key key_;
};
