/*
 * Checks how the game's version is found in two places: the launcher class inside
 * starfarer_obf.jar and the launch line of the game's log. The jar tests pack made-up entries with
 * the real 7-Zip and read them back through the same tool, so packing, listing and extraction run
 * for real. Input without a version gives an empty optional, while a missing or unreadable file is
 * a failure, and the tests keep these two outcomes apart. The log tests put their file where
 * getLogPath looks for it.
 */
#include "utils/game/game_version.h"

#include "utils/files/file_system_exception.h"
#include "utils/game/game_folder_paths.h"
#include "support/test_support.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The build supplies this as a string literal. The same tool packs the test jars and is handed to
// the code under test.
const QString sevenZip = QStringLiteral(HALYX_SEVEN_ZIP_HINT);

class GameVersionTest : public TempFolderTest {
protected:
    // Builds "starfarer_obf.jar" in `core` with the given entries, using the real 7-Zip.
    void buildJar(const QString& core, const QList<QPair<QString, QByteArray>>& entries) {
        // The entries are first written as plain files and 7-Zip runs inside that folder, so each
        // one is stored under its relative name, such as com/fs/starfarer/Other.class, and not
        // under the temp folder's path.
        const QString staging = path(QStringLiteral("staging"));
        QStringList names;
        for (const auto& [name, bytes] : entries) {
            writeFile(QStringLiteral("staging/") + name, bytes);
            names << name;
        }
        QDir().mkpath(core);
        QProcess zip;
        zip.setWorkingDirectory(staging);
        // The "--" ends 7-Zip's switch parsing. Without it, an entry called
        // -oStarfarerLauncher.class would be taken for the output folder switch instead of a file
        // to pack.
        zip.start(sevenZip, QStringList{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("--"),
                                        core + QStringLiteral("/starfarer_obf.jar")} +
                                names);
        // This is also false when the tool could not be started. A failed ASSERT leaves only this
        // helper, so the calling test still goes on.
        ASSERT_TRUE(zip.waitForFinished(30000));
        ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    }

    // Waits until the task is done. An exception thrown inside the task comes out of this call,
    // which the tests for a missing and a broken jar rely on.
    std::optional<QString> versionFromJar(const QString& core) {
        return waitForTask(getStarsectorVersionFromObf(core, sevenZip));
    }
};

const QString launcherEntry = QStringLiteral("com/fs/starfarer/StarfarerLauncher.class");

}  // namespace

TEST_F(GameVersionTest, ReadsTheVersionFromTheLauncherClassInTheJar) {
    const QString core = path(QStringLiteral("game"));
    // The other class carries the marker too, with 9.9, so taking the first match in the jar would
    // give the wrong version. The launcher bytes contain NULs, so their length is passed along;
    // without it the array would end after four bytes.
    buildJar(core, {{QStringLiteral("com/fs/starfarer/Other.class"), QByteArray("Starting Starsector 9.9 x")},
                    {launcherEntry, QByteArray("\xca\xfe\xba\xbe\x00\x10Starting Starsector 0.97a-RC11\x00\x08 launcher", 42)}});
    EXPECT_EQ(versionFromJar(core), QStringLiteral("0.97a-RC11"));
}

TEST_F(GameVersionTest, AJarWithoutLauncherClassGivesNone) {
    const QString core = path(QStringLiteral("game"));
    buildJar(core, {{QStringLiteral("com/fs/starfarer/Other.class"), QByteArray("Starting Starsector 0.97a x")}});
    EXPECT_FALSE(versionFromJar(core));
}

TEST_F(GameVersionTest, ALauncherClassWithoutTheMarkerGivesNone) {
    const QString core = path(QStringLiteral("game"));
    buildJar(core, {{launcherEntry, QByteArray("Starsector 0.97a launcher")}});
    EXPECT_FALSE(versionFromJar(core));
}

TEST_F(GameVersionTest, AnEntryNamedLikeASwitchIsStillReadAsAName) {
    const QString core = path(QStringLiteral("game"));
    // Were the name taken for a switch, 7-Zip would extract every entry, the other one first.
    buildJar(core, {{QStringLiteral("+Other.class"), QByteArray("Starting Starsector 1.0 launcher")},
                    {QStringLiteral("-oStarfarerLauncher.class"), QByteArray("Starting Starsector 0.95.1a-RC6 launcher")}});
    // Getting 0.95.1a-RC6 and not 1.0 shows which entry was read. Its name only ends in
    // StarfarerLauncher.class, so the lookup does not insist on the full path in launcherEntry.
    EXPECT_EQ(versionFromJar(core), QStringLiteral("0.95.1a-RC6"));
}

TEST_F(GameVersionTest, AMissingJarFailsNamingIt) {
    const QString core = path(QStringLiteral("empty"));
    QDir().mkpath(core);
    const QString jar = QDir::cleanPath(core + QStringLiteral("/starfarer_obf.jar"));
    try {
        versionFromJar(core);
        FAIL() << "expected a failure";
    } catch (const FileSystemException& error) {
        EXPECT_EQ(error.message(), jar + QStringLiteral(" not found."));
    }
    // The same failure is there to report without a throw, and an expected one names no frames.
    const std::optional<FileSystemException> missing = missingObfJar(core);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message(), jar + QStringLiteral(" not found."));
    EXPECT_TRUE(missing->stackTrace().isEmpty());
    buildJar(core, {{launcherEntry, QByteArray("Starting Starsector 0.97a launcher")}});
    EXPECT_FALSE(missingObfJar(core));
}

