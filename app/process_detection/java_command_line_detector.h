#pragma once

#include "process_detection/process_detector.h"
#include "process_detection/process_list.h"

#include <memory>

// Looks at the command lines of the running Java programs for the game's main class, so a game
// started with another Java runtime is found too.
class JavaCommandLineDetector final : public ProcessDetector {
public:
    static constexpr const char* detectorName = "Java command line";
    static constexpr const char* gameMainClass = "com.fs.starfarer.StarfarerLauncher";

    explicit JavaCommandLineDetector(std::shared_ptr<ProcessList> processes) : processes_(std::move(processes)) {}

    QString name() const override { return QLatin1String(detectorName); }
    // Running when a Java program's arguments name the game's main class; not running when
    // every Java program's arguments could be read and none does; otherwise none.
    QCoro::Task<std::optional<Result>> isStarsectorRunning() override;

private:
    std::shared_ptr<ProcessList> processes_;
};
