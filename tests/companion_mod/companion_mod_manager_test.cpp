/*
 * Checks the installation of the companion mod into the game's mods folder and the list of
 * replaced portraits it is given. A set-up copies the files, stamps mod_info.json, enables the mod
 * and writes an empty replacement list, and the tests read the outcome back from disk and from the
 * container. The manager comes from a provider, so one test can swap in a manager with a source
 * folder of its own. Failures arrive as exceptions whose messages are compared.
 */
#include "companion_mod/companion_mod_manager.h"

#include "halyx/state/game_folder_chain.h"
#include "portraits/portraits_test_support.h"

#include <gtest/gtest.h>

namespace {

// Copies from a folder of the test's own, so that a copy can be made to fail.
class FolderCompanionModManager final : public CompanionModManager {
public:
    explicit FolderCompanionModManager(QString folder) : folder_(std::move(folder)) {}
    QString sourceFolder() const override { return folder_; }

private:
    QString folder_;
};

class CompanionModManagerTest : public PortraitsFixture {
protected:
    // Read from the provider at each call, so a manager set during a test is used from then on.
    CompanionModManager& manager() { return *container->read(companionModManagerProvider); }
    // Unlike googletest's SetUp(), this runs only where a test calls it. A failure of the task
    // comes out of here as an exception.
    void setUp() { waitForTask(manager().fullySetUpCompanionMod(*container)); }
    // Looks the mod up by id alone and gives the first match, so callers also compare the folder
    // to tell the installed mod from a copy.
    std::optional<ModVariant> enabledCompanionVariant() {
        for (const ModVariant& variant : container->read(ModState::enabledModVariants)) {
            if (variant.modInfo.id == QLatin1String(CompanionModManager::modId)) return variant;
        }
        return std::nullopt;
    }
};

TEST_F(CompanionModManagerTest, ASetUpInstallsStampsAndEnablesTheModAndKeepsImportedFiles) {
    startGame();
    setUp();
    const Json info = companionModInfo();
    EXPECT_EQ(info["id"], "oxle_halyx_companion");
    EXPECT_EQ(info["version"], "1.0.4");
    EXPECT_EQ(info["gameVersion"], "0.98a-RC8");
    // The asset's own keys keep their place; the file is indented by two.
    EXPECT_EQ(info.begin().key(), "id");
    EXPECT_TRUE(readAllBytes(companionFolder() + QStringLiteral("/mod_info.json")).startsWith("{\n  \"id\""));
    ASSERT_TRUE(enabledCompanionVariant());
    EXPECT_EQ(QDir::cleanPath(enabledCompanionVariant()->modFolder), QDir::cleanPath(companionFolder()));
    EXPECT_TRUE(enabledIdsOnDisk().contains(QStringLiteral("oxle_halyx_companion")));
    // The replacement list is written, empty, once the mod is there.
    EXPECT_EQ(replacementList(), Json::parse(R"({"replacements": []})"));

    // The second set-up runs over an existing installation. A file the source does not have must
    // survive it, while a shipped file edited by hand must be overwritten.
    const QString imported = writeFile(QStringLiteral("Starsector/mods/Halyx-Mod/graphics/portraits/imported/a.png"),
                                       QByteArrayLiteral("mine"));
    writeFile(QStringLiteral("Starsector/mods/Halyx-Mod/README.md"), QByteArrayLiteral("changed by hand"));
    setUp();
    EXPECT_EQ(readAllBytes(imported), QByteArrayLiteral("mine"));
    EXPECT_NE(readAllBytes(companionFolder() + QStringLiteral("/README.md")), QByteArrayLiteral("changed by hand"));
    // A temporary file still there would mean that a copy was begun but not finished.
    EXPECT_TRUE(leftoverTemporaries().isEmpty()) << leftoverTemporaries().join(QLatin1Char(' ')).toStdString();
}

TEST_F(CompanionModManagerTest, ACopyOfTheSameIdElsewhereIsNeverEnabled) {
    // Shares the companion's id but has a higher version, so choosing by id and highest version
    // would pick the wrong folder.
    addVariant(QStringLiteral("Companion-Fork"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("oxle_halyx_companion"), QStringLiteral("9.0.0")));
    startGame();
    setUp();
    ASSERT_TRUE(enabledCompanionVariant());
    EXPECT_EQ(QDir::cleanPath(enabledCompanionVariant()->modFolder), QDir::cleanPath(companionFolder()));
    // The higher-versioned fork is disabled the game's way, by its renamed descriptor.
    EXPECT_TRUE(exists(QStringLiteral("Companion-Fork/mod_info.json.disabled")));
    const std::optional<LoadedCompanionMod> loaded = getLoadedCompanionMod(*container);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(QDir::cleanPath(loaded->variant.modFolder), QDir::cleanPath(companionFolder()));
}

TEST_F(CompanionModManagerTest, AFailedCopyTriesEveryFileFailsTheSetUpAndTearsNothing) {
    startGame();
    // The first set-up uses the regular source, so the failing one below meets a complete
    // installation.
    setUp();
    const QByteArray stamped = readAllBytes(companionFolder() + QStringLiteral("/mod_info.json"));
    // The source has two files; the target of one of them is a folder, which no rename replaces.
    writeFile(QStringLiteral("source/mod_info.json"), QByteArrayLiteral(R"({"id": "x", "name": "Halyx Companion"})"));
    writeFile(QStringLiteral("source/data/a.txt"), QByteArrayLiteral("new a"));
    writeFile(QStringLiteral("source/data/b.txt"), QByteArrayLiteral("new b"));
    QDir().mkpath(companionFolder() + QStringLiteral("/data/a.txt/inside"));
    // From here on manager() returns the one that copies from the source folder made above.
    container->notifier(companionModManagerProvider).set(std::make_shared<FolderCompanionModManager>(path("source")));
    try {
        setUp();
        // Reached only if nothing was thrown; without it a set-up that wrongly succeeds would pass
        // unnoticed.
        ADD_FAILURE() << "the set-up succeeded";
    } catch (const std::exception& error) {
        // The count of one shows that the blocked file alone failed and that the copying did not
        // stop there.
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("1 files could not be copied"));
    }
    // The other files were still copied, each whole; mod_info.json kept its stamped form.
    EXPECT_EQ(readAllBytes(companionFolder() + QStringLiteral("/data/b.txt")), QByteArrayLiteral("new b"));
    // The file holds the source's bytes exactly, with no version added: the failed copy ended the
    // set-up before the stamping.
    EXPECT_EQ(readAllBytes(companionFolder() + QStringLiteral("/mod_info.json")),
              QByteArrayLiteral(R"({"id": "x", "name": "Halyx Companion"})"));
    EXPECT_NE(stamped, QByteArray());
    EXPECT_TRUE(leftoverTemporaries().isEmpty()) << leftoverTemporaries().join(QLatin1Char(' ')).toStdString();
}

