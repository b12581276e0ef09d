/*
 * Checks file writes that either take effect whole or leave the old file as it was. New content is
 * gathered in a temporary file beside the target, which then takes the target's place, so the
 * tests look both at the content and at the folder, where nothing extra may remain. They cover
 * plain, new-file, copied, linked and piecewise writes, failures such as a full disk, and the
 * removal of temporary files whose writing process has ended.
 */
#include "utils/store/atomic_write.h"

#include "support/small_tmpfs.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// Gives a marker text when the file cannot be opened, so that a missing file is not mistaken for
// an empty one.
QByteArray writtenBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Hidden entries are included because the temporary files start with a dot and would otherwise be
// overlooked. Sorting by name lets the list be compared directly.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class AtomicWrite : public TempFolderTest {};

}  // namespace

TEST_F(AtomicWrite, ReplacesTheContentKeepsThePermissionsAndLeavesNothingBeside) {
    const QString file = writeFile(QStringLiteral("store.json"), "old content");
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));

    writeFileAtomically(file, "new");
    EXPECT_EQ(writtenBytes(file), "new");
    // The comparison is limited to these bits, since Qt also reports flags for the current user.
    // The owner's two must be set and those of group and others clear.
    const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(file) & (others | QFile::ReadOwner | QFile::WriteOwner),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(entries(path()), QStringList{QStringLiteral("store.json")});

    // Empty content for a new path must still create the file.
    writeFileAtomically(path(QStringLiteral("fresh.json")), "");
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("fresh.json"))).isFile());
    EXPECT_EQ(writtenBytes(path(QStringLiteral("fresh.json"))), "");
}

TEST_F(AtomicWrite, ALinkStaysALinkAndTheFileItPointsToIsReplaced) {
    const QString real = writeFile(QStringLiteral("real/settings.json"), "old");
    const QString link = path(QStringLiteral("settings.json"));
    ASSERT_TRUE(QFile::link(real, link));

    // Renaming a new file over the link itself would turn it into a plain file, so the write has
    // to follow the link and replace what it points to.
    writeFileAtomically(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(writtenBytes(real), "new");
}

TEST_F(AtomicWrite, ANamedTemporaryFileIsReplacedUsedAndGone) {
    const QString file = writeFile(QStringLiteral("store.json"), "old");
    // Longer than the new content, so remains of it would show if the file were not emptied before
    // use.
    const QString temporary = writeFile(QStringLiteral("store.json.tmp"), "a leftover of a killed write, longer");

    writeFileAtomically(file, "new", temporary);
    EXPECT_EQ(writtenBytes(file), "new");
    EXPECT_EQ(entries(path()), QStringList{QStringLiteral("store.json")});
}

TEST_F(AtomicWrite, ANewFileNeverReplacesOneThatExists) {
    const QString taken = writeFile(QStringLiteral("running.lock"), "4242");
    // A name that is taken is reported by the return value and not by an exception, so callers
    // have to look at it.
    EXPECT_FALSE(writeNewFileAtomically(taken, "1"));
    EXPECT_EQ(writtenBytes(taken), "4242");

    EXPECT_TRUE(writeNewFileAtomically(path(QStringLiteral("free.lock")), "1"));
    EXPECT_EQ(writtenBytes(path(QStringLiteral("free.lock"))), "1");
    EXPECT_EQ(entries(path()), (QStringList{QStringLiteral("free.lock"), QStringLiteral("running.lock")}));
}

// A write that does not wait for the disk still never shows a reader part of the file: each read
// finds nothing yet, or one of the contents whole.
TEST_F(AtomicWrite, AWriteNotWaitedOntoTheDiskIsStillSeenWholeOrNotAtAll) {
    const QString file = path(QStringLiteral("running.lock"));
    // The two contents differ in letter and length, so a cut or mixed read equals neither of them.
    const QByteArray first(200 * 1024, 'a');
    const QByteArray second(300 * 1024, 'b');
    // Shared with the reader thread, hence atomic.
    std::atomic<bool> done = false;
    std::atomic<int> partial = 0;
    std::atomic<int> seen = 0;
    std::thread reader([&] {
        while (!done) {
            QFile reading(file);
            // Until the first write there is no file to open; that is a permitted outcome and is
            // not counted as a look.
            if (!reading.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = reading.readAll();
            ++seen;
            if (bytes != first && bytes != second) ++partial;
        }
    });
    ASSERT_TRUE(writeNewFileAtomically(file, first, FlushToDisk::no));
    EXPECT_FALSE(writeNewFileAtomically(file, second, FlushToDisk::no));
    // Writes go on until the reader has looked many times while they ran; an even number of
    // rounds ends on the first content.
    for (int round = 0; round < 200 || seen < 20 || round % 2 != 0; ++round) {
        // Even rounds write the second content and odd rounds the first. Stopping at a count of
        // 200, for instance, means that round 199 came last and left `first`.
        writeFileAtomically(file, round % 2 ? first : second, {}, FlushToDisk::no);
    }
    // The reader loops until this is set, and must be joined before its final counts are checked
    // and the locals it refers to go away.
    done = true;
    reader.join();
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(writtenBytes(file), first);
    EXPECT_EQ(entries(path()), QStringList{QStringLiteral("running.lock")});
}

TEST_F(AtomicWrite, ACopyKeepsTheSourcesBytesAndPermissions) {
    // 17 bytes more than a whole number of megabytes, so a copy made in large blocks ends with a
    // short one.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    const QString source = writeFile(QStringLiteral("from/big.bin"), big);
    ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::ExeOwner));
    const QString target = writeFile(QStringLiteral("to/big.bin"), "older copy");

    copyFileAtomically(source, target);
    EXPECT_EQ(writtenBytes(target), big);
    // A newly written file has no execute bit of its own, so finding it here shows that the
    // permissions came from the source and not from the older copy.
    EXPECT_TRUE(QFile::permissions(target) & QFile::ExeOwner);
    EXPECT_EQ(entries(path(QStringLiteral("to"))), QStringList{QStringLiteral("big.bin")});
}

