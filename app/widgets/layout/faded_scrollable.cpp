#include "widgets/layout/faded_scrollable.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QScrollBar>

FadedScrollable::FadedScrollable(QWidget* parent) : QScrollArea(parent) {
    fade_ = new QGraphicsOpacityEffect(this);
    // Only the mask fades; the effect's own default dims everything.
    fade_->setOpacity(1.0);
    fade_->setEnabled(false);
    viewport()->setGraphicsEffect(fade_);
    // Where the content fades, what lies behind the view shows: the widgets behind must be
    // painted, which Qt skips beneath an opaque viewport or content.
    viewport()->setAutoFillBackground(false);
    // The range changes after layout when the content's size changes; the value on every scroll.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &FadedScrollable::updateFade);
        connect(bar, &QScrollBar::rangeChanged, this, &FadedScrollable::updateFade);
    }
}

void FadedScrollable::setWidget(QWidget* widget) {
    QScrollArea::setWidget(widget);
    // QScrollArea gives the content a background of its own; a faded view shows through instead.
    if (widget) widget->setAutoFillBackground(false);
}

void FadedScrollable::updateFade() {
    // The vertical axis unless only the horizontal one scrolls.
    const QScrollBar* vertical = verticalScrollBar();
    const QScrollBar* horizontal = horizontalScrollBar();
    const bool horizontalOnly = vertical->maximum() <= vertical->minimum() && horizontal->maximum() > horizontal->minimum();
    const Qt::Orientation axis = horizontalOnly ? Qt::Horizontal : Qt::Vertical;
    const QScrollBar* bar = horizontalOnly ? horizontal : vertical;
    const ScrollFadeState state =
        scrollFadeState(bar->value() - bar->minimum(), bar->maximum() - bar->minimum());
    const QList<ScrollFadeStop> stops = scrollFadeStops(state);
    const bool changed = state != state_ || axis != axis_;
    state_ = state;
    axis_ = axis;
    if (stops.isEmpty()) {
        fade_->setEnabled(false);
        return;
    }
    if (!changed && fade_->isEnabled()) return;
    // The opacity mask keeps what its alpha covers: the fade's opaque stops become transparent.
    QLinearGradient gradient(0, 0, axis_ == Qt::Horizontal ? 1 : 0, axis_ == Qt::Vertical ? 1 : 0);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    for (const ScrollFadeStop& stop : stops) {
        gradient.setColorAt(stop.position, stop.opaque ? QColor(0, 0, 0, 0) : QColor(0, 0, 0, 255));
    }
    fade_->setOpacityMask(QBrush(gradient));
    fade_->setEnabled(true);
}

#include "moc_faded_scrollable.cpp"
