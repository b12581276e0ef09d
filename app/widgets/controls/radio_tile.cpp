#include "widgets/controls/radio_tile.h"

#include "widgets/controls/control_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

RadioTileBase::RadioTileBase(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("halyxRadioTile"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    radio_ = new QRadioButton;
    radio_->setAttribute(Qt::WA_TransparentForMouseEvents);
    radio_->setFocusPolicy(Qt::NoFocus);
    // Not auto-exclusive: which tile is chosen is the group value's business.
    radio_->setAutoExclusive(false);
    title_ = new QLabel(title);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(controlThemeData(this).textTheme.style(TextStyleRole::labelLarge).toFont(font()));
    row->addWidget(radio_);
    row->addWidget(title_);
    row->addStretch(1);
    setCursor(Qt::PointingHandCursor);
}

void RadioTileBase::setSelectedLook(bool selected) { radio_->setChecked(selected); }

void RadioTileBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void RadioTileBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void RadioTileBase::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void RadioTileBase::leaveEvent(QEvent* event) {
    hovered_ = false;
    pressed_ = false;
    update();
    QWidget::leaveEvent(event);
}

void RadioTileBase::paintEvent(QPaintEvent*) {
    if (!hovered_ && !pressed_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorWithOpacity(controlThemeData(this).colorScheme.onSurface, pressed_ ? 0.12 : 0.08));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}