TEST_F(AtomicWrite, PiecesArePutInPlaceOnlyByCommit) {
    const QString file = writeFile(QStringLiteral("pack.zip"), "the earlier download");
    {
        // This writer is never committed: leaving the block destroys it, which removes the part
        // file and keeps the earlier download.
        AtomicFileWriter writer(file, file + QStringLiteral(".part"));
        writer.write("cut ");
        writer.write("off");
        // The pieces can be read from the part file before any commit, so they are not merely
        // collected in memory.
        EXPECT_EQ(writtenBytes(file + QStringLiteral(".part")), "cut off");
    }
    EXPECT_EQ(writtenBytes(file), "the earlier download");
    EXPECT_EQ(entries(path()), QStringList{QStringLiteral("pack.zip")});

    AtomicFileWriter writer(file);
    writer.write("whole ");
    writer.write("file");
    writer.commit();
    EXPECT_EQ(writtenBytes(file), "whole file");
    EXPECT_EQ(entries(path()), QStringList{QStringLiteral("pack.zip")});
    // A writer can be committed once. A second commit is a mistake of the caller, so it is a
    // logic_error and not a file error.
    EXPECT_THROW(writer.commit(), std::logic_error);
}

TEST_F(AtomicWrite, ALinkIsCopiedAsALinkOverWhatWasThere) {
    writeFile(QStringLiteral("mods/real.txt"), "content");
    const QString source = path(QStringLiteral("mods/pointer"));
    // The link stores a relative name, so what it points to depends on the folder it lies in.
    ASSERT_TRUE(QFile::link(QStringLiteral("real.txt"), source));
    const QString target = writeFile(QStringLiteral("elsewhere/copy"), "a file in the way");

    copyLinkAtomically(source, target);
    // The same text: beside the copy it names a file of the copy's folder.
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    EXPECT_EQ(QFileInfo(target).symLinkTarget(), path(QStringLiteral("elsewhere/real.txt")));
    EXPECT_EQ(entries(path(QStringLiteral("elsewhere"))), QStringList{QStringLiteral("copy")});
}

TEST_F(AtomicWrite, FailuresOtherThanAFullDiskCarryTheSystemsError) {
    try {
        writeFileAtomically(path(QStringLiteral("missing/store.json")), "x");
        ADD_FAILURE() << "a file in a missing folder was written";
    } catch (const DiskFullException&) {
        ADD_FAILURE() << "a missing folder is no full disk";
    } catch (const FileSystemException& error) {
        // The write does not create missing parent folders; the system's "no such file or
        // directory" reaches the caller as it is.
        EXPECT_EQ(error.osError(), ENOENT);
    }
    try {
        copyFileAtomically(path(QStringLiteral("nothing.bin")), path(QStringLiteral("copy.bin")));
        ADD_FAILURE() << "a missing file was copied";
    } catch (const FileSystemException& error) {
        // The error names the source, the file that could not be read, and not the target.
        EXPECT_EQ(error.path(), path(QStringLiteral("nothing.bin")));
    }
    // A folder in the file's place cannot be replaced; the temporary file goes.
    QDir().mkpath(path(QStringLiteral("taken.json")));
    EXPECT_THROW(writeFileAtomically(path(QStringLiteral("taken.json")), "x"), FileSystemException);
    EXPECT_EQ(entries(path()), (QStringList{QStringLiteral("taken.json")}));
}

