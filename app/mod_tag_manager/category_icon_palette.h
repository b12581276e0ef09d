#pragma once

// The icons the category screens offer.

#include "mod_tag_manager/models/category_icon.h"

#include <QList>

// Twelve Material glyphs, by code point (two of them the font lacks; they draw as the
// help-outline glyph). Built once.
const QList<CategoryIcon>& categoryMaterialIcons();

// The 101 SVG icons ("assets/images/icon-<name>.svg") in their fixed order, then the
// Material ones: a new list on every call.
QList<CategoryIcon> allCategoryIcons();
