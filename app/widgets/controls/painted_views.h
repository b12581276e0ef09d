#pragma once

// Views that are only painted: outlined text, a glow under a child, an SVG icon in the theme's
// colour, and the compact look of buttons.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QSvgRenderer;

// The text twice over itself in `font`: first as an outline `strokeWidth` wide in `strokeColor`,
// then filled white.
class StrokeText final : public QWidget {
    Q_OBJECT

public:
    StrokeText(const QString& text, double strokeWidth, const QColor& strokeColor, const QFont& font,
               QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    double strokeWidth_;
    QColor strokeColor_;
};

// A glow: a copy of the child blurred (Gaussian, the two sigmas) at `opacity`, under the sharp
// child. The copy is made again when the child is resized or shown, and on refresh(): watching
// every paint of the child would repaint for ever, since painting the glow repaints the child.
class Blur final : public QWidget {
    Q_OBJECT

public:
    explicit Blur(QWidget* child, double blurX = 5, double blurY = 5, double opacity = 1, QWidget* parent = nullptr);
    // The child's look changed: make the glow again.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* child_;
    double blurX_;
    double blurY_;
    double opacity_;
    QImage glow_;
    bool stale_ = true;
};

// An SVG drawn at the given size (else 24 by 24), tinted with `color`, else the theme's icon
// colour (source-in), at `opacity`.
class SvgImageIcon final : public QWidget {
    Q_OBJECT

public:
    SvgImageIcon(const QString& assetPath, std::optional<QSize> size = std::nullopt,
                 std::optional<QColor> color = std::nullopt, double opacity = 1, QWidget* parent = nullptr);
    bool isValid() const;
    // The tinted picture at the icon's size (device pixels of ratio 1).
    QImage rendered() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage render(double ratio) const;
    QSvgRenderer* renderer_;
    std::optional<QColor> color_;
    double opacity_;
};

// Buttons of the compact style: 10 inside left and right, 6 above and below, at least 30 high.
enum class DenseButtonStyle { compact };
QAbstractButton* denseButton(QAbstractButton* button, DenseButtonStyle style = DenseButtonStyle::compact);
