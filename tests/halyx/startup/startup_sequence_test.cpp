/*
 * Runs runStartup against a fake machine and checks which steps it asks for, in which order and
 * with which values. FakeStartupEnvironment writes its steps into one list and returns answers a
 * test has set beforehand: the lock result, the stored settings, the displays. What start-up
 * leaves for later, such as the queued first-frame actions, the cold-start link and the logging
 * error, is read from process-wide state. That state outlives a run, so it has to be reset between
 * starts that are meant to be independent.
 */
#include "halyx/startup/app_links.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/startup/startup_sequence.h"
#include "halyx/startup/startup_values.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A machine that records what start-up asks of it, in order.
class FakeStartupEnvironment final : public StartupEnvironment {
public:
    QStringList calls;
    QString configFolder;
    // No value means that nothing is stored yet, as on a first start. A read that fails is a
    // separate case, switched on with settingsReadThrows.
    std::optional<Settings> settings;
    bool settingsReadThrows = false;
    LockAcquisition lock = LockAcquisition::freshStart;
    bool linkAlreadyClaimed = false;
    QStringList claimedLinks;
    // Two levels: the outer one is empty until the lock has been asked for, the inner one is empty
    // if it was asked for without a link.
    std::optional<std::optional<QString>> lockedWithLink;
    QList<Settings> written;
    QList<DisplayInfo> screens;
    // Where the window is said to be once it is prepared. The default equals the frame of a first
    // start and lies on the display, so no move is called for.
    QRectF currentBounds{0, 0, 1050, 800};
    std::optional<QRectF> displayFrame;
    std::optional<QSizeF> preparedSize;
    std::optional<QRectF> movedTo;
    QString programFolder;
    std::optional<int> exitCode;

    void initUserInterfaceToolkit() override { calls << QStringLiteral("toolkit"); }
    void limitImageCache(qint64 bytes, int images) override {
        calls << QStringLiteral("imageCache %1 %2").arg(bytes).arg(images);
    }
    QString applicationSupportFolder() override {
        calls << QStringLiteral("configFolder");
        return configFolder;
    }
    bool loggingThrows = false;
    void configureLogging() override {
        calls << QStringLiteral("logging");
        if (loggingThrows) throw HalyxException(QStringLiteral("no log folder"));
    }
    // Not entered in calls, like the other plain queries for displays, window bounds and program
    // folder. A test that compares the whole list does not see when they are asked.
    QString platformDescription() override { return QStringLiteral("linux test"); }
    bool claimLaunchDeepLink(const QString& link) override {
        calls << QStringLiteral("claimLink");
        claimedLinks << link;
        // A link that was already claimed makes the claim fail, as after a restart with the same
        // arguments.
        return !linkAlreadyClaimed;
    }
    LockAcquisition acquireLockOrForward(const std::optional<QString>& link) override {
        calls << QStringLiteral("lock");
        lockedWithLink = link;
        return lock;
    }
    // Returns to the caller, unlike a real exit. Start-up therefore has to stop by itself after
    // this call, and any step it still took would show up in calls.
    void exitProcess(int code) override {
        calls << QStringLiteral("exit");
        exitCode = code;
    }
    void setDateFormattingLocale() override { calls << QStringLiteral("dateFormatting"); }
    void initWindowManager() override { calls << QStringLiteral("windowManager"); }
    std::optional<Settings> loadSettings() override {
        calls << QStringLiteral("loadSettings");
        if (settingsReadThrows) throw HalyxException(QStringLiteral("backup failed"));
        return settings;
    }
    // Keeps the written settings apart from the ones to be loaded, so a test can still compare
    // with what was stored before the start.
    void writeSettings(const Settings& s) override {
        calls << QStringLiteral("writeSettings");
        written << s;
    }
    AppLoadedAction firstFrameAction(FirstFrameAction kind, const QString& errorText) override {
        // Indexed by the numeric value of FirstFrameAction, so the names must stay in the order of
        // that enum.
        static const QStringList names{QStringLiteral("settingsResetNotice"), QStringLiteral("onboarding"),
                                       QStringLiteral("linkSupportPrompt"), QStringLiteral("postUpdateNotice"),
                                       QStringLiteral("seasonalToast")};
        QString name = names.at(static_cast<int>(kind));
        // The error text becomes part of the name, as in "settingsResetNotice: backup failed", so
        // that comparing names checks the text too. The action itself does nothing when run.
        if (kind == FirstFrameAction::settingsResetNotice) name += QStringLiteral(": ") + errorText;
        return {name, [](QPointer<QObject>) -> QCoro::Task<> { co_return; }};
    }
    void setCrashReportingAllowed(bool allowed) override {
        calls << QStringLiteral("crashReporting %1").arg(allowed ? "on" : "off");
    }
    void startCrashReporting() override { calls << QStringLiteral("startCrashReporting"); }
    void runHalyx(bool wrap) override { calls << QStringLiteral("runHalyx %1").arg(wrap ? "wrapped" : "plain"); }
    void setWindowTitle(const QString& title) override { calls << QStringLiteral("title ") + title; }
    QList<DisplayInfo> displays() override { return screens; }
    // Keeps the frame in physical pixels, and the second rectangle is ignored. Tests with a
    // display scale see the multiplied values here.
    void setDisplayWindowFrame(const QRectF& physical, const QRectF&) override {
        calls << QStringLiteral("frame");
        displayFrame = physical;
    }
    QRectF windowBounds() override { return currentBounds; }
    void setWindowBounds(const QRectF& bounds) override {
        calls << QStringLiteral("moveOntoDisplay");
        movedTo = bounds;
    }
    void prepareWindow(const QSizeF& size, const QSizeF& minimum, std::function<void()> whenReady) override {
        calls << QStringLiteral("prepareWindow min %1x%2").arg(minimum.width()).arg(minimum.height());
        preparedSize = size;
        // Called at once, so the steps that wait for the window are recorded before runStartup
        // returns, without an event loop.
        whenReady();
    }
    void interceptClose() override { calls << QStringLiteral("interceptClose"); }
    void showWindow() override { calls << QStringLiteral("show"); }
    void focusWindow() override { calls << QStringLiteral("focus"); }
    void maximizeWindow() override { calls << QStringLiteral("maximize"); }
    void nudgeWindowToRedraw() override { calls << QStringLiteral("nudge"); }
    QString executableFolder() override { return programFolder; }
    // Kept to be run by the test, as a worker would run them after the start.
    QList<std::function<void()>> workerJobs;
    void runOnWorker(std::function<void()> work) override {
        calls << QStringLiteral("worker");
        workerJobs << std::move(work);
    }
};

