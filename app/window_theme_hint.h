#pragma once

// The main window follows the system's dark mode: its frame, which the window manager draws,
// is asked to be dark while the system prefers dark and light otherwise, and again whenever
// that preference changes.

class QWidget;

void followSystemDarkMode(QWidget* window);
