#pragma once

// The mods page's filters: a filter button with the active count that opens the filters panel
// (the authors as chips) under it.

class ProviderContainer;
class QWidget;

QWidget* buildModsFiltersButton(ProviderContainer& container);
