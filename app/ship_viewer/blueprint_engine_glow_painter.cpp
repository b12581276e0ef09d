/*
 * Paints engine exhaust by building small textured triangle strips in a nozzle's own frame and
 * mapping them onto the target image. `paintEngineGlow` takes the slots in turn: it resolves the
 * style, derives the flame's dimensions from it, then chains local, nozzle and hull transforms for
 * each piece. `behindHull` picks the pass, so a full picture takes one call before the hull is
 * drawn and one after it. Nothing is kept between calls: motion comes from the flicker phase
 * alone, and the glow value scales the opacity of whatever is drawn.
 */
#include "ship_viewer/blueprint_engine_glow_painter.h"

#include "ship_viewer/utils/textured_mesh.h"

#include <algorithm>
#include <cmath>

namespace {

// Scales the colour's own alpha rather than replacing it, so a half-transparent style colour stays
// weaker than an opaque one: alpha 0.5 with factor 0.6 gives 0.3. The clamp keeps the result in
// the 0 to 1 range QColor takes, as with 0.5 times 3.
QColor glowDimmed(const QColor& color, double factor) {
    QColor dimmed = color;
    dimmed.setAlphaF(std::clamp(color.alphaF() * factor, 0.0, 1.0));
    return dimmed;
}

// The whole of `source` (texel rectangle) drawn into `box` of the local frame, tinted.
void drawTintedQuad(QImage& target, const QTransform& localToTarget, const QImage& texture, const QRectF& box,
                    const QRectF& source, const QColor& tint, MeshBlend blend, QRect* touched) {
    // Corners go in zigzag order because a strip forms a triangle from each three neighbours: the
    // two triangles share the top-right to bottom-left diagonal. Listing the corners around the
    // edge would leave part of the box uncovered.
    const std::vector<MeshVertex> quad{
        {box.topLeft(), source.topLeft(), tint},
        {box.topRight(), source.topRight(), tint},
        {box.bottomLeft(), source.bottomLeft(), tint},
        {box.bottomRight(), source.bottomRight(), tint},
    };
    drawTriangleStrip(target, localToTarget, texture, MeshWrap::clamp, quad, blend, touched);
}

QRectF wholeTexture(const QImage& texture) { return QRectF(0, 0, texture.width(), texture.height()); }

// Builds the flame from `shape.copies` overlapping strips along +x, with the nozzle at the origin.
// Additive blending makes the overlap near the axis brightest.
void paintFlameCopies(QImage& target, const QTransform& flameToTarget, const QImage& texture,
                      const EngineFlameShape& shape, const QColor& color, double glow, double phase, QRect* touched) {
    if (texture.isNull()) return;
    const double tw = texture.width();
    const double th = texture.height();
    const int n = shape.copies;
    const double L = shape.length;
    const double w = shape.width;
    const double k = shape.taper;
    for (int j = 0; j < n; ++j) {
        // Each copy starts a further 1/n into the texture, so the copies don't show the same
        // pattern on top of each other. Six copies start at 0, 1/6, 2/6 and so on past `phase`.
        const double q = phase + static_cast<double>(j) / n;
        // The first copy is fully transparent at the nozzle and later ones slightly less so: of
        // six, the last reaches 25/255 of the colour's alpha before the glow is applied.
        const QColor nozzle = glowDimmed(color, j * 5.0 / 255 * glow);
        const QColor middle = glowDimmed(color, shape.middleAlpha * glow);
        const QColor tail = glowDimmed(color, 0);
        // Three pairs of vertices, at the nozzle, the taper and the tip: opacity rises to its peak
        // at the taper and falls to nothing at the tip. The divisions by L rely on
        // `engineFlameShape` always giving a positive length.
        const std::vector<MeshVertex> strip{
            {QPointF(0, -w / 2), QPointF(q * tw, 0.01 * th), nozzle},
            {QPointF(0, w / 2), QPointF(q * tw, 0.99 * th), nozzle},
            {QPointF(k, -w / 2), QPointF((q + k / L) * tw, 0.01 * th), middle},
            {QPointF(k, w / 2), QPointF((q + k / L) * tw, 0.99 * th), middle},
            {QPointF(L, -w / 2), QPointF((q + 0.6) * tw, 0.01 * th), tail},
            {QPointF(L, w / 2), QPointF((q + 0.6) * tw, 0.99 * th), tail},
        };
        // The scale applies to the points first, then the shift. Of six copies, the first has full
        // width, 0.58 of the length and starts 5k/12 out; the last has full length, a sixth of the
        // width and starts at the nozzle. A single copy is left unchanged.
        QTransform copy;
        copy.translate((n - j - 1) * k / (2.0 * n), 0);
        copy.scale(0.5 + 0.5 * (j + 1) / n, static_cast<double>(n - j) / n);
        drawTriangleStrip(target, copy * flameToTarget, texture, MeshWrap::repeat, strip, MeshBlend::plus, touched);
    }
}

// Draws the ribbon along +x from the origin, its width going linearly from `startWidth` to
// `endWidth`; the caller's transform turns it onto the trail.
void paintContrailRibbon(QImage& target, const QTransform& ribbonToTarget, const QImage& texture, const QColor& color,
                         bool isSmoke, double alpha, double duration, double endWidth, double length, double flicker,
                         double startWidth, QRect* touched) {
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // values; `duration` is a divisor below.
    if (!(length > 0) || !(duration > 0) || texture.isNull()) return;
    const double tw = texture.width();
    const double th = texture.height();
    // A whole number of textures, at least one, scrolls past for each unit of `flicker`, so the
    // pattern looks the same after a full unit and the loop has no jump. Length 1500 over 2
    // seconds gives 2.93, rounded to 3.
    const double repeat = std::max(1.0, std::round(length / duration / 256));
    // The fade-in covers the first 0.05 seconds of the trail, as a fraction of its length, but at
    // most half of it. A duration of 2 gives f0 = 0.025 and a0 = 0.25.
    const double f0 = std::min(0.05 / duration, 0.5);
    const double a0 = std::min(10 * f0, 1.0);
    // Two stops share position f0 on purpose: opacity climbs to a0, steps to full there, then
    // fades to zero at the end. Merging them would lose the step.
    const std::pair<double, double> stops[] = {{0, 0}, {f0, a0}, {f0, 1}, {1, 0}};
    std::vector<MeshVertex> strip;
    for (const auto& [position, factor] : stops) {
        const double x = length * position;
        const double half = (startWidth + (endWidth - startWidth) * position) / 2;
        const QColor vertexColor = glowDimmed(color, factor * alpha);
        // One texture width covers 256 units of length. Subtracting the flicker term makes the
        // pattern travel away from the nozzle as `flicker` grows.
        const double u = x / 256 * tw - flicker * repeat * tw;
        strip.push_back({QPointF(x, -half), QPointF(u, 0.01 * th), vertexColor});
        strip.push_back({QPointF(x, half), QPointF(u, 0.99 * th), vertexColor});
    }
    // Smoke covers what lies under it, while other trails add light to it.
    drawTriangleStrip(target, ribbonToTarget, texture, MeshWrap::repeat, strip,
                      isSmoke ? MeshBlend::sourceOver : MeshBlend::plus, touched);
}

}  // namespace

