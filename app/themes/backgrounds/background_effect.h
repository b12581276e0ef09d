#pragma once

#include "themes/theme_modifiers.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QSizeF>

#include <optional>

class QPainter;

// The animated backgrounds ("glitter") drawn behind the sidebar, the top bars and tooltip
// frames. Each effect is pure painting: it owns its particles, moves them by a time step and
// draws them with a QPainter, so it renders the same into a widget or an offscreen image.
//
// Lengths are logical pixels of the area the effect fills, angles radians, times seconds.

// What the host hands an effect for each frame.
struct BackgroundPaintContext {
    // Never empty.
    QList<QColor> colors;
    // Multiplies every alpha: 1.0 for theme colours, 2.0 for the rainbow set (which would
    // look washed out otherwise).
    double intensity = 1.0;
    bool isRainbow = false;
    // The animated time in seconds; it only grows while the animation moves.
    double time = 0;

    bool operator==(const BackgroundPaintContext&) const = default;
};

// The random source effects seed their particles from. A fixed seed repeats the same pattern
// (tests, benchmarks); the host uses an unseeded one.
class EffectRandom {
public:
    explicit EffectRandom(quint32 seed) : generator_(seed) {}
    // One word from the system's source: a whole seeded state costs a bar a third of a
    // millisecond as it is built, for a pattern nobody needs to be unguessable.
    static EffectRandom unseeded() { return EffectRandom(QRandomGenerator::system()->generate()); }

    // Uniform in [from, to).
    double uniform(double from, double to) { return from + generator_.generateDouble() * (to - from); }
    // Uniform integer 0..count-1.
    int below(int count) { return static_cast<int>(generator_.bounded(count)); }
    bool nextBool() { return below(2) == 0; }

private:
    explicit EffectRandom(const QRandomGenerator& generator) : generator_(generator) {}
    QRandomGenerator generator_;
};

// The number of particles an area uses: round(width × height × baseDensity × 1.5), clamped to
// 0..maximum. Effects seed their whole pool once and then move and draw only this many, so the
// density follows the area without reallocating.
int activeParticleCount(const QSizeF& size, int maximum, double baseDensity = 0.00025);

// colors[index mod n].
QColor colorAt(const QList<QColor>& colors, int index);
// colors[floor(fraction × n) mod n].
QColor colorAtFraction(const QList<QColor>& colors, double fraction);
// The colour with its alpha set to `alpha` clamped to 0..1.
QColor withAlpha(QColor color, double alpha);

inline bool hasArea(const QSizeF& size) { return size.width() > 0 && size.height() > 0; }

// One of the nine effects. The host creates it with its speed factor, seeds it once at the
// first size with an area, updates it every frame and paints it; a new size carries the
// particles over through resize.
class BackgroundEffect {
public:
    explicit BackgroundEffect(double speed) : speed_(speed) {}
    virtual ~BackgroundEffect() = default;
    Q_DISABLE_COPY_MOVE(BackgroundEffect)

    virtual BackgroundStyle style() const = 0;
    // Whether the host must track the pointer for this effect.
    virtual bool reactsToPointer() const { return false; }

    // Creates the particle pool for an area of this size.
    virtual void seed(const QSizeF& size, EffectRandom& random) = 0;
    // Advances the particles by `dt` seconds; `time` is the animated time. Does nothing for a
    // step that is not positive, nor (except where an effect says otherwise) for an empty size.
    void update(const QSizeF& size, std::optional<QPointF> pointer, double dt, double time);
    // Draws the current state; nothing for an empty size.
    void paint(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context);
    // Carries the particles over to a new area size; nothing when either size is empty.
    void resize(const QSizeF& oldSize, const QSizeF& newSize);

    // How many particles of the pool an area of this size moves and draws.
    virtual int activeCount(const QSizeF& size) const = 0;
    // The size of the particle pool (0 before seeding).
    virtual int poolSize() const = 0;

    double speed() const { return speed_; }

protected:
    virtual void advance(const QSizeF& size, std::optional<QPointF> pointer, double dt, double time) {}
    virtual void draw(QPainter& painter, const QSizeF& size, const BackgroundPaintContext& context) = 0;
    virtual void rescale(const QSizeF& oldSize, const QSizeF& newSize) {}
    // Effects whose motion does not depend on the area keep moving while it is empty.
    virtual bool advancesWithoutArea() const { return false; }

    double speed_;
};
