#pragma once

#include <QWidget>

#include <chrono>

class QVariantAnimation;

// A child framed by a glowing rainbow line that turns once per period (paintRoundedRectGlow).
// The turning runs only while the frame is shown.
class AnimatedGradientBorder final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultPeriod{4000};

    AnimatedGradientBorder(QWidget* child, double radius, QWidget* parent = nullptr,
                           std::chrono::milliseconds period = defaultPeriod);

    double radius() const { return radius_; }
    // The rotation now, in radians (one full turn per period).
    double angle() const;
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* animation_;
    double radius_;
};
