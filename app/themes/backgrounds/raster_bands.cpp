#include "themes/backgrounds/raster_bands.h"

#include <QPaintEngine>
#include <QTransform>

#include <cmath>

RasterBands::RasterBands(QPainter& painter) : painter_(painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()) return;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22()) return;
    const double scale = transform.m11();
    const auto whole = [](double value) { return value == std::floor(value); };
    if (scale < 1 || !whole(scale) || !whole(transform.dx()) || !whole(transform.dy())) return;
    scale_ = static_cast<int>(scale);
}

RasterBands::~RasterBands() = default;
