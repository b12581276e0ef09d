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

// floor() without the library call: the loop below reads one texel per pixel.
inline int floorToInt(float value) {
    const int truncated = static_cast<int>(value);
    return truncated - (value < truncated ? 1 : 0);
}

inline int floorToInt(double value) {
    const int truncated = static_cast<int>(value);
    return truncated - (value < truncated ? 1 : 0);
}

inline int wrappedTexel(float coordinate, int size, MeshWrap wrap) {
    int texel = floorToInt(coordinate);
    if (wrap == MeshWrap::repeat) {
        texel %= size;
        if (texel < 0) texel += size;
        return texel;
    }
    return std::clamp(texel, 0, size - 1);
}

// A value given at the corners, as a plane over the device pixels.
struct AttributeGradient {
    double origin, originX, originY;
    double dx, dy;
};

inline double attributeAt(const AttributeGradient& gradient, double x, double y) {
    return gradient.origin + gradient.dx * (x - gradient.originX) + gradient.dy * (y - gradient.originY);
}

void rasterTriangle(QImage& target, const QImage& texture, MeshWrap wrapX, MeshBlend blend, const MeshCorner& p0,
                    const MeshCorner& p1, const MeshCorner& p2) {
    const double area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    if (std::abs(area) < 1e-12 || !std::isfinite(area)) return;
    if (p0.a <= 0 && p1.a <= 0 && p2.a <= 0) return;
    const int top = std::max(0, static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y}))));
    const int bottom = std::min(target.height() - 1, static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y}))));
    if (top > bottom) return;

    // The barycentric weights along a row change by a constant step per pixel.
    const double stepW0 = (p1.y - p2.y) / area;
    const double stepW1 = (p2.y - p0.y) / area;
    const auto gradient = [&](double q0, double q1, double q2) {
        return AttributeGradient{q0, p0.x, p0.y, ((q1 - q0) * (p2.y - p0.y) - (q2 - q0) * (p1.y - p0.y)) / area,
                                 ((q2 - q0) * (p1.x - p0.x) - (q1 - q0) * (p2.x - p0.x)) / area};
    };
    const AttributeGradient alpha = gradient(p0.a, p1.a, p2.a);
    const AttributeGradient texU = gradient(p0.u, p1.u, p2.u);
    const AttributeGradient texV = gradient(p0.v, p1.v, p2.v);
    const AttributeGradient red = gradient(p0.r, p1.r, p2.r);
    const AttributeGradient green = gradient(p0.g, p1.g, p2.g);
    const AttributeGradient blue = gradient(p0.b, p1.b, p2.b);
    const int tw = texture.width();
    const int th = texture.height();
    const uchar* texels = texture.constBits();
    const qsizetype texelStride = texture.bytesPerLine();
    uchar* rows = target.bits();
    const qsizetype rowStride = target.bytesPerLine();
    // Along a row, weight k is stepK * x + baseK(y), and baseK is linear in y: the span of pixels
    // where no weight is negative ends where one crosses zero. Set up once per triangle, since a
    // shield or a flame is hundreds of thin triangles and each row of them costs this again.
    const double stepW2 = -stepW0 - stepW1;
    const double base0 = (p1.x * p2.y - p2.x * p1.y) / area, base0PerY = (p2.x - p1.x) / area;
    const double base1 = (p2.x * p0.y - p0.x * p2.y) / area, base1PerY = (p0.x - p2.x) / area;
    const double inverse0 = stepW0 != 0 ? -1 / stepW0 : 0;
    const double inverse1 = stepW1 != 0 ? -1 / stepW1 : 0;
    const double inverse2 = stepW2 != 0 ? -1 / stepW2 : 0;
    const double rightmost = target.width();
    for (int y = top; y <= bottom; ++y) {
        const double py = y + 0.5;
        const double baseW0 = base0 + base0PerY * py;
        const double baseW1 = base1 + base1PerY * py;
        double low = -1, high = rightmost + 1;
        bool empty = false;
        const auto limit = [&](double step, double inverse, double base) {
            if (step > 0) {
                low = std::max(low, base * inverse);
            } else if (step < 0) {
                high = std::min(high, base * inverse);
            } else if (base < 0) {
                empty = true;
            }
        };
        limit(stepW0, inverse0, baseW0);
        limit(stepW1, inverse1, baseW1);
        limit(stepW2, inverse2, 1 - baseW0 - baseW1);
        if (empty) continue;
        const int left = std::max(0, -floorToInt(-(low - 0.5 - 1e-9)));
        const int right = std::min(target.width() - 1, floorToInt(high - 0.5 + 1e-9));
        if (left > right) continue;
        auto* row = reinterpret_cast<QRgb*>(rows + y * rowStride);
        // Each corner value is affine across the triangle: one step per pixel along the row.
        const double px = left + 0.5;
        // Single precision is plenty across one row of a few hundred pixels.
        float a = static_cast<float>(attributeAt(alpha, px, py));
        float u = static_cast<float>(attributeAt(texU, px, py));
        float v = static_cast<float>(attributeAt(texV, px, py));
        float r = static_cast<float>(attributeAt(red, px, py));
        float g = static_cast<float>(attributeAt(green, px, py));
        float b = static_cast<float>(attributeAt(blue, px, py));
        const float da = static_cast<float>(alpha.dx), du = static_cast<float>(texU.dx),
                    dv = static_cast<float>(texV.dx), dr = static_cast<float>(red.dx),
                    dg = static_cast<float>(green.dx), db = static_cast<float>(blue.dx);
        for (int x = left; x <= right; ++x, a += da, u += du, v += dv, r += dr, g += dg, b += db) {
            if (a <= 0) continue;
            const QRgb texel = reinterpret_cast<const QRgb*>(texels + wrappedTexel(v, th, MeshWrap::clamp) *
                                                                          texelStride)[wrappedTexel(u, tw, wrapX)];
            if (qAlpha(texel) == 0) continue;
            // The texel is premultiplied, so the product is too.
            const int sr = static_cast<int>(qRed(texel) * (r * a) + 0.5f);
            const int sg = static_cast<int>(qGreen(texel) * (g * a) + 0.5f);
            const int sb = static_cast<int>(qBlue(texel) * (b * a) + 0.5f);
            const int sa = static_cast<int>(qAlpha(texel) * a + 0.5f);
            const QRgb destination = row[x];
            if (blend == MeshBlend::plus) {
                row[x] = qRgba(std::min(255, qRed(destination) + sr), std::min(255, qGreen(destination) + sg),
                               std::min(255, qBlue(destination) + sb), std::min(255, qAlpha(destination) + sa));
            } else {
                const int keep = 255 - sa;
                row[x] = qRgba(std::min(255, sr + qRed(destination) * keep / 255),
                               std::min(255, sg + qGreen(destination) * keep / 255),
                               std::min(255, sb + qBlue(destination) * keep / 255),
                               std::min(255, sa + qAlpha(destination) * keep / 255));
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

namespace {

enum class MeshTopology { strip, fan };

void drawTriangles(QImage& target, const QTransform& transform, const QImage& texture, MeshWrap wrapX,
                   const std::vector<MeshVertex>& vertices, MeshBlend blend, MeshTopology topology) {
    if (!meshDrawable(target, texture) || vertices.size() < 3) return;
    const QImage source = meshTexture(texture);
    std::vector<MeshCorner> corners;
    corners.reserve(vertices.size());
    for (const MeshVertex& vertex : vertices) corners.push_back(meshCorner(vertex, transform));
    for (size_t i = 2; i < corners.size(); ++i) {
        const MeshCorner& first = topology == MeshTopology::fan ? corners[0] : corners[i - 2];
        rasterTriangle(target, source, wrapX, blend, first, corners[i - 1], corners[i]);
    }
}

}  // namespace

void drawTriangleStrip(QImage& target, const QTransform& transform, const QImage& texture, MeshWrap wrapX,
                       const std::vector<MeshVertex>& vertices, MeshBlend blend) {
    drawTriangles(target, transform, texture, wrapX, vertices, blend, MeshTopology::strip);
}

void drawTriangleFan(QImage& target, const QTransform& transform, const QImage& texture, MeshWrap wrapX,
                     const std::vector<MeshVertex>& vertices, MeshBlend blend) {
    drawTriangles(target, transform, texture, wrapX, vertices, blend, MeshTopology::fan);
}
