/*
 * Finds out whether the game is running and keeps the answer current. A build assembles the
 * detector chain, times one pass over it, records diagnostics and starts a loop that repeats the
 * timed pass while the window has the focus. Builds and loops share a counter: a build raises it,
 * and a loop that holds an older number ends after its pause. The loop refers to the counter
 * weakly, which also tells it when the checker is gone.
 */
#include "halyx/state/game_running_checker.h"

#include "process_detection/java_command_line_detector.h"
#include "process_detection/jre_path_detector.h"
#include "utils/game/game_folder_paths.h"
#include "utils/logging.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

GameRunningChecker::GameRunningChecker(Inputs inputs, std::shared_ptr<ProcessList> processes,
                                       std::chrono::milliseconds pollInterval)
    : inputs_(inputs), processes_(std::move(processes)), pollInterval_(pollInterval) {}

GameRunningChecker::~GameRunningChecker() = default;

std::vector<std::shared_ptr<ProcessDetector>> GameRunningChecker::buildDetectorChain(
    const std::optional<QString>& gameFolder, std::shared_ptr<ProcessList> processes) {
    std::vector<std::shared_ptr<ProcessDetector>> chain;
    if (gameFolder) chain.push_back(std::make_shared<JrePathDetector>(getJreDir(*gameFolder), processes));
    chain.push_back(std::make_shared<JavaCommandLineDetector>(processes));
    return chain;
}

QCoro::Task<GameRunningChecker::ChainOutcome> GameRunningChecker::runDetectors(
    std::vector<std::shared_ptr<ProcessDetector>> detectors) {
    ChainOutcome outcome;
    QList<std::exception_ptr> exceptions;
    for (const std::shared_ptr<ProcessDetector>& detector : detectors) {
        outcome.detectorsTried.append(detector->name());
        std::optional<Result> answer;
        try {
            auto asking = detector->isStarsectorRunning();
            answer = co_await asking;
        } catch (const std::exception&) {
            exceptions.append(std::current_exception());
            continue;
        }
        // Any answer ends the chain: success means running, failure means not running. An empty
        // answer passes the question to the next detector.
        if (answer) {
            outcome.matchedDetector = detector->name();
            outcome.check.state = answer->isSuccess() ? GameRunningState::running : GameRunningState::notRunning;
            outcome.check.exceptions = answer->exceptions();
            co_return outcome;
        }
    }
    // Collected exceptions are reported only when nobody decided. If the first detector throws and
    // the second has no answer, the state is unknown with one exception; if the second answers,
    // the outcome carries that answer's exceptions.
    outcome.check.state = GameRunningState::unknown;
    outcome.check.exceptions = exceptions;
    co_return outcome;
}

QCoro::Task<GameRunningCheck> GameRunningChecker::build(Ref& ref) {
    // Copied into the coroutine's own frame, so the steps after a suspension do not rely on the
    // caller's reference.
    Ref current = ref;
    // Diagnostics go to another provider: not while the container is still computing this one.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The loop of the previous build ends.
    const quint64 mine = ++*generation_;

    if (!watchSettledNow(current, inputs_.checkIfGameIsRunning)) {
        // The number was already raised above, so the earlier loop ends and no new one starts
        // while the setting is off.
        co_return GameRunningCheck{GameRunningState::notRunning, {}};
    }
    try {
        // Watched only so that another game (executable) rebuilds the checker.
        auto watching = watchSettled(current, inputs_.gameExecutable);
        co_await watching;
    } catch (...) {
        // Its failure is the chain's to report; the check does not depend on its value.
    }
    std::optional<QString> gameFolder;
    try {
        auto reading = container().future(inputs_.gameFolder);
        gameFolder = co_await reading;
    } catch (...) {
        // Not fatal: without a folder the chain still has the command-line detector.
        gameFolder.reset();
    }
    detectors_ = buildDetectorChain(gameFolder, processes_);

    std::chrono::milliseconds duration{0};
    auto checking = runTimed(duration);
    const ChainOutcome outcome = co_await checking;
    updateDiagnostics(outcome, duration);

    // A newer build may have begun during the check; starting the loop is then left to that build.
    if (*generation_ == mine) poll(this, generation_, mine);
    co_return outcome.check;
}

// The duration is written through the reference at the end, so the caller must keep the variable
// and await the task. The detectors are passed on as a copy, so a rebuild that replaces detectors_
// does not disturb a pass under way.
QCoro::Task<GameRunningChecker::ChainOutcome> GameRunningChecker::runTimed(std::chrono::milliseconds& duration) {
    QElapsedTimer timer;
    timer.start();
    auto running = runDetectors(detectors_);
    ChainOutcome outcome = co_await running;
    duration = std::chrono::milliseconds(timer.elapsed());
    co_return outcome;
}

QCoro::Task<> GameRunningChecker::poll(GameRunningChecker* checker, std::weak_ptr<quint64> generation, quint64 mine) {
    const std::chrono::milliseconds interval = checker->pollInterval_;
    while (true) {
        // The checker wakes its sleeping loops when it goes, so a loop ends with it.
        auto pausing = checker->sleeps_.sleep(interval);
        co_await pausing;
        {
            // Not held across the check below: that would keep the generation alive after the
            // checker went, and the check would then write into the gone checker.
            const std::shared_ptr<quint64> current = generation.lock();
            if (!current || *current != mine) co_return;
        }
        // Without focus the check is skipped but the loop goes on, so a return of the focus is
        // noticed when the current pause ends, within 1500 ms by default.
        if (!checker->container().read(checker->inputs_.isWindowFocused)) continue;
        std::chrono::milliseconds duration{0};
        auto checking = checker->runTimed(duration);
        const ChainOutcome outcome = co_await checking;
        // A check under way when the checker was rebuilt still counts; gone is gone.
        if (generation.expired()) co_return;
        checker->setData(outcome.check);
        checker->updateDiagnostics(outcome, duration);
    }
}

void GameRunningChecker::updateDiagnostics(const ChainOutcome& outcome, std::chrono::milliseconds duration) {
    // A failure here is only logged, since it must neither fail the build nor end the poll loop.
    try {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        std::optional<std::chrono::milliseconds> interval;
        // Empty for the first check. After that it spans the pause and the check: updates at 10000
        // and 11620 give 1620 ms.
        if (lastDiagnosticsAt_) interval = std::chrono::milliseconds(now - *lastDiagnosticsAt_);
        lastDiagnosticsAt_ = now;
        std::optional<bool> isRunning;
        // Left empty for an unknown state, so that it does not read as not running.
        if (outcome.check.state != GameRunningState::unknown) isRunning = outcome.check.isRunning();
        container().notifier(inputs_.diagnostics)
            .set(ProcessDetectionDiagnostics{outcome.detectorsTried, outcome.matchedDetector, isRunning, duration,
                                             interval, outcome.check.exceptions});
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Failed to update process detection diagnostics: ") + LoggedError(error).text());
    }
}
