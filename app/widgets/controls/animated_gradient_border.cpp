/*
 * Draws a turning glow around one child widget. An endless animation runs from 0 to 1, every
 * change asks for a repaint, and painting turns the current value into an angle. The show and hide
 * events drive the animation, since the constructor only sets it up.
 */
#include "widgets/controls/animated_gradient_border.h"

#include "widgets/controls/painters.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

AnimatedGradientBorder::AnimatedGradientBorder(QWidget* child, double radius, QWidget* parent,
                                               std::chrono::milliseconds period)
    : QWidget(parent), radius_(radius) {
    setObjectName(QStringLiteral("animatedGradientBorder"));
    auto* layout = new QVBoxLayout(this);
    // Room for the sharp line, so the child never covers it.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(child);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(int(period.count()));
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

double AnimatedGradientBorder::angle() const { return animation_->currentValue().toDouble() * 2 * M_PI; }

bool AnimatedGradientBorder::isTurning() const { return animation_->state() == QAbstractAnimation::Running; }

void AnimatedGradientBorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRoundedRectGlow(painter, size(), angle(), radius_);
}

// A paused turn carries on from the angle it had when hidden, while a frame shown for the first
// time starts at 0.
void AnimatedGradientBorder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (animation_->state() == QAbstractAnimation::Paused) {
        animation_->resume();
    } else if (animation_->state() == QAbstractAnimation::Stopped) {
        animation_->start();
    }
}

void AnimatedGradientBorder::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (animation_->state() == QAbstractAnimation::Running) animation_->pause();
}

#include "moc_animated_gradient_border.cpp"
