#include "widgets/tooltip/tooltip_stand_in.h"

#include "widgets/tooltip/moving_tooltip.h"

void TooltipStandIn::show(QWidget* owner, const QRect& area, const QString& objectName, const QString& tooltip,
                          std::optional<Qt::CursorShape> cursor) {
    drop();
    widget_ = new QWidget(owner);
    widget_->setObjectName(objectName);
    widget_->setGeometry(area);
    if (cursor) widget_->setCursor(*cursor);
    MovingTooltip::text(widget_, tooltip);
    widget_->show();
}

void TooltipStandIn::drop() {
    if (widget_ == nullptr) return;
    widget_->hide();
    // Deletion waits for the event loop, so hiding first takes it off the screen at once.
    widget_->deleteLater();
    widget_ = nullptr;
}
