/*
 * Draws a button as underlined text with a rounded background that fades in under the mouse. One
 * animation from 0 to 1 serves both ways: entering runs it forward, leaving runs it backward, and
 * each step repaints with its current value as the strength of the background.
 */
#include "widgets/controls/text_link_button.h"

#include "widgets/controls/control_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
}  // namespace

TextLinkButton::TextLinkButton(const QString& text, std::optional<QColor> color, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)) {
    setObjectName(QStringLiteral("textLinkButton"));
    setText(text);
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    hover_ = new QVariantAnimation(this);
    hover_->setDuration(200);
    hover_->setStartValue(0.0);
    hover_->setEndValue(1.0);
    connect(hover_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Adds the same padding that paintEvent takes off again: text of 80 by 16 gives 104 by 32.
QSize TextLinkButton::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return text + QSize(2 * horizontalPadding, 2 * verticalPadding);
}

void TextLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HalyxThemeData& theme = controlThemeData(this);
    // Uses the plain hover flag if the animation has no value.
    const double hover = hover_->currentValue().isValid() ? hover_->currentValue().toDouble() : (hovered_ ? 1.0 : 0.0);
    if (hover > 0) {
        painter.setPen(Qt::NoPen);
        // Full hover gives an opacity of 0.2, half way through the fade 0.1.
        painter.setBrush(colorWithOpacity(theme.colorScheme.surfaceContainerLowest, 0.2 * hover));
        painter.drawRoundedRect(QRectF(rect()), 20, 20);
    }
    painter.setPen(color_.value_or(theme.colorScheme.primary));
    painter.setFont(font());
    painter.drawText(rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding),
                     Qt::AlignCenter | Qt::TextSingleLine, text());
}

void TextLinkButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    hover_->setDirection(QAbstractAnimation::Forward);
    // While a fade is running only its direction turns, so it goes back from where it is: leaving
    // after 100 of the 200 ms fades out from 0.5 in another 100.
    if (hover_->state() != QAbstractAnimation::Running) hover_->start();
    QAbstractButton::enterEvent(event);
}

void TextLinkButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    hover_->setDirection(QAbstractAnimation::Backward);
    // A finished animation started backward begins at its end, so the background fades from 1 to
    // 0.
    if (hover_->state() != QAbstractAnimation::Running) hover_->start();
    QAbstractButton::leaveEvent(event);
}

#include "moc_text_link_button.cpp"
