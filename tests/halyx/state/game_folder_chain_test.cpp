/*
 * Checks how the game's folders, executable, version and write access are derived from the stored
 * settings. Each fixture test edits the settings through change() and then awaits a provider of
 * the chain through value(), so a result reflects the finished edit. The chain follows settings by
 * itself, but files made on disk send no signal: after writing a log or a vmparams file a test
 * must invalidate the provider that reads it. The folders are real ones, because write access and
 * the version depend on what the disk holds.
 */
#include "halyx/state/game_folder_chain.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "utils/game/game_folder_paths.h"
#include "utils/store/store_test_support.h"
#include "vmparams/vmparams_manager.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class GameFolderChainTest : public SettingsFolderTest {
protected:
    // GoogleTest builds a new fixture object for each test, so cached provider values do not carry
    // over.
    ProviderContainer container;

    // Edits a copy of the current settings, so fields set by earlier calls in the same test stay
    // as they were. The lambda holds edit by reference, which works because change() waits for the
    // update to end before it returns.
    void change(const std::function<void(Settings&)>& edit) {
        waitForTask(container.notifier(appSettings).update([&](const Settings& settings) {
            Settings changed = settings;
            edit(changed);
            return changed;
        }));
    }

    // Goes through the future instead of a plain read, so a provider that is recomputing after a
    // change is awaited and its old value is not taken.
    template <class P>
    auto value(const P& provider) {
        return waitForTask(container.future(provider));
    }

    // Makes only the mods and saves folders. The tests rely on the absence of a program archive, a
    // log and a vmparams file until they write one themselves.
    QString makeGameFolder(const QString& name) {
        const QString game = path(name);
        QDir().mkpath(game + QStringLiteral("/mods"));
        QDir().mkpath(game + QStringLiteral("/saves"));
        return game;
    }
};

TEST_F(GameFolderChainTest, NoGameFolderGivesNoFoldersAndNoWriteAccess) {
    // All three stored folders are cleared, so a core or mods folder saved on its own cannot
    // supply a path either.
    change([](Settings& s) { s.gameDir.reset(); s.modsDir.reset(); s.gameCoreDir.reset(); });
    EXPECT_EQ(value(GameFolderChain::gameFolder), std::nullopt);
    EXPECT_EQ(value(GameFolderChain::gameCoreFolder), std::nullopt);
    EXPECT_EQ(value(GameFolderChain::modsFolder), std::nullopt);
    EXPECT_EQ(value(GameFolderChain::savesFolder), std::nullopt);
    EXPECT_EQ(value(GameFolderChain::gameExecutable), std::nullopt);
    EXPECT_EQ(value(GameFolderChain::starsectorVersion), std::nullopt);
    // Write access is a plain bool: having no folder counts as false, not as an empty value.
    EXPECT_FALSE(value(GameFolderChain::canWriteToModsFolder));
    EXPECT_FALSE(value(GameFolderChain::canWriteToStarsectorFolder));
}

TEST_F(GameFolderChainTest, LinuxLayoutIsDerivedFromTheGameFolder) {
    const QString game = makeGameFolder(QStringLiteral("Starsector"));
    change([&](Settings& s) { s.gameDir = game; });
    EXPECT_EQ(value(GameFolderChain::gameFolder), game);
    EXPECT_EQ(value(GameFolderChain::gameCoreFolder), game);  // the core data lies in the game folder
    EXPECT_EQ(value(GameFolderChain::modsFolder), game + QStringLiteral("/mods"));
    EXPECT_EQ(value(GameFolderChain::savesFolder), game + QStringLiteral("/saves"));
    // makeGameFolder creates no such script, so the path is derived without asking whether the
    // file exists.
    EXPECT_EQ(value(GameFolderChain::gameExecutable), game + QStringLiteral("/starsector.sh"));
    EXPECT_TRUE(value(GameFolderChain::canWriteToModsFolder));
}

