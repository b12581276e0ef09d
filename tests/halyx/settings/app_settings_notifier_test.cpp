/*
 * Checks how the settings notifier loads, changes, stores and shares the settings record, with
 * real files in a test folder. An update changes the state at once and returns a task that ends
 * when the record has been written, after a quiet time that further updates restart. Tests
 * therefore look at three places: the container for the state, stored() for the file and the log
 * lines for the number of writes. A test puts its settings file in place before the notifier is
 * first asked for, because that is when the file is read. The later tests cover failed writes,
 * derived providers and other processes that write the same file.
 */
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_row_selector.h"

#include "halyx/settings/settings_test_support.h"
#include "utils/platform/fake_platform.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging/logging_setup.h"
#include "utils/store/config_write_failures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <array>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class AppSettingNotifierTest : public SettingsFolderTest {
protected:
    // The log is emptied after the write, so that writes() counts what happens from here on and
    // not this preparation.
    void storeSettings(const Settings& settings) {
        SettingsFileManager(configFolder()).writeSync(settings);
        logLines.clear();
    }
    // Puts raw text in the file's place, for content that a Settings object could not produce,
    // such as broken JSON.
    void storeSettingsText(const QByteArray& text) { writeFile(QStringLiteral("config/halyx_settings-v1.json"), text); }
    // Reads the file itself and not through a manager, so it adds no log lines. A file that cannot
    // be opened gives default settings, so a result equal to Settings() does not by itself prove
    // that a file was written.
    Settings stored() const {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return Settings::fromJson(Json::parse(file.readAll().toStdString()));
    }
    // Counts by log line, so writes made by another SettingsFileManager in this test program are
    // included.
    int writes() const { return countLogLines(QStringLiteral("halyx_settings-v1.json successfully written to disk.")); }
    QString folder(const QString& name) const {
        QDir().mkpath(path(name));
        return path(name);
    }
    // A stored record with a game folder, so that the first build writes nothing.
    Settings storedWithGameFolder() {
        Settings settings;
        // The mods folder is deliberately not gameA/mods. If the notifier derived it again without
        // a reason, the value would change and a comparison would show it.
        settings.gameDir = folder(QStringLiteral("gameA"));
        settings.gameCoreDir = settings.gameDir;
        settings.modsDir = folder(QStringLiteral("my mods"));
        storeSettings(settings);
        return settings;
    }

    template <class Change>
    static std::function<Settings(const Settings&)> changing(Change change) {
        // Turns a change made in place into the function from old to new record that update()
        // takes. `change` is copied into the result, but what it captured by reference must still
        // exist when the update runs.
        return [change](const Settings& settings) { return settings.copyWith(change); };
    }

    ProviderContainer container;
};

}  // namespace

TEST_F(AppSettingNotifierTest, AStoredRecordIsTheStateAsItIs) {
    const Settings initial = storedWithGameFolder();
    EXPECT_EQ(container.read(appSettings), initial);
    // Longer than the usual delay of 300 ms, so a write scheduled by the first read would have
    // happened by now.
    pump(400ms);
    EXPECT_EQ(writes(), 0);
}