// Takes the two missing preconditions in turn: first no game folder is known, then the game is
// there but the companion mod was never copied.
TEST_F(CompanionModManagerTest, WithoutAGameFolderTheSetUpFailsAndTheListIsNotWritten) {
    try {
        waitForTask(manager().fullySetUpCompanionMod(*container));
        ADD_FAILURE() << "the set-up succeeded";
    } catch (const std::exception& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Game mods folder not configured"));
    }
    startGame();
    try {
        waitForTask(manager().updateImageReplacementsConfig(*container, {}));
        ADD_FAILURE() << "the list was written";
    } catch (const std::exception& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Halyx companion mod not found. Please copy the mod first."));
    }
    // Neither failed call may leave a folder behind that could pass for an installed mod.
    EXPECT_FALSE(QFileInfo::exists(companionFolder()));
}

TEST_F(CompanionModManagerTest, TheListHasOneEntryPerOriginalPathWithForwardSlashes) {
    PortraitReplacements stored;
    // Only the relative path and the hash vary; the middle value is a filler that plays no part in
    // the expected list.
    const auto saved = [](const char* relative, const char* hash) {
        return SavedPortrait{QString::fromLatin1(relative), QStringLiteral("/x"), QString::fromLatin1(hash)};
    };
    // In each pair the original comes first and its replacement second. The backslashes have to
    // become forward slashes, or this path would not match the one stored under h3.
    stored.insert(QStringLiteral("h1"), {saved("graphics\\portraits\\a.png", "h1"), saved("graphics\\b.png", "r1")});
    stored.insert(QStringLiteral("h2"), {saved("graphics/c.png", "h2"), saved("graphics/d.png", "r2")});
    // Another image at the first one's path: the later replacement, at the first place.
    stored.insert(QStringLiteral("h3"), {saved("graphics/portraits/a.png", "h3"), saved("graphics/e.png", "r3")});
    // Three stored pairs give two entries. The first one starts as a.png to b.png, and h3 then
    // changes its target to e.png without moving it behind c.png.
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("graphics/portraits/a.png"), QStringLiteral("graphics/e.png")},
        {QStringLiteral("graphics/c.png"), QStringLiteral("graphics/d.png")}};
    EXPECT_EQ(CompanionModManager::replacementPaths(stored), expected);
}

}  // namespace
