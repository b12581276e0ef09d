/*
 * The tests run the archive source and the folder source through the same two operations:
 * getActualFiles(), which makes chosen files available on disk, and createFilesAtDestination(),
 * which writes filtered files to transformed paths and reports through callbacks. Each test first
 * lays out real files below the fixture's temporary path, then checks both the returned
 * SourcedFile list and the disk. The last test covers the text of the validation exception.
 */
#include "mod_manager/install/mod_install_source.h"

#include "compression/seven_zip.h"
#include "mod_manager/install/install_test_support.h"
#include "utils/files/file_system_exception.h"

namespace {

class ModInstallSourceTest : public InstallFixture {
protected:
    std::shared_ptr<ArchiveInterface> archive = std::make_shared<SevenZip>(sevenZipProgram);
};

TEST_F(ModInstallSourceTest, AnArchiveCreatesOnlyTheChosenFilesAtTheirNewPaths) {
    writeFile(QStringLiteral("src/pack/MyMod/mod_info.json"), modInfoJson(QStringLiteral("m"), QStringLiteral("1")));
    writeFile(QStringLiteral("src/pack/MyMod/data/a.csv"), "a");
    writeFile(QStringLiteral("src/pack/other.txt"), "not part of it");
    const QString file = path(QStringLiteral("pack.7z"));
    packArchive(path(QStringLiteral("src")), file, {QStringLiteral("pack")}, QStringLiteral("7z"));
    ArchiveModInstallSource source(file);

    // The second path does not exist in the archive. It is left out of the result and does not
    // fail the task, hence one file for two requests.
    const QList<SourcedFile> got = waitForTask(
        source.getActualFiles({QStringLiteral("pack/MyMod/mod_info.json"), QStringLiteral("pack/nothing-here.json")},
                              archive, path(QStringLiteral("scratch"))));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first().relativePath, QStringLiteral("pack/MyMod/mod_info.json"));
    EXPECT_TRUE(QFileInfo::exists(got.first().diskFile));
    // The slash at the end of the prefix matters: without it a sibling folder such as "scratch2"
    // would match too.
    EXPECT_TRUE(got.first().diskFile.startsWith(path(QStringLiteral("scratch/"))))
        << got.first().diskFile.toStdString();

    QList<std::exception_ptr> errors;
    QList<std::pair<int, int>> progress;
    ModInstallCallbacks callbacks;
    callbacks.fileFilter = [](const QString& p) { return p.startsWith(QLatin1String("pack/MyMod/")); };
    // "pack/MyMod/" is 11 characters long, so "pack/MyMod/data/a.csv" becomes "Target/data/a.csv".
    // The filter has to let through just paths with that prefix, or mid() would cut into other
    // names.
    callbacks.pathTransform = [](const QString& p) { return QStringLiteral("Target/") + p.mid(11); };
    callbacks.onError = [&](std::exception_ptr error, const std::optional<StackTrace>&) { errors << error; };
    callbacks.onPhaseChanged = [](const QString&) {};
    callbacks.onProgress = [&](int done, int total) { progress << std::make_pair(done, total); };
    const QString destination = path(QStringLiteral("out"));
    const QList<SourcedFile> created = waitForTask(source.createFilesAtDestination(destination, archive, callbacks));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/Target/mod_info.json")));
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/Target/data/a.csv")));
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/other.txt")));
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_GE(created.size(), 2);
}

TEST_F(ModInstallSourceTest, AFolderCopiesWithProgressAndReplacesWhatIsThere) {
    writeFile(QStringLiteral("mod/mod_info.json"), modInfoJson(QStringLiteral("m"), QStringLiteral("1")));
    writeFile(QStringLiteral("mod/data/a.csv"), "new a");
    writeFile(QStringLiteral("mod/data/b.csv"), "b");
    // This file sits where the transform will send mod/data/a.csv, so the copy has to overwrite
    // it.
    writeFile(QStringLiteral("out/M/data/a.csv"), "old a");
    DirectoryModInstallSource source(path(QStringLiteral("mod")));
    const QStringList listed = waitForTask(source.listFilePaths());
    ASSERT_EQ(listed.size(), 3);

    // The removal comes after listFilePaths(), so `listed` still holds a path that no longer
    // exists on disk.
    QFile::remove(path(QStringLiteral("mod/data/b.csv")));
    const QList<SourcedFile> got = waitForTask(source.getActualFiles(listed, archive, path(QStringLiteral("scratch"))));
    EXPECT_EQ(got.size(), 2);  // the file removed after listing is skipped

    QList<std::pair<int, int>> progress;
    ModInstallCallbacks callbacks;
    // For a folder source the callbacks receive paths that begin with the source folder, unlike
    // the archive-relative paths above. Cutting the prefix with its slash turns
    // ".../mod/data/a.csv" into "M/data/a.csv".
    const QString prefix = path(QStringLiteral("mod/"));
    callbacks.fileFilter = [](const QString&) { return true; };
    callbacks.pathTransform = [prefix](const QString& p) { return QStringLiteral("M/") + p.mid(prefix.size()); };
    callbacks.onError = [](std::exception_ptr, const std::optional<StackTrace>&) {};
    callbacks.onPhaseChanged = [](const QString&) {};
    callbacks.onProgress = [&](int done, int total) { progress << std::make_pair(done, total); };
    const QList<SourcedFile> created =
        waitForTask(source.createFilesAtDestination(path(QStringLiteral("out")), archive, callbacks));
    // There is one report per copied file, and the total is 2 because b.csv was removed before the
    // copy began.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
    ASSERT_EQ(created.size(), 2);
    // relativePath is relative to the source folder and does not carry the "M/" that the transform
    // adds.
    EXPECT_EQ(created.first().relativePath, QStringLiteral("data/a.csv"));
    QFile copied(path(QStringLiteral("out/M/data/a.csv")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("new a"));

    // A transform that leads out of the destination is refused and reported.
    int reported = 0;
    // Seen from "out", this path lands beside that folder, which is where the last check looks for
    // it.
    callbacks.pathTransform = [](const QString&) { return QStringLiteral("../escaped.txt"); };
    callbacks.onError = [&](std::exception_ptr, const std::optional<StackTrace>&) { ++reported; };
    EXPECT_THROW(waitForTask(source.createFilesAtDestination(path(QStringLiteral("out")), archive, callbacks)),
                 FileSystemException);
    // Two files map to the refused path but one error is reported, so the run ends at the first.
    // The error reaches the caller twice, through onError and as the exception of the task.
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escaped.txt"))));
}

TEST(ModInstallValidation, NamesTheMissingFiles) {
    const ModInstallValidationException error({QStringLiteral("a/b.txt"), QStringLiteral("c.txt")});
    EXPECT_EQ(error.message(), QStringLiteral("Missing files:\na/b.txt\nc.txt"));
}

}  // namespace
