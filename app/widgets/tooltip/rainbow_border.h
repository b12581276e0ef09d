#pragma once

// The app's rainbow as a thin ring around a child: a rounded box filled with the six rainbow
// colours left to right, the child inset by the ring's width and clipped to the inner rounding.
// The ring does not move.

#include <QColor>
#include <QList>
#include <QWidget>

// The ring's colours at `opacity`: exactly 1 keeps them opaque.
QList<QColor> rainbowBorderColors(double opacity);

class RainbowBorder final : public QWidget {
    Q_OBJECT

public:
    RainbowBorder(QWidget* child, double borderRadius, double opacity, int borderWidth = 2, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(RainbowBorder)

    QWidget* child() const { return child_; }
    double borderRadius() const { return borderRadius_; }
    double opacity() const { return opacity_; }
    int borderWidth() const { return borderWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* child_;
    double borderRadius_;
    double opacity_;
    int borderWidth_;
};