TEST_F(GameVersionTest, ABrokenJarFailsWithTheToolsExitCode) {
    const QString core = path(QStringLiteral("game"));
    // The file exists, so the check for a missing jar does not apply and the failure comes from
    // listing it. Only the start of the message is compared, which leaves the exit code open.
    writeFile(QStringLiteral("game/starfarer_obf.jar"), QByteArray("this is not a zip archive at all"));
    try {
        versionFromJar(core);
        FAIL() << "expected a failure";
    } catch (const GameVersionException& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("7z list failed (exit code: "))) << error.message().toStdString();
    }
}

TEST(LauncherClassVersion, TheVersionEndsAtTheFirstCharacterOutsideLettersDigitsDotsAndHyphens) {
    struct Case {
        QByteArray bytes;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QByteArray("Starting Starsector 0.97a-RC11\0rest", 35), QStringLiteral("0.97a-RC11")},
        {QByteArray("Starting Starsector 0.97a-RC11 launcher"), QStringLiteral("0.97a-RC11")},
        {QByteArray("Starting Starsector 0.96a-RC10\x01"), QStringLiteral("0.96a-RC10")},
        {QByteArray("Starting Starsector 0.97a\xff\xfe-RC1 launcher"), QStringLiteral("0.97a")},  // malformed UTF-8
        {QByteArray("\xc3\x28Starting Starsector v.0.9 x"), QStringLiteral(".0.9")},  // from the first digit or dot
        {QByteArray("Starting Starsector launcher"), std::nullopt},
        {QByteArray("no marker 0.97a "), std::nullopt},
        {QByteArray("Starting Starsector"), std::nullopt},  // the marker needs its trailing space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(findStarsectorVersionInLauncherClass(QString::fromUtf8(c.bytes)), c.expected);
    }
    // The text stops right after 0.97a, so no character ends the version. That is a failure,
    // unlike the cases above where no version is found at all.
    EXPECT_THROW(findStarsectorVersionInLauncherClass(QStringLiteral("Starting Starsector 0.97a")), GameVersionException);
}

TEST_F(GameVersionTest, ReadsTheFirstLaunchLineOfTheLog) {
    struct Case {
        const char* name;
        QByteArray log;
        std::optional<QString> expected;
    };
    // The log reader treats malformed bytes differently from the class reader: after 0.97a the bad
    // byte stays in the version as the replacement character U+FFFD, where the class reader stops
    // in front of it.
    const Case cases[] = {
        {"first launch line wins",
         "12 [main] INFO  Starting Starsector 0.97a-RC11 launcher\n"
         "99 [main] INFO  Starting Starsector 0.96a-RC10 launcher\n",
         QStringLiteral("0.97a-RC11")},
        {"a marker without launcher is skipped",
         "1 Starting Starsector\n2 Starting Starsector 0.95a crashed\n3 Starting Starsector 0.95.1a-RC6 launcher\n",
         QStringLiteral("0.95.1a-RC6")},
        {"windows line ends", "a\r\nINFO Starting Starsector 0.97a launcher\r\nb\r\n", QStringLiteral("0.97a")},
        {"malformed bytes", "\xff\xfe garbage\nStarting Starsector 0.97a\xff launcher\n",
         QString::fromUtf8("0.97a\xef\xbf\xbd")},
        {"no launch line", "Loading mods\nStarting game\n", std::nullopt},
        {"empty log", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString game = path(QString::fromLatin1(c.name));
        QDir().mkpath(game);
        // writeFile takes a path below the temp folder, while getLogPath gives one below the game
        // folder. The log's path is therefore made relative to the game folder and then prefixed
        // with that folder's name, which is the case's name.
        writeFile(QDir(game).relativeFilePath(getLogPath(game)).prepend(QString::fromLatin1(c.name) + u'/'), c.log);
        EXPECT_EQ(waitForTask(readStarsectorVersionFromLog(game)), c.expected);
    }
}

TEST_F(GameVersionTest, AMissingLogFails) {
    const QString game = path(QStringLiteral("nothing-here"));
    EXPECT_THROW(waitForTask(readStarsectorVersionFromLog(game)), FileSystemException);
    // Looked up as a value, the same failure comes back without a throw and without frames.
    const GameLogVersion found = waitForTask(lookUpStarsectorVersionInLog(game));
    EXPECT_FALSE(found.version);
    ASSERT_TRUE(found.failure);
    EXPECT_EQ(found.failure->message(),
              QStringLiteral("Reading failed: No such file or directory, path = '%1'").arg(getLogPath(game)));
    EXPECT_TRUE(found.failure->stackTrace().isEmpty());
}

TEST_F(GameVersionTest, ALogThatCannotBeOpenedFailsWithItsStack) {
    const QString game = path(QStringLiteral("game"));
    // A folder where the log belongs: it exists, yet cannot be read as a file.
    QDir().mkpath(getLogPath(game));
    const GameLogVersion found = waitForTask(lookUpStarsectorVersionInLog(game));
    ASSERT_TRUE(found.failure);
    EXPECT_TRUE(found.failure->message().startsWith(QStringLiteral("Reading failed: ")));
    EXPECT_FALSE(found.failure->stackTrace().isEmpty());
}
