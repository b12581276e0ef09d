/*
 * Draws a rainbow ring that turns without end around a small transparent tool button, and hands a
 * click on that button to ShellActions. Two animations feed the painting: rotation_ writes turn_
 * (0 to 1 for one full turn) and hoverAnimation_ writes hover_ (0 at rest, 1 under the pointer),
 * and both ask for a repaint on each step. paintEvent works from these two values and the fixed
 * size. Showing the widget starts the rotation and hiding it stops it, so a hidden ring does not
 * keep turning.
 */
#include "toolbar/chatbot_button.h"

#include "themes/theme_manager.h"
#include "l10n/app_localizations.h"
#include "toolbar/shell_actions.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QConicalGradient>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

ChatbotButton::ChatbotButton(int iconSize, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatbotButton"));
    setFixedSize(64, 64);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("chatbotPress"));
    button_->setAccessibleName(appText("chatbot.tooltip"_msg));
    button_->setAutoRaise(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setIcon(glyphIcon(QStringLiteral("sparkle"), QColor(0xFFFFD93D), iconSize));
    button_->setIconSize(QSize(iconSize, iconSize));
    button_->setToolTip(appText("chatbot.tooltip"_msg));
    MovingTooltip::followToolTip(button_);
    button_->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    // An icon of 16 gives a button 28 square, placed at x = (64 - 28) / 2 - 2 = 16 and y = 18.
    button_->resize(iconSize + 12, iconSize + 12);
    // Centred, shifted 2 to the left.
    button_->move((width() - button_->width()) / 2 - 2, (height() - button_->height()) / 2);
    connect(button_, &QToolButton::clicked, this, [this] { ShellActions::instance().showChatbotDialog(this); });

    rotation_ = new QVariantAnimation(this);
    rotation_->setStartValue(0.0);
    rotation_->setEndValue(1.0);
    rotation_->setDuration(8000);
    rotation_->setLoopCount(-1);
    connect(rotation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        turn_ = value.toDouble();
        update();
    });
    hoverAnimation_ = new QVariantAnimation(this);
    hoverAnimation_->setDuration(250);
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hover_ = value.toDouble();
        update();
    });
}

const QList<QColor>& ChatbotButton::ringColors() {
    static const QList<QColor> colors{QColor(0xFFFF6B6B), QColor(0xFFFFD93D), QColor(0xFF6BCB77),
                                      QColor(0xFF4D96FF), QColor(0xFFBB6BFF), QColor(0xFFFF6B6B)};
    return colors;
}

int ChatbotButton::turnDuration() const { return rotation_->duration(); }

void ChatbotButton::onHoverChanged(bool hovering) {
    // Keeps the ring where it is while changing its pace.
    const double at = turn_;
    rotation_->setDuration(hovering ? 3000 : 8000);
    if (rotation_->state() == QAbstractAnimation::Running) {
        // The same share of the new duration is the same angle: a quarter turn is 2000 ms of 8000
        // and becomes 750 ms of 3000.
        rotation_->setCurrentTime(static_cast<int>(at * rotation_->duration()));
    }
    hoverAnimation_->stop();
    // Starting from the present value keeps the glow from jumping when the pointer leaves halfway
    // through the fade.
    hoverAnimation_->setStartValue(hover_);
    hoverAnimation_->setEndValue(hovering ? 1.0 : 0.0);
    hoverAnimation_->start();
}

void ChatbotButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    onHoverChanged(true);
}

void ChatbotButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    onHoverChanged(false);
}

void ChatbotButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (rotation_->state() != QAbstractAnimation::Running) rotation_->start();
}

void ChatbotButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    rotation_->stop();
}

void ChatbotButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(12, 12, -12, -12);
    const QPointF centre = area.center();
    // The area is 40 wide, so r is 18. At full hover the widest glow stroke is 8 + 5.5 * 3 = 24.5,
    // which reaches 30.25 from the centre and stays inside the widget's 32.
    const double r = std::min(area.width(), area.height()) / 2.0 - 2.0;
    // Qt counts gradient angles counter-clockwise, so the minus sign turns the ring clockwise.
    QConicalGradient sweep(centre, -turn_ * 360.0);
    const QList<QColor>& colors = ringColors();
    for (int i = 0; i < colors.size(); ++i) sweep.setColorAt(static_cast<double>(i) / (colors.size() - 1), colors[i]);
    // The glow: wide, faint strokes standing in for the blur.
    const double glowWidth = 5.0 + 3.0 * hover_;
    const double sigma = 4.0 + 1.5 * hover_;
    // The faint layers add up where they overlap, so the glow is densest near the ring and thins
    // outwards.
    for (int layer = 3; layer >= 1; --layer) {
        painter.setOpacity(0.12 + 0.06 * hover_);
        painter.setPen(QPen(QBrush(sweep), glowWidth + sigma * layer, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(centre, r, r);
    }
    painter.setOpacity(1.0);
    painter.setPen(QPen(QBrush(sweep), 1.5));
    painter.drawEllipse(centre, r, r);
}

#include "moc_chatbot_button.cpp"
