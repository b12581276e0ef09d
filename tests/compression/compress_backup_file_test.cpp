/*
 * Checks that a backup copy is packed into a 7z archive beside it and removed only once that has
 * worked. The tests run the real 7-Zip to look inside the archives and read the captured log for
 * the outcome. Packing can be held back during start; copies handed over meanwhile wait for the
 * release, and later ones are packed within the call. The last two tests belong together: one
 * starts this same program again to run the other, and checks that a packing under way is
 * completed before the program ends.
 */
#include "compression/compress_backup_file.h"

#include "utils/platform/fake_platform.h"
#include "utils/store/store_test_support.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <optional>

namespace {

// With -so the content goes to standard output with nothing between entries, so the result equals
// the file only if the archive holds a single one. If 7-Zip fails or takes longer than 30 seconds,
// the result is empty or cut short and the caller's comparison fails.
QByteArray unpackOnlyEntry(const QString& archive, QStringList* names = nullptr) {
    if (names) {
        QProcess listing;
        listing.start(QStringLiteral(HALYX_SEVEN_ZIP_HINT), {QStringLiteral("l"), QStringLiteral("-slt"), archive});
        listing.waitForFinished(30000);
        for (const QString& line : QString::fromUtf8(listing.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // The prefix "Path = " is 7 characters long, and trimming removes a carriage return at
            // the end. The listing also names the archive itself this way, so callers check that a
            // name is contained rather than compare the whole list.
            if (line.startsWith(QStringLiteral("Path = "))) names->append(line.mid(7).trimmed());
        }
    }
    QProcess process;
    process.start(QStringLiteral(HALYX_SEVEN_ZIP_HINT), {QStringLiteral("x"), archive, QStringLiteral("-so")});
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

class CompressBackupFileTest : public TempFolderTest {
protected:
    LogCapture log;
};

}  // namespace

TEST_F(CompressBackupFileTest, PacksTheBackupAndRemovesTheCopy) {
    const QByteArray content = "{\n  \"name\": \"Dune\"\n}";
    const QString backup = writeFile(QStringLiteral("shelf.json_backup_1.bak"), content);
    // An archive left from before is replaced, not added to.
    writeFile(QStringLiteral("shelf.json_backup_1.7z"), "stale");
    // The archive takes the backup's name with .7z in place of .bak.
    const QString archive = path(QStringLiteral("shelf.json_backup_1.7z"));

    waitForTask(compressBackupFile(backup));

    EXPECT_FALSE(QFileInfo::exists(backup));
    QStringList names;
    EXPECT_EQ(unpackOnlyEntry(archive, &names), content);
    EXPECT_TRUE(names.contains(QStringLiteral("shelf.json_backup_1.bak")));
    EXPECT_TRUE(log->contains(LogLevel::info, QStringLiteral("Compressed backup to ") + archive));
    EXPECT_TRUE(log->messages(LogLevel::warning).isEmpty());
}

TEST_F(CompressBackupFileTest, WhileHeldCopiesStayUntilTheHoldEndsThenArePackedAsTheyCome) {
    // An hour is far longer than the test runs, so only the explicit release can end the hold.
    holdBackupPackingDuringStart(std::chrono::hours(1));
    // The hold applies to the whole process. The guard ends it even when an ASSERT leaves the test
    // early; otherwise the following tests would find their copies held.
    const auto release = qScopeGuard(&releaseHeldBackupPacking);
    const QByteArray content = "{\n  \"name\": \"Dune\"\n}";
    const QString backup = writeFile(QStringLiteral("shelf.json_backup_1.bak"), content);
    const QString removed = writeFile(QStringLiteral("shelf.json_backup_2.bak"), "old");
    const QString archive = path(QStringLiteral("shelf.json_backup_1.7z"));

    // Held: the call returns with the copy as it was.
    waitForTask(compressBackupFile(backup));
    waitForTask(compressBackupFile(removed));
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_FALSE(QFileInfo::exists(archive));
    // One copy goes meanwhile (as one of the oldest backups): nothing is left to pack of it.
    ASSERT_TRUE(QFile::remove(removed));

    releaseHeldBackupPacking();
    // After the release the packing goes on in the background. Both conditions are needed, because
    // the archive exists before the backup is removed.
    EXPECT_TRUE(runUntil([&] { return QFileInfo::exists(archive) && !QFileInfo::exists(backup); }));
    EXPECT_EQ(unpackOnlyEntry(archive), content);
    // The copy that vanished is passed over without an archive, and the last check of the test
    // shows that it causes no warning either.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("shelf.json_backup_2.7z"))));
    EXPECT_TRUE(
        runUntil([&] { return log->contains(LogLevel::info, QStringLiteral("Compressed backup to ") + archive); }));

    // After the hold a copy is packed before the call returns, as always.
    const QString later = writeFile(QStringLiteral("shelf.json_backup_3.bak"), "later");
    waitForTask(compressBackupFile(later));
    EXPECT_FALSE(QFileInfo::exists(later));
    EXPECT_EQ(unpackOnlyEntry(path(QStringLiteral("shelf.json_backup_3.7z"))), "later");
    EXPECT_TRUE(log->messages(LogLevel::warning).isEmpty());
}

TEST_F(CompressBackupFileTest, AFailureIsLoggedAndLeavesTheBackupInPlace) {
    struct Case {
        const char* name;
        // When set, it replaces the path of 7-Zip through a fake platform.
        std::optional<QString> program;  // none: the real 7-Zip
        bool backupExists;
        bool folderAtArchivePath;
    };
    const QList<Case> cases{
        {"7-Zip not installed", QString(), true, false},
        {"7-Zip cannot be started", QStringLiteral("/nonexistent/7zz"), true, false},
        {"7-Zip exits with an error", QStringLiteral("/bin/false"), true, false},
        // 7-Zip writes an empty archive and exits with 1 when it cannot read the file.
        {"the backup cannot be read", std::nullopt, false, false},
        {"the archive's place is taken by a folder", std::nullopt, true, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // All the cases use the same file names and the same log, so each one starts with an empty
        // folder and no entries.
        QDir(path()).removeRecursively();
        QDir().mkpath(path());
        log->entries.clear();
        // Created only for cases that replace the program. It ends with the loop's pass, so the
        // next case gets the real platform back.
        std::optional<FakePlatformScope> platform;
        if (testCase.program) {
            platform.emplace();
            (*platform)->sevenZip = *testCase.program;
        }
        const QString backup = path(QStringLiteral("shelf.json_backup_2.bak"));
        if (testCase.backupExists) writeFile(QStringLiteral("shelf.json_backup_2.bak"), "content");
        const QString archive = path(QStringLiteral("shelf.json_backup_2.7z"));
        if (testCase.folderAtArchivePath) QDir().mkpath(archive);

        waitForTask(compressBackupFile(backup));

        // The backup must be there exactly when it was before, and below its content must be
        // untouched.
        EXPECT_EQ(QFileInfo::exists(backup), testCase.backupExists);
        if (testCase.backupExists) {
            QFile file(backup);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "content");
        }
        // Also covers the empty archive that a failing 7-Zip leaves, which has to be cleaned up.
        // In the last case a folder is at that path, and a folder is not a file.
        EXPECT_EQ(QFileInfo(archive).isFile(), false);
        const QStringList warnings = log->messages(LogLevel::warning);
        // Exactly one warning for each failure; the size is asserted because the first element is
        // read next.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_EQ(warnings[0], QStringLiteral("Could not compress backup '") + backup +
                                   QStringLiteral("', leaving it as-is."));
        for (const auto& entry : log->entries) {
            if (entry.level == LogLevel::warning) {
                EXPECT_TRUE(entry.error.isPresent());
            }
        }
        EXPECT_FALSE(log->contains(LogLevel::info, QStringLiteral("Compressed backup to ")));
    }
}

TEST_F(CompressBackupFileTest, AProgramEndingWhileABackupIsPackedFinishesThePackingFirst) {
    // Big enough that 7-Zip is still at work when the program below reaches its end.
    QByteArray content;
    // The number differs from line to line, which keeps the text from being one repeated line. The
    // largest product is 19999 * 7919 = 158372081, well within an int.
    for (int line = 0; line < 20000; ++line) content += "{\"mod\": " + QByteArray::number(line * 7919) + "}\n";
    const QString backup = writeFile(QStringLiteral("shelf.json_backup_3.bak"), content);
    const QString archive = path(QStringLiteral("shelf.json_backup_3.7z"));

    // Starts this same test program again, limited to the one test below, and passes the backup's
    // path through the environment.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HALYX_TEST_PACK_THEN_END"), backup);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=CompressBackupFileTest.PacksABackupAndEndsAtOnce")});
    ASSERT_TRUE(program.waitForFinished(120000));

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // A skipped test also ends with 0, so the exit code alone proves little; the missing backup
    // and the complete archive show that the packing took place.
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(backup));
    // Compared whole, not printed: the text is long.
    EXPECT_TRUE(unpackOnlyEntry(archive) == content) << "the archive does not hold the whole backup";
}

// Not a test of its own: the program the test above starts. It asks for the packing and ends
// at once, without waiting for it.
TEST_F(CompressBackupFileTest, PacksABackupAndEndsAtOnce) {
    const QString backup = qEnvironmentVariable("HALYX_TEST_PACK_THEN_END");
    // In an ordinary run of all tests the variable is not set and there is nothing to pack.
    if (backup.isEmpty()) GTEST_SKIP() << "the program of AProgramEndingWhileABackupIsPackedFinishesThePackingFirst";
    // The returned task is dropped on purpose: the packing has to be finished by the program's end
    // and not by a caller waiting for it.
    compressBackupFile(backup);
}
