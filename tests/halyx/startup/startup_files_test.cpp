/*
 * Tests the start-up steps that work on files, and the link and lock functions called in the test
 * process itself. The first tests lay out old cache, log and update files, run one clean-up
 * function and compare what is left. The others follow a link from the arguments to its claim, and
 * the lock through its outcomes: fresh, taken over, beside a live instance, and forwarded. For a
 * live instance the test program starts itself a second time, running just the last test.
 */
#include "halyx/settings/settings_test_support.h"
#include "halyx/startup/single_instance.h"
#include "halyx/startup/startup_sequence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class StartupFilesTest : public SettingsFolderTest {
protected:
    QString read(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString config(const QString& name) const { return QDir(configFolder()).filePath(name); }
    // The text that a lock held by this process is expected to contain.
    QString ownPid() const { return QString::number(QCoreApplication::applicationPid()); }
};

TEST_F(StartupFilesTest, LegacyCacheFilesMoveIntoTheCacheFolderAndACachedCopyWins) {
    writeFile(QStringLiteral("config/halyx_version_checker_cache.json"), "old checker");
    writeFile(QStringLiteral("config/Halyx-VRAM_CheckerCache.json"), "old vram");
    // This file exists in both places. The old copy is deleted without overwriting the cached one,
    // so "new vram" has to survive, whereas the version checker's file, found in the old place
    // alone, is moved.
    writeFile(QStringLiteral("config/cache/Halyx-VRAM_CheckerCache.json"), "new vram");

    migrateCacheFiles(configFolder());

    EXPECT_FALSE(QFile::exists(config(QStringLiteral("halyx_version_checker_cache.json"))));
    EXPECT_EQ(read(config(QStringLiteral("cache/halyx_version_checker_cache.json"))), QStringLiteral("old checker"));
    EXPECT_FALSE(QFile::exists(config(QStringLiteral("Halyx-VRAM_CheckerCache.json"))));
    EXPECT_EQ(read(config(QStringLiteral("cache/Halyx-VRAM_CheckerCache.json"))), QStringLiteral("new vram"));
    EXPECT_EQ(countLogLines(QStringLiteral("Migrated halyx_version_checker_cache.json to cache/")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Deleted old Halyx-VRAM_CheckerCache.json (already exists in cache/)")), 1);

    // Nothing left to move: nothing happens, and no cache folder is made for nothing.
    const QString empty = path(QStringLiteral("empty"));
    QDir().mkpath(empty);
    migrateCacheFiles(empty);
    EXPECT_FALSE(QDir(empty).exists(QStringLiteral("cache")));
}

TEST_F(StartupFilesTest, OldLogAndUpdaterFilesAreFoundByTheirOwnNameOnly) {
    // The program's folder itself is named like an updater file: its other files must stay.
    const QString program = path(QStringLiteral("Halyx_self_updater-Halyx-log.log"));
    // Written in a different case than the log file's usual name: it has to be found all the same.
    writeFile(QStringLiteral("Halyx_self_updater-Halyx-log.log/halyx-LOG.log"), "x");
    writeFile(QStringLiteral("Halyx_self_updater-Halyx-log.log/Halyx_self_updater.exe"), "x");
    writeFile(QStringLiteral("Halyx_self_updater-Halyx-log.log/Halyx"), "program");
    writeFile(QStringLiteral("Halyx_self_updater-Halyx-log.log/mods.txt"), "keep");
    // A folder with the name of the log file. The clean-up deletes files, so the folder and its
    // content stay.
    writeFile(QStringLiteral("Halyx_self_updater-Halyx-log.log/Halyx-log.log/inside.txt"), "keep");  // a folder

    cleanUpOldFiles(program);

    // AllEntries lists files and folders together, so the folder named like a log is part of the
    // comparison. Sorting by name makes the order predictable.
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Halyx"), QStringLiteral("Halyx-log.log"), QStringLiteral("mods.txt")}));
    EXPECT_TRUE(QFile::exists(program + QStringLiteral("/Halyx-log.log/inside.txt")));
}

TEST_F(StartupFilesTest, SelfUpdateLeftoversAreDeletedBelowTheProgramFolder) {
    writeFile(QStringLiteral("program/Halyx.delete-me"), "x");
    writeFile(QStringLiteral("program/lib/qt.so.delete-me"), "x");
    writeFile(QStringLiteral("program/lib/qt.so"), "keep");
    // The count covers both levels: one file directly in the folder and one in lib. The file
    // without the .delete-me ending is neither counted nor touched.
    EXPECT_EQ(cleanUpOldUpdateFiles(path(QStringLiteral("program"))), 2);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("program/lib/qt.so"))));
    EXPECT_EQ(countLogLines(QStringLiteral("Cleaned up 2 old update files.")), 1);
}

TEST_F(StartupFilesTest, TheFirstInstallLinkAmongTheArgumentsIsTheLaunchLink) {
    // The scheme must stand at the very start of an argument. A leading blank therefore rules a
    // link out here, although a forwarded link is trimmed when it is drained. Options and links of
    // other schemes are passed over, and a second install link is ignored.
    const struct {
        QStringList arguments;
        std::optional<QString> link;
    } cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral("--flag"), QStringLiteral("https://example.org")}, std::nullopt},
        {{QStringLiteral("x"), QStringLiteral("starsector-mod://install?mod=1"), QStringLiteral("starsector-mod://2")},
         QStringLiteral("starsector-mod://install?mod=1")},
        {{QStringLiteral(" starsector-mod://leading-blank")}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SingleInstanceManager::extractDeepLinkFromArgs(c.arguments), c.link) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(StartupFilesTest, ALaunchLinkIsClaimedOncePerProcess) {
    const QString link = QStringLiteral("starsector-mod://install?mod=a");
    EXPECT_TRUE(SingleInstanceManager::claimLaunchDeepLink(link));
    // The claim is recorded as the process id, a line break and the link. Claiming the same link
    // again in this process finds that record and is refused, while a different link can still be
    // claimed.
    EXPECT_EQ(read(config(QStringLiteral("launch_deeplink.handled"))), ownPid() + QLatin1Char('\n') + link);
    EXPECT_FALSE(SingleInstanceManager::claimLaunchDeepLink(link));
    EXPECT_TRUE(SingleInstanceManager::claimLaunchDeepLink(QStringLiteral("starsector-mod://install?mod=b")));
}

