/*
 * Decides whether a painter can be drawn in clip bands, and finds the tiles a polyline touches.
 * The constructor leaves scale_ at 0 unless every check passes, and that zero makes the drawing
 * templates draw once without clips.
 */
#include "themes/backgrounds/raster_bands.h"

#include <QPaintEngine>
#include <QTransform>

#include <algorithm>
#include <cmath>

RasterBands::RasterBands(QPainter& painter) : painter_(painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()) return;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22()) return;
    const double scale = transform.m11();
    const auto whole = [](double value) { return value == std::floor(value); };
    // A scale of 1.25 or an offset of 0.5 would put band edges inside device pixels, so
    // neighbouring bands could not divide the pixels cleanly.
    if (scale < 1 || !whole(scale) || !whole(transform.dx()) || !whole(transform.dy())) return;
    scale_ = static_cast<int>(scale);
}

RasterBands::~RasterBands() = default;

std::vector<std::pair<int, int>> RasterBands::tilesAlong(const QPointF* points, int count, int step) {
    std::vector<std::pair<int, int>> tiles;
    // A point every half pixel along each segment; the antialiased edge reaches about a pixel
    // to each side, two are taken.
    constexpr double margin = 2;
    const auto addAround = [&](const QPointF& point) {
        // floor is needed for negative values, where a cast alone rounds towards zero. With step
        // 40, x = 1 gives -1 / 40 and so column -1, while the right side gives column 0.
        const int left = static_cast<int>(std::floor((point.x() - margin) / step));
        const int right = static_cast<int>(std::floor((point.x() + margin) / step));
        const int top = static_cast<int>(std::floor((point.y() - margin) / step));
        const int bottom = static_cast<int>(std::floor((point.y() + margin) / step));
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) tiles.emplace_back(column, row);
        }
    };
    for (int i = 0; i < count; ++i) {
        addAround(points[i]);
        if (i + 1 == count) break;
        const QPointF delta = points[i + 1] - points[i];
        const int samples = static_cast<int>(std::ceil(std::max(std::abs(delta.x()), std::abs(delta.y())) * 2));
        for (int k = 1; k < samples; ++k) addAround(points[i] + delta * (static_cast<double>(k) / samples));
    }
    std::sort(tiles.begin(), tiles.end());
    // unique drops only neighbouring equals, hence the sort before it. A tile left in twice would
    // be drawn twice, and translucent pixels would blend twice.
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    return tiles;
}
