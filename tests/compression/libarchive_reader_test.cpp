/*
 * Exercises the libarchive reader end to end: listing, reading into memory, extracting, refusing
 * hostile archives and reporting damage or a full disk. Each test takes a fixture archive or
 * writes one with writeRar or hostileTar, hands its path to the reader, waits for the task with
 * waitForTask, and then compares the entries, the folder tree or the ArchiveException's message.
 * The fixture points the temporary folder at a place inside the test's own folder, so tests of
 * extraction can also see that nothing stays behind there, after success and failure alike. The
 * last test puts the reader beside 7-Zip and checks that an archive's content, not its name,
 * decides which one reads it.
 */
#include "compression/libarchive_reader.h"

#include "compression/archive_by_signature.h"
#include "compression/seven_zip.h"
#include "support/archive_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The macro must be defined by the build as a plain string literal, since QStringLiteral works on
// literals only.
const QString sevenZipTool = QStringLiteral(HALYX_SEVEN_ZIP_HINT);

// The real RAR archives of the fixtures, and archives made in the test, read through the same
// libarchive code the application uses for RAR; the system's temporary folder is the test's own.
class LibArchiveReaderTest : public TempFolderTest {
protected:
    // Must name the same folder as the override in `temporary` below; otherwise the checks for
    // leftovers would look at a folder that extraction never uses and would pass for nothing.
    QString temporaryFolder() const { return path(QStringLiteral("tmp")); }
    QString rarFixture(const QString& name) const { return fixturePath(QStringLiteral("archives/") + name); }

    static QStringList tree(const QString& folder) { return folderTree(folder); }
    static QByteArray read(const QString& file) { return fileBytes(file); }
    QString writeRar(const QString& name, const QList<RarItem>& items) const {
        return writeFile(name, storedRar5Archive(items));
    }

    // Tars that no careful tool would make, written by Python: each item is "file:NAME",
    // "dir:NAME", "symlink:NAME:TARGET" or "hardlink:NAME:TARGET" (a file holds "bad").
    void hostileTar(const QString& archive, const QStringList& items) const {
        // Splitting at most twice keeps colons in a link's target, though a name cannot hold one.
        // A TarInfo built by hand keeps names such as "../x" and "/abs" as given. The size is set
        // before addfile because that many bytes are copied from the stream; links and folders
        // have no content, so for them only a header is written.
        const QString script = QStringLiteral(
            "import sys, tarfile, io\n"
            "with tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT) as t:\n"
            "    for item in sys.argv[2:]:\n"
            "        kind, name, *rest = item.split(':', 2)\n"
            "        info = tarfile.TarInfo(name)\n"
            "        if kind == 'file':\n"
            "            info.size = 3; t.addfile(info, io.BytesIO(b'bad')); continue\n"
            "        info.type = {'dir': tarfile.DIRTYPE, 'symlink': tarfile.SYMTYPE, 'hardlink': tarfile.LNKTYPE}[kind]\n"
            "        if rest: info.linkname = rest[0]\n"
            "        t.addfile(info)\n");
        QProcess python;
        // With -c, Python sets sys.argv[0] to "-c", so the archive is argv[1] and the items start
        // at argv[2], as the script expects.
        python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script, archive} + items);
        // The ASSERT macros return without a value, so this helper has to stay void. The wait is
        // in milliseconds, one minute here, and also gives false when python3 cannot be started.
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }

    // Calling path() in an initialiser works because the base class is constructed before the
    // members. Standing before `reader`, the override is in force when the reader is made and
    // outlives it.
    const TemporaryFolderOverride temporary{path(QStringLiteral("tmp"))};
    LibArchiveReader reader;
};

// The two flags mean folder and link, in that order. A link keeps the folder flag false even when
// it points to a folder, as "dirlink" does in the RAR5 fixture below.
ArchiveEntry file(const char* path) { return ArchiveEntry{QString::fromUtf8(path), false, false}; }
ArchiveEntry folder(const char* path) { return ArchiveEntry{QString::fromUtf8(path), true, false}; }
ArchiveEntry link(const char* path) { return ArchiveEntry{QString::fromUtf8(path), false, true}; }

