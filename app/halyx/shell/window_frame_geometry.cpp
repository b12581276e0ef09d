/*
 * Fits, scales and judges window rectangles against a list of displays, without keeping any state.
 * Sizes are measured against the desktop bounds, one rectangle around all displays, while the
 * question whether and where a window shows is settled by each display's visible area. The primary
 * display stands in when no display claims a window, and an empty list has its own outcome in each
 * function.
 */
#include "halyx/shell/window_frame_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

bool isUsableSize(double value) {
    return std::isfinite(value) && value > 0;
}

double usablePosition(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// Half-open, so a point on the border between two side-by-side displays belongs to one.
bool holdsPoint(const QRectF& area, const QPointF& point) {
    return point.x() >= area.left() && point.x() < area.left() + area.width() && point.y() >= area.top() &&
           point.y() < area.top() + area.height();
}

QPointF centreOf(const QRectF& rect) {
    return {rect.left() + rect.width() / 2, rect.top() + rect.height() / 2};
}

// Strict comparisons, so shared edges do not overlap. A NaN coordinate makes them false too, which
// leaves such a window counted as not shown.
bool overlaps(const QRectF& a, const QRectF& b) {
    const double aRight = a.left() + a.width();
    const double aBottom = a.top() + a.height();
    const double bRight = b.left() + b.width();
    const double bBottom = b.top() + b.height();
    return aRight > b.left() && bRight > a.left() && aBottom > b.top() && bBottom > a.top();
}

}  // namespace

QRectF DisplayInfo::visibleArea() const {
    return {visiblePosition.value_or(QPointF(0, 0)), visibleSize.value_or(size)};
}

QRectF desktopBounds(const QList<DisplayInfo>& displays) {
    if (displays.isEmpty()) {
        return {};
    }
    // Opposite infinities let the first display set all four edges; the empty list has to be gone
    // by here, or they would end up in the result. Displays of 1920x1080 at (0, 0) and 1280x1024
    // at (-1280, 0) give left -1280, width 3200 and height 1080.
    double left = INFINITY;
    double top = INFINITY;
    double right = -INFINITY;
    double bottom = -INFINITY;
    for (const DisplayInfo& display : displays) {
        const QPointF position = display.visiblePosition.value_or(QPointF(0, 0));
        left = std::min(left, position.x());
        top = std::min(top, position.y());
        right = std::max(right, position.x() + display.size.width());
        bottom = std::max(bottom, position.y() + display.size.height());
    }
    return {left, top, right - left, bottom - top};
}

std::optional<DisplayInfo> primaryDisplay(const QList<DisplayInfo>& displays) {
    for (const DisplayInfo& display : displays) {
        if (display.isPrimary) {
            return display;
        }
    }
    if (displays.isEmpty()) {
        return std::nullopt;
    }
    return displays.first();
}

QRectF clampWindowFrameToDesktop(const QRectF& frame, const QList<DisplayInfo>& displays) {
    if (displays.isEmpty()) {
        return frame;
    }
    const QRectF bounds = desktopBounds(displays);
    // On a desktop 3200 wide, a stored width of 4000 becomes 3200, while NaN, 0 or a negative
    // width becomes 1050.
    const double width =
        isUsableSize(frame.width()) ? std::min(frame.width(), bounds.width()) : fallbackWindowWidth;
    const double height =
        isUsableSize(frame.height()) ? std::min(frame.height(), bounds.height()) : fallbackWindowHeight;
    return {usablePosition(frame.left()), usablePosition(frame.top()), width, height};
}

QRectF convertLogicalToPhysicalPixels(const QRectF& frame, const QList<DisplayInfo>& displays) {
    const QPointF centre = centreOf(frame);
    std::optional<DisplayInfo> holder;
    // The first match in list order wins, and its scale is used for the whole frame even when the
    // window reaches onto another display.
    for (const DisplayInfo& display : displays) {
        if (holdsPoint(display.visibleArea(), centre)) {
            holder = display;
            break;
        }
    }
    // The centre lies in no visible area, for example off-screen or under the task bar. Without
    // any display the scale stays 1.
    if (!holder) {
        holder = primaryDisplay(displays);
    }
    const double s = holder ? holder->scale() : 1.0;
    // Position and size are both scaled: at 1.5, (100, 100, 800, 600) becomes (150, 150, 1200,
    // 900).
    return {frame.left() * s, frame.top() * s, frame.width() * s, frame.height() * s};
}

bool isWindowVisibleOnAnyDisplay(const QRectF& windowBounds, const QList<DisplayInfo>& displays) {
    const QPointF centre = centreOf(windowBounds);
    return std::any_of(displays.begin(), displays.end(), [&](const DisplayInfo& display) {
        const QRectF area = display.visibleArea();
        // The centre test adds the case of a window without size lying on an area's left or top
        // edge, which the strict overlap test misses.
        return overlaps(area, windowBounds) || holdsPoint(area, centre);
    });
}

std::optional<QRectF> windowBoundsToMakeVisible(const QRectF& windowBounds, const QList<DisplayInfo>& displays) {
    const std::optional<DisplayInfo> primary = primaryDisplay(displays);
    if (!primary || isWindowVisibleOnAnyDisplay(windowBounds, displays)) {
        return std::nullopt;
    }
    const QRectF area = primary->visibleArea();
    const double s = primary->scale();
    // The size is limited in logical pixels first and scaled afterwards: a window 3000 wide on a
    // visible area 1920 wide at scale 1.25 gets 2400.
    return QRectF(area.left() * s, area.top() * s, std::min(windowBounds.width(), area.width()) * s,
                  std::min(windowBounds.height(), area.height()) * s);
}

bool isWindowFrameWorthSaving(const QRectF& frame, const QList<DisplayInfo>& displays) {
    if (!isUsableSize(frame.width()) || !isUsableSize(frame.height())) {
        return false;
    }
    if (displays.isEmpty()) {
        return true;
    }
    const QRectF bounds = desktopBounds(displays);
    // An oversized frame is refused here, not shrunk as in clampWindowFrameToDesktop; one exactly
    // as large as the desktop passes.
    return frame.width() <= bounds.width() && frame.height() <= bounds.height();
}
