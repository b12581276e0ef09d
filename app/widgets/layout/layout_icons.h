#pragma once

// The few icons of the layout and editing views, from the program's icon source in the
// application palette's text colour (followed when the theme changes).

class QAbstractButton;
class QAction;

enum class LayoutIcon { edit, check, close, chevronLeft, chevronRight, refresh, search, clear };

void showLayoutIcon(QAbstractButton* button, LayoutIcon icon);
void showLayoutIcon(QAction* action, LayoutIcon icon);
