/*
 * Checks moving entries to the trash, deleting trees inside a given root, and converting Windows
 * long paths. The trash tests redirect the environment to a temporary home and, except for one
 * with a fake platform, use the real trash code. The deletion tests look at what survives as much
 * as at what goes: the root, link targets and anything outside. The path tests work on strings
 * alone.
 */
#include "utils/platform/platform_file_operations.h"

#include "utils/platform/fake_platform.h"
#include "support/test_support.h"
#include "utils/files/file_system_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Returns the message of a FileSystemException, or an empty string when the action throws nothing.
// Other exceptions pass through and fail the test.
QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileSystemException& error) {
        return error.message();
    }
    return {};
}

}  // namespace

class MoveToTrash : public TempFolderTest {
protected:
    QTemporaryDir home;
    // Member initializers run when the fixture is constructed, before SetUp changes the variables,
    // so these hold the original values.
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    QByteArray savedHome = qgetenv("HOME");

    void SetUp() override {
        // The trash of a throw-away home, on the same disk as the files.
        QDir().mkpath(home.filePath("data"));
        // On Linux the home trash lies in a Trash folder below XDG_DATA_HOME, which is why the
        // tests look under data/Trash/files.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("HOME", home.path().toUtf8());
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedDataHome);
        qputenv("HOME", savedHome);
    }
};

TEST_F(MoveToTrash, MovesAFolderIntoTheTrash) {
    writeFile("mods/Old/mod_info.json", "{}");
    moveToTrash(path("mods/Old"));
    EXPECT_FALSE(QFileInfo::exists(path("mods/Old")));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("data/Trash/files/Old/mod_info.json")));
}

TEST_F(MoveToTrash, AMissingDataFolderIsCreated) {
    // Neither fresh nor data exists yet, so both levels have to be created.
    qputenv("XDG_DATA_HOME", home.filePath("fresh/data").toUtf8());
    writeFile("mods/Old/mod_info.json", "{}");
    moveToTrash(path("mods/Old"));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("fresh/data/Trash/files/Old/mod_info.json")));
}