// On a full disk every kind of write fails with the disk named, the old file stays whole and
// no temporary file is left behind, whether nothing fits or the write breaks off part-way.
TEST_F(AtomicWrite, OnAFullDiskTheOldFileStaysAndTheErrorNamesTheFolder) {
    struct Case {
        const char* name;
        // Bytes left free once the disk is filled: 0 leaves no room for any content, while 32 KiB
        // lets a 256 KiB write begin and then break off.
        qint64 leaveFree;
        std::function<void(const QString& target, const QString& outside)> write;
    };
    const QByteArray big(256 * 1024, 'n');
    const std::vector<Case> cases = {
        {"replace, nothing fits", 0,
         [&](const QString& target, const QString&) { writeFileAtomically(target, "new"); }},
        {"replace, breaks off part-way", 32 * 1024,
         [&](const QString& target, const QString&) { writeFileAtomically(target, big); }},
        {"replace through a named temporary file", 0,
         [&](const QString& target, const QString&) { writeFileAtomically(target, "new", target + ".tmp"); }},
        {"new file", 0, [&](const QString& target, const QString&) { writeNewFileAtomically(target + ".new", "new"); }},
        {"new file, not waited onto the disk", 0,
         [&](const QString& target, const QString&) {
             writeNewFileAtomically(target + ".new", "new", FlushToDisk::no);
         }},
        {"replace, not waited onto the disk", 32 * 1024,
         [&](const QString& target, const QString&) { writeFileAtomically(target, big, {}, FlushToDisk::no); }},
        {"copy", 32 * 1024,
         [&](const QString& target, const QString& outside) { copyFileAtomically(outside, target); }},
        {"in pieces", 32 * 1024,
         [&](const QString& target, const QString&) {
             AtomicFileWriter writer(target, target + ".part");
             // Eight pieces of 256 / 8 = 32 KiB each against 32 KiB free, so the pieces cannot all
             // fit and the failure comes at the latest at the commit.
             for (int i = 0; i < 8; ++i) writer.write(big.left(big.size() / 8));
             writer.commit();
         }},
    };
    // Kept outside the small disk, so the source of the copy takes none of its space.
    const QString outside = writeFile(QStringLiteral("outside.bin"), big);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up anew for each case, so what one failed write does to the disk cannot affect the
        // next.
        SmallTmpfs disk(path(QStringLiteral("disk")), 512 * 1024);
        SKIP_UNLESS_MOUNTED(disk);
        const QString target = disk.path(QStringLiteral("halyx_settings-v1.json"));
        // Written while there is still room, as the old file that the failing write must leave
        // intact.
        writeFileAtomically(target, "old content");
        disk.fill(c.leaveFree);
        // Listed after the fill, so whatever the fill put there belongs to the expected entries.
        const QStringList before = entries(disk.path());

        try {
            c.write(target, outside);
            ADD_FAILURE() << "the write reported success";
        } catch (const DiskFullException& error) {
            EXPECT_EQ(error.folder(), disk.path());
            EXPECT_EQ(error.osError(), ENOSPC);
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("The disk is full: no space left in ") + disk.path()))
                << error.message().toStdString();
        }
        EXPECT_EQ(writtenBytes(target), "old content");
        EXPECT_EQ(entries(disk.path()), before);
    }
}

namespace {

// The id of a process that has ended and been reaped: no process has it now.
qint64 endedProcessId() {
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    EXPECT_TRUE(ended.waitForStarted(10000));
    // Read while it runs: Qt forgets the id once the process has ended.
    const qint64 id = ended.processId();
    // Waiting also reaps the child. Until then it would remain as a zombie whose id still counts
    // as taken.
    EXPECT_TRUE(ended.waitForFinished(10000));
    EXPECT_GT(id, 0);
    return id;
}

}  // namespace

