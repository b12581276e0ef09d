#pragma once

// The arithmetic of the pointer-following tooltip: how long it waits before it shows and where
// it lies next to the pointer. Pure functions, so the rules are tested without a window.

#include <QMarginsF>
#include <QPointF>
#include <QSizeF>

#include <chrono>
#include <optional>

// The corner of the pointer next to which the tooltip lies (`topLeft`: the tooltip ends above
// and to the left of the pointer).
enum class TooltipPosition { topLeft, topRight, bottomLeft, bottomRight };

// How a text tooltip is coloured: unchanged, warning yellow or error orange.
enum class TooltipWarningLevel { none, warning, error };

// Smallest distance between a tooltip and the window's edge, and the gap between pointer and
// tooltip, in every use.
inline constexpr double tooltipWindowEdgePadding = 10;
inline constexpr QSizeF tooltipPointerOffset{5, 5};
// The wait of a tooltip whose content is built when it shows, when no delay is given: a
// pointer that only crosses a row of such controls builds nothing.
inline constexpr std::chrono::milliseconds builtTooltipShowDelay{100};
// After the last scroll notification, tooltips stay hidden this long.
inline constexpr std::chrono::milliseconds tooltipScrollSettleTime{200};

// The given delay; else none for ready-made content and 100 ms for content built on showing.
std::chrono::milliseconds effectiveTooltipShowDelay(std::optional<std::chrono::milliseconds> showDelay,
                                                    bool hasContentBuilder);

// Where the tooltip's top left corner goes inside an overlay of `overlaySize` (the window),
// for a tooltip of `tooltipSize` and the pointer at `pointer` (overlay coordinates). The
// tooltip lies on the `position` side of the pointer, `offset` away, and is pushed back inside
// the window (never flipped), keeping `edgePadding` from each edge; the upper bounds also
// subtract the window's system `insets`. A tooltip larger than the window goes to
// (edgePadding, edgePadding). A result that is not a number becomes `edgePadding`.
QPointF tooltipPlacement(const QSizeF& overlaySize, const QSizeF& tooltipSize, const QPointF& pointer,
                         TooltipPosition position, double edgePadding = tooltipWindowEdgePadding,
                         const QSizeF& offset = tooltipPointerOffset, const QMarginsF& insets = {});
