/*
 * Draws raised shields into a premultiplied ARGB32 image in two passes: a wedge of fill texture
 * added to the pixels, then a rippling ring blended over it. Both take their angles, directions
 * and fades from one shieldSweep, so their edges agree. The fill is split into a still mask of the
 * wedge's colour and a per-pixel loop that multiplies two counter-turning copies of the texture by
 * it. paintShield builds the mask on each call, while ShieldLayerCache keeps it until an input of
 * it changes, so a tick of the clock costs only the loop and the ring.
 */
#include "ship_viewer/blueprint_shield_painter.h"

#include "ship_viewer/utils/textured_mesh.h"

#include <QPolygonF>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace {

QColor shieldDimmed(const QColor& color, double factor) {
    QColor dimmed = color;
    dimmed.setAlphaF(std::clamp(color.alphaF() * factor, 0.0, 1.0));
    return dimmed;
}

}  // namespace

ShieldSweep shieldSweep(double radius, double arcDegrees, double rotation) {
    ShieldSweep sweep;
    const double sweepDegrees = arcDegrees + 10;
    // Written as negations so that NaN also ends here with an empty sweep, which the callers take
    // as nothing to draw.
    if (!(radius > 0) || !(sweepDegrees > 0)) return sweep;
    const double sweepRadians = sweepDegrees * M_PI / 180;
    // One step per 20 units of arc length or per 5 degrees, whichever gives more points, and at
    // least 2 points, since the loop divides by count - 1. Radius 100 and arc 90 sweep 100
    // degrees: 174.5 / 20 gives 9 points, 100 / 5 gives 21, so 21 are used.
    const int count = std::max({2, static_cast<int>(std::floor(radius * sweepRadians / 20)) + 1,
                                static_cast<int>(std::floor(sweepDegrees / 5)) + 1});
    // Rounded to a whole number so that the ripple does not jump when the clock wraps from 1 to 0.
    // Radius 100 gives 20, radius 400 gives 10.
    sweep.ringSpeed = std::max(1.0, std::round(std::sqrt(20 * M_PI / radius) * 10 * 16 / (2 * M_PI)));
    sweep.wobble = std::clamp(0.75 * radius / 256 + 0.25, 0.0, 1.0);
    sweep.angles.reserve(count);
    sweep.directions.reserve(count);
    sweep.weights.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double u = sweepRadians * i / (count - 1) - sweepRadians / 2;
        sweep.angles.push_back(u);
        // Up the screen is negative y: with u and rotation both 0 this is (0, -1), and a quarter
        // turn of rotation gives (1, 0).
        sweep.directions.emplace_back(-std::sin(u - rotation), -std::cos(u - rotation));
        const double edgeDegrees = (sweepRadians / 2 - std::abs(u)) * 180 / M_PI;
        // 0 at the edge, 0.275 at 5 degrees in, 0.55 from 10 degrees on. A 360 degree arc sweeps
        // 370, so its ends overlap by 10 degrees, and there the two fades sum to 0.55 again.
        sweep.weights.push_back(0.55 * std::clamp(edgeDegrees / 10, 0.0, 1.0));
    }
    return sweep;
}

