#pragma once

#include "halyx/state/state_inputs.h"
#include "process_detection/process_detection_diagnostics.h"
#include "process_detection/process_detector.h"
#include "process_detection/process_list.h"
#include "utils/state/provider_container.h"
#include "utils/state/sleep_group.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

enum class GameRunningState { notRunning, running, unknown };

// The answer of a game-running check, with the failures of the detectors that could not
// answer.
struct GameRunningCheck {
    GameRunningState state = GameRunningState::unknown;
    QList<std::exception_ptr> exceptions;

    bool isRunning() const { return state == GameRunningState::running; }
    // What a part that must not touch the game's files while it runs asks: an unknown state
    // counts as running.
    bool mayBeRunning() const { return state != GameRunningState::notRunning; }

    bool operator==(const GameRunningCheck&) const = default;
};

// Whether the game is running: checked once when built and then every 1500 ms while the
// window has the focus. Detectors are asked in turn until one decides: first the game's own
// Java runtime among the running programs (when a game folder is configured), then the Java
// command lines. When none decides, the state is unknown. Each check also publishes
// diagnostics for the debug tooltip.
class GameRunningChecker final : public AsyncNotifier<GameRunningCheck> {
public:
    struct Inputs {
        // The user's setting; when off, the game counts as not running and nothing is checked.
        const Provider<bool>& checkIfGameIsRunning;
        const OptionalPathProvider& gameExecutable;
        const OptionalPathProvider& gameFolder;
        const StateProvider<bool>& isWindowFocused;
        const StateProvider<std::optional<ProcessDetectionDiagnostics>>& diagnostics;
    };

    static constexpr std::chrono::milliseconds defaultPollInterval{1500};

    explicit GameRunningChecker(Inputs inputs,
                                std::shared_ptr<ProcessList> processes = std::make_shared<ProcFsProcessList>(),
                                std::chrono::milliseconds pollInterval = defaultPollInterval);
    ~GameRunningChecker() override;
    Q_DISABLE_COPY_MOVE(GameRunningChecker)

    QCoro::Task<GameRunningCheck> build(Ref& ref) override;

    // The chain for a game folder: the JRE path detector when there is one, the command-line
    // detector last.
    static std::vector<std::shared_ptr<ProcessDetector>> buildDetectorChain(const std::optional<QString>& gameFolder,
                                                                            std::shared_ptr<ProcessList> processes);

    struct ChainOutcome {
        GameRunningCheck check;
        QStringList detectorsTried;
        std::optional<QString> matchedDetector;
    };
    // Asks the detectors in order until one decides. A detector that throws an exception is
    // skipped, its exception kept.
    static QCoro::Task<ChainOutcome> runDetectors(std::vector<std::shared_ptr<ProcessDetector>> detectors);

private:
    QCoro::Task<ChainOutcome> runTimed(std::chrono::milliseconds& duration);
    void updateDiagnostics(const ChainOutcome& outcome, std::chrono::milliseconds duration);
    static QCoro::Task<> poll(GameRunningChecker* checker, std::weak_ptr<quint64> generation, quint64 mine);

    Inputs inputs_;
    std::shared_ptr<ProcessList> processes_;
    std::chrono::milliseconds pollInterval_;
    std::vector<std::shared_ptr<ProcessDetector>> detectors_;
    // Names the running poll loop; a loop whose number is no longer current stops. Ends with
    // the checker, which ends every loop.
    std::shared_ptr<quint64> generation_ = std::make_shared<quint64>(0);
    std::optional<qint64> lastDiagnosticsAt_;
    // The pauses of the poll loops, woken when the checker goes.
    SleepGroup sleeps_;
};
