#include "utils/platform/processes.h"

#include <cerrno>

#include <signal.h>
#include <sys/types.h>

bool isProcessRunning(qint64 processId) {
    if (processId <= 0 || processId != static_cast<pid_t>(processId)) return false;
    // Signal 0 only checks: EPERM says the process is there, owned by someone else.
    if (::kill(static_cast<pid_t>(processId), 0) == 0) return true;
    return errno == EPERM;
}
