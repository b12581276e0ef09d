/*
 * Draws a one-pixel separator whose colour follows the theme. The constructor gives
 * followThemeColors a callback that runs at once and again on each theme change; it stores the
 * picked colour and asks for a repaint only when that colour differs. paintEvent then works from
 * the stored colour and the margins alone.
 */
#include "widgets/controls/theme_line.h"

#include "widgets/controls/theme_applier.h"
#include "widgets/controls/toolbar_style.h"

#include <QPainter>

ThemeLine::ThemeLine(ProviderContainer& container, std::function<QColor(const ToolbarColors&)> color, QMargins margins,
                     QWidget* parent)
    : QWidget(parent), margins_(margins) {
    // The callback keeps a reference to `container`, which therefore has to outlive the line.
    followThemeColors(container, this, [this, &container, color = std::move(color)] {
        const QColor shown = color(toolbarColors(container));
        if (shown == color_) return;
        color_ = shown;
        update();
    });
}

ThemeLine* ThemeLine::horizontal(ProviderContainer& container, std::function<QColor(const ToolbarColors&)> color,
                                 QMargins margins, QWidget* parent) {
    return new ThemeLine(container, std::move(color), margins, parent);
}

ThemeLine* ThemeLine::vertical(ProviderContainer& container, std::function<QColor(const ToolbarColors&)> color,
                               int height, QWidget* parent) {
    auto* line = new ThemeLine(container, std::move(color), QMargins(), parent);
    // With no margins sizeHint() is 0 by 1, so the fixed size is what gives the line its extent.
    line->setFixedSize(1, height);
    return line;
}

// As a holder laid out around a line one pixel high and of no width of its own.
QSize ThemeLine::sizeHint() const {
    return QSize(margins_.left() + margins_.right(), margins_.top() + margins_.bottom() + 1);
}

QSize ThemeLine::minimumSizeHint() const { return sizeHint(); }

void ThemeLine::paintEvent(QPaintEvent*) {
    // Vertical lines come here: the centring below would leave them a single pixel.
    if (margins_.isNull()) {
        QPainter(this).fillRect(rect(), color_);
        return;
    }
    // With margins of 4 above and below and a height of 12, the room is 4 high and the line takes
    // its second row: (4 - 1) / 2 = 1.
    const QRect inside = rect().marginsRemoved(margins_);
    if (inside.isEmpty()) return;
    // One pixel high, in the middle of the room left between the margins.
    QPainter(this).fillRect(QRect(inside.left(), inside.top() + (inside.height() - 1) / 2, inside.width(), 1), color_);
}
