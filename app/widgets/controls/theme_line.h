#pragma once

#include <QMargins>
#include <QWidget>

#include <functional>

class ProviderContainer;
struct ToolbarColors;

// A 1-pixel line in a colour of the theme in force, painted by the widget itself inside its
// margins: one plain widget where a holder and a styled line inside it cost two widgets and a
// style sheet each to polish and lay out.
class ThemeLine final : public QWidget {
public:
    // A horizontal line across the widget's width inside `margins`, `margins` high plus one.
    static ThemeLine* horizontal(ProviderContainer& container, std::function<QColor(const ToolbarColors&)> color,
                                 QMargins margins, QWidget* parent);
    // A vertical line filling a widget of fixed `height`.
    static ThemeLine* vertical(ProviderContainer& container, std::function<QColor(const ToolbarColors&)> color,
                               int height, QWidget* parent);

    QColor color() const { return color_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeLine(ProviderContainer& container, std::function<QColor(const ToolbarColors&)> color, QMargins margins,
              QWidget* parent);

    QMargins margins_;
    QColor color_;
};
