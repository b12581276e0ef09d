#pragma once

// Making a stored window frame safe to apply at start, and deciding whether a frame the
// system reports is worth storing. Pure functions over the displays the system reports, so
// every odd monitor layout can be tested without one.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// One display as the display query reports it. Missing values count as: visible position
// the origin, visible size the full size, scale factor 1.
struct DisplayInfo {
    QSizeF size;
    std::optional<QPointF> visiblePosition;
    std::optional<QSizeF> visibleSize;
    std::optional<double> scaleFactor;
    bool isPrimary = false;

    // The area not covered by the task bar.
    QRectF visibleArea() const;
    double scale() const { return scaleFactor.value_or(1.0); }

    bool operator==(const DisplayInfo&) const = default;
};

// Used when a stored size cannot be used.
inline constexpr double fallbackWindowWidth = 1050;
inline constexpr double fallbackWindowHeight = 800;

// The smallest rectangle holding every display, each taken at its visible position with its
// full size.
QRectF desktopBounds(const QList<DisplayInfo>& displays);

// The primary display, or the first one when none is marked; none without displays.
std::optional<DisplayInfo> primaryDisplay(const QList<DisplayInfo>& displays);

// A usable position (infinite or NaN becomes 0) and a size that fits the desktop (unusable
// becomes the fallback size). The position is not clamped: an off-screen window is brought
// back by windowBoundsToMakeVisible. Without displays the frame is returned unchanged.
QRectF clampWindowFrameToDesktop(const QRectF& frame, const QList<DisplayInfo>& displays);

// The frame in physical pixels of the first display whose visible area holds its centre,
// else of the primary display.
QRectF convertLogicalToPhysicalPixels(const QRectF& frame, const QList<DisplayInfo>& displays);

// Whether any display shows part of the window: its visible area overlaps the bounds
// (touching edges do not count) or holds their centre.
bool isWindowVisibleOnAnyDisplay(const QRectF& windowBounds, const QList<DisplayInfo>& displays);

// The bounds to give a window that no display shows: the top-left of the primary display's
// visible area, its size limited to that area, all times the primary display's scale factor.
// None when the window is visible or there are no displays.
std::optional<QRectF> windowBoundsToMakeVisible(const QRectF& windowBounds, const QList<DisplayInfo>& displays);

// True for a frame of finite positive size that fits the desktop (any size fits when there
// are no displays). The position plays no part.
bool isWindowFrameWorthSaving(const QRectF& frame, const QList<DisplayInfo>& displays);
