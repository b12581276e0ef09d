/*
 * Holds the colour and density helpers the effects share, and the non-virtual entry points that
 * check their input before calling an effect's own advance, draw or rescale. An effect can
 * therefore rely on a positive step and, when rescaled or drawn, on sizes with an area.
 */
#include "themes/backgrounds/background_effect.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

int activeParticleCount(const QSizeF& size, int maximum, double baseDensity) {
    // For example, 400 × 300 at a density of 0.00025 gives 45.
    const double wanted = size.width() * size.height() * baseDensity * 1.5;
    // std::lround rounds halves away from zero.
    const long rounded = std::isfinite(wanted) ? std::lround(std::clamp(wanted, -1e9, 1e9)) : 0;
    return static_cast<int>(std::clamp<long>(rounded, 0, maximum));
}

QColor colorAt(const QList<QColor>& colors, int index) {
    const auto count = static_cast<int>(colors.size());
    if (count == 0) return QColor(Qt::white);
    // The second modulo step handles negative indices: with 3 colours, -1 gives -1, then 2, the
    // last colour.
    return colors.at(((index % count) + count) % count);
}

QColor colorAtFraction(const QList<QColor>& colors, double fraction) {
    const auto count = static_cast<int>(colors.size());
    // A fraction of exactly 1 gives the index n, which colorAt wraps to the first colour.
    return colorAt(colors, static_cast<int>(std::floor(fraction * count)));
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

void BackgroundEffect::update(const QSizeF& size, std::optional<QPointF> pointer, double dt, double time) {
    // Written as a negation so that a NaN step is refused too.
    if (!(dt > 0)) return;
    if (!hasArea(size) && !advancesWithoutArea()) return;
    advance(size, pointer, dt, time);
}

void BackgroundEffect::paint(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) {
    if (!hasArea(size)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, size, context);
    painter.restore();
}

void BackgroundEffect::resize(const QSizeF& oldSize, const QSizeF& newSize) {
    // The old size becomes a divisor in the effects' rescale, so it must not be zero.
    if (!hasArea(oldSize) || !hasArea(newSize)) return;
    rescale(oldSize, newSize);
}
