#include "mod_manager/install/staging_folders.h"

#include "compression/archive_by_signature.h"
#include "mod_manager/install/batch_pre_scanner.h"
#include "mod_manager/install/install_test_support.h"
#include "mod_manager/install/mod_installer.h"

#include <QFile>
#include <QProcess>

#include <algorithm>

namespace {

class StagingFoldersTest : public InstallFixture {
protected:
    QString zippedMod(const QString& id, const QString& version) {
        stageMod(QStringLiteral("src/MyMod"), id, version);
        const QString archive = path(QStringLiteral("MyMod-") + version + QStringLiteral(".zip"));
        packArchive(path(QStringLiteral("src")), archive, {QStringLiteral("MyMod")});
        return archive;
    }
    // Leaves a staging folder as a killed same-version reinstall does: the replaced copy inside.
    QString leftover(const QString& name) {
        writeFile(QStringLiteral("Starsector/mods/") + name + QStringLiteral("/.replaced/MyMod/mod_info.json"),
                  modInfoJson(QStringLiteral("MyMod"), QStringLiteral("1.0")));
        writeFile(QStringLiteral("Starsector/mods/") + name + QStringLiteral("/.replaced/MyMod/data/readme.txt"),
                  "the user's copy");
        return modsFolder + u'/' + name;
    }
    QString trashedReadme(const QString& name) const {
        QFile file(trashFolder + u'/' + name + QStringLiteral("/.replaced/MyMod/data/readme.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(missing)");
    }
};

TEST_F(StagingFoldersTest, OnlyUnclaimedStagingFoldersDirectlyInTheModsFolderGoToTheTrash) {
    const QString left = QStringLiteral(".halyx-staging-0b6e6a70-0000-4000-8000-000000000001");
    const QString leftEmpty = QStringLiteral(".halyx-staging-0b6e6a70-0000-4000-8000-000000000002");
    const QString claimedName = QStringLiteral(".halyx-staging-0b6e6a70-0000-4000-8000-000000000003");
    leftover(left);
    QDir().mkpath(modsFolder + u'/' + leftEmpty);
    leftover(claimedName);
    StagingFolderClaim claim;
    claim.claim(modsFolder + u'/' + claimedName);

    // Look-alikes that are no staging folder of the mods folder.
    const QStringList kept = {
        QStringLiteral(".halyx-staging-file"),  // a file, not a folder
        QStringLiteral(".halyx-staging"),       // no "-" after the prefix's word
        QStringLiteral("halyx-staging-x"),      // no dot
        QStringLiteral(".HALYX-STAGING-x"),     // another letter case
        QStringLiteral(".halyx-staging-link"),  // a link to a folder elsewhere
        QStringLiteral("MyMod"),                // a mod holding such a folder inside
    };
    writeFile(QStringLiteral("Starsector/mods/.halyx-staging-file"), "not a folder");
    QDir().mkpath(modsFolder + QStringLiteral("/.halyx-staging"));
    QDir().mkpath(modsFolder + QStringLiteral("/halyx-staging-x"));
    QDir().mkpath(modsFolder + QStringLiteral("/.HALYX-STAGING-x"));
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    writeFile(QStringLiteral("elsewhere/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(elsewhere, modsFolder + QStringLiteral("/.halyx-staging-link")));
    installMod(QStringLiteral("MyMod"), QStringLiteral("MyMod"), QStringLiteral("1.0"));
    QDir().mkpath(modsFolder + QStringLiteral("/MyMod/.halyx-staging-inner"));

    const QStringList moved = moveLeftoverStagingFoldersToTrash(modsFolder);

    EXPECT_EQ(moved, (QStringList{modsFolder + u'/' + left, modsFolder + u'/' + leftEmpty}));
    EXPECT_EQ(trashedNames(), (QStringList{left, leftEmpty}));
    EXPECT_EQ(trashedReadme(left), QStringLiteral("the user's copy"));
    QStringList expected = kept;
    expected << claimedName;
    expected.sort();
    EXPECT_EQ(modsFolderEntries(), expected);
    EXPECT_TRUE(QFileInfo::exists(modsFolder + QStringLiteral("/MyMod/.halyx-staging-inner")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(modsFolder + u'/' + claimedName + QStringLiteral("/.replaced/MyMod/mod_info.json")));

    // A claim ends with its holder; the folder is a leftover from then on.
    {
        StagingFolderClaim ended;
        ended.claim(modsFolder + u'/' + claimedName);
    }
    EXPECT_EQ(moveLeftoverStagingFoldersToTrash(modsFolder), QStringList{modsFolder + u'/' + claimedName});
    // Nothing left: a second run moves nothing and a missing mods folder is no error.
    EXPECT_TRUE(moveLeftoverStagingFoldersToTrash(modsFolder).isEmpty());
    EXPECT_TRUE(moveLeftoverStagingFoldersToTrash(path(QStringLiteral("no-such-folder"))).isEmpty());
}

TEST_F(StagingFoldersTest, AStagingFolderLockedByAnotherProcessStays) {
    const QString name = QStringLiteral(".halyx-staging-0b6e6a70-0000-4000-8000-000000000004");
    const QString folder = leftover(name);
    // Another process takes the folder's lock as a running install holds it, and keeps it.
    QProcess holder;
    // Without forking: the process that holds the lock is the one the test ends.
    holder.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), QStringLiteral("--no-fork"),
                                           folder + u'/' + QLatin1String(stagingLockFileName), QStringLiteral("sh"),
                                           QStringLiteral("-c"), QStringLiteral("echo locked; exec sleep 120")});
    ASSERT_TRUE(holder.waitForStarted(30000));
    ASSERT_TRUE(runUntil(
        [&] { return holder.readAllStandardOutput().contains("locked") || holder.state() == QProcess::NotRunning; },
        std::chrono::seconds(30)));
    ASSERT_EQ(holder.state(), QProcess::Running);

    EXPECT_TRUE(isStagingFolderLocked(folder));
    EXPECT_TRUE(moveLeftoverStagingFoldersToTrash(modsFolder).isEmpty());
    EXPECT_TRUE(trashedNames().isEmpty());

    // Its process gone, however it went, the lock is gone and the folder is a leftover.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_FALSE(isStagingFolderLocked(folder));
    EXPECT_EQ(moveLeftoverStagingFoldersToTrash(modsFolder), QStringList{folder});
    EXPECT_EQ(trashedReadme(name), QStringLiteral("the user's copy"));
}

TEST_F(StagingFoldersTest, AnInstallRunningMeanwhileKeepsItsStagingFolder) {
    const QString archive = zippedMod(QStringLiteral("MyMod"), QStringLiteral("2.0"));
    auto entry = std::make_shared<BatchEntry>();
    entry->source = archive;
    const auto tool = waitForTask(container.future(archiveProvider));
    BatchPreScanner scanner(tool, {});
    waitForTask(scanner.scanArchive(entry));
    ASSERT_EQ(entry->status, BatchEntryStatus::scanned);
    const ExtractedModInfo mod = entry->scanResult->mods.first();

    // The clean-up runs at every step of the install, while its staging folder exists; and
    // another process, trying the folder's lock, finds it held.
    QStringList movedMeanwhile;
    QStringList stagingSeen;
    QList<int> lockTries;
    const auto cleanUpNow = [&] {
        for (const QString& name : modsFolderEntries()) {
            if (!isStagingFolderName(name)) continue;
            if (!stagingSeen.contains(name)) stagingSeen << name;
            QProcess other;
            other.start(QStringLiteral("flock"),
                        {QStringLiteral("--nonblock"), QStringLiteral("--conflict-exit-code"), QStringLiteral("42"),
                         modsFolder + u'/' + name + u'/' + QLatin1String(stagingLockFileName), QStringLiteral("true")});
            other.waitForFinished(30000);
            lockTries << other.exitCode();
        }
        movedMeanwhile << moveLeftoverStagingFoldersToTrash(modsFolder);
    };
    ModInstaller installer(container);
    const InstallModResult result = waitForTask(installer.installMod(
        mod, loadMods(), entry->scanResult->filePaths, entry->installSource, modsFolder, QStringLiteral("MyMod"),
        [&](const QString&) { cleanUpNow(); }, [&](int, int) { cleanUpNow(); }));

    ASSERT_FALSE(result.err) << exceptionText(result.err).toStdString();
    EXPECT_FALSE(stagingSeen.isEmpty());
    EXPECT_FALSE(lockTries.isEmpty());
    EXPECT_TRUE(std::all_of(lockTries.begin(), lockTries.end(), [](int code) { return code == 42; }))
        << testing::PrintToString(lockTries);
    EXPECT_TRUE(movedMeanwhile.isEmpty()) << movedMeanwhile.join(u',').toStdString();
    EXPECT_TRUE(trashedNames().isEmpty());
    EXPECT_EQ(modsFolderEntries(), QStringList{QStringLiteral("MyMod")});
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod/data/readme.txt")));
}

}  // namespace