TEST_F(AppSettingNotifierTest, ANewGameFolderDerivesTheCoreFolderAndUnlessCustomTheModsFolder) {
    for (const bool customModsFolder : {false, true}) {
        SCOPED_TRACE(customModsFolder ? "custom mods folder" : "game's mods folder");
        // A container of its own for each round makes the notifier load the file again; the
        // fixture's container would keep the state of the first round.
        ProviderContainer local;
        Settings initial = storedWithGameFolder();
        initial.hasCustomModsDir = customModsFolder;
        storeSettings(initial);
        auto& notifier = local.notifier(appSettings);

        const QString gameB = folder(QStringLiteral("gameB"));
        // A single field is changed, and the other folders follow inside update(). The task's
        // result, the state and the file must then agree, which the checks below compare.
        const Settings result = waitForTask(notifier.update(changing([&](Settings& s) { s.gameDir = gameB; })));
        EXPECT_EQ(result.gameDir, gameB);
        EXPECT_EQ(result.gameCoreDir, gameB);  // the game's core data lies in the game folder on Linux
        // For gameB the derived folder is gameB/mods. With hasCustomModsDir set, the stored "my
        // mods" folder stays.
        EXPECT_EQ(result.modsDir,
                  customModsFolder ? initial.modsDir : QDir::cleanPath(gameB + QStringLiteral("/mods")));
        EXPECT_EQ(local.read(appSettings), result);
        EXPECT_EQ(stored(), result);

        // Clearing the game folder leaves the derived folders as they were.
        const Settings cleared = waitForTask(notifier.update(changing([](Settings& s) { s.gameDir = std::nullopt; })));
        EXPECT_EQ(cleared.gameDir, std::nullopt);
        EXPECT_EQ(cleared.gameCoreDir, result.gameCoreDir);
        EXPECT_EQ(cleared.modsDir, result.modsDir);
    }
}

