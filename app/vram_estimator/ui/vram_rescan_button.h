#pragma once

// The refresh icon button that rescans one mod, turning once a second while that mod is being
// scanned. Its tooltip says which of the three states it is in.

#include <QToolButton>

#include <functional>

class QVariantAnimation;

class VramRescanButton final : public QToolButton {
public:
    VramRescanButton(bool rescanning, bool enabled, std::function<void()> action, QWidget* parent = nullptr);

    void setRescanState(bool rescanning, bool enabled);
    bool isSpinning() const;
    double angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* spin_;
    double angle_ = 0;
};