TEST_F(GameFolderChainTest, OverridesFollowTheirSwitches) {
    const QString game = makeGameFolder(QStringLiteral("Starsector"));
    const QString otherMods = path(QStringLiteral("elsewhere/mods"));
    QDir().mkpath(otherMods);

    // A custom mods folder switched on but unset: derived as if the switch were off.
    change([&](Settings& s) { s.gameDir = game; s.hasCustomModsDir = true; s.modsDir.reset(); });
    EXPECT_EQ(value(GameFolderChain::modsFolder), game + QStringLiteral("/mods"));
    // hasCustomModsDir is still on from the previous change, so setting the path alone is enough
    // to switch folders.
    change([&](Settings& s) { s.modsDir = otherMods; });
    EXPECT_EQ(value(GameFolderChain::modsFolder), otherMods);

    // Custom core and saves folders switched on but unset: none, no fall-back; the executable
    // falls back to the default.
    change([&](Settings& s) {
        s.useCustomCoreFolderPath = true;
        s.customCoreFolderPath.reset();
        s.useCustomSavesPath = true;
        s.customSavesPath.reset();
        s.useCustomGameExePath = true;
        s.customGameExePath.reset();
    });
    EXPECT_EQ(value(GameFolderChain::gameCoreFolder), std::nullopt);
    EXPECT_EQ(value(GameFolderChain::savesFolder), std::nullopt);
    EXPECT_EQ(value(GameFolderChain::gameExecutable), game + QStringLiteral("/starsector.sh"));

    // The stored path is passed on as it is, although the test creates nothing there.
    change([&](Settings& s) { s.customGameExePath = QStringLiteral("/opt/custom/run.sh"); });
    EXPECT_EQ(value(GameFolderChain::gameExecutable), QStringLiteral("/opt/custom/run.sh"));
}

TEST_F(GameFolderChainTest, AnUnrelatedSettingRecomputesNothing) {
    const QString game = makeGameFolder(QStringLiteral("Starsector"));
    change([&](Settings& s) { s.gameDir = game; });
    // Computes the folder once before listening, so the first value is not counted as an update.
    value(GameFolderChain::modsFolder);
    int updates = 0;
    auto subscription = container.listen(GameFolderChain::modsFolder, [&](const AsyncValue<std::optional<QString>>&) {
        ++updates;
    });
    // The width lives in the same Settings object as the folders, so the settings do change; the
    // chain must notice that the parts it uses did not.
    change([](Settings& s) { s.windowWidth = 1234.0; });
    // Awaiting the value gives a recomputation the chance to run; without it a count of zero would
    // prove little.
    value(GameFolderChain::modsFolder);
    EXPECT_EQ(updates, 0);
}