TEST_F(AppSettingNotifierTest, AnUnchangedRecordIsNeitherToldNorWritten) {
    storedWithGameFolder();
    auto& notifier = container.notifier(appSettings);
    int told = 0;
    auto subscription = container.listen(appSettings, [&](const Settings&) { ++told; });

    // The copy equals the old record, so no write is scheduled and the task is ready on return,
    // without the wait of 300 ms.
    auto task = notifier.update([](const Settings& s) { return s.copyWith([](Settings&) {}); });
    EXPECT_TRUE(task.isReady());
    waitForTask(std::move(task));
    pump(400ms);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(countLogLines(QStringLiteral("No settings change: Settings(gameDir: ")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Settings updated: ")), 0);
}

TEST_F(AppSettingNotifierTest, ChangesInQuickSuccessionAreWrittenOnceAfterTheLast) {
    storedWithGameFolder();
    EXPECT_EQ(container.notifier(appSettings).writeDelay(), 300ms);
    // A quiet time far longer than the pauses between the changes, so that a busy machine
    // cannot stretch a pause past it.
    SettingsFileManager manager(configFolder());
    // A provider of its own is needed to give the notifier another delay; appSettings uses 300 ms,
    // which the check above confirms.
    const NotifierProvider<AppSettingNotifier> settingsProvider(
        QStringLiteral("settings"), [&] { return std::make_unique<AppSettingNotifier>(&manager, 2s); });
    ProviderContainer local;
    auto& notifier = local.notifier(settingsProvider);
    QElapsedTimer clock;
    clock.start();

    // The changes come at about 0, 100 and 200 ms, and each starts the 2 s again. The one write is
    // therefore due about 2200 ms after the first change.
    auto first = notifier.update(changing([](Settings& s) { s.toastDurationSeconds = 1; }));
    pump(100ms);
    auto second = notifier.update(changing([](Settings& s) { s.toastDurationSeconds = 2; }));
    pump(100ms);
    auto third = notifier.update(changing([](Settings& s) { s.toastDurationSeconds = 3; }));
    const qint64 thirdCall = clock.elapsed();
    // In force at once, written later.
    EXPECT_EQ(local.read(settingsProvider).toastDurationSeconds, 3);
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(first.isReady());

    const Settings firstResult = waitForTask(std::move(first));
    // Measured from the third change, although it is the first task that was awaited: all three
    // wait for the same write. The 10 ms below 2000 allow for the timer's imprecision.
    EXPECT_GE(clock.elapsed() - thirdCall, 1990);
    EXPECT_EQ(writes(), 1);
    // Each task returns the record its own update made, so the results are 1, 2 and 3 while the
    // file holds 3.
    EXPECT_EQ(firstResult.toastDurationSeconds, 1);
    EXPECT_EQ(waitForTask(std::move(second)).toastDurationSeconds, 2);
    EXPECT_EQ(waitForTask(std::move(third)).toastDurationSeconds, 3);

    pump(400ms);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(stored().toastDurationSeconds, 3);
    EXPECT_EQ(countLogLines(QStringLiteral("Settings updated: ")), 3);
}

TEST_F(AppSettingNotifierTest, TheWriteDelayAndTheFileCanBeGiven) {
    // Declared before the container because the notifier keeps a pointer to it; locals are
    // destroyed in reverse order, so the manager outlives its user.
    SettingsFileManager manager(path(QStringLiteral("elsewhere")));
    // Longer than the usual delay: the write comes no earlier than this one says.
    const NotifierProvider<AppSettingNotifier> settingsProvider(
        QStringLiteral("settings"), [&] { return std::make_unique<AppSettingNotifier>(&manager, 1s); });
    ProviderContainer local;
    auto& notifier = local.notifier(settingsProvider);
    EXPECT_EQ(notifier.writeDelay(), 1s);
    ASSERT_TRUE(QFileInfo::exists(manager.settingsFile()));  // the defaults, written at once

    QElapsedTimer clock;
    clock.start();
    waitForTask(notifier.update(changing([](Settings& s) { s.debugMode = true; })));
    EXPECT_GE(clock.elapsed(), 990);
    EXPECT_TRUE(manager.loadSync()->debugMode);
    // The usual settings file must not appear, which shows that the notifier works through the
    // manager it was given.
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
}

TEST_F(AppSettingNotifierTest, TheCrashReportChoiceIsCopiedIntoLogging) {
    struct Case {
        const char* name;
        std::optional<bool> before;
        std::optional<bool> after;
        const char* logged;  // null: neither line
    };
    // The choice has three values, but logging knows two: absent counts as off. The first row goes
    // from absent to false, which leaves logging off, and still logs a line, so the comparison is
    // between the stored choices and not between their effects.
    const std::vector<Case> cases = {
        {"absent to false", std::nullopt, false, "Crash reporting disabled."},
        {"false to true", false, true, "Crash reporting enabled."},
        {"true to absent", true, std::nullopt, "Crash reporting disabled."},
        {"unchanged", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderContainer local;
        Settings initial = storedWithGameFolder();
        initial.allowCrashReporting = c.before;
        storeSettings(initial);

        auto& notifier = local.notifier(appSettings);
        // Building the notifier is enough to copy the stored choice; no update is needed.
        EXPECT_EQ(loggingSettings().allowSentryReporting, c.before.value_or(false));
        // Lines logged while the notifier was built must not count for the update that follows.
        logLines.clear();
        waitForTask(notifier.update(changing([&](Settings& s) {
            s.allowCrashReporting = c.after;
            // Changed in every row so that the row with an unchanged choice still makes a real
            // update. Otherwise the record would be equal and the update would end before the part
            // under test.
            s.debugMode = true;
        })));
        // The sum shows that one line was logged, or none for the unchanged row; the check after
        // it shows that it was the right one.
        EXPECT_EQ(countLogLines(QStringLiteral("Crash reporting enabled.")) +
                      countLogLines(QStringLiteral("Crash reporting disabled.")),
                  c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_EQ(countLogLines(QString::fromLatin1(c.logged)), 1);
        }
        EXPECT_EQ(loggingSettings().allowSentryReporting, c.after.value_or(false));
        // Logging kept the test's own configuration apart from the flag.
        EXPECT_TRUE(loggingSettings().consoleOnly);
    }
}

TEST_F(AppSettingNotifierTest, AFirstStartWritesTheDefaultsThenTheFoundGameFolder) {
    FakePlatformScope platform;
    const QString game = folder(QStringLiteral("Starsector"));
    // The fake platform answers the search for an installed game with this folder, so the result
    // does not depend on the computer running the test.
    platform->registryValue = game;

    // This first read does several things in order: the missing file gives defaults, these are
    // written at once, and then the game folder is looked for and its change is scheduled like a
    // normal update.
    const Settings state = container.read(appSettings);
    EXPECT_EQ(countLogLines(QStringLiteral("Failed to load settings, using defaults.")), 1);
    EXPECT_EQ(writes(), 1);
    // The file still holds plain defaults here, while the state already has the game folder. The
    // second write waits for the delay.
    EXPECT_EQ(stored(), Settings());
    EXPECT_EQ(state.gameDir, game);
    EXPECT_EQ(state.gameCoreDir, game);
    EXPECT_EQ(state.modsDir, QDir::cleanPath(game + QStringLiteral("/mods")));

    ASSERT_TRUE(waitUntil([&] { return writes() == 2; }));
    EXPECT_EQ(stored(), state);
}

TEST_F(AppSettingNotifierTest, AnEmptyStoredGameFolderIsReplacedByTheFoundOne) {
    FakePlatformScope platform;
    const QString game = folder(QStringLiteral("Starsector"));
    platform->registryValue = game;
    // There is no mark for a custom mods folder in this text, so /old/mods gives way to the folder
    // derived from the found game. debugMode shows that the rest of the record is kept.
    storeSettingsText(R"({"gameDir": "", "modsDir": "/old/mods", "debugMode": true})");

    const Settings state = container.read(appSettings);
    EXPECT_EQ(state.gameDir, game);
    EXPECT_EQ(state.modsDir, QDir::cleanPath(game + QStringLiteral("/mods")));
    EXPECT_TRUE(state.debugMode);
    // One write and not two: the file could be read, so no defaults are written first.
    ASSERT_TRUE(waitUntil([&] { return writes() == 1; }));
    EXPECT_EQ(stored(), state);
}

TEST_F(AppSettingNotifierTest, AnUnreadableFileIsBackedUpByEachReadAndReplacedByDefaults) {
    storeSettingsText("{ this is not JSON");
    // Start-up reads the file once before the notifier does.
    EXPECT_EQ(SettingsFileManager::instance().loadSync(), std::nullopt);
    container.read(appSettings);
    // Two reads, two backups. The line about using defaults appears once, because it comes from
    // the notifier and not from loadSync.
    EXPECT_EQ(countLogLines(QStringLiteral("Error reading from disk, creating backup: ")), 2);
    EXPECT_EQ(countLogLines(QStringLiteral("Failed to load settings, using defaults.")), 1);
    const QString backups = settingsFile() + QStringLiteral("_backup_");
    // The archives appear some time after the read that asked for them, so the test has to wait.
    // They are numbered, and the second does not replace the first.
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo::exists(backups + QStringLiteral("1.7z")) &&
               QFileInfo::exists(backups + QStringLiteral("2.7z"));
    }));
    EXPECT_EQ(stored(), Settings());
}

