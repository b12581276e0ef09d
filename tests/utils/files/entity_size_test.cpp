/*
 * Builds small folder trees in a temporary folder and checks the size reported for files, folders
 * and links, and the error given when something cannot be read. Failure cases go through a shared
 * helper that turns the thrown exception into its message, so a test can look for the path and the
 * cause. Stopping is checked by exception type alone.
 */
#include "utils/files/entity_size.h"

#include "support/test_support.h"
#include "utils/files/file_system_exception.h"
#include "utils/number_utils.h"

#include <QDir>
#include <QFile>

namespace {

class EntitySize : public TempFolderTest {
protected:
    // The message of the FileSystemException `work` throws; empty when it throws none.
    template <class Work>
    QString failureOf(Work work) {
        // Only FileSystemException is caught; an exception of another type leaves the helper and
        // fails the test. If nothing is thrown, the empty result fails the contains checks as
        // well.
        try {
            work();
        } catch (const FileSystemException& error) {
            return error.message();
        }
        return {};
    }
};

TEST_F(EntitySize, AFileIsItsLengthShownInMegabytes) {
    const QString archive = writeFile("Big Mod 1.2.zip", {});
    QFile file(archive);
    // Sets the length without writing data: 12 * 1024 * 1024 = 12,582,912 bytes, which is exactly
    // 12.00 with 1024-based megabytes.
    ASSERT_TRUE(file.resize(12'582'912));
    EXPECT_EQ(fileSystemEntitySize(archive), 12'582'912);
    EXPECT_EQ(bytesAsReadableMB(fileSystemEntitySize(archive)), QStringLiteral("12.00 MB"));

    EXPECT_EQ(fileSystemEntitySize(writeFile("empty.log", {})), 0);
}

TEST_F(EntitySize, AFolderSumsEveryFileBelowItWithoutFollowingLinks) {
    writeFile("Mod/mod_info.json", QByteArray(100, 'a'));
    writeFile("Mod/.hidden", QByteArray(5, 'h'));
    writeFile("Mod/data/config/settings.json", QByteArray(1000, 'b'));
    writeFile("Mod/graphics/ships/deep/hull.png", QByteArray(20'000, 'c'));
    QDir().mkpath(path("Mod/empty/folder"));
    writeFile("outside/shared.bin", QByteArray(7, 's'));
    // Linked files and folders are not part of the folder, a dangling link adds nothing...
    ASSERT_TRUE(QFile::link(path("outside/shared.bin"), path("Mod/shared-link.bin")));
    ASSERT_TRUE(QFile::link(path("outside"), path("Mod/outside-link")));
    ASSERT_TRUE(QFile::link(path("gone.bin"), path("Mod/data/gone-link.bin")));
    // ...and links back up the tree end the walk instead of repeating it.
    ASSERT_TRUE(QFile::link(path("Mod"), path("Mod/data/loop")));
    ASSERT_TRUE(QFile::link(path("Mod/graphics"), path("Mod/graphics/ships/deep/up")));

    // The sum is 21,105. Following one of the links to shared.bin would add its 7 bytes, and
    // walking a loop would count files twice.
    EXPECT_EQ(fileSystemEntitySize(path("Mod")), 100 + 5 + 1000 + 20'000);
    EXPECT_EQ(fileSystemEntitySize(path("Mod/empty")), 0);
    // A dragged link itself is what the user picked: it counts with its target.
    EXPECT_EQ(fileSystemEntitySize(path("Mod/outside-link")), 7);
}

TEST_F(EntitySize, WhatCannotBeReadFailsWithThePath) {
    QString message = failureOf([&] { fileSystemEntitySize(path("never-there.zip")); });
    EXPECT_TRUE(message.contains(QStringLiteral("never-there.zip"))) << message.toStdString();
}

TEST_F(EntitySize, AnUnreadableFileOrFolderFails) {
    if (rerunWithoutPermissionOverrides()) return;
    writeFile("Mod/mod_info.json", "{}");
    const QString secret = writeFile("Mod/data/secret.bin", "x");
    QFile::setPermissions(secret, QFileDevice::WriteOwner);
    QString message = failureOf([&] { fileSystemEntitySize(path("Mod")); });
    // Readable again before the next step, so that only the folder's own permissions can cause the
    // second failure.
    QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(message.contains(QStringLiteral("Permission denied"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("secret.bin"))) << message.toStdString();

    QFile::setPermissions(path("Mod/data"), QFileDevice::WriteOwner);
    message = failureOf([&] { fileSystemEntitySize(path("Mod")); });
    QFile::setPermissions(path("Mod/data"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(message.contains(QStringLiteral("Cannot list folder"))) << message.toStdString();
}

TEST_F(EntitySize, AStoppedWalkEnds) {
    writeFile("Mod/a.txt", "a");
    std::stop_source stop;
    // The stop is requested before the walk starts, so the result does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(fileSystemEntitySize(path("Mod"), stop.get_token()), HalyxException);
}

}  // namespace
