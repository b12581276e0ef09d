#pragma once

#include <QtCore/qglobal.h>

// The application's entry point: builds the Qt application and the main window
// and runs the event loop until the window closes. Returns the process exit code.
Q_DECL_EXPORT int halyxMain(int argc, char* argv[]);