// Builds a display from its position and size. Without a scale argument, scaleFactor is left with
// no value.
DisplayInfo screen(double x, double y, double w, double h, bool primary = false, std::optional<double> scale = {}) {
    DisplayInfo info;
    info.size = QSizeF(w, h);
    info.visiblePosition = QPointF(x, y);
    info.scaleFactor = scale;
    info.isPrimary = primary;
    return info;
}

class StartupSequenceTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        // Start-up sets the configuration folder itself.
        Constants::resetConfigDataFolderPathForTests();
        // Queued actions, the cold-start link and the link stream are shared by the whole process.
        // They are cleared before and after a test, so that neither this fixture nor a later one
        // starts with leftovers.
        StartupValues::resetForTests();
        environment.configFolder = configFolder();
        environment.programFolder = path(QStringLiteral("program"));
        QDir().mkpath(environment.programFolder);
        // A single primary display without a scale, on which logical and physical pixels are the
        // same.
        environment.screens = {screen(0, 0, 1920, 1080, true)};
    }
    void TearDown() override {
        StartupValues::resetForTests();
        SettingsFolderTest::TearDown();
    }

    // Lists the queued actions by name, in order, without running them.
    static QStringList queuedActions() {
        QStringList names;
        for (const AppLoadedAction& action : onAppLoadedActions()) names << action.name;
        return names;
    }

    FakeStartupEnvironment environment;
};