TEST_F(LibArchiveReaderTest, ListsRealRar4AndRar5ArchivesWithTheirFoldersAndLinks) {
    struct Case {
        QString archive;
        QList<ArchiveEntry> entries;
        QHash<QString, QString> linkTargets;
    };
    const QList<Case> cases = {
        {QStringLiteral("rar4-file-link-dir.rar"),
         {file("test.txt"), link("testlink"), file("testdir/test.txt"), folder("testdir"), folder("testemptydir")},
         {{QStringLiteral("testlink"), QStringLiteral("test.txt")}}},
        {QStringLiteral("rar5-file-links-dir.rar"),
         {file("file.txt"), link("symlink.txt"), link("dirlink"), folder("dir")},
         {{QStringLiteral("symlink.txt"), QStringLiteral("file.txt")}, {QStringLiteral("dirlink"), QStringLiteral("dir")}}},
        {QStringLiteral("rar5-four-files.rar"),
         {file("test1.bin"), file("test2.bin"), file("test3.bin"), file("test4.bin")},
         {}},
        {QStringLiteral("rar5-stored.rar"), {file("helloworld.txt")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        const ArchiveListing listing = waitForTask(reader.listArchive(rarFixture(c.archive)));
        EXPECT_EQ(listing.entries, c.entries);
        EXPECT_EQ(listing.linkTargets, c.linkTargets);
        // Despite its name, listFiles has to give folders and links as well, exactly the entries
        // of the full listing.
        EXPECT_EQ(waitForTask(reader.listFiles(rarFixture(c.archive))), c.entries);
    }
}

TEST_F(LibArchiveReaderTest, ExtractsFilesFoldersAndLinksOfRealRarArchivesUnderTheirChosenNames) {
    ArchiveExtractOptions options;
    // The transform gets the entry's path in the archive and gives the path below the destination.
    // Only the entry's place changes: the link to test.txt has to end up pointing at
    // renamed/test.txt, next to it.
    options.pathTransform = [](const ArchiveEntry& entry) -> std::optional<QString> {
        return QStringLiteral("renamed/") + entry.path;
    };
    const QString rar4 = path(QStringLiteral("rar4"));
    const QList<ArchiveExtractedFile> fromRar4 =
        waitForTask(reader.extractEntriesInArchive(rarFixture(QStringLiteral("rar4-file-link-dir.rar")), rar4, options));
    // Five entries were extracted: two files, one link and two folders. The tree below has six
    // items because "renamed" comes from the transform and is no entry of the archive.
    EXPECT_EQ(fromRar4.size(), 5);
    EXPECT_EQ(tree(rar4), (QStringList{QStringLiteral("renamed"), QStringLiteral("renamed/test.txt"),
                                       QStringLiteral("renamed/testdir"), QStringLiteral("renamed/testdir/test.txt"),
                                       QStringLiteral("renamed/testemptydir"), QStringLiteral("renamed/testlink")}));
    EXPECT_EQ(read(rar4 + QStringLiteral("/renamed/test.txt")).size(), 20);
    EXPECT_EQ(read(rar4 + QStringLiteral("/renamed/testdir/test.txt")), read(rar4 + QStringLiteral("/renamed/test.txt")));
    // symLinkTarget gives an absolute path, so a link that still pointed into the temporary folder
    // after the move would fail here.
    EXPECT_EQ(QFileInfo(rar4 + QStringLiteral("/renamed/testlink")).symLinkTarget(), rar4 + QStringLiteral("/renamed/test.txt"));

    const QString rar5 = path(QStringLiteral("rar5"));
    waitForTask(reader.extractEntriesInArchive(rarFixture(QStringLiteral("rar5-file-links-dir.rar")), rar5, options));
    EXPECT_EQ(read(rar5 + QStringLiteral("/renamed/file.txt")).size(), 5);
    EXPECT_EQ(QFileInfo(rar5 + QStringLiteral("/renamed/symlink.txt")).symLinkTarget(),
              rar5 + QStringLiteral("/renamed/file.txt"));
    // Reading through the link shows that it really leads to the file, beyond having the right
    // target text.
    EXPECT_EQ(read(rar5 + QStringLiteral("/renamed/symlink.txt")), read(rar5 + QStringLiteral("/renamed/file.txt")));
    EXPECT_EQ(QFileInfo(rar5 + QStringLiteral("/renamed/dirlink")).symLinkTarget(), rar5 + QStringLiteral("/renamed/dir"));
    EXPECT_TRUE(QFileInfo(rar5 + QStringLiteral("/renamed/dir")).isDir());

    const QString stored = path(QStringLiteral("stored"));
    // Without options the entries keep the names they have in the archive.
    waitForTask(reader.extractEntriesInArchive(rarFixture(QStringLiteral("rar5-stored.rar")), stored));
    EXPECT_EQ(read(stored + QStringLiteral("/helloworld.txt")), "hello libarchive test suite!\n");
    EXPECT_EQ(folderEntries(temporaryFolder()), QStringList());
}

TEST_F(LibArchiveReaderTest, ReadsChosenEntriesIntoMemory) {
    const QList<ArchiveReadFile> hello = waitForTask(reader.readEntriesInArchive(
        rarFixture(QStringLiteral("rar5-stored.rar")), [](const ArchiveEntry&) { return true; }));
    // This has to be an ASSERT: first() on an empty list is not allowed. The same goes for the
    // size check before the indexing below.
    ASSERT_EQ(hello.size(), 1);
    EXPECT_EQ(hello.first().bytes, "hello libarchive test suite!\n");

    const QList<ArchiveReadFile> chosen = waitForTask(reader.readEntriesInArchive(
        rarFixture(QStringLiteral("rar5-four-files.rar")),
        [](const ArchiveEntry& entry) { return entry.path == QLatin1String("test2.bin") || entry.path == QLatin1String("test4.bin"); }));
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].bytes.size(), 4096);
    EXPECT_EQ(chosen[1].bytes.size(), 4096);
}

