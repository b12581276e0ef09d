#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <optional>

// What the last game-running check did, for the debug tooltip.
struct ProcessDetectionDiagnostics {
    // The detectors asked, in order.
    QStringList detectorsTried;
    // The detector that decided; none when none could.
    std::optional<QString> matchedDetector;
    // The answer; none when no detector could decide.
    std::optional<bool> isRunning;
    std::chrono::milliseconds checkDuration{0};
    // Time since the previous check's diagnostics; none for the first.
    std::optional<std::chrono::milliseconds> interval;
    QList<std::exception_ptr> errors;

    bool operator==(const ProcessDetectionDiagnostics&) const = default;
};
