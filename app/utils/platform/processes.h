#pragma once

// Whether a process still runs, for files that carry their writer's process id.

#include <QtGlobal>

// True while a process with this id exists (also one of another user, which cannot be
// signalled). A process id that was given to another program since still counts: callers use
// this only to leave things alone while their writer may be alive.
bool isProcessRunning(qint64 processId);
