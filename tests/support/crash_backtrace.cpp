#include "support/crash_backtrace.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

void writeBacktrace(int signal) {
    static constexpr char header[] = "\n*** crashed; the stack of the crashing thread:\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, header, sizeof(header) - 1);
    std::array<void*, 64> frames{};
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    ::backtrace_symbols_fd(frames.data(), count, STDERR_FILENO);
    // Dies of the same signal, so that the test runner reports the crash as it is.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void installCrashBacktrace() {
    // The first call loads what backtrace needs, which is not safe inside a signal handler.
    std::array<void*, 1> warmUp{};
    ::backtrace(warmUp.data(), 1);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = writeBacktrace;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::sigaction(signal, &action, nullptr);
}
