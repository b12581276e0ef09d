/*
 * A tool button that recolours itself from its selected state and can add an accent under and over
 * the normal painting. The constructor and setSelected both end in restyle, which takes
 * foregroundColor and puts it into the icon and the style sheet, so the two stay in the same
 * colour.
 */
#include "toolbar/tab_button.h"

#include "widgets/controls/toolbar_style.h"

#include <QPainter>

TabButton::TabButton(const QString& label, const QString& glyph, QColor primary, QColor onSurface,
                     std::optional<QColor> selectedColor, bool rainbowMark, QWidget* parent)
    : QToolButton(parent), glyph_(glyph), primary_(std::move(primary)), onSurface_(std::move(onSurface)),
      selectedColor_(std::move(selectedColor)), rainbowMark_(rainbowMark) {
    setText(label);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(24, 24));
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    setFont(font);
    restyle();
}

void TabButton::setSelected(bool selected) {
    // Skips drawing the icon and parsing the style sheet again when nothing changes.
    if (selected_ == selected) return;
    selected_ = selected;
    restyle();
}

QColor TabButton::foregroundColor() const {
    return selected_ ? selectedColor_.value_or(primary_) : withOpacity(onSurface_, 0.8);
}

void TabButton::restyle() {
    const QColor colour = foregroundColor();
    setIcon(glyphIcon(glyph_, colour, 24));
    // The bar is 56 high: the label's room decides the vertical padding.
    setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; border-radius: 0px;"
                                 " padding: 2px 16px; }")
                      .arg(colour.name(QColor::HexArgb)));
    update();
}

void TabButton::paintEvent(QPaintEvent* event) {
    // The background goes under the icon and label, so it comes before the base class paints. The
    // painter's scope ends first because the base opens its own painter on the same widget.
    if (selected_ && rainbowMark_) {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(QColor(rainbowSelectedBackground), 0.55));
    }
    QToolButton::paintEvent(event);
    if (selected_ && rainbowMark_) {
        QPainter painter(this);
        // The bar is 4 high with 3 free below it: at a height of 56 it covers 49 to 53.
        painter.fillRect(QRect(0, height() - 3 - 4, width(), 4), QColor(rainbowSelectedMark));
    }
}

#include "moc_tab_button.cpp"
