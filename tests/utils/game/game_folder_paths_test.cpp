/*
 * Checks how the game's folders and files are derived from its root folder, how a default root is
 * suggested, and how a root is accepted. The layout tests compare strings for an explicit platform
 * and touch no disk. The tests on disk use a temporary folder, with a fake platform supplying the
 * registry answer, so both platforms' rules run on one machine. A suggestion and a validation are
 * separate steps: the first needs only a folder, the second also the game's executable.
 */
#include "utils/game/game_folder_paths.h"

#include "utils/platform/fake_platform.h"
#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

// One game folder and the paths expected from it; the platform picks both the separators and the
// folder names.
struct LayoutCase {
    OsPlatform platform;
    const char* gameFolder;
    const char* core;
    const char* mods;
    const char* saves;
    const char* executable;
    const char* jre;
    const char* java;
    const char* log;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << platformName(c.platform).toStdString() << ' ' << c.gameFolder;
}

class GameFolderLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GameFolderLayout, DerivesEveryPartFromTheGameFolder) {
    const auto& c = GetParam();
    const QString game = QString::fromUtf8(c.gameFolder);
    EXPECT_EQ(generateGameCorePath(game, c.platform).toStdString(), c.core);
    EXPECT_EQ(generateModsFolderPath(game, c.platform).toStdString(), c.mods);
    EXPECT_EQ(generateSavesFolderPath(game, c.platform).toStdString(), c.saves);
    EXPECT_EQ(getDefaultGameExecutable(game, c.platform).toStdString(), c.executable);
    EXPECT_EQ(getJreDir(game, c.platform).toStdString(), c.jre);
    // The Java path is built on the result of getJreDir, so a wrong runtime folder fails both this
    // check and the one above.
    EXPECT_EQ(getJavaExecutable(getJreDir(game, c.platform), c.platform).toStdString(), c.java);
    EXPECT_EQ(getLogPath(game, c.platform).toStdString(), c.log);
    EXPECT_FALSE(isGameExecutableADirectory(c.platform));
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, GameFolderLayout,
    ::testing::Values(
        // The core folder keeps the separators it was written with; the rest is normalised.
        LayoutCase{OsPlatform::windows, "C:/Games/Starsector", "C:/Games/Starsector\\starsector-core",
                   "C:\\Games\\Starsector\\mods", "C:\\Games\\Starsector\\saves",
                   "C:\\Games\\Starsector\\starsector.exe", "C:\\Games\\Starsector\\jre",
                   "C:\\Games\\Starsector\\jre\\bin\\java.exe",
                   "C:\\Games\\Starsector\\starsector-core\\starsector.log"},
        LayoutCase{OsPlatform::windows, "D:\\Games\\.\\Starsector\\", "D:\\Games\\.\\Starsector\\starsector-core",
                   "D:\\Games\\Starsector\\mods", "D:\\Games\\Starsector\\saves",
                   "D:\\Games\\Starsector\\starsector.exe", "D:\\Games\\Starsector\\jre",
                   "D:\\Games\\Starsector\\jre\\bin\\java.exe",
                   "D:\\Games\\Starsector\\starsector-core\\starsector.log"},
        LayoutCase{OsPlatform::linux, "/opt/starsector", "/opt/starsector", "/opt/starsector/mods",
                   "/opt/starsector/saves", "/opt/starsector/starsector.sh", "/opt/starsector/jre_linux",
                   "/opt/starsector/jre_linux/bin/java", "/opt/starsector/starsector.log"},
        LayoutCase{OsPlatform::linux, "/opt//starsector/./", "/opt//starsector/./", "/opt/starsector/mods",
                   "/opt/starsector/saves", "/opt/starsector/starsector.sh", "/opt/starsector/jre_linux",
                   "/opt/starsector/jre_linux/bin/java", "/opt/starsector/starsector.log"}));

class GameFolderOnDisk : public TempFolderTest {};

TEST_F(GameFolderOnDisk, DefaultGamePathTakesAnExistingRegistryFolderOnEitherPlatform) {
    FakePlatformScope platform;
    // The temporary folder exists, which is all that is asked of a registry value here; it holds
    // no game files.
    platform->registryValue = path();
    EXPECT_EQ(defaultGamePath(*platform, OsPlatform::windows), path());
    EXPECT_EQ(defaultGamePath(*platform, OsPlatform::linux), path());
}

TEST_F(GameFolderOnDisk, DefaultGamePathFallsBackWhenTheRegistryFolderIsMissingOrUnreadable) {
    const QString windowsFallback = QStringLiteral("C:/Program Files (x86)/Fractal Softworks/Starsector");
    FakePlatformScope platform;
    // Both passes use the same missing folder, so they differ only in whether the lookup throws.
    // An exception must be absorbed and lead to the same fallback: a fixed path on Windows,
    // nothing on Linux.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "lookup throws" : "folder missing");
        platform->registryThrows = throws;
        platform->registryValue = path("gone");
        EXPECT_EQ(defaultGamePath(*platform, OsPlatform::windows), windowsFallback);
        EXPECT_EQ(defaultGamePath(*platform, OsPlatform::linux), std::nullopt);
    }
    // Still set from the last pass; left on, it would hide the case of a lookup that succeeds
    // without finding a value.
    platform->registryThrows = false;
    platform->registryValue = std::nullopt;
    EXPECT_EQ(defaultGamePath(*platform, OsPlatform::windows), windowsFallback);
    // A file is not a game folder.
    platform->registryValue = writeFile("file", "x");
    EXPECT_EQ(defaultGamePath(*platform, OsPlatform::linux), std::nullopt);
}

TEST_F(GameFolderOnDisk, TheRealLinuxPlatformSuggestsNothing) {
    LinuxPlatform linuxPlatform;
    EXPECT_EQ(defaultGamePath(linuxPlatform, OsPlatform::linux), std::nullopt);
}

TEST_F(GameFolderOnDisk, ValidationNeedsTheGameExecutableFile) {
    EXPECT_FALSE(validateGameRootFolderPath(QString()));
    QDir().mkpath(path("empty"));
    EXPECT_FALSE(validateGameRootFolderPath(path("empty")));
    // The Linux name of the executable, as in the layout table. No platform is passed to the
    // validation, unlike in the calls above.
    writeFile("game/starsector.sh", "#!/bin/sh\n");
    EXPECT_TRUE(validateGameRootFolderPath(path("game")));
    EXPECT_TRUE(validateGameRootFolderPath(path("game/")));
    // A folder with the executable's name is not the game.
    QDir().mkpath(path("odd/starsector.sh"));
    EXPECT_FALSE(validateGameRootFolderPath(path("odd")));
    EXPECT_FALSE(validateGameRootFolderPath(path("missing")));
}

TEST_F(GameFolderOnDisk, RulesCsvOnlyWhenTheModHasOne) {
    // The data folder exists but has no campaign/rules.csv, so a partly matching tree must still
    // give nothing.
    QDir().mkpath(path("plain/data"));
    EXPECT_EQ(getRulesCsvInModFolder(path("plain")), std::nullopt);
    const QString rules = writeFile("talker/data/campaign/rules.csv", "id,trigger\n");
    // ASSERT ends the test here if there is no value, because the next check dereferences the
    // optional.
    ASSERT_TRUE(getRulesCsvInModFolder(path("talker")).has_value());
    // Canonical paths resolve links and dots, so two spellings of the same file compare equal. A
    // result naming a missing file would give an empty string and fail.
    EXPECT_EQ(QFileInfo(*getRulesCsvInModFolder(path("talker"))).canonicalFilePath(),
              QFileInfo(rules).canonicalFilePath());
}
