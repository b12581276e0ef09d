/*
 * Renders the grid's builder records as readable text and supplies the pinned group's default
 * label.
 */
#include "mod_manager/homebrew_grid/oxle_grid.h"

#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/oxle_grid_group.h"

namespace {

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

QString CellBuilderModifiers::toString() const {
    // The parent pointer is left out, so two modifiers that differ only in it compare unequal yet
    // print the same.
    return QStringLiteral("CellBuilderModifiers(isHovering: ") + boolText(isHovering) +
           QStringLiteral(", isRowChecked: ") + boolText(isRowChecked) + QStringLiteral(", columnState: ") +
           columnState.toString() + QLatin1Char(')');
}

QString HeaderBuilderModifiers::toString() const {
    return QStringLiteral("HeaderBuilderModifiers(isHovering: ") + boolText(isHovering) + QLatin1Char(')');
}

QString PinnedGroupInfo::toString() const {
    return QStringLiteral("PinnedGroupInfo(label: ") + label + QStringLiteral(", icon: ") +
           (icon ? icon->toString() : QStringLiteral("null")) + QLatin1Char(')');
}

// The label is looked up on each call, so it follows the active language.
PinnedGroupInfo defaultPinnedGroupInfo() { return PinnedGroupInfo{appText("gridCore.pinned"_msg), std::nullopt}; }