TEST_F(StartupFilesTest, TheLockIsTakenFreshOrFromADeadOwnerAndOnlyItsOwnerOwnsIt) {
    const QString lock = config(QStringLiteral("running.lock"));
    // There is no lock file yet, which is what makes this a fresh start and not a takeover.
    EXPECT_EQ(SingleInstanceManager::acquireLockOrForward(std::nullopt), LockAcquisition::freshStart);
    EXPECT_EQ(read(lock), ownPid());
    EXPECT_TRUE(SingleInstanceManager::ownsLock());

    // An owner that has ended: a process that ran and is gone.
    QProcess finished;
    finished.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(finished.waitForFinished());
    // QProcess reports id 0 once its process has ended, so in that case 999999 is written instead.
    const qint64 deadPid = finished.processId() > 0 ? finished.processId() : 999999;
    writeFile(QStringLiteral("config/running.lock"), QByteArray::number(deadPid));
    // Ownership follows the file's present content: this process took the lock above, but the file
    // now names another id.
    EXPECT_FALSE(SingleInstanceManager::ownsLock());
    // A link is passed along on purpose, to show that a takeover keeps it in this process and does
    // not create the folder for forwarded links.
    EXPECT_EQ(SingleInstanceManager::acquireLockOrForward(QStringLiteral("starsector-mod://x")),
              LockAcquisition::tookOverStaleLock);
    EXPECT_EQ(read(lock), ownPid());
    // Nothing was forwarded to a dead owner.
    EXPECT_FALSE(QDir(config(QStringLiteral("pending_deeplinks"))).exists());

    // Content that is not a number counts as a stale lock as well, not as a fresh start.
    writeFile(QStringLiteral("config/running.lock"), "not a number");
    EXPECT_EQ(SingleInstanceManager::acquireLockOrForward(std::nullopt), LockAcquisition::tookOverStaleLock);
}

TEST_F(StartupFilesTest, ALiveInstanceIsAProcessOfThisSameProgram) {
    EXPECT_TRUE(SingleInstanceManager::isProcessAlive(QCoreApplication::applicationPid()));
    // A live process of another program does not hold the lock for us.
    QProcess other;
    // Runs until it is killed below, so it cannot end in the middle of the checks.
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("infinity")});
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_FALSE(SingleInstanceManager::isProcessAlive(other.processId()));
    // A second run of this very program does.
    QProcess same;
    // The output goes to the null device, because this test does not read it and it would
    // otherwise collect in pipes.
    same.setStandardOutputFile(QProcess::nullDevice());
    same.setStandardErrorFile(QProcess::nullDevice());
    // Starts from the full system environment, since setProcessEnvironment replaces the inherited
    // one and the second instance may need the rest of it to run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HALYX_TEST_SECOND_INSTANCE"), QStringLiteral("1"));
    same.setProcessEnvironment(environment);
    // The same executable, so that it passes as an instance of this program. The filter keeps it
    // from running the whole suite, and this test, once more.
    same.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=StartupFilesTest.StaysAliveAsASecondInstance")});
    ASSERT_TRUE(same.waitForStarted());
    EXPECT_TRUE(SingleInstanceManager::isProcessAlive(same.processId()));
    writeFile(QStringLiteral("config/running.lock"), QByteArray::number(same.processId()));
    // The same live owner is met twice: without a link this start runs beside it, with a link it
    // forwards and should exit. Neither attempt may change the lock, which is checked at the end.
    EXPECT_EQ(SingleInstanceManager::acquireLockOrForward(std::nullopt), LockAcquisition::coexistingInstance);
    EXPECT_EQ(SingleInstanceManager::acquireLockOrForward(QStringLiteral("starsector-mod://install?mod=z")),
              LockAcquisition::forwardedAndShouldExit);
    const QStringList pending = QDir(config(QStringLiteral("pending_deeplinks"))).entryList(QDir::Files);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(read(config(QStringLiteral("pending_deeplinks/")) + pending.first()),
              QStringLiteral("starsector-mod://install?mod=z"));
    EXPECT_EQ(read(config(QStringLiteral("running.lock"))), QString::number(same.processId()));
    same.kill();
    other.kill();
    same.waitForFinished();
    other.waitForFinished();
}

// Not a test of its own: the second instance that the test above starts. It lives until that
// test ends it (or its input closes with it), however long the checks take on a busy machine.
TEST_F(StartupFilesTest, StaysAliveAsASecondInstance) {
    // In an ordinary run of the suite the variable is not set, and waiting for the end of the
    // input could then block the whole run.
    if (!qEnvironmentVariableIsSet("HALYX_TEST_SECOND_INSTANCE")) {
        GTEST_SKIP() << "the second instance of ALiveInstanceIsAProcessOfThisSameProgram, started by it";
    }
    QFile input;
    ASSERT_TRUE(input.open(stdin, QIODevice::ReadOnly));
    // Returns once the input is closed. The starting test holds the other end of the pipe, so this
    // process ends with it even if it is never killed.
    input.readAll();
}

}  // namespace
