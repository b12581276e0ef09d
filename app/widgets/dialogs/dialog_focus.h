#pragma once

// Every dialog takes the keyboard when it opens, so Escape and Tab reach it at once. Without
// a window manager (and with some), a new window is shown but not activated: the keys stay
// with the main window behind it, and a modal dialog then ignores them all.

class QApplication;

// Installs the watch on the application: each dialog that is shown as a window is activated
// and raised, and the focus goes to its first control, or to the dialog itself when it has
// none. Installing it more than once is harmless.
void installDialogFocus(QApplication& application);
