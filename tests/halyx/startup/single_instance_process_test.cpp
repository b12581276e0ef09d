/*
 * Tests the single-instance lock between real processes. A helper program is started on the test's
 * configuration folder, tries to take running.lock and prints one result line, which parse() turns
 * into an Outcome. Helpers started by run() have ended by the time their outcome is checked, while
 * startOwner() leaves one alive as the holder of the lock. The tests then compare the outcome with
 * the lock file and the forwarded links in pending_deeplinks. The last test calls the drain and
 * ownership functions in the test process itself.
 */
#include "halyx/settings/settings_test_support.h"
#include "halyx/startup/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Real processes of a small program on the logic library, sharing this test's configuration
// folder, as a second start of Halyx would.
class SingleInstanceProcessTest : public SettingsFolderTest {
protected:
    // The owners are ended before the base class's own tear-down, so they no longer use the
    // configuration folder by then. waitForFinished() comes before delete because destroying a
    // QProcess that is still running is an error Qt warns about.
    void TearDown() override {
        for (QProcess* process : owners) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
        SettingsFolderTest::TearDown();
    }

    // The defaults describe a helper that printed no result line: empty result, pid 0. exitCode is
    // filled in by run(); for an owner from startOwner(), which is still running, it stays -1. The
    // raw output in all serves as the message of a failed check.
    struct Outcome {
        QString result;
        bool owns = false;
        qint64 pid = 0;
        qint64 ms = 0;
        int exitCode = -1;
        QString all;
    };
    // For example, "LockAcquisition.freshStart owns=1 pid=4711 ms=3" gives that result name, owns
    // true, pid 4711 and ms 3. Output without such a line comes back with just the raw text set.
    static Outcome parse(const QString& output) {
        Outcome outcome;
        outcome.all = output;
        static const QRegularExpression line(QStringLiteral(R"((LockAcquisition\.\w+) owns=(\d) pid=(\d+) ms=(\d+))"));
        const QRegularExpressionMatch match = line.match(output);
        if (!match.hasMatch()) return outcome;
        outcome.result = match.captured(1);
        outcome.owns = match.captured(2) == QLatin1String("1");
        outcome.pid = match.captured(3).toLongLong();
        outcome.ms = match.captured(4).toLongLong();
        return outcome;
    }
    // The configuration folder goes first, ahead of the options and links, so that the helper
    // works on the same lock as the test.
    QStringList helperArguments(const QStringList& more) const { return QStringList{configFolder()} + more; }
    // Blocks until the helper has ended, for at most 60 seconds. The output and the exit code are
    // read after that, when both are complete.
    Outcome run(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(HALYX_LINK_HELPER), helperArguments(arguments));
        EXPECT_TRUE(process.waitForFinished(60000));
        Outcome outcome = parse(QString::fromUtf8(process.readAllStandardOutput()));
        outcome.exitCode = process.exitCode();
        return outcome;
    }
    // A live owner of the lock, running until the test ends.
    Outcome startOwner() {
        auto* process = new QProcess;
        // Registered before it is started, so that TearDown() ends the process whatever the checks
        // after this point do.
        owners << process;
        process->start(QStringLiteral(HALYX_LINK_HELPER), helperArguments({QStringLiteral("--stay")}));
        // The output can arrive in pieces, so they are collected here until the last field of the
        // result line has appeared.
        QString output;
        const bool printed = runUntil([&] {
            process->waitForReadyRead(50);
            output += QString::fromUtf8(process->readAllStandardOutput());
            return output.contains(QLatin1String(" ms="));
        }, std::chrono::seconds(60));
        EXPECT_TRUE(printed);
        return parse(output);
    }
    QString read(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString config(const QString& name) const { return QDir(configFolder()).filePath(name); }
    QString lockText() const { return read(config(QStringLiteral("running.lock"))); }
    // Hidden files are listed too, so that a partly written forward, whose name starts with a dot,
    // would show up in the checks.
    QStringList pendingFiles() const {
        return QDir(config(QStringLiteral("pending_deeplinks"))).entryList(QDir::Files | QDir::Hidden);
    }

    QList<QProcess*> owners;
    const QString link = QStringLiteral("starsector-mod://install?mod=https%3A%2F%2Fexample.com%2Fa.zip");
};

TEST_F(SingleInstanceProcessTest, AFreshStartTakesTheLockAndItsOwnIdStaysFresh) {
    QProcess process;
    process.start(QStringLiteral(HALYX_LINK_HELPER), helperArguments({QStringLiteral("--twice")}));
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // With --twice the output also has a bare result line from the second attempt. parse() passes
    // over it, since its pattern needs the owns, pid and ms fields after the result name.
    const Outcome outcome = parse(output);
    EXPECT_EQ(outcome.result, QStringLiteral("LockAcquisition.freshStart")) << output.toStdString();
    EXPECT_TRUE(outcome.owns);
    EXPECT_EQ(lockText(), QString::number(outcome.pid));
    // The lock holding its own id: fresh again, the file unchanged.
    EXPECT_TRUE(output.contains(QStringLiteral("\nLockAcquisition.freshStart\n"))) << output.toStdString();
}

