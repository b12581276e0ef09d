#pragma once

// The mods page as the shell shows it: the toolbar row, the search, the side panel, the row and
// group menus, the dependency buttons and the widget cells, each built by its own view and
// handed to ModsGridPage through its hooks. Cells build widgets only where the user acts on
// them (favourite, version, update, VRAM estimate, category, a data warning); everything else
// stays the page's plain text.

#include "mod_manager/ui/mod_menu_items.h"
#include "mod_manager/ui/mods_grid_page.h"
#include "mod_manager/ui/mods_toolbar_selectors.h"

#include <functional>

// The hooks the shell gives its mods page.
ModsGridPageHooks modsGridPageHooks(ProviderContainer& container);

// What a mod's context menu needs: the state, the widget it opens over, the category entries.
ModMenuContext modMenuContextFor(ProviderContainer& container, QWidget* host);

// The mods page with its hooks, as the shell creates it.
ModsGridPage* createModsGridPage(ProviderContainer& container, QWidget* parent = nullptr);

// The toolbar row of `page` (add, refresh, profile, Group By, Then By, search, side panel,
// overflow). Part of the hooks; public for tests.
QWidget* buildModsGridToolbar(ProviderContainer& container, ModsGridPage& page);