TEST_F(AppSettingNotifierTest, AFailedWriteFailsTheWaitingUpdatesAndKeepsTheChange) {
    storedWithGameFolder();
    auto& notifier = container.notifier(appSettings);
    // A folder in the file's place cannot be written over.
    QFile::remove(settingsFile());
    QDir().mkpath(settingsFile());

    // Both updates wait for the same write. It fails once, which gives one log line, and both
    // tasks report it.
    auto first = notifier.update(changing([](Settings& s) { s.debugMode = true; }));
    auto second = notifier.update(changing([](Settings& s) { s.pinFavorites = false; }));
    EXPECT_THROW(waitForTask(std::move(first)), FileSystemException);
    EXPECT_THROW(waitForTask(std::move(second)), FileSystemException);
    EXPECT_EQ(countLogLines(QStringLiteral("Error serializing and saving halyx_settings-v1.json: ")), 1);
    // The state is not taken back when the write fails, so what the user chose stays in effect.
    EXPECT_TRUE(container.read(appSettings).debugMode);
    EXPECT_FALSE(container.read(appSettings).pinFavorites);

    // The next successful write stores the kept change.
    QDir(settingsFile()).removeRecursively();
    waitForTask(notifier.update(changing([](Settings& s) { s.toastDurationSeconds = 9; })));
    // debugMode was changed by an update that failed. It reaches the file now because a change
    // stays pending until a write succeeds.
    EXPECT_TRUE(stored().debugMode);
    EXPECT_EQ(stored().toastDurationSeconds, 9);
}

