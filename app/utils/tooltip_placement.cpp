/*
 * Works out how long a pointer-following tooltip waits and where its top left corner goes.
 * Placement first takes the raw corner on the wanted side of the pointer, then clamps x and y
 * separately, so a tooltip short of room slides along the edge. No state is kept between calls.
 */
#include "utils/tooltip_placement.h"

#include <algorithm>
#include <cmath>

std::chrono::milliseconds effectiveTooltipShowDelay(std::optional<std::chrono::milliseconds> showDelay,
                                                    bool hasContentBuilder) {
    if (showDelay) return *showDelay;
    return hasContentBuilder ? builtTooltipShowDelay : std::chrono::milliseconds{0};
}

namespace {

// The candidate clamped to [edge, max(edge, upper)]; not a number becomes the edge.
double clampedCoordinate(double candidate, double edge, double upper) {
    // std::clamp requires an upper bound not below the lower one. A tooltip 900 wide in an overlay
    // 800 wide with padding 10 gives 800 - 10 - 900 = -110, so std::max narrows the range to [10,
    // 10].
    const double result = std::clamp(candidate, edge, std::max(edge, upper));
    return std::isnan(result) ? edge : result;
}

}  // namespace

QPointF tooltipPlacement(const QSizeF& overlaySize, const QSizeF& tooltipSize, const QPointF& pointer,
                         TooltipPosition position, double edgePadding, const QSizeF& offset,
                         const QMarginsF& insets) {
    const double w = tooltipSize.width();
    const double h = tooltipSize.height();
    const double maxX = overlaySize.width() - insets.left() - insets.right() - edgePadding - w;
    const double maxY = overlaySize.height() - insets.top() - insets.bottom() - edgePadding - h;
    const bool left = position == TooltipPosition::topLeft || position == TooltipPosition::bottomLeft;
    const bool above = position == TooltipPosition::topLeft || position == TooltipPosition::topRight;
    const double x = left ? pointer.x() - offset.width() - w : pointer.x() + offset.width();
    const double y = above ? pointer.y() - offset.height() - h : pointer.y() + offset.height();
    return {clampedCoordinate(x, edgePadding, maxX), clampedCoordinate(y, edgePadding, maxY)};
}
