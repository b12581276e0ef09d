#pragma once

#include <QPoint>

#include "widgets/context_menu/context_menu.h"

class ProviderContainer;
class QWidget;

// The menu both bars open on a secondary click over their navigation: rearrange mode on or
// off, and the reset to the default order (after a confirmation, and only when the order
// differs from the default).
ContextMenu buildNavReorderContextMenu(QWidget* parent, ProviderContainer& container);
// Opens that menu where the secondary click on `source` happened (`at`, in its coordinates).
void openNavReorderContextMenu(QWidget* source, QPoint at, ProviderContainer& container);

// "Reset nav order?": true only when the user chooses "Reset".
bool confirmNavOrderReset(QWidget* parent);
