#pragma once

// Runs the crash helper (tests/crash_consistency/helper/crash_helper.cpp) on a prepared folder
// and kills it (SIGKILL, its whole process group) part-way: where it stopped itself, or a
// delay after it said READY.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

struct CrashHelperRun {
    bool finished = false;
    // It stopped itself at the asked point and was killed there.
    bool paused = false;
    int events = 0;
    QString output;
};

// With `stopAt` the helper stops itself at that boundary of its file changes
// (HALYX_CRASH_STOP_AT) and is killed; with `delayMicros` it is killed that long after READY;
// `environment` adds to what it is given (another stop point, say).
CrashHelperRun runCrashHelper(const QString& helper, const QString& root, const QStringList& args,
                              std::optional<long> stopAt = std::nullopt, std::optional<int> delayMicros = std::nullopt,
                              const QProcessEnvironment& environment = {});
