/*
 * Tests the periodic check for a running game against a process list the test controls. The
 * checker reads its inputs from small providers in the fixture, asks its detectors in turn until
 * one decides, and publishes a GameRunningCheck along with diagnostics about how it was reached.
 * Detectors read the process list on worker threads while results come back to the test's thread,
 * so tests must keep the event loop running to see them. The listing counter shows whether checks
 * are still being made, and the gate holds one in the middle.
 */
#include "halyx/state/game_running_checker.h"

#include "mod_state_test_support.h"

#include "process_detection/java_command_line_detector.h"
#include "process_detection/jre_path_detector.h"
#include "utils/files/file_system_exception.h"
#include "utils/background_pool.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Stands in for the system's process list. The test decides which processes exist, whether listing
// fails and when a listing may go on.
class FakeProcessList final : public ProcessList {
public:
    struct Process {
        std::optional<QString> program;
        std::optional<QStringList> arguments;
    };
    // Sorted by id, so processIds() gives the same order on each run.
    std::map<qint64, Process> processes;
    bool failing = false;
    // Counted on the worker threads the detectors run on.
    std::atomic<int> listings = 0;
    // While the gate is closed, a listing waits on its worker thread until it opens.
    std::mutex gateLock;
    // Used with gateLock; gateClosed is read and written only under that lock.
    std::condition_variable gateOpened;
    bool gateClosed = false;
    // Set just before a listing waits, so the test can tell that a worker has arrived. Opening the
    // gate does not clear it; the next listing sets it again.
    std::atomic<bool> waitingAtGate = false;
    void closeGate() {
        const std::lock_guard lock(gateLock);
        gateClosed = true;
    }
    // The lock is released before the notification, so a woken worker does not run straight into a
    // held mutex.
    void openGate() {
        {
            const std::lock_guard lock(gateLock);
            gateClosed = false;
        }
        gateOpened.notify_all();
    }

    QList<qint64> processIds() override {
        {
            std::unique_lock lock(gateLock);
            waitingAtGate = gateClosed;
            // The condition guards against spurious wake-ups and returns at once when the gate is
            // open.
            gateOpened.wait(lock, [this] { return !gateClosed; });
        }
        // Counted after the gate and before the failure: a listing held at the gate is not counted
        // yet, while one that throws is.
        ++listings;
        if (failing) throw FileSystemException(QStringLiteral("The process list cannot be read."), QStringLiteral("/proc"));
        QList<qint64> ids;
        for (const auto& [id, process] : processes) ids.append(id);
        return ids;
    }
    // at() throws std::out_of_range for an unknown id, so only ids from processIds() may be asked
    // for.
    std::optional<QString> executablePath(qint64 id) override { return processes.at(id).program; }
    std::optional<QStringList> commandLine(qint64 id) override { return processes.at(id).arguments; }
};

// A detector that fails the way a broken one would.
class ThrowingDetector final : public ProcessDetector {
public:
    QString name() const override { return QStringLiteral("Broken"); }
    QCoro::Task<std::optional<Result>> isStarsectorRunning() override {
        throw HalyxException(QStringLiteral("no access"));
        // Not reached, but co_return makes this function a coroutine. The exception is therefore
        // kept in the task and raised when it is awaited, not thrown out of the call itself.
        co_return std::nullopt;
    }
};

class GameRunningCheckerTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        game = path(QStringLiteral("game"));
        QDir().mkpath(game + QStringLiteral("/jre_linux/bin"));
    }
    // The providers, their lambdas and the log belong to the fixture, so the container that uses
    // them is retired while they still exist.
    void TearDown() override {
        retireDrained(std::move(container));
    }
    GameRunningCheck checked() { return waitForTask(container->future(gameRunning)); }
    // Waits until no process listing came for a second: a check that was under way has ended
    // (its detectors run on worker threads, which a busy machine may start late).
    void waitForQuietListings() {
        int seen = processes->listings;
        QElapsedTimer quiet;
        quiet.start();
        // runUntil keeps the event loop turning, so a check under way can end and polls still due
        // can start.
        const bool settled = runUntil([&] {
            if (processes->listings != seen) {
                seen = processes->listings;
                // Each new listing starts the second again. One second spans ten poll intervals of
                // 100 ms, so a poll that is still active would show itself.
                quiet.restart();
            }
            return quiet.elapsed() >= 1000;
        });
        EXPECT_TRUE(settled) << "the process list was still being read";
    }
    const std::optional<ProcessDetectionDiagnostics>& diagnosticsNow() { return container->read(diagnostics); }
    // Matches both detectors: the program lies in the game's own JRE folder, and the arguments
    // name the game's main class. Which detector answers depends on whether gameDir is set.
    void startGame() {
        processes->processes[4242] = {game + QStringLiteral("/jre_linux/bin/java"),
                                      QStringList{QStringLiteral("java"), QString::fromLatin1(JavaCommandLineDetector::gameMainClass)}};
    }

    QString game;
    // The test keeps its own share, so it can still open the gate and read the counter once the
    // container is gone.
    std::shared_ptr<FakeProcessList> processes = std::make_shared<FakeProcessList>();
    LogRecorder log;

    // The test writes to this provider; the checker is given the one below, which watches it.
    StateProvider<bool> checkSetting{QStringLiteral("checkIfGameIsRunning"), true};
    Provider<bool> checkIfGameIsRunning{QStringLiteral("checkIfGameIsRunningSetting"),
                                        [this](Ref& ref) { return ref.watch(checkSetting); }};
    // Starts without a folder. A test that wants the JRE path detector must set it before the
    // first check.
    StateProvider<std::optional<QString>> gameDir{QStringLiteral("gameDir"), std::nullopt};
    OptionalPathProvider gameFolder{QStringLiteral("gameFolder"),
                                    [this](Ref& ref) { return readyText(ref.watch(gameDir)); }};
    OptionalPathProvider gameExecutable{QStringLiteral("gameExecutable"), [this](Ref& ref) {
                                            const auto folder = ref.watch(gameDir);
                                            return readyText(folder ? std::optional<QString>(
                                                                          getDefaultGameExecutable(*folder))
                                                                    : std::nullopt);
                                        }};
    StateProvider<bool> isWindowFocused{QStringLiteral("isWindowFocused"), true};
    StateProvider<std::optional<ProcessDetectionDiagnostics>> diagnostics{QStringLiteral("processDetectionDiagnostics"),
                                                                          std::nullopt};
    // The lambda runs when the container first needs the checker, so the captured fixture must
    // outlive the container. The last argument polls every 100 ms, which keeps the tests short.
    AsyncNotifierProvider<GameRunningChecker> gameRunning{QStringLiteral("isGameRunning"), [this] {
                                                              return std::make_unique<GameRunningChecker>(
                                                                  GameRunningChecker::Inputs{checkIfGameIsRunning,
                                                                                             gameExecutable, gameFolder,
                                                                                             isWindowFocused, diagnostics},
                                                                  processes, 100ms);
                                                          }};
    // Held by pointer so that a test can end the container midway. Declared last, so it is also
    // destroyed before the providers above.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace

TEST_F(GameRunningCheckerTest, TheFirstDetectorThatDecidesAnswers) {
    container->notifier(gameDir).set(game);
    // The only process is not a Java one, so the JRE path detector can answer "not running" by
    // itself and the chain stops after one detector.
    processes->processes = {{1, {QStringLiteral("/usr/lib/systemd/systemd"), QStringList{}}}};
    EXPECT_EQ(checked().state, GameRunningState::notRunning);
    ASSERT_TRUE(diagnosticsNow().has_value());
    EXPECT_EQ(diagnosticsNow()->detectorsTried, QStringList{QLatin1String(JrePathDetector::detectorName)});
    EXPECT_EQ(diagnosticsNow()->matchedDetector, QLatin1String(JrePathDetector::detectorName));
    EXPECT_EQ(diagnosticsNow()->isRunning, false);
    // The interval is measured from the previous check, and the first check has none.
    EXPECT_EQ(diagnosticsNow()->interval, std::nullopt);

    // The game started with another Java: the JRE path defers, the command lines decide.
    processes->processes[9] = {QStringLiteral("/usr/lib/jvm/bin/java"),
                               QStringList{QStringLiteral("java"), QString::fromLatin1(JavaCommandLineDetector::gameMainClass)}};
    // No new check is requested; the poll has to find the added process.
    ASSERT_TRUE(runUntil([&] { return container->read(gameRunning).valueOrNull()->isRunning(); }));
    EXPECT_EQ(diagnosticsNow()->detectorsTried,
              (QStringList{QLatin1String(JrePathDetector::detectorName),
                           QLatin1String(JavaCommandLineDetector::detectorName)}));
    EXPECT_EQ(diagnosticsNow()->matchedDetector, QLatin1String(JavaCommandLineDetector::detectorName));
    ASSERT_TRUE(diagnosticsNow()->interval.has_value());
    // Polls are 100 ms apart; the limit of 90 ms leaves 10 ms for an inexact timer.
    EXPECT_GE(*diagnosticsNow()->interval, 90ms);
}

TEST_F(GameRunningCheckerTest, WithoutAGameFolderOnlyTheCommandLinesAreAsked) {
    startGame();
    EXPECT_EQ(checked().state, GameRunningState::running);
    // The java path would also match the game's JRE folder, but without a known folder that
    // detector is not even tried.
    EXPECT_EQ(diagnosticsNow()->detectorsTried, QStringList{QLatin1String(JavaCommandLineDetector::detectorName)});
}