TEST_F(StartupSequenceTest, AFirstStartRunsEveryStepInOrderAndQueuesOnlyTheOnboarding) {
    // The date is passed in so that the result does not depend on the day the test runs: on 1
    // April 2026 a further action would be queued.
    ASSERT_TRUE(runStartup({}, environment, QDate(2026, 5, 2)));

    // The whole list is compared, so an added, dropped or moved step fails the test. The lock
    // comes before the settings are loaded, so a start that ends by forwarding its link has not
    // read them. 33554432 bytes are 32 x 1024 x 1024, or 32 MiB. Moving, maximizing and writing
    // settings do not occur on a plain first start.
    EXPECT_EQ(
        environment.calls,
        (QStringList{
            QStringLiteral("toolkit"), QStringLiteral("imageCache 33554432 400"), QStringLiteral("configFolder"),
            QStringLiteral("logging"), QStringLiteral("lock"), QStringLiteral("dateFormatting"),
            QStringLiteral("windowManager"), QStringLiteral("loadSettings"), QStringLiteral("crashReporting off"),
            QStringLiteral("runHalyx plain"), QStringLiteral("title Halyx v1.7.1-preview05"), QStringLiteral("frame"),
            QStringLiteral("prepareWindow min 1050x700"), QStringLiteral("interceptClose"), QStringLiteral("show"),
            QStringLiteral("focus"), QStringLiteral("nudge"), QStringLiteral("worker")}));
    EXPECT_EQ(queuedActions(), QStringList{QStringLiteral("onboarding")});
    EXPECT_EQ(Constants::configDataFolderPath(), configFolder());
    // Nothing to write back on a first start; the default frame is used.
    EXPECT_TRUE(environment.written.isEmpty());
    EXPECT_EQ(environment.displayFrame, QRectF(0, 0, 1050, 800));
    EXPECT_EQ(countLogLines(QStringLiteral("Halyx v1.7.1-preview05 logging started.")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Platform: linux test.")), 1);
    EXPECT_FALSE(StartupValues::loggingSetupError().has_value());
}

TEST_F(StartupSequenceTest, TheProgramFolderIsSweptOnceOnAWorkerAfterTheWindowWasPrepared) {
    const QDir program(environment.programFolder);
    QDir().mkpath(program.filePath(QStringLiteral("lib")));
    // Creates an empty file: the sweep goes by names, so no content is needed. The ASSERT inside
    // leaves just this lambda if it fails, not the test.
    const auto write = [&](const QString& name) {
        QFile file(program.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    write(QStringLiteral("Halyx-log.log"));
    write(QStringLiteral("lib/qt.so.delete-me"));
    write(QStringLiteral("lib/qt.so"));

    ASSERT_TRUE(runStartup({}, environment, QDate(2026, 5, 2)));
    // Queued after the window's steps, and nothing swept on the starting thread.
    EXPECT_EQ(environment.calls.last(), QStringLiteral("worker"));
    ASSERT_EQ(environment.workerJobs.size(), 1);
    // Both leftovers are still there, which shows that the sweep waits for the worker job and does
    // not delay the start.
    EXPECT_TRUE(program.exists(QStringLiteral("Halyx-log.log")));
    EXPECT_TRUE(program.exists(QStringLiteral("lib/qt.so.delete-me")));

    // Runs the job on the test's own thread, in place of a worker.
    environment.workerJobs.first()();
    EXPECT_FALSE(program.exists(QStringLiteral("Halyx-log.log")));
    EXPECT_FALSE(program.exists(QStringLiteral("lib/qt.so.delete-me")));
    // Next to the deleted leftover and without its ending, so it belongs to the program and stays.
    EXPECT_TRUE(program.exists(QStringLiteral("lib/qt.so")));
    EXPECT_EQ(countLogLines(QStringLiteral("Cleaned up 1 old update files.")), 1);
}

// One row of the table below: arrange sets up a new environment, today is handed to runStartup,
// and expected lists the queued names in order.
struct QueueCase {
    const char* name;
    std::function<void(FakeStartupEnvironment&)> arrange;
    QDate today;
    QStringList expected;
};

TEST_F(StartupSequenceTest, FirstFrameActionsFollowTheSettings) {
    // Makes an arrange function from a change to default settings. The result differs from a first
    // start even if the change does nothing, because loadSettings() then returns a value. The
    // change is captured by copy, since the returned function is called after this one has ended.
    const auto withSettings = [](std::function<void(Settings&)> change) {
        return [change](FakeStartupEnvironment& env) {
            Settings settings;
            change(settings);
            env.settings = settings;
        };
    };
    const QDate ordinary(2026, 5, 2);
    const QDate aprilFirst(2026, 4, 1);
    const std::vector<QueueCase> cases{
        {"reading throws: the notice with the error, then the onboarding",
         [](FakeStartupEnvironment& env) { env.settingsReadThrows = true; }, ordinary,
         {QStringLiteral("settingsResetNotice: backup failed"), QStringLiteral("onboarding")}},
        {"no crash-report choice yet", withSettings([](Settings&) {}), ordinary, {QStringLiteral("onboarding")}},
        {"choice made, link prompt never answered",
         withSettings([](Settings& s) { s.allowCrashReporting = false; }), ordinary,
         {QStringLiteral("linkSupportPrompt")}},
        {"everything answered", withSettings([](Settings& s) {
             s.allowCrashReporting = true;
             // A stored false is an answer as well. Left at its default, as in the case before,
             // the same setting queues the link prompt.
             s.deepLinkProtocolRegistered = false;
         }),
         ordinary, {}},
        {"after an update", withSettings([](Settings& s) {
             s.allowCrashReporting = true;
             s.deepLinkProtocolRegistered = true;
             s.showChangelogNextLaunch = true;
         }),
         ordinary, {QStringLiteral("postUpdateNotice")}},
        {"first start on 1 April 2026", [](FakeStartupEnvironment&) {}, aprilFirst,
         {QStringLiteral("onboarding"), QStringLiteral("seasonalToast")}},
        {"1 April 2026 with the answer stored as false", withSettings([](Settings& s) {
             s.allowCrashReporting = false;
             s.deepLinkProtocolRegistered = true;
             // Turned off explicitly, so the toast stays away even on its day. With no value, as
             // in the next case, it is queued.
             s.showAprilFools2026 = false;
         }),
         aprilFirst, {}},
        {"1 April 2026 with no answer stored", withSettings([](Settings& s) {
             s.allowCrashReporting = false;
             s.deepLinkProtocolRegistered = true;
             s.showAprilFools2026 = std::nullopt;
         }),
         aprilFirst, {QStringLiteral("seasonalToast")}},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without these resets, the actions queued by the previous case and its configuration
        // folder would carry over into this one.
        StartupValues::resetForTests();
        Constants::resetConfigDataFolderPathForTests();
        FakeStartupEnvironment env;
        env.configFolder = configFolder();
        env.programFolder = environment.programFolder;
        c.arrange(env);
        // The log is shared by the cases too; clearing it makes the count below apply to this case
        // alone.
        logLines.clear();
        ASSERT_TRUE(runStartup({}, env, c.today));
        EXPECT_EQ(queuedActions(), c.expected);
        EXPECT_EQ(countLogLines(QStringLiteral("Error reading app settings.")), env.settingsReadThrows ? 1 : 0);
        // Only settings that asked for the post-update notice are written back, with it switched
        // off; any others stay as they are on disk.
        const bool noticeDue = env.settings && env.settings->showChangelogNextLaunch.value_or(false);
        EXPECT_EQ(env.written.size(), noticeDue ? 1 : 0);
        for (const Settings& s : env.written) EXPECT_EQ(s.showChangelogNextLaunch, false);
    }
}

TEST_F(StartupSequenceTest, CrashReportingStartsOnlyWhenAllowedAndWrapsTheRoot) {
    Settings settings;
    settings.allowCrashReporting = true;
    // Answered so that no link prompt is queued; this test is about crash reporting.
    settings.deepLinkProtocolRegistered = true;
    environment.settings = settings;
    runStartup({}, environment);
    EXPECT_TRUE(environment.calls.contains(QStringLiteral("crashReporting on")));
    // Reporting has to be started before the application runs, so the wrapped run must stand later
    // in the list.
    EXPECT_GT(environment.calls.indexOf(QStringLiteral("runHalyx wrapped")),
              environment.calls.indexOf(QStringLiteral("startCrashReporting")));
}

TEST_F(StartupSequenceTest, ALinkForTheRunningInstanceEndsTheProcessBeforeAnythingIsShown) {
    environment.lock = LockAcquisition::forwardedAndShouldExit;
    // An option and two links: the option is passed over, the first link is claimed and handed to
    // the lock, and the second is dropped.
    const QStringList arguments{QStringLiteral("--verbose"), QStringLiteral("starsector-mod://install?mod=a"),
                                QStringLiteral("starsector-mod://install?mod=b")};
    EXPECT_FALSE(runStartup(arguments, environment));
    EXPECT_EQ(environment.exitCode, 0);
    // Only the first link is taken.
    EXPECT_EQ(environment.claimedLinks, QStringList{QStringLiteral("starsector-mod://install?mod=a")});
    EXPECT_EQ(environment.lockedWithLink, std::optional<QString>(QStringLiteral("starsector-mod://install?mod=a")));
    // With a fake exit that returns, this shows that start-up takes no further step after asking
    // for it.
    EXPECT_EQ(environment.calls.last(), QStringLiteral("exit"));
    EXPECT_FALSE(environment.calls.contains(QStringLiteral("runHalyx plain")));
    EXPECT_TRUE(onAppLoadedActions().isEmpty());
}

TEST_F(StartupSequenceTest, TheLaunchLinkBecomesTheColdStartLinkOnceClaimed) {
    const QStringList arguments{QStringLiteral("starsector-mod://install?mod=a")};
    runStartup(arguments, environment);
    EXPECT_EQ(StartupValues::takeColdStartDeepLink(), std::optional<QString>(arguments.first()));
    EXPECT_EQ(StartupValues::takeColdStartDeepLink(), std::nullopt);  // taken once

    // Stands for a new process: the process-wide values are cleared and a second environment
    // reports the same link as already claimed.
    StartupValues::resetForTests();
    Constants::resetConfigDataFolderPathForTests();
    FakeStartupEnvironment again;
    again.configFolder = configFolder();
    again.programFolder = environment.programFolder;
    again.linkAlreadyClaimed = true;
    runStartup(arguments, again);
    // The outer value proves that the lock was asked for, the inner one that no link went with it.
    // A link that was handled before is neither forwarded nor opened at the cold start.
    ASSERT_TRUE(again.lockedWithLink.has_value());
    EXPECT_EQ(*again.lockedWithLink, std::nullopt);
    EXPECT_EQ(StartupValues::takeColdStartDeepLink(), std::nullopt);
    EXPECT_EQ(countLogLines(QStringLiteral("Launch deep link already handled, ignoring: starsector-mod://install?mod=a")),
              1);
}

TEST_F(StartupSequenceTest, TheLinkActivationStreamIsSetOnceForTheProcess) {
    // Holds because SetUp() has cleared the process-wide values.
    ASSERT_EQ(StartupValues::appLinks(), nullptr);
    runStartup({}, environment);
    const std::shared_ptr<AppLinks> first = StartupValues::appLinks();
    ASSERT_NE(first, nullptr);

    FakeStartupEnvironment again;
    again.configFolder = configFolder();
    again.programFolder = environment.programFolder;
    // Started again without a reset, on purpose: the stream from the first run is still set and
    // must be kept, so that whoever holds it is not left with an outdated one.
    runStartup({}, again);
    EXPECT_EQ(StartupValues::appLinks(), first);
    EXPECT_EQ(countLogLines(QStringLiteral("The install-link stream was already set; keeping the first.")), 1);
}

TEST_F(StartupSequenceTest, AStaleLockIsRemembered) {
    environment.lock = LockAcquisition::tookOverStaleLock;
    runStartup({}, environment);
    EXPECT_TRUE(StartupValues::tookOverStaleLock());
    EXPECT_EQ(countLogLines(QStringLiteral("Previous session did not exit cleanly (stale running.lock).")), 1);
}

TEST_F(StartupSequenceTest, TheSavedFrameIsMadeSafeAndAMaximisedWindowIsMaximisedAgain) {
    Settings settings;
    settings.allowCrashReporting = false;
    // The frame's centre, x = 5000 + 1050 / 2 = 5525, lies beyond the display's 1920, so no
    // display holds it and the primary's scale is used.
    settings.windowXPos = 5000;  // right of every display
    settings.windowYPos = 100;
    settings.windowWidth = 0;    // unusable: the fallback width
    settings.windowHeight = 5000;  // taller than the desktop
    settings.isMaximized = true;
    environment.settings = settings;
    // The scale of 2 makes logical and physical values differ, so mixing them up would be noticed.
    environment.screens = {screen(0, 0, 1920, 1080, true, 2.0)};
    // The prepared window is reported at its saved position, still off the display, which is what
    // calls for a move.
    environment.currentBounds = QRectF(5000, 100, 1050, 1080);
    runStartup({}, environment);

    // Width 0 is replaced by 1050, and height 5000 is cut to the display's 1080.
    EXPECT_EQ(environment.preparedSize, QSizeF(1050, 1080));
    // Physical pixels of the display holding the centre, else of the primary (scale 2).
    EXPECT_EQ(environment.displayFrame, QRectF(10000, 200, 2100, 2160));
    // The window goes to the display's origin. Its size is doubled here as well: 1050 x 1080
    // becomes 2100 x 2160.
    EXPECT_EQ(environment.movedTo, QRectF(0, 0, 2100, 2160));
    EXPECT_TRUE(environment.calls.contains(QStringLiteral("maximize")));
}

TEST_F(StartupSequenceTest, LoggingThatFailsIsKeptAsTheSetUpErrorAndStartUpGoesOn) {
    environment.loggingThrows = true;
    EXPECT_TRUE(runStartup({}, environment));
    ASSERT_TRUE(StartupValues::loggingSetupError().has_value());
    // The exception's text is kept for later, since the log that would normally take it could not
    // be set up.
    EXPECT_EQ(StartupValues::loggingSetupError()->text(), QStringLiteral("no log folder"));
    EXPECT_TRUE(environment.calls.contains(QStringLiteral("runHalyx plain")));
}

}  // namespace