TEST_F(MoveToTrash, NoUsableTrashIsReportedAndTheEntryStaysPut) {
    // A data folder below a plain file can never be created.
    writeFile("blocker", "x");
    qputenv("XDG_DATA_HOME", path("blocker/data").toUtf8());
    const QString file = writeFile("mods/Old/mod_info.json", "{}");
    QDir().mkpath(path("working"));
    const QString savedWorkingFolder = QDir::currentPath();
    // An empty working folder makes it visible if a failed attempt leaves something at a relative
    // path; the last check expects it to be still empty, hidden entries included.
    QDir::setCurrent(path("working"));
    EXPECT_THROW(moveToTrash(path("mods/Old")), FileSystemException);
    // Put back before the remaining checks, so later tests do not start in a folder that is about
    // to be removed.
    QDir::setCurrent(savedWorkingFolder);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QDir(path("working")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(MoveToTrash, AMissingEntryIsReportedNotIgnored) {
    EXPECT_THROW(moveToTrash(path("missing")), FileSystemException);
}

TEST_F(MoveToTrash, AFailedMoveDeletesNothing) {
    const QString file = writeFile("mods/Locked/mod_info.json", "{}");
    FakePlatformScope platform;
    // The platform itself refuses here, which shows that moveToTrash does not fall back to
    // deleting the entry.
    platform->trashFails = true;
    EXPECT_THROW(moveToTrash(path("mods/Locked")), FileSystemException);
    EXPECT_TRUE(QFileInfo::exists(file));
}

class DeleteRecursively : public TempFolderTest {
protected:
    QTemporaryDir outside;
};

TEST_F(DeleteRecursively, RemovesATreeWithReadOnlyFiles) {
    writeFile("mods/Old/data/a.csv", "a");
    const QString readOnly = writeFile("mods/Old/mod_info.json", "{}");
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    QDir().mkpath(path("mods/Old/empty/deeper"));
    // The second argument is the root that the target must lie inside; the root itself has to
    // survive.
    deleteRecursively(path("mods/Old"), path("mods"));
    EXPECT_FALSE(QFileInfo::exists(path("mods/Old")));
    EXPECT_TRUE(QFileInfo(path("mods")).isDir());
}

TEST_F(DeleteRecursively, RemovesLinksInsideTheTreeAsLinks) {
    const QString kept = QDir(outside.path()).filePath("shared/keep.txt");
    QDir().mkpath(QFileInfo(kept).absolutePath());
    QFile keep(kept);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    writeFile("mods/Old/a.txt", "a");
    // A recursive walk that followed this link would delete keep.txt in the other folder. The link
    // to the file covers the same danger for a single entry.
    ASSERT_TRUE(QFile::link(QFileInfo(kept).absolutePath(), path("mods/Old/linkToFolder")));
    ASSERT_TRUE(QFile::link(kept, path("mods/Old/linkToFile")));
    deleteRecursively(path("mods/Old"), path("mods"));
    EXPECT_FALSE(QFileInfo::exists(path("mods/Old")));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST_F(DeleteRecursively, RefusesWhatDoesNotLieInsideTheRoot) {
    writeFile("mods/Old/a.txt", "a");
    const QString outsideFile = QDir(outside.path()).filePath("victim/file.txt");
    QDir().mkpath(QFileInfo(outsideFile).absolutePath());
    QFile victim(outsideFile);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();
    // The link's own path lies inside mods while its target does not, so comparing path text alone
    // would let it through.
    ASSERT_TRUE(QFile::link(QFileInfo(outsideFile).absolutePath(), path("mods/EscapingLink")));

    struct Case {
        const char* name;
        QString target;
    };
    // The cases reach outside by following a link, by passing through one, by ".." steps and by a
    // direct path. The last two name the root itself, which does not count as lying inside it.
    const Case cases[] = {
        {"a link leading outside", path("mods/EscapingLink")},
        {"a path through a link leading outside", path("mods/EscapingLink/file.txt")},
        {"a path climbing out with ..", path("mods/../../") + QFileInfo(outside.path()).fileName() + "/victim"},
        {"a path elsewhere", QFileInfo(outsideFile).absolutePath()},
        {"the root itself", path("mods")},
        {"the root written with a trailing dot", path("mods/.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prefix tells a refusal from a deletion that was tried and failed. If nothing is
        // thrown, messageOf returns an empty string, which fails the check as well.
        EXPECT_TRUE(messageOf([&] { deleteRecursively(c.target, path("mods")); }).startsWith("Deletion refused"));
    }
    EXPECT_TRUE(QFileInfo::exists(outsideFile));
    EXPECT_TRUE(QFileInfo(path("mods/EscapingLink")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path("mods/Old/a.txt")));
}

// Unlike EscapingLink, this link's target is also inside the root, so deletion is allowed, but it
// removes the link and not the folder behind it.
TEST_F(DeleteRecursively, ALinkInsideTheRootToSomethingInsideIsRemovedAsALink) {
    writeFile("mods/Real/a.txt", "a");
    ASSERT_TRUE(QFile::link(path("mods/Real"), path("mods/Alias")));
    deleteRecursively(path("mods/Alias"), path("mods"));
    // isSymLink looks at the link itself, whereas exists would follow it to its target.
    EXPECT_FALSE(QFileInfo(path("mods/Alias")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path("mods/Real/a.txt")));
}

TEST_F(DeleteRecursively, NothingThereIsNoError) {
    QDir().mkpath(path("mods"));
    EXPECT_NO_THROW(deleteRecursively(path("mods/missing"), path("mods")));
}

TEST_F(DeleteRecursively, AFolderThatCannotBeEmptiedFailsWithItsPath) {
    // A process that may override permissions, as root can, would delete the file despite the
    // sealed folder, and the expected failure would not occur.
    if (rerunWithoutPermissionOverrides()) return;
    writeFile("mods/Old/sealed/a.txt", "a");
    // Without write permission on the folder its entries can be listed and reached but not
    // removed.
    QFile::setPermissions(path("mods/Old/sealed"), QFile::ReadOwner | QFile::ExeOwner);
    const QString message = messageOf([&] { deleteRecursively(path("mods/Old"), path("mods")); });
    // Write permission comes back before the checks, so the temporary folder can be cleaned up
    // afterwards.
    QFile::setPermissions(path("mods/Old/sealed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(message.startsWith("Deletion failed")) << message.toStdString();
    // The message names the entry that could not be removed, not just the folder passed in.
    EXPECT_TRUE(message.contains("sealed/a.txt")) << message.toStdString();
}

// One conversion: the input path, the folder a relative path is resolved against, and the expected
// long form.
struct LongPathCase {
    const char* path;
    const char* workingFolder;
    const char* longPath;
};

class WindowsLongPaths : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(WindowsLongPaths, PrefixesLocalPathsAndStripsThePrefixForDisplay) {
    const auto& c = GetParam();
    // The working folder is passed in, so a drive path can stand for it whatever folder the test
    // runs in.
    const QString longPath =
        WindowsLongPath::_toLongPathWindows(QString::fromUtf8(c.path), QString::fromUtf8(c.workingFolder));
    EXPECT_EQ(longPath.toStdString(), c.longPath);
    if (longPath.startsWith("\\\\?\\")) {
        // The prefix is four characters once the escapes in the literal are read, hence mid(4).
        EXPECT_EQ(WindowsLongPath::_fromLongPathWindows(longPath), longPath.mid(4));
    } else {
        EXPECT_EQ(WindowsLongPath::_fromLongPathWindows(longPath), longPath);
    }
}

// Local paths get backslashes, lose trailing separators and gain the prefix; "mods\Old" is first
// joined to D:\work. A network share loses its trailing separator but gets no prefix, and a path
// that already has the prefix is not given a second one.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsLongPaths,
    ::testing::Values(LongPathCase{"C:/Games/Starsector/mods/", "D:\\work", "\\\\?\\C:\\Games\\Starsector\\mods"},
                      LongPathCase{"C:\\a\\b\\\\", "D:\\work", "\\\\?\\C:\\a\\b"},
                      LongPathCase{"mods\\Old", "D:\\work", "\\\\?\\D:\\work\\mods\\Old"},
                      LongPathCase{"\\\\server\\share\\mods\\", "D:\\work", "\\\\server\\share\\mods"},
                      LongPathCase{"\\\\?\\C:\\already", "D:\\work", "\\\\?\\C:\\already"}));
