#pragma once

#include "utils/logging.h"

#include <QStringList>

#include <chrono>
#include <optional>

// Turns one log entry into a framed block of lines: borders, the error, a few stack
// frames leading to Halyx's own code (for warnings and errors only), a time line and the
// message lines with the level's mark, optionally coloured for a terminal.
class PrettyPrinterCustom {
public:
    static constexpr int errorMethodCount = 8;
    static constexpr int maxMethodCount = 20;
    static constexpr int lineLength = 119;

    // `stackTraceMethodCount`: frames shown for an entry without error;
    // `stackTraceBeginIndex`: the first frame shown. The first printer made in a run
    // fixes the start of the time line's elapsed time.
    PrettyPrinterCustom(bool colors, int stackTraceMethodCount, int stackTraceBeginIndex);

    QStringList log(const LogEntry& entry) const;
    // The frame lines as one text, or none when no frame is left to show.
    std::optional<QString> formatStackTrace(const StackTrace& stack, int count) const;
    // The stack's text reduced to the frames around Halyx's own code (unchanged when it
    // has none).
    static QString filterStacktrace(const QString& stack);
    // The time line without its "│ " prefix.
    QString getTime(std::chrono::system_clock::time_point time) const;

    static std::chrono::system_clock::time_point startTime();

private:
    bool colors_;
    int stackTraceMethodCount_;
    int stackTraceBeginIndex_;
};