namespace {

// The fan of the shield's wedge: the origin, then the sweep at 1.07 times the radius, its colour
// fading in from the origin and over the outer 10 degrees; each point also gets the texture
// coordinate `texCoord` gives it (by its sweep angle).
template <class TexCoord>
std::vector<MeshVertex> shieldFan(const ShieldPaint& shield, const ShieldSweep& sweep, QPointF centre,
                                  TexCoord texCoord) {
    std::vector<MeshVertex> fan;
    fan.reserve(sweep.angles.size() + 1);
    fan.push_back({shield.origin, centre, shieldDimmed(shield.colors.innerColor, 0)});
    for (size_t i = 0; i < sweep.angles.size(); ++i) {
        fan.push_back({shield.origin + sweep.directions[i] * 1.07 * shield.radius, texCoord(sweep.angles[i]),
                       shieldDimmed(shield.colors.innerColor, sweep.weights[i])});
    }
    return fan;
}

// Target pixels to the fill texture's coordinates for one of its two copies. The fan maps its
// rim onto the texture's inscribed circle turned by the clock, which is a linear map, so every
// triangle of it reads the texture as this one transform does.
QTransform shieldTextureTransform(const QTransform& hullToTarget, const ShieldPaint& shield, QSizeF texture,
                                  double turn) {
    // At the rim the offset from the texture's centre is half its size times the cosine and sine
    // of the sweep angle plus `turn` times the clock's angle. The shield's rotation cancels out,
    // so the texture follows the shield. At clock 0 the middle of the sweep reads (width, height /
    // 2).
    const double reach = 1.07 * shield.radius;
    const double angle = shield.rotation + turn * 2 * M_PI * shield.clockValue;
    const double su = texture.width() / (2 * reach), sv = texture.height() / (2 * reach);
    const QTransform turned(su * std::sin(angle), -sv * std::cos(angle), -su * std::cos(angle), -sv * std::sin(angle),
                            0, 0);
    // Qt applies the left factor first: target to hull, hull to the shield's origin, scale and
    // turn, then shift to the texture's centre.
    return hullToTarget.inverted() * QTransform::fromTranslate(-shield.origin.x(), -shield.origin.y()) * turned *
           QTransform::fromTranslate(texture.width() / 2, texture.height() / 2);
}

// A texture coordinate in 16.16 fixed point: the loop below steps two of them per pixel.
inline int shieldFixed(double value) {
    // Clamped so that the scaled value fits an int: 30000 * 65536 is 1966080000, under 2147483647.
    // 1.5 becomes 98304.
    return static_cast<int>(std::lround(std::clamp(value, -30000.0, 30000.0) * 65536));
}

// Takes the nearest texel, without filtering; coordinates outside the texture read its edge. The
// pixels must be 32-bit, and `stride` counts bytes.
inline QRgb shieldTexel(const uchar* bits, qsizetype stride, int lastColumn, int lastLine, int u, int v) {
    // The shift floors: the coordinate is below zero only left of or above the texture.
    const int column = std::clamp(u >> 16, 0, lastColumn);
    const int line = std::clamp(v >> 16, 0, lastLine);
    return reinterpret_cast<const QRgb*>(bits + line * stride)[column];
}

// Two texels times the colour / 255 per channel, rounded as the rasteriser forms it, both added
// (saturating) onto `destination`.
inline QRgb shieldAddTwo(QRgb destination, QRgb first, QRgb second, QRgb color) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i texels = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(first)), _mm_cvtsi32_si128(static_cast<int>(second))),
        zero);
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    // The largest sum, 255 * 255 + 128 = 65153, fits an unsigned 16-bit lane, and so does the
    // 65407 that the next step makes of it; hence the logical shifts.
    const __m128i product = _mm_add_epi16(_mm_mullo_epi16(texels, colour16), _mm_set1_epi16(128));
    const __m128i scaled = _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), 8);
    const __m128i packed = _mm_packus_epi16(scaled, zero);
    // The first product lies in the low four bytes, the second in the next four, which the shift
    // brings down.
    const __m128i sum = _mm_adds_epu8(_mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(destination)), packed),
                                      _mm_srli_si128(packed, 4));
    return static_cast<QRgb>(_mm_cvtsi128_si32(sum));
#else
    // Has to give the same bytes as the SSE2 branch: 128 * 128 + 128 = 16512, plus 64, shifted by
    // 8, is 64.
    const auto channel = [](int t, int c) {
        const int product = t * c + 128;
        return (product + (product >> 8)) >> 8;
    };
    const auto add = [&](QRgb onto, QRgb texel) {
        return qRgba(std::min(255, qRed(onto) + channel(qRed(texel), qRed(color))),
                     std::min(255, qGreen(onto) + channel(qGreen(texel), qGreen(color))),
                     std::min(255, qBlue(onto) + channel(qBlue(texel), qBlue(color))),
                     std::min(255, qAlpha(onto) + channel(qAlpha(texel), qAlpha(color))));
    };
    return add(add(destination, first), second);
#endif
}

