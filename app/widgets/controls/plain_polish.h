#pragma once

// The style's polish of a widget no style rule names and that draws itself: under the
// application's style sheet each polish searches the sheet and looks up the widget's properties
// by name, only to change nothing. A list row is built of dozens of such widgets.

class QAbstractButton;
class QEvent;
class QWidget;

// For a class's own event(): takes the polish when `event` is one, and says so.
bool takePlainPolish(QWidget* widget, QEvent* event);

// For one widget of a class that is polished elsewhere (where a style rule may name it): its
// first polish is taken the same way. Only for a widget no style sheet in its window names.
void skipStylePolish(QWidget* widget);

// For a push or tool button that no style sheet in its window names: its first polish gives it
// only what the base style's gives every button (the hover look, a paint that is not opaque),
// without searching the sheet twice (once for the polish, once for the font it was given). A
// button with a sheet of its own, one of the theme's button kinds, or a font or palette of its own
// class keeps the full polish.
void skipButtonStylePolish(QAbstractButton* button);
