#pragma once

// Where an open context menu or submenu goes once its box has been laid out: pushed back
// inside the window, a top-level menu flipping to the other side of the click, a submenu
// choosing between the two sides of its parent item. Pure, so the rules are tested without
// a window.

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The side a submenu leans to. A new top-level menu starts at `end`; a submenu starts with its
// parent's and the placement may turn it.
enum class ContextMenuAlignment { end, start };

// The margin a moved menu keeps from the window's edges. A menu that fits is never moved, even
// when it reaches into this margin.
inline constexpr double contextMenuWindowMargin = 8;

struct ContextMenuBoundaries {
    ContextMenuAlignment alignment;
    QPointF position;
    bool operator==(const ContextMenuBoundaries&) const = default;
};

// The placement of a menu whose box lies at `menuBox` (window coordinates, as first laid out)
// in a window of `windowSize`. `padding` is the menu's inner padding; `parentItemRect` is the
// parent item's bounds for a submenu. Only a box that crosses the window's edge moves:
// - a top-level menu opens leftward (upward) with its right (bottom) edge at its anchor, never
//   beyond the margin; its alignment never changes;
// - a submenu with a parent item takes the side of the parent item that fits, as its alignment
//   says, and is pushed up so its bottom lies the margin plus its top padding above the window's
//   bottom (its top never above the margin);
// - a submenu without a parent item stays where it is.
ContextMenuBoundaries calculateContextMenuBoundaries(const QSizeF& windowSize, const QRectF& menuBox,
                                                     const QMarginsF& padding,
                                                     const std::optional<QRectF>& parentItemRect,
                                                     ContextMenuAlignment alignment, bool isSubmenu);

// Where a submenu first appears, before its placement: beside its parent item, the item's right
// edge plus the menu's right padding, the item's top less the menu's top padding, so that the
// submenu's first entry lines up with the item.
QPointF calculateSubmenuPosition(const QRectF& itemRect, const QMarginsF& padding);

// The largest height of a menu's box. Before it is placed (`placedTop` none): `maxHeight`, else
// the window's height. Once placed: `maxHeight`, else the room below its top down to the margin
// (never negative).
double contextMenuHeightLimit(const std::optional<double>& maxHeight, double windowHeight,
                              const std::optional<double>& placedTop);
