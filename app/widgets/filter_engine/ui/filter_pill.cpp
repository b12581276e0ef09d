/*
 * Paints one pill by hand around a real tool button that serves as its close icon. The constructor
 * fixes the size from the label, so the paddings in sizeHint have to agree with the places used
 * there and in paintEvent. Colours are looked up while painting, so a pill without its own takes
 * those of the theme in force.
 */
#include "widgets/filter_engine/ui/filter_pill.h"
#include "widgets/controls/scaled_font.h"

#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr int pillHeight = 24;
constexpr int pillPadding = 8;
constexpr int pillCloseSize = 12;

}  // namespace

FilterPill::FilterPill(QString label, QString removeTooltip, QWidget* parent)
    : QWidget(parent), label_(std::move(label)) {
    setObjectName(QStringLiteral("filterPill"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("removePill"));
    remove_->setAutoRaise(true);
    remove_->setFocusPolicy(Qt::NoFocus);
    remove_->setToolTip(removeTooltip);
    remove_->setFixedSize(pillCloseSize + 4, pillCloseSize + 4);
    remove_->setIconSize(QSize(pillCloseSize, pillCloseSize));
    remove_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(remove_, &QToolButton::clicked, this, &FilterPill::removeRequested);
    setFixedSize(sizeHint());
    // For a label 50 wide the pill is 8 + 50 + 4 + 12 + 4 + 4 = 82 wide. The button, 16 by 16,
    // then sits at x = 82 - 4 - 16 = 62 and y = 4, and paintEvent has 62 - 8 - 2 = 52 for the
    // text.
    remove_->move(width() - pillPadding / 2 - remove_->width(), (height() - remove_->height()) / 2);
}

QFont FilterPill::labelFont() const {
    QFont font = this->font();
    font = scaledFont(font, 0.85);
    return font;
}

QSize FilterPill::sizeHint() const {
    const int textWidth = QFontMetrics(labelFont()).horizontalAdvance(label_);
    return {pillPadding + textWidth + 4 + pillCloseSize + 4 + pillPadding / 2, pillHeight};
}

void FilterPill::setColors(QColor background, QColor foreground) {
    background_ = std::move(background);
    foreground_ = std::move(foreground);
    update();
}

void FilterPill::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void FilterPill::paintEvent(QPaintEvent*) {
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    const QColor background = background_.isValid() ? background_ : scheme.surfaceContainerHighest;
    const QColor foreground = foreground_.isValid() ? foreground_ : scheme.onSurface;
    // Setting an icon asks for another repaint, so it is done from here only when the colour
    // differs from the last one.
    if (iconColor_ != foreground) {
        iconColor_ = foreground;
        remove_->setIcon(halyxIcon(QStringLiteral("close"), foreground, pillCloseSize));
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the 1.5 border, so that a selected pill's outline is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(path, background);
    if (selected_) painter.strokePath(path, QPen(scheme.primary, 1.5));
    painter.setPen(foreground);
    painter.setFont(labelFont());
    const QRect textBox(pillPadding, 0, remove_->x() - pillPadding - 2, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label_);
}

void FilterPill::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the pill does not count, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

#include "moc_filter_pill.cpp"