TEST_F(LibArchiveReaderTest, ExtractionRunsOffTheCallersThreadWithProgressAndPhases) {
    QStringList phases;
    QList<std::pair<int, int>> progress;
    ArchiveExtractOptions options;
    // The callbacks append to local lists without a lock, so the lists are read only after
    // waitForTask has returned.
    options.onPhaseChanged = [&](const QString& phase) { phases << phase; };
    options.onProgress = [&](int done, int total) { progress << std::make_pair(done, total); };
    const QString destination = path(QStringLiteral("four"));
    const QList<ArchiveExtractedFile> extracted =
        waitForTask(reader.extractEntriesInArchive(rarFixture(QStringLiteral("rar5-four-files.rar")), destination, options));
    EXPECT_EQ(extracted.size(), 4);
    EXPECT_EQ(phases, (QStringList{QStringLiteral("Extracting"), QStringLiteral("Moving into place")}));
    // Progress counts finished entries, from 1 of 4 to 4 of 4, with no report of 0. As the lists
    // must match exactly, the "Moving into place" phase may not add reports of its own.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(QFileInfo(destination + QStringLiteral("/test%1.bin").arg(i)).size(), 4096);
    }
    EXPECT_EQ(folderEntries(temporaryFolder()), QStringList());
}

TEST_F(LibArchiveReaderTest, HostileArchivesAreRefusedWithNothingWritten) {
    struct Case {
        QString archive;
        QString named;
    };
    QList<Case> cases;
    const auto tar = [&](const char* name, const QStringList& items, const QString& named) {
        const QString archive = path(QString::fromUtf8(name));
        hostileTar(archive, items);
        cases.append({archive, named});
    };
    // The harmless entry comes first on purpose: an extractor that checked each entry just before
    // writing it would already have written mod/ok.txt when it met "../x". The whole archive has
    // to be checked before anything is written.
    tar("dotdot.tar", {QStringLiteral("file:mod/ok.txt"), QStringLiteral("file:../x")},
        QStringLiteral("the entry \"../x\" would be placed outside the target folder."));
    tar("absolute.tar", {QStringLiteral("file:/abs")}, QStringLiteral("the entry \"/abs\""));
    // A link's target counts from the folder holding the link: from mod, the first ".." reaches
    // the archive's root and the second leaves it.
    tar("up-link.tar", {QStringLiteral("file:mod/a.txt"), QStringLiteral("symlink:mod/up:../..")},
        QStringLiteral("the link \"mod/up\" points outside the archive (\"../..\")."));
    tar("absolute-link.tar", {QStringLiteral("symlink:mod/etc:/etc")},
        QStringLiteral("the link \"mod/etc\" points outside the archive (\"/etc\")."));
    tar("hard-link.tar", {QStringLiteral("hardlink:mod/passwd:../../etc/passwd")},
        QStringLiteral("the link \"mod/passwd\" points outside the archive (\"../../etc/passwd\")."));
    // The link itself stays inside, since "." next to it is just mod. The harm is in the second
    // entry: mod/here/x would be written through the link and land at mod/x.
    tar("below-link.tar", {QStringLiteral("symlink:mod/here:."), QStringLiteral("file:mod/here/x")},
        QStringLiteral("the entry \"mod/here/x\" lies below the link \"mod/here\"."));
    tar("shared.tar", {QStringLiteral("symlink:mod/l:a.txt"), QStringLiteral("file:mod/l")},
        QStringLiteral("the link \"mod/l\" shares its place with another entry."));
    // The same checks for RAR itself.
    cases.append({writeRar(QStringLiteral("up-link.rar"),
                           {{QStringLiteral("mod/a.txt"), "a"},
                            {QStringLiteral("mod/up"), {}, RarItem::Kind::symbolicLink, QStringLiteral("../../outside")}}),
                  QStringLiteral("the link \"mod/up\" points outside the archive (\"../../outside\").")});
    cases.append({writeRar(QStringLiteral("hard-link.rar"),
                           {{QStringLiteral("mod/h"), {}, RarItem::Kind::hardLink, QStringLiteral("/etc/passwd")}}),
                  QStringLiteral("the link \"mod/h\" points outside the archive (\"/etc/passwd\").")});

    // The destination lies one level down so that an escape is seen: "../x" from dest would land
    // in area, whose tree is checked below. All cases share the folder, which works because none
    // of them may leave anything in it.
    const QString destination = path(QStringLiteral("area/dest"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        try {
            waitForTask(reader.extractEntriesInArchive(c.archive, destination));
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining archives are
            // still tried.
            ADD_FAILURE() << "expected a refusal";
        } catch (const ArchiveException& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Refusing to extract ") + c.archive))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(c.named)) << error.message().toStdString();
        }
        // The tree lists folders too, so even an empty dest would fail this check: a refusal has
        // to come before the destination is created.
        EXPECT_TRUE(tree(path(QStringLiteral("area"))).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("outside"))));
        EXPECT_EQ(folderEntries(temporaryFolder()), QStringList());
    }
}