TEST_F(AppSettingNotifierTest, ChangesThatCannotBeWrittenLeaveTheFileAsItIsAndAreReportedOnce) {
    // A process that may override permissions, as root may, would write despite the modes set
    // below. When the helper returns true, this run has nothing left to do.
    if (rerunWithoutPermissionOverrides()) return;
    const auto bytesOf = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    struct Case {
        const char* name;
        bool lockFolder;
        QString reason;
    };
    const Case cases[] = {
        {"read-only file", false, QStringLiteral("halyx_settings-v1.json is read-only")},
        {"read-only folder", true, QStringLiteral("Permission denied")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The failure report and the shared manager outlast a round, so both are reset; otherwise
        // the second row would start with the first row's failure already reported.
        ConfigWriteFailures::instance().resetForTests();
        SettingsFileManager::resetInstanceForTests();
        storedWithGameFolder();
        const QString locked = testCase.lockFolder ? configFolder() : settingsFile();
        // Kept so that the mode can be put back at the end of the round.
        const QFileDevice::Permissions unlockedMode = QFile::permissions(locked);
        // The folder keeps its owner's execute bit. Without it the files inside could not be
        // reached at all, and the test would meet a different failure from the one it wants: a
        // folder in which nothing can be created.
        QFile::setPermissions(locked, testCase.lockFolder ? readOnly | QFileDevice::ExeOwner : readOnly);
        const QByteArray before = bytesOf(settingsFile());
        const QFileDevice::Permissions mode = QFile::permissions(settingsFile());
        // Compared again after the failed writes, so a temporary file left behind would be
        // noticed, including a hidden one.
        const QStringList listing =
            QDir(configFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        int reports = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &ConfigWriteFailures::instance(), &ConfigWriteFailures::reported, [&reports] { ++reports; });
        {
            // Lives in a block of its own, so the container is gone before the file is examined
            // and what its end does is covered by the comparison.
            ProviderContainer run;
            auto& notifier = run.notifier(appSettings);
            EXPECT_THROW(waitForTask(notifier.update(changing([](Settings& s) { s.debugMode = true; }))),
                         FileSystemException);
            EXPECT_THROW(waitForTask(notifier.update(changing([](Settings& s) { s.pinFavorites = false; }))),
                         FileSystemException);
            // The changes stay in force for this run.
            EXPECT_TRUE(run.read(appSettings).debugMode);
        }
        QObject::disconnect(counting);

        // Two updates failed, but one report is enough to tell the user about the folder.
        EXPECT_EQ(reports, 1);
        const std::optional<ConfigWriteFailure> failure = ConfigWriteFailures::instance().takeUnshown();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->folder, configFolder());
        EXPECT_TRUE(failure->reason.contains(testCase.reason)) << failure->reason.toStdString();
        // The first takeUnshown() handed the failure out, so a second call finds none.
        EXPECT_FALSE(ConfigWriteFailures::instance().takeUnshown().has_value());
        EXPECT_EQ(bytesOf(settingsFile()), before);
        EXPECT_EQ(QFile::permissions(settingsFile()), mode);
        EXPECT_EQ(QDir(configFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listing);
        // Without this the next round could not store its settings, and a locked folder could not
        // be emptied afterwards.
        QFile::setPermissions(locked, unlockedMode);
    }
}

TEST_F(AppSettingNotifierTest, DerivedProvidersFollowOnlyTheirFields) {
    storedWithGameFolder();
    auto& notifier = container.notifier(appSettings);
    std::vector<bool> onlyEnabled;
    auto onlyEnabledSubscription =
        container.listen(onlyEnabledModsProvider, [&](bool value) { onlyEnabled.push_back(value); });
    std::vector<AiSummaryMode> modes;
    auto modeSubscription =
        container.listen(effectiveCatalogAiSummaryModeProvider, [&](AiSummaryMode mode) { modes.push_back(mode); });
    EXPECT_EQ(container.read(effectiveCatalogAiSummaryModeProvider), AiSummaryMode::whenNoAuthorText);

    // The first four updates are not awaited, since listeners depend on the state and not on the
    // file. Waiting for the last one lets the shared write finish before the test ends.
    notifier.update(changing([](Settings& s) { s.debugMode = true; }));
    notifier.update(changing([](Settings& s) { s.onlyEnabledMods = true; }));
    notifier.update(changing([](Settings& s) { s.enableAiFeatures = false; }));
    notifier.update(changing([](Settings& s) { s.catalogAiSummaryMode = AiSummaryMode::always; }));
    waitForTask(notifier.update(changing([](Settings& s) { s.enableAiFeatures = true; })));

    // Five updates lead to one telling here and two below. The mode falls to never when the AI
    // features go off; choosing always while they are off changes nothing that is in effect, and
    // it shows when they come back on.
    EXPECT_EQ(onlyEnabled, std::vector<bool>{true});
    EXPECT_EQ(modes, (std::vector<AiSummaryMode>{AiSummaryMode::never, AiSummaryMode::always}));
}

TEST_F(AppSettingNotifierTest, ASelectedFieldIsToldOnlyOfItsOwnChanges) {
    storedWithGameFolder();
    auto& notifier = container.notifier(appSettings);
    std::vector<bool> topToolbar;
    // The selector is chosen by the field's member pointer at compile time and can be listened to
    // like any other provider.
    auto topToolbarSubscription = container.listen(settingsSelector<&Settings::useTopToolbar>(),
                                                   [&](bool value) { topToolbar.push_back(value); });
    std::vector<qint64> toastSeconds;
    auto toastSubscription = container.listen(settingsSelector<&Settings::toastDurationSeconds>(),
                                              [&](qint64 value) { toastSeconds.push_back(value); });
    // A row that names its field at run time: the same row name is the same selector.
    std::vector<bool> trails;
    auto trailsSubscription =
        container.listen(settingsRowSelector<bool>(QStringLiteral("testEngineTrails"),
                                                   [](const Settings& s) { return s.showEngineTrails; }),
                         [&](bool value) { trails.push_back(value); });
    EXPECT_EQ(&settingsRowSelector<bool>(QStringLiteral("testEngineTrails"), {}),
              &settingsRowSelector<bool>(QStringLiteral("testEngineTrails"), {}));

    notifier.update(changing([](Settings& s) { s.toastDurationSeconds = 12; }));
    notifier.update(changing([](Settings& s) { s.useTopToolbar = true; }));
    // Flipped and not set to a fixed value, so that the field changes whatever its default is. The
    // expected value at the end is read from the state for the same reason.
    notifier.update(changing([](Settings& s) { s.showEngineTrails = !s.showEngineTrails; }));
    waitForTask(notifier.update(changing([](Settings& s) { s.debugMode = true; })));

    EXPECT_EQ(topToolbar, std::vector<bool>{true});
    EXPECT_EQ(toastSeconds, std::vector<qint64>{12});
    EXPECT_EQ(trails, std::vector<bool>{container.read(appSettings).showEngineTrails});
}

TEST_F(AppSettingNotifierTest, AnotherProcessesWriteBecomesTheStateAndKeepsTheChangesWaitingHere) {
    const Settings initial = storedWithGameFolder();
    // The other process's view of the same folder.
    SettingsFileManager otherProcess(configFolder());
    // The record the other process starts from. Its later writes are copies of this one, so they
    // know nothing of the changes made here in the meantime.
    const Settings otherStart = *otherProcess.loadSync();
    SettingsFileManager file(configFolder());
    // The long delay leaves time for the other process to write while a change is still waiting
    // here.
    const NotifierProvider<AppSettingNotifier> settingsProvider(
        QStringLiteral("settings"), [&] { return std::make_unique<AppSettingNotifier>(&file, 2s); });
    ProviderContainer local;
    auto& notifier = local.notifier(settingsProvider);
    std::vector<Settings> told;
    auto subscription = local.listen(settingsProvider, [&](const Settings& settings) { told.push_back(settings); });

    // Written by the other process while nothing waits here: the watch brings it in.
    otherProcess.writeSync(otherStart.copyWith([](Settings& s) { s.debugMode = true; }));
    // The change arrives through the watch on the file, at a moment the test cannot know, so it
    // waits for it.
    ASSERT_TRUE(waitUntil([&] { return local.read(settingsProvider).debugMode; }));
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(local.read(settingsProvider), initial.copyWith([](Settings& s) { s.debugMode = true; }));
    EXPECT_EQ(countLogLines(QStringLiteral("Settings changed by another process: ")), 1);

    // A change here waits for its write while the other process writes another field and this
    // one: the waiting write keeps what the other wrote, and this change wins its field.
    auto waiting = notifier.update(changing([](Settings& s) {
        s.toastDurationSeconds = 4;
        s.windowXPos = 10;
    }));
    // Lands within the 2 s, with toastDurationSeconds still at its old value. If the waiting write
    // stored its own record unmerged, pinFavorites would be lost; if it took this one whole, the 4
    // would be.
    otherProcess.writeSync(otherStart.copyWith([](Settings& s) {
        s.debugMode = true;
        s.pinFavorites = false;
        s.windowXPos = 20;
    }));
    const Settings result = waitForTask(std::move(waiting));
    // Field by field: pinFavorites comes from the other process, 4 from here, and windowXPos is 10
    // and not 20 because the change waiting here is laid over what was read.
    const Settings expected = initial.copyWith([](Settings& s) {
        s.debugMode = true;
        s.pinFavorites = false;
        s.toastDurationSeconds = 4;
        s.windowXPos = 10;
    });
    EXPECT_EQ(local.read(settingsProvider), expected);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(result.toastDurationSeconds, 4);
    EXPECT_EQ(writes(), 3);  // two by the other process, one here
}

// Runs the same merge with two real processes. Each changes one field 100 times in the same file,
// so a writer that stored its whole record from an old read would set the other's field back.
TEST_F(AppSettingNotifierTest, TwoProcessesChangingTheirOwnFieldsKeepBothAndSeeEachOthers) {
    const Settings initial = storedWithGameFolder();
    constexpr int changes = 100;
    std::array<QProcess, 2> processes;
    // The writer program gets its field by this short name: x ends up in windowXPos and y in
    // windowYPos, as the checks at the end show.
    const std::array<QString, 2> fields = {QStringLiteral("x"), QStringLiteral("y")};
    for (std::size_t i = 0; i < processes.size(); ++i) {
        processes[i].start(QStringLiteral(HALYX_SETTINGS_WRITER),
                           {configFolder(), fields[i], QString::number(changes)});
    }
    // Both have read the file before either changes it.
    for (QProcess& process : processes) {
        // Output may arrive in pieces, so the loop waits until a full line is there. If the
        // process ends or stays silent for a minute, the assertion stops the test and does not
        // leave it hanging.
        while (!process.canReadLine())
            ASSERT_TRUE(process.waitForReadyRead(60000)) << process.errorString().toStdString();
        EXPECT_EQ(process.readLine(), "ready\n");
    }
    // Sent to each before either is waited for: a write waits in the buffer until then.
    for (QProcess& process : processes) {
        process.write("go\n");
        ASSERT_TRUE(process.waitForBytesWritten(60000));
    }

    for (QProcess& process : processes) {
        // Generous, because the two processes compete for one file and a busy machine may be slow.
        ASSERT_TRUE(process.waitForFinished(180000));
        const QByteArray output = process.readAllStandardOutput();
        // Each one's settings show the other's last value as well as its own.
        EXPECT_EQ(output, "x=100 y=100\n") << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), 0);
    }
    const Settings onDisk = stored();
    // Both fields must have reached the last value in the file as well as in the processes' own
    // settings.
    EXPECT_EQ(onDisk.windowXPos, changes);
    EXPECT_EQ(onDisk.windowYPos, changes);
    // A field that neither process changed has to survive the 200 changes around it.
    EXPECT_EQ(onDisk.gameDir, initial.gameDir);
}
