/*
 * Computes where a context menu's box goes and how tall it may be, from its arguments alone. A
 * submenu gets a first position beside its item; once its box is known, the boundary calculation
 * corrects each axis separately and leaves the horizontal choice for submenus to a helper. The
 * height limit can then be taken from the final top.
 */
#include "utils/context_menu_placement.h"

#include <algorithm>

namespace {

constexpr double margin = contextMenuWindowMargin;

struct SubmenuLeft {
    double left;
    ContextMenuAlignment alignment;
};

// The horizontal side of a submenu that crosses the window's edge: right of the parent item,
// left of it, or against the margin when neither side fits. The first rule that holds decides,
// in the order written.
SubmenuLeft submenuLeft(double windowWidth, double x, double w, const QMarginsF& padding, const QRectF& parentItem,
                        ContextMenuAlignment alignment) {
    using enum ContextMenuAlignment;
    // The two candidate left edges: just past the parent item's right side, or a full menu width
    // before its left side.
    const double right = parentItem.right() + padding.left();
    const double left = parentItem.left() - w - padding.right();
    // Tests against the window itself, not the margin, so a side that reaches into the margin
    // still counts as fitting.
    const auto fits = [&](double p) { return p >= 0 && p + w <= windowWidth; };
    const double rightOrSafe = std::min(right, windowWidth - margin);
    // Pulls the whole box back from the right edge: in a 1000 wide window, a 300 wide menu starts
    // at 692 at most.
    const double rightWithinMargin = std::min(right, windowWidth - margin - w);

    // The right side is tried first. With a parent item from 600 to 800, no padding, a 250 wide
    // menu and a 1000 wide window, 800 fails and 350 is used.
    if (alignment == end) {
        const bool pastSafeRight = x + w > windowWidth - margin;
        if (fits(rightOrSafe)) return {rightOrSafe, pastSafeRight ? start : end};
        if (!fits(left)) return {rightWithinMargin, pastSafeRight ? start : end};
        return {left, pastSafeRight ? end : start};
    }
    if (x < margin) {
        if (fits(right)) return {right, end};
        if (!fits(left)) return {rightWithinMargin, end};
        return {left, start};
    }
    // The caller passes only boxes that cross an edge, so here the box crosses the right one and
    // the left side is tried first.
    if (fits(left)) return {left, end};
    if (!fits(right)) return {std::max(left, margin), end};
    return {right, start};
}

}  // namespace

ContextMenuBoundaries calculateContextMenuBoundaries(const QSizeF& windowSize, const QRectF& menuBox,
                                                     const QMarginsF& padding,
                                                     const std::optional<QRectF>& parentItemRect,
                                                     ContextMenuAlignment alignment, bool isSubmenu) {
    const double windowWidth = windowSize.width();
    const double windowHeight = windowSize.height();
    double x = menuBox.x();
    double y = menuBox.y();
    const double w = menuBox.width();
    const double h = menuBox.height();
    ContextMenuBoundaries result{alignment, {x, y}};

    if (x + w > windowWidth || x < 0) {
        if (!isSubmenu) {
            // The old x becomes the right edge: x 900 and width 200 give 700. A result below the
            // margin becomes 8.
            x = std::max(margin, x - w);
        } else if (parentItemRect) {
            const SubmenuLeft side = submenuLeft(windowWidth, x, w, padding, *parentItemRect, alignment);
            x = side.left;
            result.alignment = side.alignment;
        }
    }
    if (y + h > windowHeight || y < 0) {
        if (!isSubmenu) {
            y = std::max(margin, y - h);
        } else if (parentItemRect) {
            y = std::max(margin, (windowHeight - margin) - h - padding.top());
        }
    }
    result.position = {x, y};
    return result;
}

QPointF calculateSubmenuPosition(const QRectF& itemRect, const QMarginsF& padding) {
    return {itemRect.right() + padding.right(), itemRect.top() - padding.top()};
}

double contextMenuHeightLimit(const std::optional<double>& maxHeight, double windowHeight,
                              const std::optional<double>& placedTop) {
    // A given maximum is returned as it is, even if it exceeds the window.
    if (maxHeight) return *maxHeight;
    if (!placedTop) return windowHeight;
    // A top of 500 in a 600 high window leaves 92; a top of 595 would give -3, so 0 is returned.
    return std::max(0.0, windowHeight - *placedTop - margin);
}
