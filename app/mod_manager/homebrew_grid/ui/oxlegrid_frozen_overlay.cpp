/*
 * Covers part of its parent with an opaque column that holds one child and is visible only while
 * the horizontal offset is above zero. Scrolling, parent resizes and the setters all lead to
 * place(), which alone decides visibility and geometry. Its x equals the offset, so a parent
 * shifted left by that amount keeps showing the column at its left edge.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"

#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"
#include "widgets/controls/control_theme.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <cmath>

OxleGridFrozenOverlay::OxleGridFrozenOverlay(OxleGridScrollController* horizontal, double frozenWidth, QWidget* child,
                                             std::optional<int> childWidth, QWidget* parent)
    : QWidget(parent),
      horizontal_(horizontal),
      frozenWidth_(int(std::lround(frozenWidth))),
      childWidth_(childWidth),
      clip_(new QWidget(this)),
      child_(child) {
    setObjectName(QStringLiteral("oxleGridFrozenOverlay"));
    // The border is painted outside the clip, so the child never covers it.
    if (child_ != nullptr) child_->setParent(clip_);
    if (parent != nullptr) parent->installEventFilter(this);
    if (horizontal_ != nullptr) {
        connect(horizontal_, &OxleGridScrollController::offsetChanged, this, [this] { place(); });
    }
    place();
}

OxleGridFrozenOverlay::OxleGridFrozenOverlay(OxleGridScrollController* horizontal, double frozenWidth,
                                             ChildBuilder childBuilder, std::optional<int> childWidth, QWidget* parent)
    : OxleGridFrozenOverlay(horizontal, frozenWidth, static_cast<QWidget*>(nullptr), childWidth, parent) {
    childBuilder_ = std::move(childBuilder);
    // The delegated constructor has already run place(), but without a builder. This second call
    // creates the child at once if the grid is already scrolled.
    place();
}

void OxleGridFrozenOverlay::setChild(QWidget* child) {
    child_ = child;
    if (child_ != nullptr) child_->setParent(clip_);
    place();
}

void OxleGridFrozenOverlay::setFrozenWidth(double frozenWidth) {
    frozenWidth_ = int(std::lround(frozenWidth));
    place();
}

void OxleGridFrozenOverlay::setChildWidth(std::optional<int> childWidth) {
    childWidth_ = childWidth;
    place();
}

bool OxleGridFrozenOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Only the parent's height matters here, and a layout request may change it or the child's
    // wanted height. The event is not consumed.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void OxleGridFrozenOverlay::place() {
    const int offset = horizontal_ != nullptr ? horizontal_->offset() : 0;
    QWidget* covered = parentWidget();
    if (offset <= 0 || frozenWidth_ <= 0 || covered == nullptr) {
        hide();
        return;
    }
    if (child_ == nullptr && childBuilder_) {
        // The child is built on the first placement that shows the column, so rows never scrolled
        // sideways don't pay for it. The builder is moved out before it is called, so it runs once
        // even if it returns null.
        child_ = std::exchange(childBuilder_, {})();
        if (child_ != nullptr) {
            child_->setParent(clip_);
            child_->show();
        }
    }
    const int height = covered->height();
    setGeometry(offset, 0, frozenWidth_, height);
    // One pixel is left for the border: a width of 200 gives a clip of 199 and a border at x 199.
    // A wider child is cut off by the clip.
    clip_->setGeometry(0, 0, std::max(0, frozenWidth_ - 1), height);
    if (child_ != nullptr) {
        const int childWidth = childWidth_.value_or(frozenWidth_);
        const int wanted = child_->hasHeightForWidth() ? child_->heightForWidth(childWidth) : child_->sizeHint().height();
        // In a parent 48 high, a child wanting 20 is centred at y 14, and one wanting 60 is
        // limited to 48. A height of zero or less means no preference and fills the parent.
        const int childHeight = wanted > 0 ? std::min(wanted, height) : height;
        child_->setGeometry(0, (height - childHeight) / 2, childWidth, childHeight);
    }
    show();
    raise();
}

void OxleGridFrozenOverlay::paintEvent(QPaintEvent*) {
    const HalyxThemeData& theme = controlThemeData(this);
    QPainter painter(this);
    // The opaque fill hides the cells that scroll beneath the column.
    painter.fillRect(rect(), theme.colorScheme.surface);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), colorWithOpacity(theme.colorScheme.onSurface, 0.2));
}

#include "moc_oxlegrid_frozen_overlay.cpp"
