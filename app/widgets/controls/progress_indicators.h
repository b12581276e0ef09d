#pragma once

// Progress in the theme's colours; under a theme with the rainbow accent the progress is drawn in
// the app's rainbow over a faint full track. No value means endless; the endless motion runs
// only while the indicator is shown.

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

class ProgressIndicatorBase : public QWidget {
    Q_OBJECT

public:
    explicit ProgressIndicatorBase(std::optional<double> value, QWidget* parent = nullptr);

    std::optional<double> value() const { return value_; }
    void setValue(std::optional<double> value);
    bool isSpinning() const;

protected:
    // The endless motion, 0..1 per cycle.
    double phase() const;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateMotion();
    std::optional<double> value_;
    QVariantAnimation* motion_;
};

class ThemedCircularProgressIndicator final : public ProgressIndicatorBase {
    Q_OBJECT

public:
    ThemedCircularProgressIndicator(std::optional<double> value = std::nullopt, double strokeWidth = 4,
                                    std::optional<QColor> color = std::nullopt, Qt::PenCapStyle cap = Qt::SquareCap,
                                    QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double strokeWidth_;
    std::optional<QColor> color_;
    Qt::PenCapStyle cap_;
};

class ThemedLinearProgressIndicator final : public ProgressIndicatorBase {
    Q_OBJECT

public:
    struct Options {
        std::optional<QColor> color;
        std::optional<QColor> backgroundColor;
        int minHeight = 4;
        int alpha = 255;
    };
    explicit ThemedLinearProgressIndicator(std::optional<double> value = std::nullopt, QWidget* parent = nullptr);
    ThemedLinearProgressIndicator(std::optional<double> value, Options options, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {120, options_.minHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Options options_;
};

// The app's rainbow, left to right.
QList<QColor> appRainbowColors();
