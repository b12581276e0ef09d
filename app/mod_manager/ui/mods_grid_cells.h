#pragma once

// The mods grid's own cells: name, author, version, game version, load number and the two
// icons. The cells owned by other views (favourite, version selection, update, VRAM,
// category) are added by their owners to the same ModsGridCellBuilders.

#include "mod_manager/mods_grid_columns.h"

#include <optional>

class ProviderContainer;

// `gameVersion` is the game's version, for the compatibility colours; `loadOrder` the page's
// load numbers of this build.
ModsGridCellBuilders modsGridTextCells(const std::optional<QString>& gameVersion, QHash<QString, int> loadOrder);
