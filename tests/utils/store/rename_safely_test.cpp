/*
 * Checks renameSafely on real files, within one file system and across two. A successful call
 * returns the target path as it was given and leaves the content there, with the source gone
 * unless both paths name the same file. Between file systems the move becomes a copy followed by a
 * delete, so the tests also look at links and at what remains when the copy fails. Failures arrive
 * as exceptions whose text is compared.
 */
#include "utils/store/atomic_write.h"

#include "support/small_tmpfs.h"
#include "support/test_support.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class RenameSafely : public TempFolderTest {};

TEST_F(RenameSafely, OntoItselfHoweverWrittenDoesNothing) {
    const QString file = writeFile("a/b/file.txt", "content");
    // The folder a/x does not exist, so the second spelling matches the file only once ".." and
    // "." are resolved in the path text itself.
    const QString sameFile[] = {path("a//b/file.txt"), path("a/x/../b/./file.txt")};
    for (const QString& target : sameFile) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(renameSafely(file, target), target);
        EXPECT_TRUE(QFileInfo::exists(file));
        // Creating the target's parent folders before noticing that the paths are equal would
        // leave a/x behind.
        EXPECT_FALSE(QFileInfo::exists(path("a/x")));
    }
}

TEST_F(RenameSafely, CreatesTheTargetFolderAndReplacesATargetFile) {
    const QString file = writeFile("file.txt", "new");
    const QString target = path("deep/er/renamed.txt");
    EXPECT_EQ(renameSafely(file, target), target);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(readAsStringSyncAllowingMalformed(target), "new");

    // The target now exists from the first move, so this one has to replace it.
    const QString other = writeFile("other.txt", "newer");
    renameSafely(other, target);
    EXPECT_EQ(readAsStringSyncAllowingMalformed(target), "newer");
}

TEST_F(RenameSafely, AMissingFileFails) {
    try {
        renameSafely(path("missing.txt"), path("x.txt"));
        ADD_FAILURE() << "no error";
    } catch (const FileSystemException& error) {
        EXPECT_EQ(error.path(), path("missing.txt"));
        EXPECT_TRUE(error.message().startsWith("Source file does not exist."));
    }
}

TEST_F(RenameSafely, AcrossFileSystemsCopiesAndDeletes) {
    // /dev/shm is a memory file system on Linux, so a rename to it crosses devices.
    QTemporaryDir memory(QStringLiteral("/dev/shm/halyx-test-XXXXXX"));
    if (!memory.isValid()) GTEST_SKIP() << "no /dev/shm";
    const QString file = writeFile("file.txt", "moved across");
    const QString target = memory.filePath("sub/file.txt");
    EXPECT_EQ(renameSafely(file, target), target);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(readAsStringSyncAllowingMalformed(target), "moved across");
}

TEST_F(RenameSafely, ALinkAcrossFileSystemsMovesTheLinkItself) {
    SmallTmpfs disk(path("disk"));
    SKIP_UNLESS_MOUNTED(disk);
    writeFile("data/real.txt", "what the link points to");
    const QString link = path("data/link.txt");
    // The link's text is relative, so it is resolved against whichever folder holds the link.
    // After the move it points to moved/real.txt, where no file exists, and the move must succeed
    // regardless.
    ASSERT_TRUE(QFile::link(QStringLiteral("real.txt"), link));
    const QString target = disk.path("moved/link.txt");
    EXPECT_EQ(renameSafely(link, target), target);
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(target), disk.path("moved/real.txt"));
    // exists() follows links, so isSymLink() is what tells whether the link itself has gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path("data/real.txt")));
}

TEST_F(RenameSafely, AcrossFileSystemsOntoAFullDiskKeepsTheOriginalAndSaysTheDiskIsFull) {
    SmallTmpfs disk(path("disk"), 256 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    const QString file = writeFile("mod/graphics/ship.png", QByteArray(100 * 1024, 's'));
    // The folder is made while there is still room, so that the failure comes from writing the
    // file.
    QDir().mkpath(disk.path("mods/Mod/graphics"));
    // The 100 KiB file would fit on the empty 256 KiB disk, so the copy fails only because of this
    // filling.
    disk.fill(16 * 1024);
    const QString target = disk.path("mods/Mod/graphics/ship.png");
    try {
        renameSafely(file, target);
        ADD_FAILURE() << "the copy onto a full disk reported success";
    } catch (const DiskFullException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The disk is full: no space left in ") +
                                       disk.path("mods/Mod/graphics") + QStringLiteral(" (writing ship.png)."));
    }
    EXPECT_EQ(readAsStringSyncAllowingMalformed(file).size(), 100 * 1024);
    // Hidden entries are listed too, so a partial copy under a dotted name would also be found.
    EXPECT_TRUE(QDir(disk.path("mods/Mod/graphics")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
