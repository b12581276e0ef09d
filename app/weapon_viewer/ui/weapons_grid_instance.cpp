// The data grid for weapons, compiled once here; weapons_page.h declares it for every other unit.

#include "mod_manager/homebrew_grid/ui/oxle_grid_view_impl.h"
#include "weapon_viewer/ui/weapons_page.h"

template class OxleGridModel<Weapon>;
template class OxleGridController<Weapon>;
template class OxleGrid<Weapon>;
