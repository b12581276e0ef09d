/*
 * Tests reading and editing the fps and vsync values in the game's settings.json, first directly
 * on a file and then through the provider. The file is treated as text matched by regular
 * expressions, so the tests compare raw bytes to show that everything around a value survives.
 * Each test writes its own settings.json below the test folder. The provider tests must also point
 * the game folder there before they load.
 */
#include "dashboard/game_settings.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file can't be opened, the same as for an empty file, so the
// tests check for a missing backup with QFile::exists instead.
QByteArray readGameSettingsBytes(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    return in.readAll();
}

class GameSettingsFileTest : public SettingsFolderTest {
protected:
    // The location matters: with "game" set as the game folder, the provider looks for this very
    // path. A later call in the same test replaces the content.
    QString settingsWith(const QByteArray& content) { return writeFile(QStringLiteral("game/data/config/settings.json"), content); }
};

TEST_F(GameSettingsFileTest, ReadsTheFirstOccurrenceOfEachKey) {
    struct Case {
        const char* content;
        std::optional<qint64> fps;
        std::optional<bool> vsync;
    };
    // The two keys are read independently, so a value that doesn't parse leaves only its own field
    // empty. "True" with a capital is not accepted, and the 21-digit number exceeds qint64, whose
    // largest value has 19 digits, so it yields no value rather than a clamped one.
    const Case cases[] = {
        {"{\n  \"fps\" : 60,\n  \"vsync\":true\n}\n", 60, true},
        {"{\"vsync\": True, \"fps\":144}", 144, std::nullopt},
        {"{\"fps\": 123456789012345678901, \"vsync\": false}", std::nullopt, false},
        {"{\"other\": 1}", std::nullopt, std::nullopt},
        // The first occurrence wins, also in a comment line or a nested block.
        {"{\n# \"fps\": 30\n\"graphics\": {\"vsync\": false},\n\"fps\": 60, \"vsync\": true}", 30, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.content);
        const GameSettings read = readGameSettingsFile(settingsWith(testCase.content));
        EXPECT_EQ(read.fps, testCase.fps);
        EXPECT_EQ(read.vsync, testCase.vsync);
    }
}

TEST_F(GameSettingsFileTest, AnEditChangesOnlyTheValueAndKeepsTheFileBeforeItAsBackup) {
    const QByteArray original = "{\n  # \"fps\" : 30 in a comment\n  \"fps\" : 60,\n\t\"vsync\":false // keep\n}\n";
    const QString file = settingsWith(original);
    const QString backup = file + QStringLiteral(".bak");

    // The edit picks the first match just as the reader does. Here that is the one in the comment
    // line, so 30 becomes 75 and the 60 below stays.
    ASSERT_TRUE(updateGameSettingInFile(file, gameSettingsFpsRegex(), QStringLiteral("75")));
    EXPECT_EQ(readGameSettingsBytes(file), "{\n  # \"fps\" : 75 in a comment\n  \"fps\" : 60,\n\t\"vsync\":false // keep\n}\n");
    EXPECT_EQ(readGameSettingsBytes(backup), original);

    // A second change overwrites the backup with the file as it was before that change.
    const QByteArray beforeSecond = readGameSettingsBytes(file);
    ASSERT_TRUE(updateGameSettingInFile(file, gameSettingsVsyncRegex(), QStringLiteral("true")));
    EXPECT_EQ(readGameSettingsBytes(file), "{\n  # \"fps\" : 75 in a comment\n  \"fps\" : 60,\n\t\"vsync\":true // keep\n}\n");
    EXPECT_EQ(readGameSettingsBytes(backup), beforeSecond);

    // The same value still rewrites the file and refreshes the backup.
    const QByteArray beforeSame = readGameSettingsBytes(file);
    // With the old backup gone, the one compared below must come from this call.
    QFile::remove(backup);
    ASSERT_TRUE(updateGameSettingInFile(file, gameSettingsVsyncRegex(), QStringLiteral("true")));
    EXPECT_EQ(readGameSettingsBytes(file), beforeSame);
    EXPECT_EQ(readGameSettingsBytes(backup), beforeSame);
}

TEST_F(GameSettingsFileTest, AMissingKeyWritesNothingAndMakesNoBackup) {
    const QString file = settingsWith("{\"vsync\": True}\n");
    EXPECT_FALSE(updateGameSettingInFile(file, gameSettingsFpsRegex(), QStringLiteral("75")));
    // The capital "True" doesn't match the vsync pattern, so the key counts as missing although
    // its name is there.
    EXPECT_FALSE(updateGameSettingInFile(file, gameSettingsVsyncRegex(), QStringLiteral("true")));
    EXPECT_EQ(readGameSettingsBytes(file), "{\"vsync\": True}\n");
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));
}

