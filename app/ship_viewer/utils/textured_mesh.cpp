#include "ship_viewer/utils/textured_mesh.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One texture read: clamped across its height, across its width as `Wrap` says (a power-of-two
// width repeats with a mask, not a division per pixel).
template <MeshWrap Wrap>
struct MeshTexels {
    const uchar* bits;
    qsizetype stride;
    int width, height;
    int mask;  // width - 1 for a power-of-two width, else -1

    QRgb at(float u, float v) const {
        int column = floorToInt(u);
        if constexpr (Wrap == MeshWrap::repeat) {
            if (mask >= 0) {
                column &= mask;
            } else {
                column %= width;
                if (column < 0) column += width;
            }
        } else {
            column = std::clamp(column, 0, width - 1);
        }
        const int line = std::clamp(floorToInt(v), 0, height - 1);
        return reinterpret_cast<const QRgb*>(bits + line * stride)[column];
    }
};

// The corner values along one row of a triangle, stepped per pixel.
struct MeshSpan {
    float a, u, v, r, g, b;
    float da, du, dv, dr, dg, db;
};

// Each pixel of the span: the texel times the colour, added (saturating) or laid over.
template <MeshWrap Wrap, MeshBlend Blend>
void rasterSpan(QRgb* row, int left, int right, const MeshTexels<Wrap>& texels, MeshSpan span) {
#if defined(__SSE2__)
    // The four channels at once, in memory order (blue, green, red, alpha); the products are
    // formed as in the plain loop below, so both give the same pixels.
    const __m128i zero = _mm_setzero_si128();
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 colour = _mm_set_ps(1.0f, span.r, span.g, span.b);
    const __m128 colourStep = _mm_set_ps(0.0f, span.dr, span.dg, span.db);
    for (int x = left; x <= right;
         ++x, span.a += span.da, span.u += span.du, span.v += span.dv, colour = _mm_add_ps(colour, colourStep)) {
        if (span.a <= 0) continue;
        const QRgb texel = texels.at(span.u, span.v);
        if (qAlpha(texel) == 0) continue;
        const __m128i texel32 =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(texel)), zero), zero);
        const __m128 factor = _mm_mul_ps(colour, _mm_set1_ps(span.a));
        const __m128i source32 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(texel32), factor), half));
        // Packing saturates: a channel never goes past 255 nor below 0.
        const __m128i source16 = _mm_packs_epi32(source32, zero);
        const __m128i source8 = _mm_packus_epi16(source16, zero);
        const __m128i destination8 = _mm_cvtsi32_si128(static_cast<int>(row[x]));
        __m128i result;
        if constexpr (Blend == MeshBlend::plus) {
            result = _mm_adds_epu8(destination8, source8);
        } else {
            // destination × (255 − source alpha) / 255, exact for products up to 255 × 255.
            const __m128i alpha16 = _mm_shufflelo_epi16(_mm_unpacklo_epi8(source8, zero), _MM_SHUFFLE(3, 3, 3, 3));
            const __m128i keep16 = _mm_sub_epi16(_mm_set1_epi16(255), alpha16);
            const __m128i product = _mm_mullo_epi16(_mm_unpacklo_epi8(destination8, zero), keep16);
            const __m128i kept =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_set1_epi16(1)), _mm_srli_epi16(product, 8)), 8);
            result = _mm_adds_epu8(source8, _mm_packus_epi16(kept, zero));
        }
        row[x] = static_cast<QRgb>(_mm_cvtsi128_si32(result));
    }
