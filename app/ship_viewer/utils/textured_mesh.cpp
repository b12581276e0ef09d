#include "ship_viewer/utils/textured_mesh.h"

#include <algorithm>
#include <cmath>

namespace {

struct MeshCorner {
    double x, y;
    double u, v;
    double r, g, b, a;  // 0..1, not premultiplied
};

MeshCorner meshCorner(const MeshVertex& vertex, const QTransform& transform) {
    const QPointF device = transform.map(vertex.position);
    return MeshCorner{device.x(),         device.y(),          vertex.texCoord.x(),  vertex.texCoord.y(),
                      vertex.color.redF(), vertex.color.greenF(), vertex.color.blueF(), vertex.color.alphaF()};
}

int wrappedTexel(double coordinate, int size, MeshWrap wrap) {
    int texel = static_cast<int>(std::floor(coordinate));
    if (wrap == MeshWrap::repeat) {
        texel %= size;
        if (texel < 0) texel += size;
        return texel;
    }
    return std::clamp(texel, 0, size - 1);
}

void rasterTriangle(QImage& target, const QImage& texture, MeshWrap wrapX, MeshBlend blend, const MeshCorner& p0,
                    const MeshCorner& p1, const MeshCorner& p2) {
    const double area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    if (std::abs(area) < 1e-12 || !std::isfinite(area)) return;
    if (p0.a <= 0 && p1.a <= 0 && p2.a <= 0) return;
    const int left = std::max(0, static_cast<int>(std::floor(std::min({p0.x, p1.x, p2.x}))));
    const int right = std::min(target.width() - 1, static_cast<int>(std::ceil(std::max({p0.x, p1.x, p2.x}))));
    const int top = std::max(0, static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y}))));
    const int bottom = std::min(target.height() - 1, static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y}))));
    if (left > right || top > bottom) return;

    const int tw = texture.width();
    const int th = texture.height();
    for (int y = top; y <= bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(target.scanLine(y));
        const double py = y + 0.5;
        for (int x = left; x <= right; ++x) {
            const double px = x + 0.5;
            const double w0 = ((p1.x - px) * (p2.y - py) - (p2.x - px) * (p1.y - py)) / area;
            const double w1 = ((p2.x - px) * (p0.y - py) - (p0.x - px) * (p2.y - py)) / area;
            const double w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const double a = w0 * p0.a + w1 * p1.a + w2 * p2.a;
            if (a <= 0) continue;
            const double u = w0 * p0.u + w1 * p1.u + w2 * p2.u;
            const double v = w0 * p0.v + w1 * p1.v + w2 * p2.v;
            const QRgb texel = reinterpret_cast<const QRgb*>(
                texture.constScanLine(wrappedTexel(v, th, MeshWrap::clamp)))[wrappedTexel(u, tw, wrapX)];
            const double r = (w0 * p0.r + w1 * p1.r + w2 * p2.r) * a;
            const double g = (w0 * p0.g + w1 * p1.g + w2 * p2.g) * a;
            const double b = (w0 * p0.b + w1 * p1.b + w2 * p2.b) * a;
            // The texel is premultiplied, so the product is too.
            const double sr = qRed(texel) * r;
            const double sg = qGreen(texel) * g;
            const double sb = qBlue(texel) * b;
            const double sa = qAlpha(texel) * a;
            const QRgb destination = row[x];
            if (blend == MeshBlend::plus) {
                row[x] = qRgba(std::min(255, qRed(destination) + static_cast<int>(std::lround(sr))),
                               std::min(255, qGreen(destination) + static_cast<int>(std::lround(sg))),
                               std::min(255, qBlue(destination) + static_cast<int>(std::lround(sb))),
                               std::min(255, qAlpha(destination) + static_cast<int>(std::lround(sa))));
            } else {
                const double keep = 1 - sa / 255;
                row[x] = qRgba(std::min(255, static_cast<int>(std::lround(sr + qRed(destination) * keep))),
                               std::min(255, static_cast<int>(std::lround(sg + qGreen(destination) * keep))),
                               std::min(255, static_cast<int>(std::lround(sb + qBlue(destination) * keep))),
                               std::min(255, static_cast<int>(std::lround(sa + qAlpha(destination) * keep))));
            }
        }
    }
}

// The texture in the layout the rasteriser reads; the same image when it already is.
QImage meshTexture(const QImage& texture) {
    if (texture.format() == QImage::Format_ARGB32_Premultiplied) return texture;
    return texture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool meshDrawable(const QImage& target, const QImage& texture) {
    return !texture.isNull() && !target.isNull() && target.format() == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

void drawTriangleStrip(QImage& target, const QTransform& transform, const QImage& texture, MeshWrap wrapX,
                       const std::vector<MeshVertex>& vertices, MeshBlend blend) {
    if (!meshDrawable(target, texture) || vertices.size() < 3) return;
    const QImage source = meshTexture(texture);
    std::vector<MeshCorner> corners;
    corners.reserve(vertices.size());
    for (const MeshVertex& vertex : vertices) corners.push_back(meshCorner(vertex, transform));
    for (size_t i = 2; i < corners.size(); ++i) {
        rasterTriangle(target, source, wrapX, blend, corners[i - 2], corners[i - 1], corners[i]);
    }
}

void drawTriangleFan(QImage& target, const QTransform& transform, const QImage& texture, MeshWrap wrapX,
                     const std::vector<MeshVertex>& vertices, MeshBlend blend) {
    if (!meshDrawable(target, texture) || vertices.size() < 3) return;
    const QImage source = meshTexture(texture);
    std::vector<MeshCorner> corners;
    corners.reserve(vertices.size());
    for (const MeshVertex& vertex : vertices) corners.push_back(meshCorner(vertex, transform));
    for (size_t i = 2; i < corners.size(); ++i) {
        rasterTriangle(target, source, wrapX, blend, corners[0], corners[i - 1], corners[i]);
    }
}
