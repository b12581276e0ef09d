// The data grid for factions, compiled once here; faction_viewer_page.h declares it for every other unit.

#include "faction_viewer/ui/faction_viewer_page.h"
#include "mod_manager/homebrew_grid/ui/oxle_grid_view_impl.h"

template class OxleGridModel<Faction>;
template class OxleGridController<Faction>;
template class OxleGrid<Faction>;
