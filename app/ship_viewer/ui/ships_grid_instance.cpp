// The data grid for ships, compiled once here; ships_page.h declares it for every other unit.

#include "mod_manager/homebrew_grid/ui/oxle_grid_view_impl.h"
#include "ship_viewer/ui/ships_page.h"

template class OxleGridModel<Ship>;
template class OxleGridController<Ship>;
template class OxleGrid<Ship>;
