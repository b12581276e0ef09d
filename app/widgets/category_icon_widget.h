#pragma once

// Drawing a category's icon: a Material glyph by its code point (the help-outline glyph when
// the font's catalogue lacks it), or one of the app's SVG assets through the icon source,
// tinted in the given colour.

#include "mod_tag_manager/models/category_icon.h"

#include <QColor>
#include <QPixmap>

#include <optional>

class QWidget;

// `icon` in `color` (none: the theme's icon colour around `context`), `size` logical pixels
// square. A null pixmap when an SVG asset path names no icon.
QPixmap categoryIconPixmap(const CategoryIcon& icon, const std::optional<QColor>& color, int size,
                           qreal devicePixelRatio, const QWidget* context = nullptr);

// A view of exactly `size` by `size` showing the icon.
QWidget* categoryIconWidget(const CategoryIcon& icon, const std::optional<QColor>& color, int size,
                            QWidget* parent = nullptr);
