// The data grid for mods, compiled once here; mods_grid_page.h declares it for every other unit.

#include "mod_manager/homebrew_grid/ui/oxle_grid_view_impl.h"
#include "mod_manager/ui/mods_grid_page.h"

template class OxleGridModel<Mod>;
template class OxleGridController<Mod>;
template class OxleGrid<Mod>;
