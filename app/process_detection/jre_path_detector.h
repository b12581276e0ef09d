#pragma once

#include "process_detection/process_detector.h"
#include "process_detection/process_list.h"

#include <memory>

// Looks for the game's own Java runtime among the running programs: a "java" program inside
// the game's runtime folder means the game runs; no Java program at all means it does not.
// Another Java program leaves the decision to the next detector.
class JrePathDetector final : public ProcessDetector {
public:
    static constexpr const char* detectorName = "JRE path";

    JrePathDetector(QString jreFolder, std::shared_ptr<ProcessList> processes)
        : jreFolder_(std::move(jreFolder)), processes_(std::move(processes)) {}

    QString name() const override { return QLatin1String(detectorName); }
    QCoro::Task<std::optional<Result>> isStarsectorRunning() override;

    // The runtime folder as program paths are compared with it: links resolved when it
    // exists, cleaned, with no separator at the end.
    static QString resolveJreFolder(const QString& jreFolder);

private:
    QString jreFolder_;
    std::shared_ptr<ProcessList> processes_;
};

// Whether the program file is the Java launcher ("java").
bool isJavaProgram(const QString& programPath);