TEST_F(GameSettingsFileTest, AFileThatIsNotUtf8IsNeitherReadNorWritten) {
    // The byte FF can't occur in UTF-8. It comes after a well-formed fps entry, so a match found
    // early must not hide the bad encoding.
    const QByteArray content = "{\"fps\": 60, \"name\": \"\xff\"}";
    const QString file = settingsWith(content);
    EXPECT_THROW(readGameSettingsFile(file), std::exception);
    EXPECT_THROW(updateGameSettingInFile(file, gameSettingsFpsRegex(), QStringLiteral("75")), std::exception);
    EXPECT_EQ(readGameSettingsBytes(file), content);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));
}

TEST_F(GameSettingsFileTest, AReadOnlyFileIsRefusedAndKeepsItsBytesAndMode) {
    // A superuser process can write despite the mode bits, so the expectations below hold only for
    // a process bound by them.
    if (rerunWithoutPermissionOverrides()) return;
    const QByteArray content = "{\"fps\": 60, \"vsync\": false}";
    const QString file = settingsWith(content);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Read back rather than compared with the flags set above, because Qt also reports the current
    // user's own permission bits.
    const QFileDevice::Permissions mode = QFile::permissions(file);
    struct Case {
        QLocale::Language language;
        QString message;
    };
    const Case cases[] = {
        {QLocale::English, QStringLiteral("settings.json is read-only")},
        {QLocale::Chinese, QStringLiteral("settings.json 是只读文件")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.message.toStdString());
        const ScopedAppLanguage language(testCase.language);
        // The pointer comparison below picks the new value, which relies on gameSettingsFpsRegex
        // returning a reference to the same object on each call.
        for (const QRegularExpression* regex : {&gameSettingsFpsRegex(), &gameSettingsVsyncRegex()}) {
            try {
                updateGameSettingInFile(file, *regex, regex == &gameSettingsFpsRegex() ? QStringLiteral("75")
                                                                                        : QStringLiteral("true"));
                // Reached only when nothing was thrown. It records the failure and lets the other
                // cases run.
                ADD_FAILURE() << "the read-only file was written";
            } catch (const FileSystemException& error) {
                EXPECT_TRUE(error.message().startsWith(testCase.message)) << error.message().toStdString();
                EXPECT_EQ(error.path(), file);
            }
        }
    }
    // Checked after four refused edits, two keys in two languages: none may have changed the file
    // or left a backup.
    EXPECT_EQ(readGameSettingsBytes(file), content);
    EXPECT_EQ(QFile::permissions(file), mode);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));
}

class GameSettingsNotifierTest : public GameSettingsFileTest {
protected:
    void TearDown() override {
        // The container is retired before the base class tears down its part. The container
        // reference dangles from here on.
        retireDrained(std::move(owned));
        GameSettingsFileTest::TearDown();
    }
    void useGame() {
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = path(QStringLiteral("game"));
            return changed;
        }));
    }
    // A failed load is rethrown to the caller by the wait, which the missing-file test depends on.
    std::optional<GameSettings> loaded() { return waitForTask(container.future(gameSettingsProvider)); }

    // Must stay declared before the reference, since members are initialised in declaration order
    // and the reference binds to what this points to.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
};

TEST_F(GameSettingsNotifierTest, ChangesAreWrittenAndReadBack) {
    const QString file = settingsWith("{\"fps\" : 60, \"vsync\": false}");
    useGame();
    EXPECT_EQ(loaded(), (GameSettings{false, 60}));
    EXPECT_EQ(container.notifier(gameSettingsProvider).settingsFile(), file);

    // Overlapping edits run one after another: neither write is lost.
    auto fps = container.notifier(gameSettingsProvider).setFps(75);
    auto vsync = container.notifier(gameSettingsProvider).setVsync(true);
    waitForTask(std::move(fps));
    waitForTask(std::move(vsync));
    EXPECT_EQ(readGameSettingsBytes(file), "{\"fps\" : 75, \"vsync\": true}");
    EXPECT_EQ(*container.read(gameSettingsProvider).valueOrNull(), (GameSettings{true, 75}));
}

// No game folder is a valid state without settings, but a set folder without settings.json makes
// the load throw. The second load must not return the first one's empty result.
TEST_F(GameSettingsNotifierTest, NoGameFolderLeavesNoSettingsAndAMissingFileIsAnError) {
    EXPECT_EQ(loaded(), std::nullopt);
    useGame();
    EXPECT_THROW(loaded(), std::exception);
}

}  // namespace