// Adds the two turning copies of the texture, multiplied by the wedge's colour, onto `target`.
void addShieldFill(QImage& target, const ShieldFillMask& mask, const QImage& fillTexture,
                   const QTransform& hullToTarget, const ShieldPaint& shield, QRect* touched) {
    // The mask must have been made for this target's size and transform, since the loop below
    // relies on its clipping.
    if (mask.colors.isNull() || fillTexture.isNull()) return;
    const QImage texture = fillTexture.format() == QImage::Format_ARGB32_Premultiplied
                               ? fillTexture
                               : fillTexture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSizeF size(texture.width(), texture.height());
    const QTransform toTexture[2] = {shieldTextureTransform(hullToTarget, shield, size, 1),
                                     shieldTextureTransform(hullToTarget, shield, size, -1)};
    const uchar* bits = texture.constBits();
    const qsizetype stride = texture.bytesPerLine();
    const int tw = texture.width(), th = texture.height();
    QRect lit;
    for (int line = 0; line < static_cast<int>(mask.rows.size()); ++line) {
        const auto [first, last] = mask.rows[line];
        if (first > last) continue;
        const int y = mask.offset.y() + line;
        // Sampled at the pixel's centre. Each row starts anew from the exact map, so the rounding
        // of the fixed-point steps adds up over one row only: at most 2000 / 131072, about 0.015
        // texels, after 2000 pixels.
        const QPointF start(mask.offset.x() + first + 0.5, y + 0.5);
        const QPointF at0 = toTexture[0].map(start), at1 = toTexture[1].map(start);
        int u0 = shieldFixed(at0.x()), v0 = shieldFixed(at0.y()), u1 = shieldFixed(at1.x()), v1 = shieldFixed(at1.y());
        const int du0 = shieldFixed(toTexture[0].m11()), dv0 = shieldFixed(toTexture[0].m12());
        const int du1 = shieldFixed(toTexture[1].m11()), dv1 = shieldFixed(toTexture[1].m12());
        const auto* colors = reinterpret_cast<const QRgb*>(mask.colors.constScanLine(line));
        // Shifted by the offset so that one `x` indexes both the mask's row and the target's.
        auto* row = reinterpret_cast<QRgb*>(target.scanLine(y)) + mask.offset.x();
        for (int x = first; x <= last; ++x, u0 += du0, v0 += dv0, u1 += du1, v1 += dv1) {
            const QRgb color = colors[x];
            if (qAlpha(color) == 0) continue;
            row[x] = shieldAddTwo(row[x], shieldTexel(bits, stride, tw - 1, th - 1, u0, v0),
                                  shieldTexel(bits, stride, tw - 1, th - 1, u1, v1), color);
        }
        lit |= QRect(mask.offset.x() + first, y, last - first + 1, 1);
    }
    if (touched) *touched |= lit;
}

void paintShieldRing(QImage& target, const QTransform& hullToTarget, const ShieldPaint& shield,
                     const ShieldSweep& sweep, QRect* touched) {
    if (shield.ringTexture.isNull()) return;
    const double phase = 2 * M_PI * shield.clockValue;
    const double tw = shield.ringTexture.width();
    const double th = shield.ringTexture.height();
    std::vector<MeshVertex> strip;
    strip.reserve(2 * sweep.angles.size());
    for (size_t i = 0; i < sweep.angles.size(); ++i) {
        // Ten waves to a full circle. The outer edge of a radius 100 shield moves between about
        // 99.46 and 100.54; the inner edge is set from the same `outer`, so the ring keeps its
        // width.
        const double outer = shield.radius + sweep.wobble * std::sin(10 * sweep.angles[i] + sweep.ringSpeed * phase);
        const QColor color = shieldDimmed(shield.colors.ringColor, sweep.weights[i]);
        strip.push_back({shield.origin + sweep.directions[i] * outer, QPointF(tw / 2, 0.5), color});
        strip.push_back(
            {shield.origin + sweep.directions[i] * (outer - shield.ringWidth), QPointF(tw / 2, th - 0.5), color});
    }
    drawTriangleStrip(target, hullToTarget, shield.ringTexture, MeshWrap::clamp, strip, MeshBlend::sourceOver, touched);
}

}  // namespace