TEST_F(GameRunningCheckerTest, WhenNoDetectorCanDecideTheStateIsUnknownAndCountsAsRunning) {
    container->notifier(gameDir).set(game);
    processes->failing = true;
    const GameRunningCheck check = checked();
    EXPECT_EQ(check.state, GameRunningState::unknown);
    // An unknown state answers no to isRunning() and yes to mayBeRunning(), so code that must not
    // act beside a running game has to ask the second.
    EXPECT_FALSE(check.isRunning());
    EXPECT_TRUE(check.mayBeRunning());
    EXPECT_EQ(diagnosticsNow()->matchedDetector, std::nullopt);
    // Empty, not false: the diagnostics keep "undecided" apart from "not running".
    EXPECT_EQ(diagnosticsNow()->isRunning, std::nullopt);
    // At least one, since polls may already have repeated the failure.
    EXPECT_GE(log.count(LogLevel::warning, QStringLiteral("JRE path process detection failed")), 1);

    // A detector that throws is passed over and its exception kept.
    std::vector<std::shared_ptr<ProcessDetector>> chain = {std::make_shared<ThrowingDetector>(),
                                                            std::make_shared<ThrowingDetector>()};
    // runDetectors is static, so the chain is tried here without a container or a poll.
    const auto outcome = waitForTask(GameRunningChecker::runDetectors(chain));
    EXPECT_EQ(outcome.check.state, GameRunningState::unknown);
    // The first exception does not end the chain: both detectors are tried and both exceptions are
    // kept.
    EXPECT_EQ(outcome.check.exceptions.size(), 2);
    EXPECT_EQ(outcome.detectorsTried, (QStringList{QStringLiteral("Broken"), QStringLiteral("Broken")}));
}

TEST_F(GameRunningCheckerTest, ChecksRunOnlyWhileTheWindowHasTheFocus) {
    container->notifier(gameDir).set(game);
    EXPECT_EQ(checked().state, GameRunningState::notRunning);

    container->notifier(isWindowFocused).set(false);
    // A check begun before the focus was lost may still list processes; counting earlier would
    // make the comparison below fail by chance.
    waitForQuietListings();
    const int listingsWhileAway = processes->listings;
    startGame();
    // Four poll intervals, in which an active poll would have listed again.
    runFor(400ms);
    EXPECT_EQ(processes->listings, listingsWhileAway);
    // The game has started meanwhile, but the last answer stands until the focus returns.
    EXPECT_EQ(container->read(gameRunning).valueOrNull()->state, GameRunningState::notRunning);

    container->notifier(isWindowFocused).set(true);
    ASSERT_TRUE(runUntil([&] { return container->read(gameRunning).valueOrNull()->isRunning(); }));
    EXPECT_EQ(diagnosticsNow()->matchedDetector, QLatin1String(JrePathDetector::detectorName));
    // The gap runs across the whole time without focus, so it is at least the 400 ms waited above.
    EXPECT_GE(*diagnosticsNow()->interval, 400ms);
}

TEST_F(GameRunningCheckerTest, TurningTheSettingOffStopsCheckingAndCountsAsNotRunning) {
    container->notifier(gameDir).set(game);
    startGame();
    EXPECT_EQ(checked().state, GameRunningState::running);

    container->notifier(checkSetting).set(false);
    // hasData() is asked first, so an old value kept during a reload is not taken for the new
    // answer.
    ASSERT_TRUE(runUntil([&] { return container->read(gameRunning).hasData() &&
                                      container->read(gameRunning).valueOrNull()->state == GameRunningState::notRunning; }));
    waitForQuietListings();
    const int listings = processes->listings;
    // More than three poll intervals without a listing show that the poll has stopped, although
    // the game is still in the process list.
    runFor(350ms);
    EXPECT_EQ(processes->listings, listings);

    container->notifier(checkSetting).set(true);
    // The process was there all along, so turning the setting on again is enough to find it.
    ASSERT_TRUE(runUntil([&] { return container->read(gameRunning).valueOrNull()->isRunning(); }));
}

TEST_F(GameRunningCheckerTest, ACheckUnderWayWhenTheContainerGoesWritesIntoNothingOfIt) {
    container->notifier(gameDir).set(game);
    EXPECT_EQ(checked().state, GameRunningState::notRunning);
    // The next poll's check stops in its listing, on its worker thread.
    processes->closeGate();
    // The container may go only once a worker stands inside the listing; earlier, there might be
    // no check under way to outlive it.
    ASSERT_TRUE(runUntil([&] { return processes->waitingAtGate.load(); }));
    retireDrained(std::move(container));

    // Opened only after the container has gone, so the check is certain to finish later than its
    // checker.
    processes->openGate();
    // The check ends and its result comes back to this thread, where the checker is gone: it
    // must end there without a write (the write went into freed memory, an abort on a pure virtual
    // call or a sanitizer's report).
    backgroundPool().waitForDone();
    // The worker's result arrives as an event, and handling one event may post another, so the
    // queue is run several times.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The point of the test is to get this far without a crash; the counter also shows that the
    // process list outlived the container.
    EXPECT_GE(processes->listings, 1);
}