// A name found in neither place falls through to the next source, but a slot's own unknown name
// does not bring the hull's style back in. The result points into `styles` or `slot`, so it holds
// only while they live unchanged; null means the slot has no style.
const EngineStyleSpec* engineStyleFor(const ShipEngineSlot& slot, const QHash<QString, EngineStyleSpec>& styles,
                                      const std::optional<QString>& hullStyle) {
    const std::optional<QString>& byName = slot.style ? slot.style : hullStyle;
    if (byName) {
        if (const auto style = styles.constFind(*byName); style != styles.cend()) return &*style;
    }
    if (slot.styleId) {
        if (const auto style = styles.constFind(*slot.styleId); style != styles.cend()) return &*style;
    }
    if (slot.styleSpec) return &*slot.styleSpec;
    return nullptr;
}

// Works without a style. A slot of width 10 with no length gets length 4 * 10 * 0.68 = 27.2, width
// 6.4, taper 3.2 and, for a ship that is not a fighter, bloom size 12.8.
EngineFlameShape engineFlameShape(const ShipEngineSlot& slot, const EngineStyleSpec* style, bool isFighter) {
    EngineFlameShape shape;
    // The fallback to 10 also keeps the width positive, and with it the length that
    // `paintFlameCopies` divides by.
    const double baseWidth = slot.width > 0 ? slot.width : 10;
    shape.length = (slot.length > 0 ? slot.length : 4 * baseWidth) * 0.68;
    shape.width = baseWidth * 0.64;
    shape.taper = std::min(shape.width / 2, shape.length / 4);
    const bool omega = style && style->omegaMode;
    // Being a fighter outranks omega for the number of copies, but not for `drawnTwice`: an omega
    // fighter gets three copies drawn twice.
    shape.copies = isFighter ? 3 : omega ? 1 : 6;
    shape.drawnTwice = omega;
    shape.hasOutline = !isFighter;
    shape.middleAlpha = isFighter ? 1.0 : 100.0 / 255;
    const double sizeMult = style ? style->glowSizeMult : 1;
    shape.bloomSize = sizeMult * 2 * shape.width * (isFighter ? 0.66 : 1);
    return shape;
}