TEST_F(SingleInstanceProcessTest, ALiveOwnerGetsTheLinkAndAStartWithoutOneRunsBeside) {
    const Outcome owner = startOwner();
    ASSERT_EQ(owner.result, QStringLiteral("LockAcquisition.freshStart")) << owner.all.toStdString();

    // The option in front of the link must not keep the link from being found.
    const Outcome forwarding = run({QStringLiteral("--no-sandbox"), link});
    EXPECT_EQ(forwarding.result, QStringLiteral("LockAcquisition.forwardedAndShouldExit")) << forwarding.all.toStdString();
    EXPECT_EQ(forwarding.exitCode, 0);
    EXPECT_FALSE(forwarding.owns);
    const QStringList files = pendingFiles();
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    // The name is made of the forwarding process's id, an underscore and at least 16 digits, as in
    // 4711_1700000000000000.deeplink. The id in it is that of the sender, not of the lock's owner.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^%1_\d{16,}\.deeplink$)").arg(forwarding.pid)).match(files[0]).hasMatch())
        << files[0].toStdString();
    EXPECT_EQ(read(config(QStringLiteral("pending_deeplinks/")) + files[0]), link);

    // Without a link there is nothing to hand over, so this start neither exits as forwarded nor
    // takes the lock. The owner's id and the one waiting link stay as they were.
    const Outcome beside = run({});
    EXPECT_EQ(beside.result, QStringLiteral("LockAcquisition.coexistingInstance"));
    EXPECT_FALSE(beside.owns);  // so it never drains the folder
    EXPECT_EQ(lockText(), QString::number(owner.pid));
    EXPECT_EQ(pendingFiles().size(), 1);
}

TEST_F(SingleInstanceProcessTest, AStaleOrUnreadableLockIsTakenOver) {
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForFinished());
    // Alive for the whole loop but not this program: a live id in the lock is not enough to make
    // its process an owner.
    QProcess foreign;
    foreign.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(foreign.waitForStarted());
    const struct {
        const char* name;
        QByteArray content;
        // Marks content that is no process id. Such a file may be one that its owner is just
        // writing, so it is read again before it is taken over.
        bool retries;
    } cases[]{
        {"dead owner", QByteArray::number(ended.processId()), false},
        {"another program", QByteArray::number(foreign.processId()), false},
        {"empty", QByteArray(), true},
        {"not a number", QByteArray("owner"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("config/running.lock"), c.content);
        const Outcome outcome = run({link});
        EXPECT_EQ(outcome.result, QStringLiteral("LockAcquisition.tookOverStaleLock")) << outcome.all.toStdString();
        EXPECT_TRUE(outcome.owns);
        EXPECT_EQ(lockText(), QString::number(outcome.pid));
        // Five reads 10 ms apart before giving up on the content.
        if (c.retries) {
            // Five reads have four pauses between them, and 4 x 10 ms is 40 ms. It is a lower
            // bound, as a busy machine may take longer.
            EXPECT_GE(outcome.ms, 40);
        }
        // The helper was given a link, but having become the owner it has no one to forward it to.
        EXPECT_TRUE(pendingFiles().isEmpty());
    }
    foreign.kill();
    foreign.waitForFinished();
}

TEST_F(SingleInstanceProcessTest, DrainsTakeOnlyCompleteForwardsAndOwnershipNeedsOurId) {
    writeFile(QStringLiteral("config/pending_deeplinks/1_100.deeplink"), " starsector-mod://one \n");
    writeFile(QStringLiteral("config/pending_deeplinks/1_200.deeplink"), "starsector-mod://two");
    // Blank once trimmed: the file is used up by the drain but yields no link.
    writeFile(QStringLiteral("config/pending_deeplinks/1_300.deeplink"), "  \n");
    writeFile(QStringLiteral("config/pending_deeplinks/notes.txt"), "starsector-mod://three");
    // A forward still being written, marked by the leading dot and the .part ending. The drain
    // must leave it in place, or half a link would be handled.
    writeFile(QStringLiteral("config/pending_deeplinks/.1_400.deeplink.part"), "starsector-mod://half");
    EXPECT_EQ(SingleInstanceManager::drainPendingDeepLinks(),
              (QStringList{QStringLiteral("starsector-mod://one"), QStringLiteral("starsector-mod://two")}));
    EXPECT_EQ(pendingFiles(), (QStringList{QStringLiteral(".1_400.deeplink.part"), QStringLiteral("notes.txt")}));
    // The first drain deleted the files it had read, so a second one finds no links, even though
    // two other files are still in the folder.
    EXPECT_TRUE(SingleInstanceManager::drainPendingDeepLinks().isEmpty());

    // Another process's id in the lock means no ownership, and neither does a lock file that is
    // gone, as checked next.
    writeFile(QStringLiteral("config/running.lock"), "1");
    EXPECT_FALSE(SingleInstanceManager::ownsLock());
    QFile::remove(config(QStringLiteral("running.lock")));
    EXPECT_FALSE(SingleInstanceManager::ownsLock());

    // Both filters have to match, the id and the program name, so a different program that was
    // given the id 42 does not count. /NH leaves out the header lines.
    EXPECT_EQ(SingleInstanceManager::tasklistArguments(42, QStringLiteral("halyx.exe")),
              (QStringList{QStringLiteral("/FI"), QStringLiteral("PID eq 42"), QStringLiteral("/FI"),
                           QStringLiteral("IMAGENAME eq halyx.exe"), QStringLiteral("/NH")}));
}

}  // namespace
