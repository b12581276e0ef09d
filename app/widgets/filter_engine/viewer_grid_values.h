#pragma once

// What the viewer grids (ships, weapons, hull mods) show of a plain value, how their Name
// columns order, and the Mod column's text and order: one rule, so the pages agree.

#include "mod_manager/homebrew_grid/sort_value.h"
#include "utils/number_utils.h"

#include <QString>

#include <optional>
#include <type_traits>

// A cell's text, also its CSV value: a whole floating-point number without decimals, any other
// with exactly two (50.0 gives "50", 0.8 gives "0.80"), an integer as digits, a text as it is;
// a missing value is the empty text.
template <class V>
QString viewerValueText(const std::optional<V>& value) {
    if (!value) return QString();
    if constexpr (std::is_same_v<V, bool>) {
        return *value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_floating_point_v<V>) {
        return toStringMinimizingDigits(double(*value));
    } else if constexpr (std::is_integral_v<V>) {
        return QString::number(*value);
    } else {
        return QString(*value);
    }
}

// The value itself for the grid to compare: numbers by value, texts by their characters; a
// missing value sorts first in ascending order.
template <class V>
SortValue viewerSortValue(const std::optional<V>& value) {
    if (!value) return SortValue();
    if constexpr (std::is_arithmetic_v<V>) {
        return SortValue(double(*value));
    } else {
        return SortValue(QString(*value));
    }
}

// The Name columns' order: only the ASCII letters and digits of the shown name, case kept
// ("Onslaught (XIV)" sorts as "OnslaughtXIV").
QString viewerNameSortKey(const QString& displayName);

// The Mod column's cell: the mod's name, or "Vanilla" in the active language for the game's
// own items (`modName` none).
QString viewerModCellText(const std::optional<QString>& modName);
// The Mod column's order: by the mod's name; the game's own items have no value, so they come
// first in ascending order.
SortValue viewerModSortValue(const std::optional<QString>& modName);