TEST_F(GameFolderChainTest, VersionComesFromTheLogAndIsRememberedElseTheStoredOneStays) {
    const QString game = makeGameFolder(QStringLiteral("Starsector"));
    change([&](Settings& s) { s.gameDir = game; s.lastStarsectorVersion = QStringLiteral("0.97a-RC10"); });
    // No program archive and no log: the stored version is the value.
    EXPECT_EQ(value(GameFolderChain::starsectorVersion), QStringLiteral("0.97a-RC10"));

    QFile log(game + QStringLiteral("/starsector.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The version is the part between "Starting Starsector" and "launcher", here 0.98a-RC8.
    log.write("12 [main] INFO  com.fs.starfarer.StarfarerLauncher  - Starting Starsector 0.98a-RC8 launcher\n");
    log.close();
    // The new log is not a settings change, so the cached 0.97a-RC10 would stay without this.
    container.invalidate(GameFolderChain::starsectorVersion);
    EXPECT_EQ(value(GameFolderChain::starsectorVersion), QStringLiteral("0.98a-RC8"));
    // The settings in memory already hold the new version, ahead of the file.
    EXPECT_EQ(container.read(appSettings).lastStarsectorVersion, QStringLiteral("0.98a-RC8"));
    // Compatibility waits for the version, not for the settings file: the file remembers it
    // after its write delay.
    const auto fileText = [&] {
        // Opened anew on each call, so the wait below sees the delayed write when it arrives.
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // These two checks must follow the version read directly; once the write delay has passed, the
    // file holds the new version and they fail.
    EXPECT_TRUE(fileText().contains("0.97a-RC10"));
    EXPECT_FALSE(fileText().contains("0.98a-RC8"));
    EXPECT_TRUE(waitUntil([&] { return fileText().contains("0.98a-RC8"); }));
}

TEST_F(GameFolderChainTest, AGameWithoutJarAndLogReportsBothWithoutNamingFrames) {
    const QString game = makeGameFolder(QStringLiteral("Starsector"));
    change([&](Settings& s) {
        s.gameDir = game;
        s.lastStarsectorVersion = QStringLiteral("0.97a-RC10");
    });
    // Capture starts after the settings change and before the first version read, which makes both
    // failing lookups.
    const LogCapture log;
    EXPECT_EQ(value(GameFolderChain::starsectorVersion), QStringLiteral("0.97a-RC10"));

    // The same lines as when the reads threw, each with its error, but no stack: looking up
    // the frames of an expected outcome costs more than the log gains from them.
    const auto entryOf = [&](LogLevel level, const QString& message) -> const LogEntry* {
        for (const LogEntry& entry : log->entries) {
            if (entry.level == level && entry.message == message) return &entry;
        }
        return nullptr;
    };
    const LogEntry* jar = entryOf(
        LogLevel::error, QStringLiteral("Failed to read starsector version from obf jar, falling back to log."));
    ASSERT_NE(jar, nullptr);
    EXPECT_EQ(jar->error.text(),
              QDir::cleanPath(game + QStringLiteral("/starfarer_obf.jar")) + QStringLiteral(" not found."));
    // The trace must be set and yet hold no frames, which is not the same as an entry without a
    // trace.
    ASSERT_TRUE(jar->stackTrace);
    EXPECT_TRUE(jar->stackTrace->isEmpty());
    // Shows that the missing archive led on to the log before that failed as well.
    EXPECT_NE(entryOf(LogLevel::info, QStringLiteral("Looking through log file for game version.")), nullptr);
    const LogEntry* gameLog = entryOf(LogLevel::warning, QStringLiteral("Failed to read starsector version from log"));
    ASSERT_NE(gameLog, nullptr);
    EXPECT_EQ(gameLog->error.text(),
              QStringLiteral("Reading failed: No such file or directory, path = '%1'").arg(getLogPath(game)));
    ASSERT_TRUE(gameLog->stackTrace);
    EXPECT_TRUE(gameLog->stackTrace->isEmpty());
}

TEST_F(GameFolderChainTest, VmparamsFilesDecideWhetherTheGameFolderIsWritable) {
    const QString game = makeGameFolder(QStringLiteral("Starsector"));
    change([&](Settings& s) { s.gameDir = game; });
    // The folder exists, yet the answer is false: it depends on the vmparams files and not on the
    // folder alone.
    EXPECT_FALSE(value(GameFolderChain::canWriteToStarsectorFolder));  // no vmparams file

    const QString vmparams = writeFile(QStringLiteral("Starsector/vmparams"), "-Xmx4g ");
    // Only the manager is invalidated; the write access below follows because it depends on the
    // manager.
    container.invalidate(vmparamsManagerProvider);
    EXPECT_EQ(value(vmparamsManagerProvider).selectedVmparamsFiles, QStringList{vmparams});
    EXPECT_TRUE(value(GameFolderChain::canWriteToStarsectorFolder));
}

TEST(CanCreateFilesIn, NeedsAnExistingFolderAndLeavesNothingBehind) {
    QTemporaryDir folder;
    EXPECT_TRUE(canCreateFilesIn(folder.path()));
    // Hidden entries are listed too, so a leftover probe file with a leading dot would be found.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_FALSE(canCreateFilesIn(folder.filePath(QStringLiteral("missing"))));
}

}  // namespace
