#pragma once

// How the start-up benchmark sees what the user sees. Set (to anything) in the environment,
// the program writes to standard output, with the monotonic clock's time in nanoseconds:
//   "halyx-trace mapped <ns>"                  when the main window is first exposed on screen;
//   "halyx-trace frame <ns> rows=<n> full=<0|1>" for each frame of the main window in which the
//                                              number of painted rows of a list in view changed,
//                                              and whether those rows fill the list's view; a
//                                              frame in which a list holds its last frame while
//                                              it builds its rows says nothing.

#include <QtCore/qglobal.h>

class QMainWindow;

inline constexpr const char* startupTraceVariable = "HALYX_STARTUP_TRACE";

// Does nothing unless the variable is set.
Q_DECL_EXPORT void installStartupTrace(QMainWindow& window);