// Recomputes the whole stream from `flicker` instead of moving stored particles. Everything about
// a particle follows from its age and the slot index, not from k: when the offset wraps from 1 to
// 0, particle k + 1 takes over exactly where particle k was. Variation by k would show as a jump
// at each wrap.
std::vector<ContrailParticle> contrailParticles(QPointF direction, int slotIndex, const EngineStyleSpec& style,
                                                double alpha, double duration, double flicker, double speed,
                                                double size) {
    std::vector<ContrailParticle> particles;
    // The fraction of a 0.1 second step since the newest particle appeared: flicker 0.25 gives
    // 0.5, so ages run 0.05, 0.15, 0.25 and on.
    const double offset = std::fmod(10 * flicker, 1.0);
    // One particle per 0.1 seconds, with at most 40 to bound the drawing: a 6 second trail gets
    // its 40 youngest, not 60.
    const int count = std::min(static_cast<int>(std::ceil(duration / 0.1)), 40);
    // Only smoke turns, in radians per second, with odd and even slots turning opposite ways.
    const double spinRate = style.isSmoke ? (slotIndex % 2 != 0 ? -1.2 : 1.2) : 0;
    // The lower bound keeps the divisor above zero for trails of 0.35 seconds or less.
    const double fadeSpan = std::max(duration - 0.35, 0.001);
    // The contrail colour's alpha is applied here, which is why `paintEngineGlow` tints the
    // particles with an opaque copy of that colour.
    const double colourAlpha = style.contrailColor ? style.contrailColor->alphaF() : 1;
    for (int k = 0; k < count; ++k) {
        const double age = (k + offset) * 0.1;
        // The offset can push the last particle past the end: duration 0.25 allows three, but at
        // offset 0.8 the third has age 0.28.
        if (age >= duration) break;
        // Fades in over 0.35 seconds, then out linearly until `duration`. With duration 1.05, a
        // particle aged 0.7 has 1 - 0.35 / 0.7 = 0.5.
        const double fade = age < 0.35 ? age / 0.35 : 1 - (age - 0.35) / fadeSpan;
        if (!(fade > 0)) continue;
        // Grows or shrinks linearly towards `contrailEndScale` times the size: from 10 with an end
        // scale of 3, it is 20 at half its life.
        const double particleSize = size + (style.contrailEndScale * size - size) * age / duration;
        if (!(particleSize > 0)) continue;
        const double drift = style.contrailMaxSpeedMult * speed * age;
        // A sideways sway of up to 8.7% of the drift. The slot index shifts the sine so that
        // neighbouring engines don't sway in step.
        const double wobble = std::sin(1.3 * age + 2.399 * slotIndex) * drift * 0.087;
        // The sum of three motions: drift along the exhaust, wobble along its perpendicular (-y,
        // x), and the ship's speed carrying the particle down the screen, away from the bow.
        const QPointF position(direction.x() * drift - direction.y() * wobble,
                               speed * age + direction.y() * drift + direction.x() * wobble);
        particles.push_back({position, particleSize, fade * alpha * colourAlpha, age * spinRate});
    }
    return particles;
}

