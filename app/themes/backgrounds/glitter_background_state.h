#pragma once

#include "themes/backgrounds/background_effect.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The clock and the effect behind one animated background. It owns the current effect, seeds
// it at the first size with an area and carries it over to later sizes, and ticks it once per
// frame while the view is visible and the animation moves.
//
// The animation eases in and out: `motion` (0..1) follows whether the app is in the
// foreground with a time constant of 0.6 s, and the animated time grows by the frame step
// times `motion`. Once the app has left the foreground and `motion` has fallen below 0.001,
// the frame timer stops, so an idle app does no work here at all; a hidden view stops it at
// once.
class GlitterBackgroundState final : public QObject {
    Q_OBJECT

public:
    // Elapsed milliseconds of a monotonic clock.
    using Stopwatch = std::function<qint64()>;
    // The pointer's position in the view, or none while it is outside.
    using PointerSource = std::function<std::optional<QPointF>()>;

    static constexpr int frameIntervalMs = 16;
    static constexpr double easeTimeConstant = 0.6;
    // A stalled frame moves the particles by no more than this.
    static constexpr double maxFrameStep = 0.1;
    static constexpr double stopLevel = 0.001;

    // Unseeded random source and a real stopwatch.
    explicit GlitterBackgroundState(double speed, QObject* parent = nullptr);
    // Tests and benchmarks fix the seed and drive the clock.
    GlitterBackgroundState(double speed, EffectRandom random, Stopwatch stopwatch, QObject* parent = nullptr);
    ~GlitterBackgroundState() override;
    Q_DISABLE_COPY_MOVE(GlitterBackgroundState)

    // Makes the current effect one of that style: a different style replaces the effect (its
    // particles are dropped) and the new one is seeded at once when the size is known.
    void ensureEffect(BackgroundStyle style);
    // Whether the app is in the foreground.
    void setMoving(bool moving);
    // Whether the hosting view is shown; a hidden view neither ticks nor repaints.
    void setVisible(bool visible);
    // At every layout: seeds the effect at the first size with an area, resizes it when a
    // later size with an area differs.
    void updateSize(const QSizeF& size);
    // Asked once per frame, and only while the effect reacts to the pointer.
    void setPointerSource(PointerSource source);

    // One frame: advances the clock and the effect. The frame timer calls it.
    void tick();
    // Paints the effect at the current animated time (nothing without an area or an effect).
    void paint(QPainter& painter, const QSizeF& size, BackgroundPaintContext context);

    double time() const { return time_; }
    double motion() const { return motion_; }
    bool isMoving() const { return moving_; }
    bool isVisible() const { return visible_; }
    bool isTicking() const { return timer_.isActive(); }
    bool isSeeded() const { return seeded_; }
    BackgroundEffect* effect() const { return effect_.get(); }
    double speed() const { return speed_; }

signals:
    // The animated time moved: the host repaints.
    void frameAdvanced();

private:
    double nowSeconds() const;
    void startIfWanted();

    double speed_;
    EffectRandom random_;
    QElapsedTimer elapsed_;
    Stopwatch stopwatch_;
    PointerSource pointerSource_;
    QTimer timer_;
    double lastTick_ = 0;
    double time_ = 0;
    double motion_ = 0;
    bool moving_ = false;
    bool visible_ = false;
    std::unique_ptr<BackgroundEffect> effect_;
    std::optional<QSizeF> lastSize_;
    bool seeded_ = false;
};
