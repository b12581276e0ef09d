#pragma once

// The few icons of the layout and editing views, in one place so that they move to the
// program's icon source in one step.

#include <QIcon>

enum class LayoutIcon { edit, check, close, chevronLeft, chevronRight, refresh, search, clear };

QIcon layoutIcon(LayoutIcon icon);
