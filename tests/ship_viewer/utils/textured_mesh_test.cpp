/*
 * Draws small textured quads into in-memory images and compares pixels with results worked out
 * beforehand. Both tests pass the vertices of meshTestQuad to drawTriangleStrip with an identity
 * transform, so vertex positions are target pixels. One test uses a plain texture to isolate
 * blending, the other gives each column its own red to isolate the texel lookup.
 */
#include "ship_viewer/utils/textured_mesh.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A strip of two triangles over the whole target, the texture coordinates `uPerPixel` texels
// per pixel across and the middle row of the texture down.
std::vector<MeshVertex> meshTestQuad(QSize size, double uPerPixel, double v, QColor color) {
    const double w = size.width(), h = size.height();
    // In the order top left, top right, bottom left, bottom right, the first three and the last
    // three vertices form two triangles that meet along a diagonal.
    return {{QPointF(0, 0), QPointF(0, v), color},
            {QPointF(w, 0), QPointF(w * uPerPixel, v), color},
            {QPointF(0, h), QPointF(0, v), color},
            {QPointF(w, h), QPointF(w * uPerPixel, v), color}};
}

}  // namespace

TEST(TexturedMeshTest, PixelsAreTheTexelTimesTheColourAddedOrLaidOver) {
    QImage texture(4, 4, QImage::Format_ARGB32_Premultiplied);
    texture.fill(qRgba(200, 100, 50, 255));
    const QColor halfWhite(255, 255, 255, 128);
    const struct {
        MeshBlend blend;
        QRgb destination;
        QRgb expected;
    } cases[] = {
        // Source (100, 50, 25, 128): added, each channel stopping at 255.
        {MeshBlend::plus, qRgba(200, 250, 10, 200), qRgba(255, 255, 35, 255)},
        {MeshBlend::plus, qRgba(0, 0, 0, 0), qRgba(100, 50, 25, 128)},
        // Laid over: the destination kept at (255 - 128) / 255.
        {MeshBlend::sourceOver, qRgba(200, 250, 10, 200), qRgba(199, 174, 29, 227)},
        {MeshBlend::sourceOver, qRgba(0, 0, 0, 0), qRgba(100, 50, 25, 128)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.blend == MeshBlend::plus ? "plus" : "source over");
        QImage target(8, 6, QImage::Format_ARGB32_Premultiplied);
        // Filling with a QRgb stores the numbers as they are, without premultiplying. Laying over
        // then gives red 100 + 200 * 127 / 255 = 100 + 99 = 199, the kept part rounded down.
        target.fill(row.destination);
        drawTriangleStrip(target, QTransform(), texture, MeshWrap::clamp,
                          meshTestQuad(target.size(), 0.5, 2, halfWhite), row.blend);
        // The first and last pixels lie in different triangles; the middle one touches the shared
        // diagonal, where a pixel drawn by both would be blended twice.
        for (const QPoint at : {QPoint(0, 0), QPoint(4, 3), QPoint(7, 5)}) {
            EXPECT_EQ(target.pixel(at), row.expected) << at.x() << "," << at.y();
        }
    }
}

TEST(TexturedMeshTest, RepeatedTexturesWrapAcrossTheirWidthWhateverItIs) {
    for (const int width : {3, 4, 5, 8}) {
        SCOPED_TRACE(width);
        QImage texture(width, 2, QImage::Format_ARGB32_Premultiplied);
        for (int x = 0; x < width; ++x) {
            // Red starts at 10, so an undrawn pixel, which stays 0, matches no texel. Both rows
            // are alike because v = 1 falls on the border between them.
            for (int y = 0; y < 2; ++y) texture.setPixel(x, y, qRgba(10 * (x + 1), 0, 0, 255));
        }
        for (const MeshWrap wrap : {MeshWrap::repeat, MeshWrap::clamp}) {
            QImage target(3 * width, 2, QImage::Format_ARGB32_Premultiplied);
            target.fill(Qt::transparent);
            // One texel per pixel, so pixel x reads texel x (wrapped or clamped).
            drawTriangleStrip(target, QTransform(), texture, wrap, meshTestQuad(target.size(), 1, 1, Qt::white),
                              MeshBlend::plus);
            for (int x = 0; x < target.width(); ++x) {
                // With width 3, pixel 7 reads texel 7 % 3 = 1 (red 20) when repeated and texel
                // min(7, 2) = 2 (red 30) when clamped.
                const int texel = wrap == MeshWrap::repeat ? x % width : std::min(x, width - 1);
                EXPECT_EQ(qRed(target.pixel(x, 1)), 10 * (texel + 1)) << "pixel " << x;
            }
        }
    }
}
