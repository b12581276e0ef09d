#pragma once

// The few small marks the menus draw themselves: check boxes, the submenu arrow and the three
// dots of an overflow button. Drawn in the colour given, so they follow the theme.

#include <QColor>
#include <QIcon>

#include <functional>

// A ticked (filled) or empty check box; `rounded` gives it the softer corners of the popup menus.
QIcon menuCheckBoxIcon(bool checked, const QColor& color, int size, bool rounded = false);
// A plain tick without a box.
QIcon menuCheckMarkIcon(const QColor& color, int size);
// A right-pointing chevron.
QIcon menuSubmenuArrowIcon(const QColor& color, int size);
// Three dots one above the other.
QIcon moreOptionsIcon(const QColor& color, int size);

// The icon `make` gives, made the first time it is drawn or asked about: a menu described with
// the view that may open it need not draw the icons of entries no one opens. Made at once on a
// screen above ratio 1.
QIcon iconWhenShown(std::function<QIcon()> make);
