#pragma once

// The few small marks the menus draw themselves: check boxes, the submenu arrow and the three
// dots of an overflow button. Drawn in the colour given, so they follow the theme.

#include <QColor>
#include <QIcon>

// A ticked (filled) or empty check box; `rounded` gives it the softer corners of the popup menus.
QIcon menuCheckBoxIcon(bool checked, const QColor& color, int size, bool rounded = false);
// A plain tick without a box.
QIcon menuCheckMarkIcon(const QColor& color, int size);
// A right-pointing chevron.
QIcon menuSubmenuArrowIcon(const QColor& color, int size);
// Three dots one above the other.
QIcon moreOptionsIcon(const QColor& color, int size);