#else
    for (int x = left; x <= right; ++x, span.a += span.da, span.u += span.du, span.v += span.dv, span.r += span.dr,
             span.g += span.dg, span.b += span.db) {
        const float a = span.a;
        if (a <= 0) continue;
        const QRgb texel = texels.at(span.u, span.v);
        if (qAlpha(texel) == 0) continue;
        // The texel is premultiplied, so the product is too.
        const int sr = std::clamp(static_cast<int>(qRed(texel) * (span.r * a) + 0.5f), 0, 255);
        const int sg = std::clamp(static_cast<int>(qGreen(texel) * (span.g * a) + 0.5f), 0, 255);
        const int sb = std::clamp(static_cast<int>(qBlue(texel) * (span.b * a) + 0.5f), 0, 255);
        const int sa = std::clamp(static_cast<int>(qAlpha(texel) * a + 0.5f), 0, 255);
        const QRgb destination = row[x];
        if constexpr (Blend == MeshBlend::plus) {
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
#endif
}

template <MeshWrap Wrap>
void rasterSpanBlended(QRgb* row, int left, int right, const MeshTexels<Wrap>& texels, MeshBlend blend,
                       const MeshSpan& span) {
    if (blend == MeshBlend::plus) {
        rasterSpan<Wrap, MeshBlend::plus>(row, left, right, texels, span);
    } else {
        rasterSpan<Wrap, MeshBlend::sourceOver>(row, left, right, texels, span);
    }
}

// A value given at the corners, as a plane over the device pixels.
struct AttributeGradient {
    double origin, originX, originY;
    double dx, dy;
};

void rasterTriangle(QImage& target, const QImage& texture, MeshWrap wrapX, MeshBlend blend, const MeshCorner& p0,
                    const MeshCorner& p1, const MeshCorner& p2, QRect* touched) {
    const double area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    if (std::abs(area) < 1e-12 || !std::isfinite(area)) return;
    if (p0.a <= 0 && p1.a <= 0 && p2.a <= 0) return;
    const int top = std::max(0, static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y}))));
    const int bottom = std::min(target.height() - 1, static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y}))));
    if (top > bottom) return;
    if (touched) {
        const int leftmost = std::max(0, static_cast<int>(std::floor(std::min({p0.x, p1.x, p2.x}))));
        const int rightmostPixel =
            std::min(target.width() - 1, static_cast<int>(std::ceil(std::max({p0.x, p1.x, p2.x}))));
        if (leftmost > rightmostPixel) return;
        *touched |= QRect(QPoint(leftmost, top), QPoint(rightmostPixel, bottom));
    }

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
    const int widthMask = (tw & (tw - 1)) == 0 ? tw - 1 : -1;
    const MeshTexels<MeshWrap::repeat> repeated{texture.constBits(), texture.bytesPerLine(), tw, th, widthMask};
    const MeshTexels<MeshWrap::clamp> clamped{texture.constBits(), texture.bytesPerLine(), tw, th, widthMask};
    uchar* rows = target.bits();
    const qsizetype rowStride = target.bytesPerLine();
    // Along a row, weight k is stepK * x + baseK(y), and baseK is linear in y: the span of pixels
    // where no weight is negative ends where one crosses zero, and those ends are linear in y
    // too. Set up once per triangle, since a shield or a flame is hundreds of thin triangles of
    // a few pixels a row, where the setup of each row would cost more than its pixels.
    const double stepW2 = -stepW0 - stepW1;
    const double base0 = (p1.x * p2.y - p2.x * p1.y) / area, base0PerY = (p2.x - p1.x) / area;
    const double base1 = (p2.x * p0.y - p0.x * p2.y) / area, base1PerY = (p0.x - p2.x) / area;
    const double base2 = 1 - base0 - base1, base2PerY = -base0PerY - base1PerY;
    struct EdgeLimit {
        double at0, perY;
    };
    EdgeLimit lows[3], highs[3];
    int lowCount = 0, highCount = 0;
    // An edge parallel to the rows leaves a row wholly inside or wholly outside.
    EdgeLimit flats[3];
    int flatCount = 0;
    const auto classify = [&](double step, double base, double basePerY) {
        if (step > 0) {
            lows[lowCount++] = {-base / step, -basePerY / step};
        } else if (step < 0) {
            highs[highCount++] = {-base / step, -basePerY / step};
        } else {
            flats[flatCount++] = {base, basePerY};
        }
    };
    classify(stepW0, base0, base0PerY);
    classify(stepW1, base1, base1PerY);
    classify(stepW2, base2, base2PerY);
    // Each corner value as a plane: value = atOrigin + dx × x + dy × y.
    const auto plane = [](const AttributeGradient& g) {
        return std::pair<double, double>(g.origin - g.dx * g.originX - g.dy * g.originY, g.dy);
    };
    const std::pair<double, double> planes[6] = {plane(alpha), plane(texU),  plane(texV),
                                                 plane(red),   plane(green), plane(blue)};
    const double stepsX[6] = {alpha.dx, texU.dx, texV.dx, red.dx, green.dx, blue.dx};
    const double rightmost = target.width();
    for (int y = top; y <= bottom; ++y) {
        const double py = y + 0.5;
        bool empty = false;
        for (int k = 0; k < flatCount; ++k) empty |= flats[k].at0 + flats[k].perY * py < 0;
        if (empty) continue;
        double low = -1, high = rightmost + 1;
        for (int k = 0; k < lowCount; ++k) low = std::max(low, lows[k].at0 + lows[k].perY * py);
        for (int k = 0; k < highCount; ++k) high = std::min(high, highs[k].at0 + highs[k].perY * py);
        const int left = std::max(0, -floorToInt(-(low - 0.5 - 1e-9)));
        const int right = std::min(target.width() - 1, floorToInt(high - 0.5 + 1e-9));
        if (left > right) continue;
        auto* row = reinterpret_cast<QRgb*>(rows + y * rowStride);
        // Each corner value is affine across the triangle: one step per pixel along the row.
        const double px = left + 0.5;
        float start[6];
        for (int k = 0; k < 6; ++k) {
            start[k] = static_cast<float>(planes[k].first + stepsX[k] * px + planes[k].second * py);
        }
        // Single precision is plenty across one row of a few hundred pixels.
        const MeshSpan span{start[0],
                            start[1],
                            start[2],
                            start[3],
                            start[4],
                            start[5],
                            static_cast<float>(stepsX[0]),
                            static_cast<float>(stepsX[1]),
                            static_cast<float>(stepsX[2]),
                            static_cast<float>(stepsX[3]),
                            static_cast<float>(stepsX[4]),
                            static_cast<float>(stepsX[5])};
        if (wrapX == MeshWrap::repeat) {
            rasterSpanBlended(row, left, right, repeated, blend, span);
        } else {
            rasterSpanBlended(row, left, right, clamped, blend, span);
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
                   const std::vector<MeshVertex>& vertices, MeshBlend blend, MeshTopology topology, QRect* touched) {
    if (!meshDrawable(target, texture) || vertices.size() < 3) return;
    const QImage source = meshTexture(texture);
    std::vector<MeshCorner> corners;
    corners.reserve(vertices.size());
    for (const MeshVertex& vertex : vertices) corners.push_back(meshCorner(vertex, transform));
    for (size_t i = 2; i < corners.size(); ++i) {
        const MeshCorner& first = topology == MeshTopology::fan ? corners[0] : corners[i - 2];
        rasterTriangle(target, source, wrapX, blend, first, corners[i - 1], corners[i], touched);
    }
}

}  // namespace

void drawTriangleStrip(QImage& target, const QTransform& transform, const QImage& texture, MeshWrap wrapX,
                       const std::vector<MeshVertex>& vertices, MeshBlend blend, QRect* touched) {
    drawTriangles(target, transform, texture, wrapX, vertices, blend, MeshTopology::strip, touched);
}

void drawTriangleFan(QImage& target, const QTransform& transform, const QImage& texture, MeshWrap wrapX,
                     const std::vector<MeshVertex>& vertices, MeshBlend blend, QRect* touched) {
    drawTriangles(target, transform, texture, wrapX, vertices, blend, MeshTopology::fan, touched);
}