TEST_F(LibArchiveReaderTest, ADamagedOrIncompleteRarSaysSo) {
    QFile fixture(rarFixture(QStringLiteral("rar5-four-files.rar")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray bytes = fixture.readAll();
    // The cut copy is written before the byte below is changed, so it differs from the fixture
    // only by ending after 100 bytes.
    const QString cut = writeFile(QStringLiteral("cut.rar"), bytes.left(100));
    // A flipped bit in the compressed data of the last file: its checksum no longer matches.
    bytes[1500] = static_cast<char>(bytes[1500] ^ 0x55);
    // XOR with a nonzero value is sure to change the byte, and the length stays the same, so this
    // archive can only fail for its content and not for ending early.
    const QString damaged = writeFile(QStringLiteral("damaged.rar"), bytes);
    struct Case {
        QString archive;
        QString says;
    };
    // The line breaks around each text require the cause to stand on a line of its own within the
    // longer message.
    const Case cases[] = {
        {cut, QStringLiteral("\nError: The archive ends early: it is incomplete, perhaps a download that was cut off.\n")},
        {damaged, QStringLiteral("\nError: The archive is damaged (a checksum or data error).\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        try {
            waitForTask(reader.extractEntriesInArchive(c.archive, path(QStringLiteral("dest"))));
            ADD_FAILURE() << "expected a failure";
        } catch (const ArchiveException& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Reading the archive failed: "))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(c.says)) << error.message().toStdString();
            EXPECT_FALSE(error.message().contains(QStringLiteral("valid archive"))) << error.message().toStdString();
        }
        // The first three files of the damaged archive are intact, yet they may not arrive either:
        // files reach the destination only once the whole archive has been read.
        EXPECT_TRUE(tree(path(QStringLiteral("dest"))).isEmpty());
        EXPECT_EQ(folderEntries(temporaryFolder()), QStringList());
    }
}

TEST_F(LibArchiveReaderTest, AFullTemporaryFolderSaysTheDiskIsFull) {
    // The entry holds 300 * 1024 = 307200 bytes and has to be larger than the small file system.
    // The archive itself is written to the test's folder, so only the extraction runs out of
    // space.
    const QString big = writeRar(QStringLiteral("big.rar"), {{QStringLiteral("mod/big.bin"), QByteArray(300 * 1024, 'B')}});
    const SmallFileSystem small(path(QStringLiteral("small")), 64);
    if (!small.isMounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    // The reader was made before this override, so it has to look up the temporary folder when it
    // extracts, not when it is constructed. Being declared after `small`, the override is
    // destroyed first, while the file system is still there.
    const TemporaryFolderOverride full(path(QStringLiteral("small")));
    try {
        waitForTask(reader.extractEntriesInArchive(big, path(QStringLiteral("dest"))));
        FAIL() << "expected a failure";
    } catch (const ArchiveException& error) {
        // The message has to name the temporary folder that filled up, not the destination, so
        // that the user knows where to make room.
        EXPECT_TRUE(error.message().contains(
            QStringLiteral("\nError: The disk is full: there was no space left in %1 to extract the files.\n")
                .arg(path(QStringLiteral("small")))))
            << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(QStringLiteral("valid archive"))) << error.message().toStdString();
    }
    // What was written before the space ran out has to be removed again, or the folder would stay
    // full.
    EXPECT_EQ(folderEntries(path(QStringLiteral("small"))), QStringList());
}

TEST_F(LibArchiveReaderTest, TheApplicationsToolChoosesTheReaderByTheArchivesSignature) {
    // A RAR under a zip's name, and a zip under a RAR's name: each still read by the one that can.
    QFile::copy(rarFixture(QStringLiteral("rar5-stored.rar")), path(QStringLiteral("really-rar.zip")));
    writeFile(QStringLiteral("src/mod/a.txt"), "a");
    QProcess zip;
    // Running in src makes the stored names start at mod, which is what the listing below expects.
    zip.setWorkingDirectory(path(QStringLiteral("src")));
    // The format is given with -tzip because the name ends in .rar, and "--" ends the switches so
    // that nothing after it is read as one.
    zip.start(sevenZipTool, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("--"),
                             path(QStringLiteral("really-zip.rar")), QStringLiteral("mod")});
    ASSERT_TRUE(zip.waitForFinished(60000));
    ASSERT_EQ(zip.exitCode(), 0);

    // The 7-Zip reader comes first and the one for RAR second; both are held by shared pointers.
    ArchiveBySignature tool(std::make_shared<SevenZip>(sevenZipTool), std::make_shared<LibArchiveReader>());
    EXPECT_EQ(waitForTask(tool.listFiles(path(QStringLiteral("really-rar.zip")))), QList<ArchiveEntry>{file("helloworld.txt")});
    EXPECT_EQ(waitForTask(tool.listFiles(path(QStringLiteral("really-zip.rar")))),
              (QList<ArchiveEntry>{folder("mod"), file("mod/a.txt")}));
    // The RAR4 fixture is tested beside the RAR5 file below because the two formats begin with
    // different signatures, and both have to be recognised.
    EXPECT_TRUE(hasRarSignature(rarFixture(QStringLiteral("rar4-file-link-dir.rar"))));
    EXPECT_TRUE(hasRarSignature(path(QStringLiteral("really-rar.zip"))));
    EXPECT_FALSE(hasRarSignature(path(QStringLiteral("really-zip.rar"))));
    // Written archives are always 7-Zip's.
    waitForTask(tool.createArchive(path(QStringLiteral("made.7z")), {path(QStringLiteral("src/mod/a.txt"))}));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("made.7z"))));
}

}  // namespace
