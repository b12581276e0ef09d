// The data grid for hull mods, compiled once here; hullmods_page.h declares it for every other unit.

#include "hullmod_viewer/ui/hullmods_page.h"
#include "mod_manager/homebrew_grid/ui/oxle_grid_view_impl.h"

template class OxleGridModel<Hullmod>;
template class OxleGridController<Hullmod>;
template class OxleGrid<Hullmod>;
