/*
 * Draws a ring and a bar that show a fraction done, or a repeating motion when there is no value.
 * The shared base class holds the value and one looping animation; each step of it asks for a
 * repaint, and the paint methods read value() and phase() to work out their geometry. A new value
 * and the show and hide events all go through updateMotion, the one place that starts and stops
 * the animation. The theme is looked up at each paint, so no theme colour is kept here.
 */
#include "widgets/controls/progress_indicators.h"

#include "halyx/shell/app_icon_picture.h"
#include "widgets/controls/control_theme.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

QList<QColor> appRainbowColors() {
    QList<QColor> colors;
    // fromRgba keeps the alpha byte, which the QColor constructor for a plain QRgb would drop.
    for (unsigned rgba : appRainbow) colors << QColor::fromRgba(rgba);
    return colors;
}

ProgressIndicatorBase::ProgressIndicatorBase(std::optional<double> value, QWidget* parent)
    : QWidget(parent), value_(value) {
    // Only set up here: the widget is not visible yet, so the first show event decides whether it
    // starts.
    motion_ = new QVariantAnimation(this);
    motion_->setStartValue(0.0);
    motion_->setEndValue(1.0);
    motion_->setDuration(1500);
    // -1 loops without end; only stop() ends it.
    motion_->setLoopCount(-1);
    connect(motion_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressIndicatorBase::setValue(std::optional<double> value) {
    // Clamped before the comparison, so going from 1.0 to 1.5 counts as no change and costs no
    // repaint.
    if (value) value = std::clamp(*value, 0.0, 1.0);
    if (value == value_) return;
    value_ = value;
    updateMotion();
    update();
}

bool ProgressIndicatorBase::isSpinning() const { return motion_->state() == QAbstractAnimation::Running; }

double ProgressIndicatorBase::phase() const { return motion_->currentValue().toDouble(); }

// Runs the animation exactly when there is no value and the widget is visible. Call it after
// either of the two changes. A stopped animation starts again from phase 0, not from where it was.
void ProgressIndicatorBase::updateMotion() {
    const bool wanted = !value_ && isVisible();
    if (wanted && motion_->state() != QAbstractAnimation::Running) motion_->start();
    if (!wanted && motion_->state() == QAbstractAnimation::Running) motion_->stop();
}

void ProgressIndicatorBase::showEvent(QShowEvent* event) {
    // Qt has already updated isVisible() when it sends a show or hide event, so updateMotion sees
    // the new state.
    QWidget::showEvent(event);
    updateMotion();
}

void ProgressIndicatorBase::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateMotion();
}

ThemedCircularProgressIndicator::ThemedCircularProgressIndicator(std::optional<double> value, double strokeWidth,
                                                                 std::optional<QColor> color, Qt::PenCapStyle cap,
                                                                 QWidget* parent)
    : ProgressIndicatorBase(value, parent), strokeWidth_(strokeWidth), color_(std::move(color)), cap_(cap) {
    setObjectName(QStringLiteral("themedCircularProgressIndicator"));
}

void ThemedCircularProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HalyxThemeData& theme = controlThemeData(this);
    // The pen is centred on its path, so half the stroke falls outside it: a 36 by 36 widget with
    // stroke 4 gets a ring 32 wide, set in by 2.
    const double side = std::min(width(), height()) - strokeWidth_;
    const QRectF ring(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    // Arc start (degrees from the top, clockwise) and span.
    double start = 0;
    double span = 360 * value().value_or(0);
    if (!value()) {
        // Two whole turns per cycle, so the jump of the phase from 1 to 0 does not show. The span
        // grows from 60 degrees to 160 at phase 0.5 and shrinks back to 60.
        start = phase() * 360 * 2;
        span = 60 + 200 * (0.5 - std::abs(phase() - 0.5));
    }
    QBrush brush(color_.value_or(theme.colorScheme.primary));
    if (theme.extension.rainbowAccent) {
        QPen track(colorWithOpacity(theme.colorScheme.onSurface, 12.0 / 255), strokeWidth_);
        painter.setPen(track);
        painter.drawEllipse(ring);
        // The gradient starts at the top and runs counter-clockwise, so the stops are mirrored to
        // lay the colours out clockwise, the way the arc grows. The rainbow replaces a colour
        // given by the caller.
        QConicalGradient sweep(ring.center(), 90);
        const QList<QColor> colors = appRainbowColors();
        for (qsizetype i = 0; i < colors.size(); ++i) sweep.setColorAt(1.0 - double(i) / double(colors.size() - 1), colors.at(i));
        brush = QBrush(sweep);
    }
    QPen pen(brush, strokeWidth_);
    pen.setCapStyle(cap_);
    painter.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. A value of
    // 0.25 starts at 90 * 16 = 1440 and spans -1440: the top right quarter.
    painter.drawArc(ring, int((90 - start) * 16), int(-span * 16));
}

ThemedLinearProgressIndicator::ThemedLinearProgressIndicator(std::optional<double> value, QWidget* parent)
    : ThemedLinearProgressIndicator(value, Options{}, parent) {}

ThemedLinearProgressIndicator::ThemedLinearProgressIndicator(std::optional<double> value, Options options,
                                                             QWidget* parent)
    : ProgressIndicatorBase(value, parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("themedLinearProgressIndicator"));
    setMinimumHeight(options_.minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemedLinearProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(std::clamp(options_.alpha, 0, 255) / 255.0);
    const HalyxThemeData& theme = controlThemeData(this);
    const QRectF bar(rect());
    QRectF done(bar.left(), bar.top(), bar.width() * value().value_or(0), bar.height());
    if (!value()) {
        // A third of the bar travelling left to right.
        const double length = bar.width() / 3;
        // Starts just outside the left edge and ends just outside the right one, so the loop has
        // no visible jump. In a bar 120 wide the piece is 40 wide: its left side is at -40 for
        // phase 0, 40 for 0.5 and 120 for 1.
        done = QRectF(bar.left() - length + phase() * (bar.width() + length), bar.top(), length, bar.height());
    }
    if (theme.extension.rainbowAccent) {
        painter.fillRect(bar, options_.backgroundColor.value_or(colorWithOpacity(theme.colorScheme.onSurface, 12.0 / 255)));
        // Spans the whole bar, not the done part: progress uncovers the rainbow instead of
        // squeezing it. Of the options, the background colour still counts here but the progress
        // colour does not.
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        const QList<QColor> colors = appRainbowColors();
        for (qsizetype i = 0; i < colors.size(); ++i) gradient.setColorAt(double(i) / double(colors.size() - 1), colors.at(i));
        painter.fillRect(done.intersected(bar), gradient);
        return;
    }
    painter.fillRect(bar, options_.backgroundColor.value_or(theme.colorScheme.surfaceContainerHighest));
    painter.fillRect(done.intersected(bar), options_.color.value_or(theme.colorScheme.primary));
}

#include "moc_progress_indicators.cpp"