TEST_F(AtomicWrite, ATemporaryFileNamesItsWriterSoThatALaterCleanUpCanTellWhetherItIsAtWork) {
    const QString file = writeFile(QStringLiteral("enabled_mods.json"), "old");
    AtomicFileWriter writer(file);
    writer.write("new");
    QStringList temporaries = entries(path());
    // The temporary file's full name is not known here, so it is found as the one entry left
    // beside the target.
    temporaries.removeAll(QStringLiteral("enabled_mods.json"));
    ASSERT_EQ(temporaries.size(), 1);
    // The writer's process id can be read from the name alone, so another process needs no further
    // record to ask whether that writer still runs.
    EXPECT_EQ(temporaryFileWriter(temporaries.first()), QCoreApplication::applicationPid()) << temporaries.first().toStdString();
    // Its own writer runs: a clean-up leaves it alone while the write goes on.
    EXPECT_TRUE(removeStaleTemporaryFiles(path()).isEmpty());
    writer.commit();
    EXPECT_EQ(writtenBytes(file), "new");
    EXPECT_EQ(entries(path()), QStringList{QStringLiteral("enabled_mods.json")});
}

TEST_F(AtomicWrite, TheCleanUpRemovesOnlyOurTemporaryFilesWhoseWriterIsGone) {
    // One id that no process holds and, below it, the id of this running test, so otherwise equal
    // names differ just in whether their writer is alive.
    const QString dead = QString::number(endedProcessId());
    const QString alive = QString::number(QCoreApplication::applicationPid());
    struct Case {
        QString name;
        bool removed;
    };
    // The names to be removed have one form: a dot, the target's name, ".tmp-", the writer's id,
    // and eight lowercase letters or digits. The near misses each break one part of it: no id, no
    // leading dot, capitals, an extra ending, the id 0, no target name.
    const QList<Case> cases{
        {QStringLiteral(".enabled_mods.json.tmp-") + dead + QStringLiteral("-a1b2c3d4"), true},
        {QStringLiteral(".halyx_settings.json.tmp-") + dead + QStringLiteral("-zzzzzzzz"), true},
        {QStringLiteral(".enabled_mods.json.tmp-") + alive + QStringLiteral("-a1b2c3d4"), false},
        // Names that are not ours, however close.
        {QStringLiteral(".enabled_mods.json.tmp-a1b2c3d4"), false},
        {QStringLiteral("enabled_mods.json.tmp-") + dead + QStringLiteral("-a1b2c3d4"), false},
        {QStringLiteral(".enabled_mods.json.tmp-") + dead + QStringLiteral("-A1B2C3D4"), false},
        {QStringLiteral(".enabled_mods.json.tmp-") + dead + QStringLiteral("-a1b2c3d4.bak"), false},
        {QStringLiteral(".enabled_mods.json.tmp-0-a1b2c3d4"), false},
        {QStringLiteral(".tmp-") + dead + QStringLiteral("-a1b2c3d4"), false},
        {QStringLiteral("enabled_mods.json"), false},
        {QStringLiteral("readme.txt"), false},
    };
    for (const Case& entry : cases) writeFile(entry.name, "content");
    // A folder and a link named like ours are not files a write of ours left.
    const QString folderLikeOurs = QStringLiteral(".mod.tmp-") + dead + QStringLiteral("-abcdefgh");
    writeFile(folderLikeOurs + QStringLiteral("/inside.txt"), "keep");
    const QString linkLikeOurs = QStringLiteral(".link.tmp-") + dead + QStringLiteral("-abcdefgh");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("readme.txt")), path(linkLikeOurs)));
    // Nothing below the folder is looked at.
    const QString nested = QStringLiteral("Some Mod/.mod_info.json.tmp-") + dead + QStringLiteral("-abcdefgh");
    writeFile(nested, "content");

    QStringList expectedRemoved;
    for (const Case& entry : cases) {
        if (entry.removed) expectedRemoved << entry.name;
    }
    QStringList removed = removeStaleTemporaryFiles(path());
    // The order in which the names are returned is not part of the check, so both lists are sorted
    // before they are compared.
    removed.sort();
    expectedRemoved.sort();
    EXPECT_EQ(removed, expectedRemoved);
    // The disk is checked apart from the returned list, since a name could be reported while its
    // file is still there.
    for (const Case& entry : cases) {
        EXPECT_EQ(QFileInfo::exists(path(entry.name)), !entry.removed) << entry.name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(path(folderLikeOurs + QStringLiteral("/inside.txt"))));
    EXPECT_TRUE(QFileInfo(path(linkLikeOurs)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path(nested)));
    // A folder that is gone has nothing to clean.
    EXPECT_TRUE(removeStaleTemporaryFiles(path(QStringLiteral("missing"))).isEmpty());
}
