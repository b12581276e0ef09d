/*
 * Supplies the shared list of groupings that the toolbar tests pass to the rules as input.
 */
#pragma once

// The mods page's six groupings as the toolbar's selectors see them.

#include "mod_manager/mods_toolbar_rules.h"

inline const QList<ToolbarGrouping>& pageGroupings() {
    // Order matters: tests expect index 1 to be the default and mid(0, 1) to hold only "none".
    static const QList<ToolbarGrouping> groupings{
        {QStringLiteral("none"), QStringLiteral("None"), false},
        {QStringLiteral("enabledState"), QStringLiteral("Enabled")},
        {QStringLiteral("author"), QStringLiteral("Author")},
        {QStringLiteral("category"), QStringLiteral("Category")},
        {QStringLiteral("modType"), QStringLiteral("Mod Type")},
        {QStringLiteral("gameVersion"), QStringLiteral("Game Version")},
    };
    return groupings;
}