// A null `colors` is the answer for an empty sweep, no fill texture or a wedge wholly outside the
// target, and addShieldFill draws nothing for it.
ShieldFillMask shieldFillMask(QSize target, const QTransform& hullToTarget, const ShieldPaint& shield) {
    ShieldFillMask mask;
    const ShieldSweep sweep = shieldSweep(shield.radius, shield.arcDegrees, shield.rotation);
    if (sweep.angles.empty() || shield.fillTexture.isNull()) return mask;
    const std::vector<MeshVertex> fan =
        shieldFan(shield, sweep, QPointF(0.5, 0.5), [](double) { return QPointF(0.5, 0.5); });
    QPolygonF corners;
    for (const MeshVertex& vertex : fan) corners << hullToTarget.map(vertex.position);
    // Whole pixels with a margin of one, then cut to the target, which keeps the rows that the
    // fill writes inside the image.
    const QRect area = corners.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), target);
    if (area.isEmpty()) return mask;
    mask.offset = area.topLeft();
    mask.colors = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.colors.fill(Qt::transparent);
    // A white texel: each pixel takes the wedge's colour as the fan would weigh the texture.
    QImage white(1, 1, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    // The translation comes after the hull map, so it moves target pixels to the mask's own
    // origin.
    drawTriangleFan(mask.colors, hullToTarget * QTransform::fromTranslate(-mask.offset.x(), -mask.offset.y()), white,
                    MeshWrap::clamp, fan, MeshBlend::plus);
    mask.rows.resize(area.height());
    for (int line = 0; line < area.height(); ++line) {
        const auto* pixels = reinterpret_cast<const QRgb*>(mask.colors.constScanLine(line));
        // A row without lit pixels ends with `first` at the width and `last` one below it, the
        // first > last that the fill skips.
        int first = 0, last = area.width() - 1;
        while (first <= last && qAlpha(pixels[first]) == 0) ++first;
        while (last >= first && qAlpha(pixels[last]) == 0) --last;
        mask.rows[line] = {first, last};
    }
    return mask;
}

void paintShield(QImage& target, const QTransform& hullToTarget, const ShieldPaint& shield, QRect* touched) {
    // The fill writes pixels as raw QRgb values, so a target of another format is left untouched.
    if (target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied) return;
    const ShieldSweep sweep = shieldSweep(shield.radius, shield.arcDegrees, shield.rotation);
    if (sweep.angles.empty()) return;
    addShieldFill(target, shieldFillMask(target.size(), hullToTarget, shield), shield.fillTexture, hullToTarget, shield,
                  touched);
    paintShieldRing(target, hullToTarget, shield, sweep, touched);
}

void ShieldLayerCache::paint(QImage& target, const QTransform& hullToTarget, const std::vector<ShieldPaint>& shields,
                             QRect* touched) {
    if (target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied) return;
    // Entries go by position in the list, so shields that swap places get their wedges drawn anew.
    // A new entry has an invalid target size, which matches no image, and so counts as changed.
    entries_.resize(shields.size());
    for (size_t i = 0; i < shields.size(); ++i) {
        const ShieldPaint& shield = shields[i];
        const ShieldSweep sweep = shieldSweep(shield.radius, shield.arcDegrees, shield.rotation);
        if (sweep.angles.empty()) continue;
        Entry& entry = entries_[i];
        // These are the inputs of shieldFillMask: the clock and the ring's colour, width and
        // texture do not touch the mask, and of the fill texture only its being null counts. A
        // field that comes to affect the mask must be added here, or a stale wedge stays on
        // screen.
        const bool same = entry.target == target.size() && entry.hullToTarget == hullToTarget &&
                          entry.origin == shield.origin && entry.rotation == shield.rotation &&
                          entry.radius == shield.radius && entry.arcDegrees == shield.arcDegrees &&
                          entry.innerColor == shield.colors.innerColor && entry.hasFill == !shield.fillTexture.isNull();
        if (!same) {
            entry = Entry{target.size(),
                          hullToTarget,
                          shield.origin,
                          shield.rotation,
                          shield.radius,
                          shield.arcDegrees,
                          shield.colors.innerColor,
                          !shield.fillTexture.isNull(),
                          shieldFillMask(target.size(), hullToTarget, shield)};
            ++maskRenders_;
        }
        addShieldFill(target, entry.mask, shield.fillTexture, hullToTarget, shield, touched);
        paintShieldRing(target, hullToTarget, shield, sweep, touched);
    }
}

// Samples the rim at 37 angles with the same formula as shieldSweep's directions. Radius 100, arc
// 90 and rotation 0 about (0, 0) give x from about -82 to 82 and y from -107 to 0.
QRectF shieldWedgeBounds(QPointF origin, double radius, double arcDegrees, double rotation) {
    const double half = (arcDegrees + 10) / 2 * M_PI / 180;
    double minX = origin.x(), maxX = origin.x(), minY = origin.y(), maxY = origin.y();
    for (int i = 0; i <= 36; ++i) {
        const double t = -half + 2 * half * i / 36 - rotation;
        const double x = origin.x() - std::sin(t) * 1.07 * radius;
        const double y = origin.y() - std::cos(t) * 1.07 * radius;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}
