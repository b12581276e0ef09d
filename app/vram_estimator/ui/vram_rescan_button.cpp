/*
 * Paints a refresh icon by hand at an angle driven by an endless animation. `setRescanState`
 * starts and stops that animation and sets the tooltip and enabled state together; the constructor
 * uses it for the first state as well.
 */
#include "vram_estimator/ui/vram_rescan_button.h"

#include "vram_estimator/vram_page_model.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"

#include <QPainter>
#include <QVariantAnimation>

VramRescanButton::VramRescanButton(bool rescanning, bool enabled, std::function<void()> action, QWidget* parent)
    : QToolButton(parent), spin_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("vramRescanButton"));
    setAutoRaise(true);
    setFixedSize(32, 32);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    spin_->setLoopCount(-1);
    // The value runs from 0 to 360 in 1000 ms, so after 250 ms the icon stands at 90 degrees.
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update();
    });
    // An empty action is not connected, since calling an empty std::function would throw.
    if (action) connect(this, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
    setRescanState(rescanning, enabled);
}

void VramRescanButton::setRescanState(bool rescanning, bool enabled) {
    setEnabled(enabled);
    setToolTip(rescanTooltip(rescanning, enabled));
    // A repeated call with the same state leaves a running turn alone instead of jumping back to
    // its start.
    if (rescanning && spin_->state() != QAbstractAnimation::Running) {
        spin_->start();
    } else if (!rescanning && spin_->state() == QAbstractAnimation::Running) {
        spin_->stop();
        // Stopping keeps the last angle, so it is reset to draw the idle icon upright.
        angle_ = 0;
        update();
    }
}

bool VramRescanButton::isSpinning() const { return spin_->state() == QAbstractAnimation::Running; }

void VramRescanButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor color = colorWithOpacity(controlThemeData(this).iconColor, isEnabled() ? 1.0 : 0.4);
    const QPixmap pixmap = halyxIconPixmap(QStringLiteral("refresh"), color, 20, devicePixelRatioF());
    if (underMouse() && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorWithOpacity(controlThemeData(this).colorScheme.onSurface, 0.08));
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    // With the origin at the button's centre, the icon of 20 is drawn from -10 and turns about its
    // own middle.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle_);
    painter.drawPixmap(QPointF(-10, -10), pixmap);
}
