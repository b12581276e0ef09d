#pragma once

class ProviderContainer;
class QMenu;
class QWidget;

// The menu both bars open on a secondary click over their navigation: rearrange mode on or
// off, and the reset to the default order (after a confirmation, and only when the order
// differs from the default).
QMenu* buildNavReorderContextMenu(QWidget* parent, ProviderContainer& container);

// "Reset nav order?": true only when the user chooses "Reset".
bool confirmNavOrderReset(QWidget* parent);