void paintEngineGlow(QImage& target, const QTransform& hullToTarget, const EngineGlowPaint& paint, QRect* touched) {
    const double g = paint.glow;
    if (!(g > 0) || paint.center.size() < 2) return;
    const double t = paint.flicker;
    const EngineGlowSprites& sprites = paint.sprites;
    for (size_t index = 0; index < paint.engineSlots.size(); ++index) {
        const ShipEngineSlot& slot = paint.engineSlots[index];
        if (slot.location.size() < 2) continue;
        const int i = static_cast<int>(index);
        const EngineStyleSpec* style = engineStyleFor(slot, paint.styles, paint.hullStyle);
        const QColor color = style && style->engineColor ? *style->engineColor : paint.defaultColor;
        const EngineFlameShape shape = engineFlameShape(slot, style, paint.isFighter);
        // The same mapping as `hullFramePoint`: centre [50, 40], height 100 and location [-30, 10]
        // put the nozzle at (40, 90).
        const QPointF nozzle(paint.center[0] - slot.location[1], paint.spriteHeight - paint.center[1] - slot.location[0]);
        // Game angles start at the bow (up) and run counter-clockwise, while screen angles run
        // clockwise because y points down. Angle 180 therefore gives an exhaust pointing straight
        // down.
        const double theta = -M_PI / 2 - slot.angle * M_PI / 180;
        QTransform nozzleFrame;
        nozzleFrame.translate(nozzle.x(), nozzle.y());
        // In a QTransform product the left factor applies first: nozzle to hull, then hull to
        // target. The products below follow the same order.
        const QTransform nozzleToTarget = nozzleFrame * hullToTarget;

        // Contrail: ribbons in front of the hull, particles behind it.
        const double v = paint.maxSpeed.value_or(0);
        // Comparing the mode with `behindHull` sends ribbons to the front pass and particles to
        // the one behind. The style pointer is tested before it is used, and an unset top speed
        // counts as 0, which means no trail.
        if (paint.showTrails && style && v > 0 && style->contrailMode != ContrailMode::none &&
            (style->contrailMode == ContrailMode::quadStrip) != paint.behindHull && style->contrailColor &&
            style->contrailColor->alpha() > 0 && style->contrailDuration > 0 &&
            slot.width * style->contrailWidthMult > 0) {
            const double D = style->contrailDuration;
            const double s = slot.width * style->contrailWidthMult;
            const QPointF d(std::cos(theta), std::sin(theta));
            const double a = 0.76 * g;
            if (style->contrailMode == ContrailMode::quadStrip) {
                const QPointF start = d * (slot.length * 0.4 * style->contrailSpawnDistMult);
                // The ship's travel over the trail's life plus a push along the exhaust. With v =
                // 100, D = 4, multiplier 0.5 and the exhaust pointing down, that is 400 + 16 = 416
                // units.
                QPointF trail = QPointF(0, v * D) + d * (style->contrailMaxSpeedMult * v * 0.16 * std::sqrt(D));
                const double trailLength = std::hypot(trail.x(), trail.y());
                // Caps the trail at one sprite height and keeps its direction.
                if (trailLength > paint.spriteHeight && trailLength > 0) trail *= paint.spriteHeight / trailLength;
                QTransform ribbon;
                ribbon.translate(start.x(), start.y());
                ribbon.rotateRadians(std::atan2(trail.y(), trail.x()));
                paintContrailRibbon(target, ribbon * nozzleToTarget, sprites.contrail, *style->contrailColor,
                                    style->isSmoke, a, D, std::max(0.0, (style->contrailEndScale + 1) * s),
                                    std::hypot(trail.x(), trail.y()), t, s, touched);
            } else {
                double u = v;
                const double reach = (style->contrailMaxSpeedMult + 1) * v * D;
                // Slows the particles instead of cutting the stream, so the full fade still fits.
                // With v = 100, multiplier 1 and D = 4 the reach is 800; a height of 200 brings
                // the speed down to 25.
                if (reach > paint.spriteHeight) u = v * paint.spriteHeight / reach;
                const QImage& texture = style->isSmoke ? sprites.smokeParticle : sprites.particle;
                const QColor opaque(style->contrailColor->red(), style->contrailColor->green(),
                                    style->contrailColor->blue());
                for (const ContrailParticle& particle : contrailParticles(d, i, *style, a, D, t, u, s)) {
                    QTransform at;
                    at.translate(particle.position.x(), particle.position.y());
                    // Added after the translation, so it turns the particle about its own centre
                    // and not about the nozzle.
                    if (particle.spin != 0) at.rotateRadians(particle.spin);
                    const double half = particle.size / 2;
                    drawTintedQuad(target, at * nozzleToTarget, texture,
                                   QRectF(-half, -half, particle.size, particle.size), wholeTexture(texture),
                                   glowDimmed(opaque, particle.alpha),
                                   style->isSmoke ? MeshBlend::sourceOver : MeshBlend::plus, touched);
                }
            }
        }
        // Flames, outline and bloom belong to the front pass alone; drawing them in both would add
        // their light twice.
        if (paint.behindHull) continue;

        QTransform exhaust;
        exhaust.rotateRadians(theta);
        const QTransform flameToTarget = exhaust * nozzleToTarget;
        // Spreads the engines over the flame texture so that they don't flicker alike: slot 3
        // starts at 1.11 - 1 = 0.11.
        const double phase = std::fmod(0.37 * i, 1.0);
        const QImage* flame = &sprites.flame;
        // A named sprite that isn't loaded falls back to the smoke or standard flame.
        if (style && style->glowSprite && sprites.styleSprites.contains(*style->glowSprite)) {
            flame = &*sprites.styleSprites.constFind(*style->glowSprite);
        } else if (style && style->isSmoke) {
            flame = &sprites.smokeFlame;
        }
        const QImage* outline = &sprites.outline;
        if (style && style->glowOutline) {
            const auto named = sprites.styleSprites.constFind(*style->glowOutline);
            // Unlike the flame, a named outline that isn't loaded has no fallback: the outline is
            // left out.
            outline = named != sprites.styleSprites.cend() ? &*named : nullptr;
        }
        // The blend is additive, so a second identical pass strengthens the light and leaves the
        // shape as it is.
        for (int pass = 0; pass < (shape.drawnTwice ? 2 : 1); ++pass) {
            paintFlameCopies(target, flameToTarget, *flame, shape, color, g, phase - t, touched);
        }
        if (shape.hasOutline && outline && !outline->isNull()) {
            const double tw = outline->width();
            const double th = outline->height();
            drawTintedQuad(target, flameToTarget, *outline,
                           QRectF(QPointF(0, -shape.width / 2), QPointF(0.9 * shape.length, shape.width / 2)),
                           QRectF(QPointF(0.01 * tw, 0.01 * th), QPointF(0.99 * tw, 0.99 * th)),
                           glowDimmed(color, g * 30 / 255), MeshBlend::plus, touched);
        }
        const QColor bloomColor = style && style->glowAlternateColor ? *style->glowAlternateColor : color;
        const double bloomAlpha = 0.45 * g;
        // Centred on the nozzle, which is the origin of the flame's frame.
        const auto bloom = [&](const QColor& tint, double size) {
            if (!(size > 0) || sprites.bloom.isNull()) return;
            drawTintedQuad(target, flameToTarget, sprites.bloom, QRectF(-size / 2, -size / 2, size, size),
                           wholeTexture(sprites.bloom), glowDimmed(tint, bloomAlpha), MeshBlend::plus, touched);
        };
        // A wide tinted halo under a small white core: size 12.8 gives squares of 25.6 and 9.6.
        bloom(bloomColor, 2 * shape.bloomSize);
        bloom(Qt::white, 0.75 * shape.bloomSize);
    }
}
