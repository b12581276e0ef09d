/*
 * Runs the 7-Zip wrapper against real archives built on the spot by 7-Zip or Python, and checks
 * listing, reading into memory, extraction, archive creation and error texts. The fixture
 * redirects the temporary folder and puts a recording script in front of the real program, so a
 * test can check the results, the command lines used and whatever stays behind on disk. Test
 * archives are built by calling the real programs directly, which keeps those runs out of the log.
 * Functions that need no program, such as the listing parser and the path checks, are tested
 * through plain tables of cases.
 */
#include "compression/archive_by_signature.h"
#include "compression/seven_zip.h"
#include "compression/archive_failure.h"
#include "support/archive_test_support.h"

#include "utils/files/file_system_exception.h"
#include "utils/logging/logging_setup.h"
#include "utils/state/provider_container.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The path is fixed at build time by a compile definition. Runs that start this program directly
// do not show up in calls(), which counts what went through the recording script.
const QString realSevenZip = QStringLiteral(HALYX_SEVEN_ZIP_HINT);

// A log sink that keeps what it receives in memory, so that a test can count messages after the
// work is done.
struct Recorder final : LogSink {
    void log(const LogEntry& entry) override { entries.push_back(entry); }
    // Matches by substring, so a text that is the beginning of another message counts that one
    // too. Callers must pass enough of the message to tell similar ones apart.
    int count(LogLevel level, const QString& text) const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const LogEntry& entry) {
            return entry.level == level && entry.message.contains(text);
        }));
    }
    std::vector<LogEntry> entries;
};

// Each test gets its own system temporary folder, so that what extraction leaves behind
// there (extraction folders, file lists) can be seen; and a 7-Zip that records its
// command lines before running the real program.
class SevenZipTest : public TempFolderTest {
protected:
    // The folder has to exist before TMPDIR names it, since Qt and 7-Zip expect a temporary folder
    // that is already there. The environment belongs to the whole process, so the old value is
    // kept for TearDown.
    void SetUp() override {
        previousTmp_ = qgetenv("TMPDIR");
        QDir().mkpath(path(QStringLiteral("tmp")));
        qputenv("TMPDIR", path(QStringLiteral("tmp")).toUtf8());
        // The script writes one argument per line, then an end marker, and finally replaces itself
        // with the real program, so exit code, input and output pass through unchanged. The "--"
        // after printf stops the marker's leading dashes from being read as an option. Both paths
        // stand between single quotes in the shell text, so the test folder's path must not
        // contain a single quote.
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                              "printf -- '--end--\\n' >> '%1'\n"
                                              "exec '%2' \"$@\"\n")
                                   .arg(path(QStringLiteral("calls.log")), realSevenZip);
        recordingSevenZip_ = writeFile(QStringLiteral("bin/7zz"), script.toUtf8());
        // The script is started as a program, which Unix refuses without the execute bit; the
        // other permissions are kept as they were.
        QFile::setPermissions(recordingSevenZip_, QFile::permissions(recordingSevenZip_) | QFile::ExeOwner);
    }
    // A null value from qgetenv means that TMPDIR was not set, which differs from being set to an
    // empty text. Removing the variable in that case gives later tests in the same process the
    // environment they would have had.
    void TearDown() override {
        if (previousTmp_.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", previousTmp_);
        }
        // The logging setup is global, so a recorder installed by one test would otherwise go on
        // receiving the messages of the next.
        LoggingTestHooks::reset();
    }

    SevenZip sevenZip() const { return SevenZip(recordingSevenZip_); }

    // The command lines 7-Zip was run with, one argument list per run.
    QList<QStringList> calls() const {
        // No log means no run since the start or the last forgetCalls(), because the script
        // creates the file on its first run. That gives an empty list, which tests use to prove
        // that 7-Zip was not started.
        QFile log(path(QStringLiteral("calls.log")));
        if (!log.open(QIODevice::ReadOnly)) return {};
        // Starts with one open run, and an end marker closes it by opening the next. The lines
        // "l", "--end--", "x", "--end--" become {l}, {x} and a last empty list, which is dropped
        // below. Empty arguments are lost here because empty lines are skipped.
        QList<QStringList> runs{{}};
        for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            if (line == QLatin1String("--end--")) {
                runs.append(QStringList{});
            } else {
                runs.last().append(line);
            }
        }
        runs.removeLast();
        return runs;
    }
    // Call this after the preparation and right before the step under test, so that the count
    // covers that step alone.
    void forgetCalls() const { QFile::remove(path(QStringLiteral("calls.log"))); }

    // What is left in the system temporary folder.
    QStringList leftoversInTemp() const {
        // Hidden entries are included, so a leftover whose name begins with a dot would also make
        // a cleanup check fail.
        return QDir(path(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    static QStringList tree(const QString& folder) { return folderTree(folder); }

    // The ASSERT macros need a function returning void, and they leave this function only: after a
    // failed command the calling test is marked as failed but goes on. Both output channels are
    // merged so that the failure text shows whatever the program printed.
    static void run(const QString& program, const QStringList& arguments, const QString& workingFolder) {
        QProcess process;
        process.setWorkingDirectory(workingFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        // False here covers a program that could not be started as well as one that ran for more
        // than 60 seconds.
        ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }

    // Archives the names (relative to `folder`) with the real 7-Zip.
    static void archive(const QString& archivePath, const QString& folder, const QStringList& names,
                        const QStringList& switches = {}) {
        // Switches must come before "--", because after it 7-Zip takes everything as a name, even
        // "-oX". Running inside the folder makes the stored entry names relative to it. The
        // command "a" adds to an archive that already exists, so a test that wants fresh content
        // has to delete the old file first.
        run(realSevenZip, QStringList{QStringLiteral("a")} + switches + QStringList{QStringLiteral("--"), archivePath} + names,
            folder);
    }

    // Archives that 7-Zip would not make, written by Python in one run: zips whose entry names
    // are kept as given (each entry holds "bad"), and tars holding one symbolic link.
    struct PythonArchive {
        QString kind;  // "zip" or "tar-link"
        QString path;
        QStringList names;  // the entry names; for "tar-link" the link's name and target
    };
    // The archives travel as groups of kind, path and names, divided by "--next--". The script
    // adds one more divider at the end, which writes out the last group. The list must hold at
    // least one archive, as an empty group has no kind to read, and a "tar-link" needs exactly its
    // two names.
    void pythonArchives(const QList<PythonArchive>& archives) const {
        const QString script = QStringLiteral(
            "import sys, zipfile, tarfile\n"
            "current = []\n"
            "for arg in sys.argv[1:] + ['--next--']:\n"
            "    if arg != '--next--':\n"
            "        current.append(arg); continue\n"
            "    kind, path, names = current[0], current[1], current[2:]\n"
            "    current = []\n"
            "    if kind == 'zip':\n"
            "        with zipfile.ZipFile(path, 'w') as z:\n"
            "            for name in names: z.writestr(name, 'bad')\n"
            "    else:\n"
            "        with tarfile.open(path, 'w') as t:\n"
            "            i = tarfile.TarInfo(names[0]); i.type = tarfile.SYMTYPE; i.linkname = names[1]; t.addfile(i)\n");
        QStringList arguments{QStringLiteral("-c"), script};
        for (const PythonArchive& archive : archives) {
            // The first two arguments are "-c" and the script, so a size above 2 means that a
            // group is already there and needs a divider before the next one.
            if (arguments.size() > 2) arguments.append(QStringLiteral("--next--"));
            arguments << archive.kind << archive.path << archive.names;
        }
        run(QStringLiteral("python3"), arguments, path());
    }

    // A zip of files and symbolic links (made on Unix, as Python writes them), in the given
    // order; a link's content is its target.
    struct ZipItem {
        QString name;
        QByteArray content;
        bool isLink = false;
    };
    // Items are passed as triples of kind, name and content, which the script picks apart with a
    // step of three. The Unix mode goes into the upper 16 bits of the external attributes, and the
    // creating system is set to Unix so that unpackers honour that mode; this is what turns an
    // entry into a link. Equal names are written twice, as one test needs.
    void zipWithLinks(const QString& archivePath, const QList<ZipItem>& items) const {
        const QString script = QStringLiteral(
            "import sys, zipfile, stat\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
            "    for kind, name, data in zip(sys.argv[2::3], sys.argv[3::3], sys.argv[4::3]):\n"
            "        info = zipfile.ZipInfo(name); info.create_system = 3\n"
            "        info.external_attr = ((stat.S_IFLNK | 0o777) if kind == 'link' else (stat.S_IFREG | 0o644)) << 16\n"
            "        z.writestr(info, bytes.fromhex(data))\n");
        QStringList arguments{QStringLiteral("-c"), script, archivePath};
        for (const ZipItem& item : items) {
            // Content goes over in hexadecimal because a command line argument cannot carry a NUL
            // byte, and one of the link targets contains one.
            arguments << (item.isLink ? QStringLiteral("link") : QStringLiteral("file")) << item.name
                      << QString::fromLatin1(item.content.toHex());
        }
        run(QStringLiteral("python3"), arguments, path());
    }

    // The archive of two mods, nested folders, names with spaces and non-Latin letters, and a
    // macOS "._" copy.
    QString multiModArchive(const QString& type) {
        // Gives 16 entries once the folders are counted: 8 for ModA, 5 for ModB and 3 for
        // __MACOSX. Other tests rely on these numbers and on the ids in the two mod_info.json
        // files, so a file added here changes their expectations.
        writeFile(QStringLiteral("src/ModA/mod_info.json"), R"({"id": "moda"})");
        writeFile(QStringLiteral("src/ModA/data/config/settings.json"), "{}");
        writeFile(QStringLiteral("src/ModA/graphics/ships/a ship.png"), "png");
        writeFile(QStringLiteral("src/ModB/mod_info.json"), R"({"id": "modb"})");
        writeFile(QStringLiteral("src/ModB/jars/ModB.jar"), "jar");
        writeFile(QStringLiteral("src/ModB/读我 ü.txt"), "readme");
        writeFile(QStringLiteral("src/__MACOSX/ModA/._mod_info.json"), "\x00\x05\x16\x07");
        // The type serves as the file extension, and 7-Zip picks the archive format from it, since
        // no format switch is given.
        const QString result = path(QStringLiteral("mods.") + type);
        archive(result, path(QStringLiteral("src")),
                {QStringLiteral("ModA"), QStringLiteral("ModB"), QStringLiteral("__MACOSX")});
        return result;
    }

    static QByteArray read(const QString& file) { return fileBytes(file); }

private:
    QByteArray previousTmp_;
    QString recordingSevenZip_;
};

// These three helpers set the flags of an entry: the first flag marks a folder, the second a link.
// A link that leads to a folder is still just a link.
ArchiveEntry file(const QString& path) { return ArchiveEntry{path, false, false}; }
ArchiveEntry folder(const QString& path) { return ArchiveEntry{path, true, false}; }
ArchiveEntry link(const QString& path) { return ArchiveEntry{path, false, true}; }

// Works on its own copy, so the caller's list keeps the order in which the tool reported it.
QList<ArchiveEntry> sortedByPath(QList<ArchiveEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return entries;
}

// 7-Zip reads names from a file when an argument starts with "@". The name prefix is checked as
// well, so that an ordinary argument beginning with "@" is not mistaken for a list file.
bool isListFileArgument(const QString& argument) {
    return argument.startsWith(u'@') && argument.contains(QLatin1String("7z_filelist_"));
}

}  // namespace

// ---- Listing -------------------------------------------------------------------------------------

TEST(SevenZipListing, ReadsTheEntryBlocksAfterTheArchivesOwnDescription) {
    // The archive describes itself with a "Path = " line too. Entries begin after the line of ten
    // dashes, so a parser that took all paths would report the archive as its own first entry.
    const QString header = QStringLiteral("7-Zip (z) 26.02\n\nListing archive: /a/mods.zip\n\n--\nPath = /a/mods.zip\n"
                                          "Type = zip\nPhysical Size = 970\n\n");
    struct Case {
        const char* name;
        QString output;
        QList<ArchiveEntry> expected;
        QHash<QString, QString> linkTargets;
    };
    // What decides the kind: "D" or a mode starting with "d" makes a folder, and "AL" or a mode
    // starting with "l" makes a link. An entry with a filled "Hard Link" field counts as a link as
    // well, with "f" as its target. A block with an empty path is dropped, a trailing space stays
    // part of the name, and backslashes are kept as printed. Attribute words that fit none of this
    // leave a plain file.
    const Case cases[] = {
        {"only the archive itself", header, {}, {}},
        {"an empty archive", header + QStringLiteral("----------\n"), {}, {}},
        {"a path line with nothing after it",
         header + QStringLiteral("----------\nPath = \nFolder = -\n\nPath = a.txt\nAttributes = A\n"),
         {file(QStringLiteral("a.txt"))},
         {}},
        {"folders and names with spaces",
         header + QStringLiteral("----------\nPath = Mod A\nFolder = +\nAttributes = D drwxr-xr-x\n\n"
                                 "Path = Mod A/b c ü.txt\nFolder = -\nAttributes =  -rw-r--r--\n\n"
                                 "Path = trailing space \nAttributes = A\n"),
         {folder(QStringLiteral("Mod A")), file(QStringLiteral("Mod A/b c ü.txt")), file(QStringLiteral("trailing space "))},
         {}},
        {"windows line ends",
         header + QStringLiteral("----------\r\nPath = x\\y.txt\r\nAttributes = A\r\n\r\nPath = x\r\nAttributes = D\r\n"),
         {file(QStringLiteral("x\\y.txt")), folder(QStringLiteral("x"))},
         {}},
        {"attributes without a folder field (7z), odd attribute words",
         header + QStringLiteral("----------\nPath = d\nAttributes = D drwxr-xr-x\n\nPath = l\nAttributes = A lrwxrwxrwx\n\n"
                                 "Path = u\nAttributes =  lrwxrwxrwx\n\nPath = w\nAttributes = AL\n\n"
                                 "Path = odd\nAttributes = V 01800000 0rw-------\n\nPath = dd\nAttributes = D\n"),
         {folder(QStringLiteral("d")), link(QStringLiteral("l")), link(QStringLiteral("u")), link(QStringLiteral("w")),
          file(QStringLiteral("odd")), folder(QStringLiteral("dd"))},
         {}},
        {"tar modes and link targets",
         header + QStringLiteral("----------\nPath = f\nFolder = -\nMode = -rw-r--r--\nSymbolic Link = \nHard Link = \n\n"
                                 "Path = s\nMode = lrwxrwxrwx\nSymbolic Link = ../../etc\nHard Link = \n\n"
                                 "Path = h\nMode = -rw-r--r--\nSymbolic Link = \nHard Link = f\n\n"
                                 "Path = dir\nFolder = +\nMode = drwxr-xr-x\n"),
         {file(QStringLiteral("f")), link(QStringLiteral("s")), link(QStringLiteral("h")), folder(QStringLiteral("dir"))},
         {{QStringLiteral("s"), QStringLiteral("../../etc")}, {QStringLiteral("h"), QStringLiteral("f")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SevenZipListing listing = parseSevenZipListing(c.output);
        EXPECT_EQ(listing.entries, c.expected);
        // An empty "Symbolic Link = " or "Hard Link = " field must leave no entry in this table:
        // in the tar case "f" prints both fields empty and is absent from the expected targets.
        EXPECT_EQ(listing.linkTargets, c.linkTargets);
    }
}

TEST_F(SevenZipTest, ListsZipAnd7zArchivesInToolOrder) {
    // Sorted, because zip and 7z may store the same files in a different order. This comparison
    // covers paths and flags; the order is compared separately below.
    const QList<ArchiveEntry> expected = sortedByPath({
        folder(QStringLiteral("ModA")),
        file(QStringLiteral("ModA/mod_info.json")),
        folder(QStringLiteral("ModA/data")),
        folder(QStringLiteral("ModA/data/config")),
        file(QStringLiteral("ModA/data/config/settings.json")),
        folder(QStringLiteral("ModA/graphics")),
        folder(QStringLiteral("ModA/graphics/ships")),
        file(QStringLiteral("ModA/graphics/ships/a ship.png")),
        folder(QStringLiteral("ModB")),
        file(QStringLiteral("ModB/mod_info.json")),
        folder(QStringLiteral("ModB/jars")),
        file(QStringLiteral("ModB/jars/ModB.jar")),
        file(QStringLiteral("ModB/读我 ü.txt")),
        folder(QStringLiteral("__MACOSX")),
        folder(QStringLiteral("__MACOSX/ModA")),
        file(QStringLiteral("__MACOSX/ModA/._mod_info.json")),
    });
    for (const QString& type : {QStringLiteral("zip"), QStringLiteral("7z")}) {
        SCOPED_TRACE(type.toStdString());
        const QString archivePath = multiModArchive(type);
        const QList<ArchiveEntry> entries = waitForTask(sevenZip().listFiles(archivePath));
        EXPECT_EQ(sortedByPath(entries), expected);
        // The tool's own order, as its plain listing shows it.
        QProcess plain;
        // With -ba 7-Zip leaves out the headers and the archive's own description, so the "Path =
        // " lines that remain belong to entries.
        plain.start(realSevenZip, {QStringLiteral("l"), QStringLiteral("-ba"), QStringLiteral("-slt"), archivePath});
        ASSERT_TRUE(plain.waitForFinished(30000));
        QStringList toolOrder;
        for (const QString& line : QString::fromUtf8(plain.readAllStandardOutput()).split(u'\n')) {
            // "Path = " is 7 characters long, and what follows is the name exactly as printed.
            if (line.startsWith(QLatin1String("Path = "))) toolOrder.append(line.mid(7));
        }
        QStringList listedOrder;
        for (const ArchiveEntry& entry : entries) listedOrder.append(entry.path);
        EXPECT_EQ(listedOrder, toolOrder);
    }
}

TEST_F(SevenZipTest, AnEmptyArchiveListsNothing) {
    // Only the end-of-directory record.
    const QString empty = writeFile(QStringLiteral("empty.zip"), QByteArray("PK\x05\x06") + QByteArray(18, '\0'));
    // An empty result has to mean an empty archive here, not a failed listing, which would throw.
    EXPECT_TRUE(waitForTask(sevenZip().listFiles(empty)).isEmpty());
}

TEST_F(SevenZipTest, AFailedListingExplainsWhatTheFileIs) {
    // A 1.5 KB web page saved under an archive's name, as a failed download leaves it.
    QByteArray page = "<!DOCTYPE html>\n<html><head><title>Download</title></head><body>";
    while (page.size() < 1536 - 14) page += "<p>Sign in</p>";
    // The closing tags are 14 characters long, so the body is cut to 1522 and the page ends at
    // exactly 1536 bytes, which the message shows as 1.5 KB. The loop before may overshoot by part
    // of a paragraph, hence the cut.
    page = page.left(1536 - 14) + "</body></html>";
    ASSERT_EQ(page.size(), 1536);
    const QString pageFile = writeFile(QStringLiteral("mod.zip"), page);
    const QString textFile = writeFile(QStringLiteral("notes.7z"), "just some notes\nfor the mod\n");
    // Five bytes repeated 50 times give 250 bytes, shown as 0.2 KB. They are not valid UTF-8, so
    // the file cannot pass for text.
    const QString binaryFile = writeFile(QStringLiteral("garbage.zip"), QByteArray("\xff\xfe\x00\x81\xc3", 5).repeated(50));

    struct Case {
        QString archive;
        QStringList contains;
        QStringList lacks;
    };
    // The web page check has to win over the text check, as HTML is text too. An excerpt stops
    // after 200 characters and then shows "..."; the 28 bytes of notes fit whole and get no dots.
    // Binary content is not quoted at all, and for a missing file neither a size nor a guess about
    // its content appears.
    const Case cases[] = {
        {pageFile,
         {QStringLiteral("\nFile size: 1.5 KB\n"),
          QStringLiteral("\nError: The file appears to be a web page (HTML), not an archive.\n"),
          QStringLiteral("\nDownloaded file:\n--------\n") + QString::fromUtf8(page.left(200)) + QStringLiteral("...\n")},
         {QStringLiteral("text file")}},
        {textFile,
         {QStringLiteral("\nFile size: 0.0 KB\n"), QStringLiteral("\nError: The file appears to be a text file, not an archive.\n"),
          QStringLiteral("\nDownloaded file:\n--------\njust some notes\nfor the mod\n\n")},
         {QStringLiteral("...")}},
        {binaryFile,
         {QStringLiteral("\nFile size: 0.2 KB\n"), QStringLiteral("\nError: The file does not appear to be a valid archive.\n")},
         {QStringLiteral("Downloaded file")}},
        {path(QStringLiteral("missing.zip")), {}, {QStringLiteral("File size"), QStringLiteral("Error: The file")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        try {
            waitForTask(sevenZip().listFiles(c.archive));
            // ADD_FAILURE records the failure without leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "expected a failure";
        } catch (const ArchiveException& error) {
            // 7-Zip ends with the same code 2 for all four files, so the code alone cannot tell
            // them apart; the explanation has to come from looking at the file.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("7z list failed (exit code: 2).\n7z stderr: ")))
                << error.message().toStdString();
            for (const QString& text : c.contains) EXPECT_TRUE(error.message().contains(text)) << error.message().toStdString();
            for (const QString& text : c.lacks) EXPECT_FALSE(error.message().contains(text)) << error.message().toStdString();
        }
    }
}

TEST_F(SevenZipTest, AnArchiveThatAsksForAPasswordFailsInsteadOfWaiting) {
    writeFile(QStringLiteral("secret/mod_info.json"), "{}");
    const QString encrypted = path(QStringLiteral("encrypted.7z"));
    // With -mhe=on the names are encrypted along with the data, so even a listing needs the
    // password. Without that switch 7-Zip could list the entry and nothing would fail.
    archive(encrypted, path(QStringLiteral("secret")), {QStringLiteral("mod_info.json")},
            {QStringLiteral("-pSECRET"), QStringLiteral("-mhe=on")});
    // If the program were left waiting at its password prompt, this line would not return; an
    // exception shows that the prompt got no answer and the run ended.
    EXPECT_THROW(waitForTask(sevenZip().listFiles(encrypted)), ArchiveException);
}

TEST(SevenZipProgram, AMissingProgramFailsWithAClearMessage) {
    try {
        // The message must name the program that could not be started, so that it is not mistaken
        // for a problem with the archive.
        waitForTask(SevenZip(QStringLiteral("/nonexistent/7zz")).listFiles(QStringLiteral("/tmp/x.zip")));
        FAIL() << "expected a failure";
    } catch (const ArchiveException& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Could not start 7-Zip (/nonexistent/7zz)")))
            << error.message().toStdString();
    }
}

TEST(SevenZipProgram, TheProviderGivesTheInstalled7Zip) {
    ProviderContainer container;
    const std::shared_ptr<ArchiveInterface> tool = waitForTask(container.future(archiveProvider));
    // The provider hands out the tool that chooses by signature, and the 7-Zip wrapper sits inside
    // it. Each cast is asserted before the next step uses its pointer, and "tool" keeps the outer
    // object alive meanwhile.
    const auto* bySignature = dynamic_cast<const ArchiveBySignature*>(tool.get());
    ASSERT_NE(bySignature, nullptr);
    const auto* sevenZip = dynamic_cast<const SevenZip*>(bySignature->sevenZip().get());
    ASSERT_NE(sevenZip, nullptr);
    EXPECT_TRUE(QFileInfo(sevenZip->sevenZipExecutable()).isExecutable()) << sevenZip->sevenZipExecutable().toStdString();
}

// ---- Reading into memory --------------------------------------------------------------------------

TEST_F(SevenZipTest, ReadsChosenEntriesIntoMemoryOneRunPerEntry) {
    const QString mods = multiModArchive(QStringLiteral("zip"));
    forgetCalls();
    const QList<ArchiveReadFile> files = waitForTask(sevenZip().readEntriesInArchive(
        mods, [](const ArchiveEntry& entry) { return entry.path.endsWith(QLatin1String("/mod_info.json")); }));
    // The expected contents are put together in listing order, so the test also fixes that the
    // results follow the archive's order and not some order of their own.
    const QList<ArchiveEntry> entries = waitForTask(sevenZip().listFiles(mods));
    QList<ArchiveReadFile> expected;
    for (const ArchiveEntry& entry : entries) {
        if (entry.path == QLatin1String("ModA/mod_info.json")) expected.append({R"({"id": "moda"})"});
        if (entry.path == QLatin1String("ModB/mod_info.json")) expected.append({R"({"id": "modb"})"});
    }
    EXPECT_EQ(files, expected);
    // One listing (the second is answered from the first: the archive did not change), then one
    // run per entry read.
    const QList<QStringList> runs = calls();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].first(), QStringLiteral("l"));
    // The switch -so sends an entry's data to standard output, so these runs put no file on the
    // disk.
    EXPECT_TRUE(runs[1].contains(QStringLiteral("-so")));
    EXPECT_TRUE(runs[2].contains(QStringLiteral("-so")));
}

TEST_F(SevenZipTest, AnArchiveThatChangedIsListedAgain) {
    const QString mods = multiModArchive(QStringLiteral("zip"));
    const qsizetype before = waitForTask(sevenZip().listFiles(mods)).size();
    forgetCalls();
    // A new wrapper object is made for this call, yet no run is recorded, so the remembered
    // listing is not tied to the object that produced it.
    EXPECT_EQ(waitForTask(sevenZip().listFiles(mods)).size(), before);
    EXPECT_TRUE(calls().isEmpty());
    // Same name, new content.
    writeFile(QStringLiteral("src/ModC/mod_info.json"), R"({"id": "modc"})");
    // Without this, 7-Zip would add ModC to the existing archive and the __MACOSX entries would
    // stay in it.
    QFile::remove(mods);
    archive(mods, path(QStringLiteral("src")), {QStringLiteral("ModA"), QStringLiteral("ModB"), QStringLiteral("ModC")});
    const QList<ArchiveEntry> after = waitForTask(sevenZip().listFiles(mods));
    EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                            [](const ArchiveEntry& entry) { return entry.path == QLatin1String("ModC/mod_info.json"); }));
    // One run and no more: the change of the file makes the earlier listing invalid, and the new
    // listing replaces it.
    EXPECT_EQ(calls().size(), 1);
}

TEST_F(SevenZipTest, AnEntryNamedLikeASwitchIsReadAndExtractedAsAFile) {
    writeFile(QStringLiteral("src/-oX"), "switch-like");
    writeFile(QStringLiteral("src/*.txt"), "star");
    writeFile(QStringLiteral("src/other.txt"), "other");
    const QString tricky = path(QStringLiteral("tricky.zip"));
    // The switch -spd turns off wildcard matching, so "*.txt" stands for the file of that name.
    // With matching on, it would cover "other.txt" as well.
    archive(tricky, path(QStringLiteral("src")), {QStringLiteral("-oX"), QStringLiteral("*.txt"), QStringLiteral("other.txt")},
            {QStringLiteral("-spd")});

    // The name "-oX" is also a valid switch meaning "extract into folder X". Getting the file's
    // content back proves that it reached 7-Zip as a name.
    const QList<ArchiveReadFile> readBack = waitForTask(sevenZip().readEntriesInArchive(
        tricky, [](const ArchiveEntry& entry) { return entry.path == QLatin1String("-oX"); }));
    EXPECT_EQ(readBack, QList<ArchiveReadFile>{{"switch-like"}});

    const QString destination = path(QStringLiteral("dest"));
    ArchiveExtractOptions options;
    options.fileFilter = [](const ArchiveEntry& entry) { return entry.path != QLatin1String("other.txt"); };
    const QList<ArchiveExtractedFile> extracted =
        waitForTask(sevenZip().extractEntriesInArchive(tricky, destination, options));
    EXPECT_EQ(extracted.size(), 2);
    // "*.txt" is a name, not a pattern: "other.txt" stays in the archive.
    EXPECT_EQ(tree(destination), (QStringList{QStringLiteral("*.txt"), QStringLiteral("-oX")}));
    EXPECT_EQ(read(destination + QStringLiteral("/-oX")), "switch-like");
    // A folder X in the current directory is what would appear if the entry name had been taken as
    // the output switch.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/X")));
    EXPECT_TRUE(leftoversInTemp().isEmpty()) << leftoversInTemp().join(u',').toStdString();
}

// ---- Extraction -----------------------------------------------------------------------------------

TEST_F(SevenZipTest, ExtractsWithProgressAndPhasesAndCleansUp) {
    writeFile(QStringLiteral("src/a.txt"), "a");
    writeFile(QStringLiteral("src/b c.txt"), "b");
    writeFile(QStringLiteral("src/ü.txt"), "c");
    const QString three = path(QStringLiteral("three.zip"));
    archive(three, path(QStringLiteral("src")), {QStringLiteral("a.txt"), QStringLiteral("b c.txt"), QStringLiteral("ü.txt")});

    QList<QPair<int, int>> progress;
    QStringList phases;
    ArchiveExtractOptions options;
    // The callbacks hold references to local lists. That works because waitForTask returns after
    // the extraction has ended, while the lists are still in scope.
    options.onProgress = [&](int done, int total) { progress.append({done, total}); };
    options.onPhaseChanged = [&](const QString& phase) {
        phases.append(phase);
        // The extraction folder exists only while the extraction runs.
        if (phase == QLatin1String("Moving into place")) {
            // Exactly one item may be there while files are moved: the extraction folder itself. A
            // list file still lying around would make it two.
            EXPECT_EQ(leftoversInTemp().size(), 1);
            EXPECT_TRUE(leftoversInTemp().value(0).startsWith(QLatin1String("Halyx-")));
        }
    };
    const QString destination = path(QStringLiteral("dest"));
    const QList<ArchiveExtractedFile> extracted =
        waitForTask(sevenZip().extractEntriesInArchive(three, destination, options));

    // Progress counts finished files from 1 up to the total, without a call for 0 and without
    // repeating a number.
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(phases, (QStringList{QStringLiteral("Extracting"), QStringLiteral("Moving into place")}));
    QStringList destinations;
    for (const ArchiveExtractedFile& file : extracted) destinations.append(file.destinationFile);
    // The order of the result is not what this test checks, so both sides are compared sorted.
    destinations.sort();
    EXPECT_EQ(destinations, (QStringList{destination + QStringLiteral("/a.txt"), destination + QStringLiteral("/b c.txt"),
                                         destination + QStringLiteral("/ü.txt")}));
    EXPECT_EQ(read(destination + QStringLiteral("/ü.txt")), "c");
    EXPECT_TRUE(leftoversInTemp().isEmpty()) << leftoversInTemp().join(u',').toStdString();
}

TEST_F(SevenZipTest, ExtractsOneModOfSeveralUnderItsChosenName) {
    const QString mods = multiModArchive(QStringLiteral("7z"));
    const QString destination = path(QStringLiteral("mods"));
    writeFile(QStringLiteral("mods/ModB-1.0/mod_info.json"), "old");  // replaced
    ArchiveExtractOptions options;
    // Both conditions are needed: the first takes the folder entry itself, the second what lies in
    // it. A plain "starts with ModB" would also take a neighbour such as "ModB2".
    options.fileFilter = [](const ArchiveEntry& entry) {
        return entry.path == QLatin1String("ModB") || entry.path.startsWith(QLatin1String("ModB/"));
    };
    // No transform for the jar: it keeps its own path.
    options.pathTransform = [](const ArchiveEntry& entry) -> std::optional<QString> {
        if (entry.path.endsWith(QLatin1String(".jar"))) return std::nullopt;
        // Cuts the 4 characters of "ModB" and puts the new name in front: "ModB/jars" becomes
        // "ModB-1.0/jars", and the folder entry "ModB" becomes "ModB-1.0".
        return QStringLiteral("ModB-1.0") + entry.path.mid(4);
    };
    const QList<ArchiveExtractedFile> extracted =
        waitForTask(sevenZip().extractEntriesInArchive(mods, destination, options));

    QList<ArchiveExtractedFile> expected = {
        {folder(QStringLiteral("ModB")), destination + QStringLiteral("/ModB-1.0")},
        {file(QStringLiteral("ModB/mod_info.json")), destination + QStringLiteral("/ModB-1.0/mod_info.json")},
        // A folder entry is in the result even where nothing was moved into its destination.
        {folder(QStringLiteral("ModB/jars")), destination + QStringLiteral("/ModB-1.0/jars")},
        {file(QStringLiteral("ModB/jars/ModB.jar")), destination + QStringLiteral("/ModB/jars/ModB.jar")},
        {file(QStringLiteral("ModB/读我 ü.txt")), destination + QStringLiteral("/ModB-1.0/读我 ü.txt")},
    };
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.entry.path < b.entry.path; });
    QList<ArchiveExtractedFile> actual = extracted;
    std::sort(actual.begin(), actual.end(), [](const auto& a, const auto& b) { return a.entry.path < b.entry.path; });
    EXPECT_EQ(actual, expected);
    // There is no "ModB-1.0/jars" on the disk, although the result names it as the destination of
    // the folder entry. Folders come into being for the files moved into them, and the one jar
    // went to "ModB/jars" instead.
    EXPECT_EQ(tree(destination), (QStringList{QStringLiteral("ModB"), QStringLiteral("ModB-1.0"), QStringLiteral("ModB-1.0/mod_info.json"),
                                              QStringLiteral("ModB-1.0/读我 ü.txt"), QStringLiteral("ModB/jars"),
                                              QStringLiteral("ModB/jars/ModB.jar")}));
    EXPECT_EQ(read(destination + QStringLiteral("/ModB-1.0/mod_info.json")), R"({"id": "modb"})");
    EXPECT_TRUE(leftoversInTemp().isEmpty());
}

TEST_F(SevenZipTest, AFilterThatAcceptsNothingRunsNoExtraction) {
    const QString mods = multiModArchive(QStringLiteral("zip"));
    forgetCalls();
    ArchiveExtractOptions options;
    options.fileFilter = [](const ArchiveEntry&) { return false; };
    // Any phase report fails the test, since a phase would mean that an extraction had been
    // started.
    options.onPhaseChanged = [](const QString& phase) { ADD_FAILURE() << phase.toStdString(); };
    EXPECT_TRUE(waitForTask(sevenZip().extractEntriesInArchive(mods, path(QStringLiteral("dest")), options)).isEmpty());
    // The one run is the listing, which the filter needs in order to have entries to judge.
    ASSERT_EQ(calls().size(), 1);
    EXPECT_EQ(calls()[0].first(), QStringLiteral("l"));
    // The destination must not be created when there is nothing to put into it.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dest"))));
    EXPECT_TRUE(leftoversInTemp().isEmpty());
}

TEST_F(SevenZipTest, ExtractsSeveralArchivesAtOnce) {
    const QString zip = multiModArchive(QStringLiteral("zip"));
    const QString sevenZ = path(QStringLiteral("mods.7z"));
    archive(sevenZ, path(QStringLiteral("src")), {QStringLiteral("ModA"), QStringLiteral("ModB")});
    // Uses the real program without the recording script: two simultaneous runs would mix their
    // lines in the one log file, and calls() could not separate them.
    SevenZip tool(realSevenZip);
    // A QCoro task starts running when it is created, so both extractions are under way before the
    // first co_await. The lambda captures by reference and its captures live in the object "both",
    // which therefore has to stay in scope until the task has finished; waitForTask ensures that
    // here.
    const auto both = [&]() -> QCoro::Task<int> {
        auto first = tool.extractEntriesInArchive(zip, path(QStringLiteral("one")));
        auto second = tool.extractEntriesInArchive(sevenZ, path(QStringLiteral("two")));
        const auto a = co_await std::move(first);
        const auto b = co_await std::move(second);
        co_return static_cast<int>(a.size() + b.size());
    };
    // The zip holds all 16 entries with their folders, and the 7z was packed without __MACOSX and
    // its 2 entries, which leaves 13. Equal names in both archives must not get in each other's
    // way in the temporary folder.
    EXPECT_EQ(waitForTask(both()), 16 + 13);
    EXPECT_EQ(read(path(QStringLiteral("one/ModA/mod_info.json"))), R"({"id": "moda"})");
    EXPECT_EQ(read(path(QStringLiteral("two/ModB/jars/ModB.jar"))), "jar");
    EXPECT_TRUE(leftoversInTemp().isEmpty());
}

TEST_F(SevenZipTest, LinksThatStayInsideTheArchiveArriveAsLinks) {
    writeFile(QStringLiteral("src/mod/a.txt"), "a");
    QDir().mkpath(path(QStringLiteral("src/mod/sub")));
    // The target is written relative to the link's own folder, not to the folder where ln runs:
    // "a.txt" in "src/mod/link" means "src/mod/a.txt".
    run(QStringLiteral("ln"), {QStringLiteral("-s"), QStringLiteral("a.txt"), QStringLiteral("src/mod/link")}, path());
    run(QStringLiteral("ln"), {QStringLiteral("-s"), QStringLiteral("sub"), QStringLiteral("src/mod/folder-link")}, path());
    run(QStringLiteral("ln"), {QStringLiteral("-s"), QStringLiteral("missing.txt"), QStringLiteral("src/mod/dangling")}, path());
    const QString linked = path(QStringLiteral("linked.7z"));
    // The switch -snl stores links as links. Without it 7-Zip would follow them and pack what they
    // point to.
    archive(linked, path(QStringLiteral("src")), {QStringLiteral("mod")}, {QStringLiteral("-snl")});

    // Into a folder with another name: relative links keep pointing at their neighbours.
    const QString destination = path(QStringLiteral("dest"));
    ArchiveExtractOptions options;
    options.pathTransform = [](const ArchiveEntry& entry) -> std::optional<QString> {
        // Cuts the 3 characters of "mod", so "mod/link" arrives as "renamed/link".
        return QStringLiteral("renamed") + entry.path.mid(3);
    };
    const QList<ArchiveExtractedFile> extracted =
        waitForTask(sevenZip().extractEntriesInArchive(linked, destination, options));
    QStringList paths;
    for (const ArchiveExtractedFile& file : extracted) paths.append(file.entry.path);
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("mod"), QStringLiteral("mod/a.txt"), QStringLiteral("mod/dangling"),
                                  QStringLiteral("mod/folder-link"), QStringLiteral("mod/link"), QStringLiteral("mod/sub")}));
    const QString renamed = destination + QStringLiteral("/renamed");
    // Qt returns the target as an absolute path, worked out from the link's folder. A stored
    // "a.txt" therefore shows as "renamed/a.txt", which proves that the link followed the rename.
    EXPECT_EQ(QFileInfo(renamed + QStringLiteral("/link")).symLinkTarget(), renamed + QStringLiteral("/a.txt"));
    EXPECT_EQ(read(renamed + QStringLiteral("/link")), "a");
    EXPECT_EQ(QFileInfo(renamed + QStringLiteral("/folder-link")).symLinkTarget(), renamed + QStringLiteral("/sub"));
    // Asking whether the file exists would say no, because Qt follows the link to a target that is
    // missing. A dangling link has to be recognised as a link.
    EXPECT_TRUE(QFileInfo(renamed + QStringLiteral("/dangling")).isSymLink());
    EXPECT_TRUE(leftoversInTemp().isEmpty());
}

TEST_F(SevenZipTest, AHostileArchiveIsRefusedWithNothingWritten) {
    // Entries that 7-Zip itself would not write: Python keeps them as given.
    const QString dotDot = path(QStringLiteral("dotdot.zip"));
    const QString absolute = path(QStringLiteral("absolute.zip"));
    const QString drive = path(QStringLiteral("drive.zip"));
    const QString backslashes = path(QStringLiteral("backslashes.zip"));
    // A tar names its link targets in the listing.
    const QString tarLink = path(QStringLiteral("link.tar"));
    // Python writes the tar's link entry directly, so no link has to exist on the disk. The names
    // of the zip entries go into the archive without any cleaning up.
    pythonArchives({
        {QStringLiteral("zip"), dotDot, {QStringLiteral("mod/ok.txt"), QStringLiteral("../x")}},
        {QStringLiteral("zip"), absolute, {QStringLiteral("mod/ok.txt"), QStringLiteral("/abs")}},
        {QStringLiteral("zip"), drive, {QStringLiteral("C:/drive.txt")}},
        {QStringLiteral("zip"), backslashes, {QStringLiteral("mod\\..\\..\\win.txt")}},
        {QStringLiteral("tar-link"), tarLink, {QStringLiteral("mod/up"), QStringLiteral("../..")}},
    });
    // Links stored as links, pointing away from the archive.
    writeFile(QStringLiteral("links/mod/a.txt"), "a");
    run(QStringLiteral("ln"), {QStringLiteral("-s"), QStringLiteral("/etc"), QStringLiteral("links/mod/abs")}, path());
    const QString absoluteLink = path(QStringLiteral("absolute-link.7z"));
    // -snl is essential here: if 7-Zip followed the link, the archive would hold the target's
    // content and there would be no link left to refuse.
    archive(absoluteLink, path(QStringLiteral("links")), {QStringLiteral("mod")}, {QStringLiteral("-snl")});
    writeFile(QStringLiteral("uplinks/mod/a.txt"), "a");
    run(QStringLiteral("ln"), {QStringLiteral("-s"), QStringLiteral("../../outside"), QStringLiteral("uplinks/mod/up")}, path());
    const QString upLink = path(QStringLiteral("up-link.zip"));
    archive(upLink, path(QStringLiteral("uplinks")), {QStringLiteral("mod")}, {QStringLiteral("-snl")});
    struct Case {
        QString archive;
        QString named;
    };
    // The message has to name the entry at fault in quotes, and for a link its stored target too.
    // In the first two archives "mod/ok.txt" comes first, so one bad entry is enough to refuse the
    // whole archive.
    const Case cases[] = {
        {dotDot, QStringLiteral("\"../x\"")},
        {absolute, QStringLiteral("\"/abs\"")},
        {drive, QStringLiteral("\"C:/drive.txt\"")},
        {backslashes, QStringLiteral("\"mod\\..\\..\\win.txt\"")},
        {absoluteLink, QStringLiteral("\"mod/abs\" points outside the archive (\"/etc\")")},
        {upLink, QStringLiteral("\"mod/up\" points outside the archive (\"../../outside\")")},
        {tarLink, QStringLiteral("\"mod/up\" points outside the archive (\"../..\")")},
    };
    // The parent folder "area" does not exist beforehand. Something written one level above the
    // destination would land in it, so looking at its tree covers both the destination and the
    // nearest place outside.
    const QString destination = path(QStringLiteral("area/dest"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        forgetCalls();
        bool errorReported = false;
        ArchiveExtractOptions options;
        // A refusal is thrown to the caller and not reported through onError, unlike a file that
        // cannot be moved, where the callback is called.
        options.onError = [&](std::exception_ptr, const std::optional<StackTrace>&) { errorReported = true; };
        try {
            waitForTask(sevenZip().extractEntriesInArchive(c.archive, destination, options));
            ADD_FAILURE() << "expected a refusal";
        } catch (const ArchiveException& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Refusing to extract ") + c.archive))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(c.named)) << error.message().toStdString();
        }
        EXPECT_FALSE(errorReported);
        EXPECT_TRUE(tree(path(QStringLiteral("area"))).isEmpty()) << tree(path(QStringLiteral("area"))).join(u',').toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("outside"))));
        EXPECT_TRUE(leftoversInTemp().isEmpty()) << leftoversInTemp().join(u',').toStdString();
        // Nothing was extracted to disk at all: links were only read into memory.
        for (const QStringList& call : calls()) {
            // "-o" with a folder is the switch that makes 7-Zip write to the disk. Reading a
            // link's target uses "-so", which does not begin with "-o" and so passes this check.
            EXPECT_FALSE(std::any_of(call.begin(), call.end(), [](const QString& a) { return a.startsWith(QLatin1String("-o")); }))
                << call.join(u' ').toStdString();
        }
    }
}

TEST_F(SevenZipTest, APathTransformThatLeavesTheDestinationIsRefused) {
    const QString mods = multiModArchive(QStringLiteral("zip"));
    ArchiveExtractOptions options;
    options.pathTransform = [](const ArchiveEntry& entry) -> std::optional<QString> {
        // The archive itself is sound; the transform is what leads outside. "area/dest" joined
        // with "../escape/ModA" ends in "area/escape/ModA", so the transformed path has to be
        // checked as well as the entry's own path.
        return QStringLiteral("../escape/") + entry.path;
    };
    EXPECT_THROW(waitForTask(sevenZip().extractEntriesInArchive(mods, path(QStringLiteral("area/dest")), options)),
                 ArchiveException);
    // "area" must be missing altogether: the refusal comes before the destination or its parent is
    // created.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("area"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape"))));
}

TEST_F(SevenZipTest, ALinkIsCheckedByItsOwnTargetAlone) {
    // 7-Zip prints a link's stored target and everything below the link's name: "up -> .." with
    // a file "up/x" holding "x" would read as "..x".
    const ZipItem upLink{QStringLiteral("evil/up"), "..", true};
    // Placed below the link "evil/up". Once the link existed on disk, writing this file would go
    // through it and end up in the folder the link points to.
    const ZipItem below{QStringLiteral("evil/up/x"), "x"};
    struct Case {
        QString name;
        QList<ZipItem> items;
        QString refusal;
    };
    // The position of the link in the archive makes no difference, as "below-first.zip" shows.
    // Places are compared without regard to case and with "." parts removed, so "evil/Up" and
    // "evil/./up" both cover "evil/up/x", while the message quotes the link as it was stored. In
    // "up.zip" the target ".." of "evil/up" leads to the archive's root itself, which already
    // counts as outside.
    const QList<Case> cases = {
        {QStringLiteral("below.zip"), {{QStringLiteral("evil/a.txt"), "a"}, upLink, below},
         QStringLiteral("the entry \"evil/up/x\" lies below the link \"evil/up\".")},
        {QStringLiteral("below-first.zip"), {below, upLink}, QStringLiteral("lies below the link \"evil/up\"")},
        // Another spelling of the same place.
        {QStringLiteral("below-case.zip"), {{QStringLiteral("evil/Up"), "..", true}, below},
         QStringLiteral("the entry \"evil/up/x\" lies below the link \"evil/Up\".")},
        {QStringLiteral("below-dot.zip"), {{QStringLiteral("evil/./up"), "..", true}, below},
         QStringLiteral("lies below the link \"evil/./up\"")},
        {QStringLiteral("shared.zip"), {{QStringLiteral("mod/l"), "a.txt", true}, {QStringLiteral("mod/l"), "file"}},
         QStringLiteral("the link \"mod/l\" shares its place with another entry.")},
        // The file system would cut the target at the NUL and be given "..".
        {QStringLiteral("nul.zip"), {{QStringLiteral("mod/a"), QByteArray("..\0/inside", 9), true}},
         QStringLiteral("the link \"mod/a\" has a target that cannot be checked.")},
        {QStringLiteral("up.zip"), {{QStringLiteral("mod/a.txt"), "a"}, upLink},
         QStringLiteral("the link \"evil/up\" points outside the archive (\"..\").")},
    };
    const QString destination = path(QStringLiteral("area/dest"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString archivePath = path(c.name);
        zipWithLinks(archivePath, c.items);
        forgetCalls();
        try {
            // Called without options, so the check of links does not depend on a filter or a
            // transform being given.
            waitForTask(sevenZip().extractEntriesInArchive(archivePath, destination));
            ADD_FAILURE() << "expected a refusal";
        } catch (const ArchiveException& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Refusing to extract ") + archivePath))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(c.refusal)) << error.message().toStdString();
        }
        EXPECT_TRUE(tree(path(QStringLiteral("area"))).isEmpty());
        EXPECT_TRUE(leftoversInTemp().isEmpty()) << leftoversInTemp().join(u',').toStdString();
        // The links may have been read into memory to learn their targets, but no run with an
        // output folder is allowed before a refusal.
        for (const QStringList& call : calls()) {
            EXPECT_FALSE(std::any_of(call.begin(), call.end(), [](const QString& a) { return a.startsWith(QLatin1String("-o")); }))
                << call.join(u' ').toStdString();
        }
    }

    // A sound link is still read and kept.
    const QString sound = path(QStringLiteral("sound.zip"));
    // The counterpart to the refusals: a link whose target stays beside it must still arrive as a
    // link, so a check that simply turned all links away would fail here.
    zipWithLinks(sound, {{QStringLiteral("mod/a.txt"), "a"}, {QStringLiteral("mod/link"), "a.txt", true}});
    waitForTask(sevenZip().extractEntriesInArchive(sound, destination));
    EXPECT_EQ(QFileInfo(destination + QStringLiteral("/mod/link")).symLinkTarget(), destination + QStringLiteral("/mod/a.txt"));
}

TEST(ArchiveLinks, AStoredTargetCountsOnlyWhenItIsExactlyOneEntrysBytes) {
    struct Case {
        QByteArray bytes;
        // The size the listing gives for the link, counted in bytes. When it is absent there is
        // nothing to compare with, and the stored bytes are judged on their own.
        std::optional<qint64> listedSize;
        std::optional<QString> target;
    };
    // The size is compared in bytes, not characters: the one Chinese character takes 3 bytes in
    // UTF-8 and passes with a listed size of 3. The row "..x" with size 2 is the case where the
    // bytes of a second entry were printed after the link's own. A NUL is refused even though the
    // length of 4 matches.
    const Case cases[] = {
        {"a.txt", 5, QStringLiteral("a.txt")},
        {"sub/dir", std::nullopt, QStringLiteral("sub/dir")},
        {"\xe6\x96\x87", 3, QStringLiteral("文")},
        {"..x", 2, std::nullopt},                          // more than the link stores
        {"a", 2, std::nullopt},                            // less
        {QByteArray("..\0x", 4), 4, std::nullopt},         // cut at the NUL by the file system
        {"\xff\xfe", 2, std::nullopt},                      // not UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linkTargetFromStoredBytes(c.bytes, c.listedSize), c.target) << c.bytes.toHex().toStdString();
    }
}

TEST(ArchivePaths, OnlyPathsThatStayBelowTheirFolderPass) {
    struct Case {
        const char* path;
        bool inside;
    };
    // A part has to be exactly ".." to count, so "a..b/..c" passes. Backslashes divide parts just
    // like slashes, and a drive letter is refused with or without a slash after it. "mod/.." is
    // refused as well, although it would lead back to the folder itself: the path must end below
    // the folder.
    const Case cases[] = {
        {"mod/a.txt", true},       {"mod\\a.txt", true},     {"a..b/..c", true},       {"./a", true},
        {"._mod_info.json", true}, {"a.txt", true},          {"../x", false},          {"mod/../../x", false},
        {"mod\\..\\x", false},     {"..", false},            {"/abs", false},          {"\\abs", false},
        {"C:/x", false},           {"c:x", false},           {"mod/..", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(staysInsideFolder(QString::fromUtf8(c.path)), c.inside) << c.path;
    }
}

TEST_F(SevenZipTest, AFailedExtractionRemovesItsFolderAndExplains) {
    QByteArray payload(4000, 'P');
    writeFile(QStringLiteral("src/mod/data.txt"), payload);
    const QString broken = path(QStringLiteral("broken.zip"));
    // With -mx0 the data is stored uncompressed, so the 4000 letters can be found and altered
    // inside the zip.
    archive(broken, path(QStringLiteral("src")), {QStringLiteral("mod")}, {QStringLiteral("-mx0")});
    // Spoil the stored data: the listing still works, the checksum no longer matches.
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(payload.left(100));
    ASSERT_GE(at, 0);
    // Replaces one byte with another, so sizes and offsets in the archive stay right and the
    // listing still works. The altered content is noticed when the checksum is computed during
    // extraction.
    bytes[at + 10] = 'Q';
    // Reading the file left the position at its end. Going back to 0 makes the write replace the
    // content, where it would otherwise append a second copy.
    file.seek(0);
    file.write(bytes);
    // Closing flushes the buffer; 7-Zip, as another process, might otherwise still read the old
    // bytes.
    file.close();

    try {
        waitForTask(sevenZip().extractEntriesInArchive(broken, path(QStringLiteral("dest"))));
        FAIL() << "expected a failure";
    } catch (const ArchiveException& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("7z extraction failed (exit code: 2).\n7z stderr: ")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("\nFile size: "))) << error.message().toStdString();
        // What happened, not what the file looks like.
        EXPECT_TRUE(error.message().endsWith(
            QStringLiteral("\nError: The archive is damaged: \"mod/data.txt\" fails its checksum.\n")))
            << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(QStringLiteral("valid archive"))) << error.message().toStdString();
    }
    // 7-Zip may have written the damaged file into its extraction folder before it noticed the
    // error. None of that may reach the destination.
    EXPECT_TRUE(tree(path(QStringLiteral("dest"))).isEmpty());
    EXPECT_TRUE(leftoversInTemp().isEmpty()) << leftoversInTemp().join(u',').toStdString();
}

TEST_F(SevenZipTest, WhatWentWrongIsReadFrom7ZipsOwnWords) {
    // Real runs of 7-Zip on archives that fail in different ways, without Halyx's own checks
    // before them, and what the diagnosis makes of its output.
    writeFile(QStringLiteral("src/mod/data.txt"), QByteArray(4000, 'P'));
    archive(path(QStringLiteral("crc.zip")), path(QStringLiteral("src")), {QStringLiteral("mod")}, {QStringLiteral("-mx0")});
    QFile crc(path(QStringLiteral("crc.zip")));
    ASSERT_TRUE(crc.open(QIODevice::ReadWrite));
    QByteArray bytes = crc.readAll();
    // Taken before the byte is altered, so this copy has one fault only. The first 2000 bytes end
    // inside the stored data, and the zip's directory, which stands at the end of the file, is
    // missing.
    writeFile(QStringLiteral("cut.zip"), bytes.left(2000));
    // The data begins at the first "PPPP", and the byte 10 places further is certainly part of it.
    // The replacement keeps the length.
    bytes[bytes.indexOf("PPPP") + 10] = 'Q';
    crc.seek(0);
    crc.write(bytes);
    crc.close();
    // From "mod/up" the target "../../x" climbs one level to the archive's root and one more out
    // of it. Extracting this with 7-Zip directly shows what the program itself says about such a
    // link.
    zipWithLinks(path(QStringLiteral("link.zip")),
                 {{QStringLiteral("mod/a.txt"), "a"}, {QStringLiteral("mod/up"), "../../x", true}});
    writeFile(QStringLiteral("page.zip"), "<html><body>Sign in</body></html>");
    writeFile(QStringLiteral("secret/mod_info.json"), "{}");
    // Without -mhe the names stay readable and the data alone is encrypted, so the failure comes
    // during extraction and not while the archive is opened.
    archive(path(QStringLiteral("secret.zip")), path(QStringLiteral("secret")), {QStringLiteral("mod_info.json")},
            {QStringLiteral("-pSECRET")});
    // A folder name of 300 characters, more than any file system here takes (7-Zip takes the
    // name from its switch, not from the disk).
    QProcess packing;
    packing.start(realSevenZip, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"),
                                 QStringLiteral("-simod/") + QString(300, u'n') + QStringLiteral("/a.txt"),
                                 QStringLiteral("--"), path(QStringLiteral("long.zip"))});
    packing.write("a");
    // The switch -si makes 7-Zip read the file's data from standard input. Until that channel is
    // closed it would wait for more, and the archive would not be finished.
    packing.closeWriteChannel();
    ASSERT_TRUE(packing.waitForFinished(60000));
    ASSERT_EQ(packing.exitCode(), 0) << packing.readAllStandardError().toStdString();
    struct Case {
        QString archive;
        ArchiveFailure failure;
        QString says;
    };
    // The detail is filled where a particular entry is to blame: the file with the wrong checksum,
    // or the refused link with its target. For the other causes it stays empty.
    const QList<Case> cases = {
        {path(QStringLiteral("crc.zip")), {ArchiveFailureCause::damaged, QStringLiteral("mod/data.txt")},
         QStringLiteral("Error: The archive is damaged: \"mod/data.txt\" fails its checksum.")},
        {path(QStringLiteral("cut.zip")), {ArchiveFailureCause::truncated, {}},
         QStringLiteral("Error: The archive ends early: it is incomplete, perhaps a download that was cut off.")},
        {path(QStringLiteral("link.zip")), {ArchiveFailureCause::refusedLink, QStringLiteral("mod/up : ../../x")},
         QStringLiteral("Error: 7-Zip refused a link that points outside the archive (mod/up : ../../x). Nothing of "
                        "the archive was installed.")},
        {path(QStringLiteral("page.zip")), {ArchiveFailureCause::notAnArchive, {}},
         QStringLiteral("Error: The file appears to be a web page (HTML), not an archive.")},
        {path(QStringLiteral("secret.zip")), {ArchiveFailureCause::needsPassword, {}},
         QStringLiteral("Error: The archive is encrypted and needs a password.")},
        {path(QStringLiteral("long.zip")), {ArchiveFailureCause::nameTooLong, {}},
         QStringLiteral("Error: A name in the archive is too long for this file system. Nothing of the archive was "
                        "installed.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        QProcess sevenZip;
        // An empty input lets the password prompt end at once. With an open input the encrypted
        // archive would hold the run until the timeout.
        sevenZip.setStandardInputFile(QProcess::nullDevice());
        // -y answers questions such as whether to overwrite, as all cases share one output folder.
        // -bb1 prints a "- name" line for the files handled, so entry names stand between the
        // messages, and the diagnosis must not take them for errors.
        sevenZip.start(realSevenZip, {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bb1"),
                                      QStringLiteral("-o") + path(QStringLiteral("out")), QStringLiteral("--"), c.archive});
        ASSERT_TRUE(sevenZip.waitForFinished(60000));
        const QString output = QString::fromUtf8(sevenZip.readAllStandardOutput());
        const QString errorOutput = QString::fromUtf8(sevenZip.readAllStandardError());
        EXPECT_NE(sevenZip.exitCode(), 0);
        // Works from the exit code and the two output texts without access to the archive. That is
        // why a web page is diagnosed as "not an archive" here and is named as HTML when
        // describeArchiveError looks at the file.
        const ArchiveFailure failure = diagnoseSevenZipFailure(sevenZip.exitCode(), output, errorOutput);
        EXPECT_EQ(failure.cause, c.failure.cause) << output.toStdString() << errorOutput.toStdString();
        EXPECT_EQ(failure.detail, c.failure.detail);
        const QString text = describeArchiveError(c.archive, QStringLiteral("failed."), errorOutput, failure);
        // The line breaks on both sides require the sentence to be a complete line of the message,
        // with nothing before or after it.
        EXPECT_TRUE(text.contains(u'\n' + c.says + u'\n')) << text.toStdString();
        // Once the cause is known from 7-Zip's output, a guess based on the file's content would
        // contradict it. The guess and the excerpt belong to files that are not archives.
        if (c.failure.cause != ArchiveFailureCause::notAnArchive) {
            EXPECT_FALSE(text.contains(QStringLiteral("valid archive"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Downloaded file"))) << text.toStdString();
        }
    }
    // An entry named like an error is only a name.
    EXPECT_EQ(diagnoseSevenZipFailure(2, QStringLiteral("- CRC Failed : x\n- No space left on device\n"), {}).cause,
              ArchiveFailureCause::unknown);
}

TEST_F(SevenZipTest, AnArchiveThatCannotBeReadIsNeverCalledATextFile) {
    // A tar's header is mostly text and NUL bytes, which decode as UTF-8.
    writeFile(QStringLiteral("src/mod/mod_info.json"), "{}");
    archive(path(QStringLiteral("mod.tar")), path(QStringLiteral("src")), {QStringLiteral("mod")}, {QStringLiteral("-ttar")});
    // Called directly with no error output and no diagnosis, so the answer must come from the
    // file's content. The tar is intact; what is tested is that its format is recognised before
    // the text check can claim it.
    const QString text = describeArchiveError(path(QStringLiteral("mod.tar")), QStringLiteral("7z extraction failed."), {});
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nError: The file is a tar archive, but it could not be read.\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("text file"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Downloaded file"))) << text.toStdString();
}

TEST_F(SevenZipTest, AFullTemporaryFolderSaysTheDiskIsFull) {
    // The repeated letter packs into a tiny zip, while the tar stores it in full. Extracting
    // either needs the whole 300 KB in the temporary folder.
    writeFile(QStringLiteral("src/mod/big.bin"), QByteArray(300 * 1024, 'B'));
    archive(path(QStringLiteral("big.zip")), path(QStringLiteral("src")), {QStringLiteral("mod")});
    archive(path(QStringLiteral("big.tar")), path(QStringLiteral("src")), {QStringLiteral("mod")}, {QStringLiteral("-ttar")});
    // Mounted over the temporary folder after the archives were made, so packing them is not
    // affected by the small space. The object lives until the end of the test, so the checks for
    // leftovers look at the mounted folder.
    const SmallFileSystem small(path(QStringLiteral("tmp")), 64);
    // Without the rights to mount, the folder keeps its normal space and the extraction would
    // succeed, so the test is skipped and not counted as failed.
    if (!small.isMounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    for (const QString& name : {QStringLiteral("big.zip"), QStringLiteral("big.tar")}) {
        SCOPED_TRACE(name.toStdString());
        try {
            waitForTask(sevenZip().extractEntriesInArchive(path(name), path(QStringLiteral("dest"))));
            ADD_FAILURE() << "expected a failure";
        } catch (const ArchiveException& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("7z extraction failed (exit code: 2)."))) << error.message().toStdString();
            // The folder named is the temporary one, where the space ran out, and not the
            // destination, which may have plenty of room.
            EXPECT_TRUE(error.message().endsWith(
                QStringLiteral("\nError: The disk is full: there was no space left in %1 to extract the files.\n")
                    .arg(path(QStringLiteral("tmp")))))
                << error.message().toStdString();
            EXPECT_FALSE(error.message().contains(QStringLiteral("valid archive"))) << error.message().toStdString();
            EXPECT_FALSE(error.message().contains(QStringLiteral("text file"))) << error.message().toStdString();
        }
        EXPECT_TRUE(leftoversInTemp().isEmpty()) << leftoversInTemp().join(u',').toStdString();
    }
}

TEST_F(SevenZipTest, AFileThatCannotBeMovedIsTriedTenTimesThenFails) {
    writeFile(QStringLiteral("src/mod/a.txt"), "a");
    const QString mods = path(QStringLiteral("mod.zip"));
    archive(mods, path(QStringLiteral("src")), {QStringLiteral("mod")});
    // A folder where the file must go: no rename or copy can replace it.
    writeFile(QStringLiteral("dest/mod/a.txt/keep.txt"), "keep");
    auto recorder = std::make_shared<Recorder>();
    // The reset comes first, so that it does not wipe out the recorder installed after it.
    // TearDown resets the logging again.
    LoggingTestHooks::reset();
    Fimber::setConsoleLogger(recorder);
    Fimber::setLoggingConfigured(true);

    int errors = 0;
    ArchiveExtractOptions options;
    // Called once for the whole operation and not once per attempt. The error passed here has the
    // same type as the one thrown to the caller below.
    options.onError = [&](std::exception_ptr error, const std::optional<StackTrace>& stackTrace) {
        ++errors;
        EXPECT_TRUE(stackTrace.has_value());
        EXPECT_THROW(std::rethrow_exception(error), FileSystemException);
    };
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(waitForTask(sevenZip().extractEntriesInArchive(mods, path(QStringLiteral("dest")), options)),
                 FileSystemException);
    // Ten attempts have nine pauses of 200 ms between them, 1800 ms in all. A tenth is taken off
    // as tolerance, which requires at least 1620 ms.
    EXPECT_GE(timer.elapsed(), 9 * 200 * 9 / 10);  // nine pauses; timers may fire a little early
    EXPECT_EQ(errors, 1);
    for (int attempt = 1; attempt <= 9; ++attempt) {
        // The word "failed" after the number matters: "Rename attempt 1" alone would also be found
        // in a message about attempt 10.
        EXPECT_EQ(recorder->count(LogLevel::warning, QStringLiteral("Rename attempt %1 failed. Retrying...").arg(attempt)), 1);
    }
    // The tenth failure is the last, so there is no retry to announce; it goes out as the
    // exception instead.
    EXPECT_EQ(recorder->count(LogLevel::warning, QStringLiteral("Rename attempt 10")), 0);
    // The folder that stood in the way must survive all ten attempts with its content.
    EXPECT_EQ(read(path(QStringLiteral("dest/mod/a.txt/keep.txt"))), "keep");
    EXPECT_TRUE(leftoversInTemp().isEmpty()) << leftoversInTemp().join(u',').toStdString();
}

// ---- Long command lines and creating archives -------------------------------------------------------

TEST(SevenZipCommandLine, CountsEachArgumentWithOneSeparator) {
    EXPECT_EQ(sevenZipCommandLineLength({}), 0);
    // "a" counts 1 + 1, "-spd" counts 4 + 1, and the empty argument still counts its separator,
    // which makes 8.
    EXPECT_EQ(sevenZipCommandLineLength({QStringLiteral("a"), QStringLiteral("-spd"), QString()}), 2 + 5 + 1);
    EXPECT_EQ(sevenZipMaxCommandLineLength, 8000);
}

TEST_F(SevenZipTest, ACommandLineOver8000CharactersPassesItsNamesThroughAListFile) {
    // Learn the fixed part of the command line from one small run.
    const QString probe = writeFile(QStringLiteral("probe.txt"), "p");
    // The archive name has as many characters as "a8000.7z" and "a8001.7z" used below. A longer or
    // shorter name would shift the fixed length and miss the limit.
    waitForTask(sevenZip().createArchive(path(QStringLiteral("a0000.7z")), {probe}));
    ASSERT_EQ(calls().size(), 1);
    // Takes off the probe's path with its separator, which leaves the switches, the archive path
    // and their separators.
    const int fixedLength = sevenZipCommandLineLength(calls()[0]) - sevenZipCommandLineLength({probe});

    // Files whose paths bring the whole line to exactly `length`.
    const auto filesForLength = [&](const QString& folder, int length) {
        QStringList files;
        const QString base = path(folder) + u'/';
        // One file costs this many characters plus the length of its name. With a unit of 50, a
        // name of 200 costs 250.
        const int unit = static_cast<int>(base.size()) + 1;  // a path besides its name, and its separator
        int remaining = length - fixedLength;
        for (int i = 0; remaining > 0; ++i) {
            int nameLength = 200;
            if (remaining - unit <= 200) {
                nameLength = remaining - unit;  // the last one
            } else if (remaining - unit - 200 < unit + 20) {
                // Keeps the last name from becoming too short. With a unit of 50 and 300
                // remaining, a name of 200 would leave 50, room for a path with no name. So 300 -
                // 50 - 70 = 180 is taken, which leaves 70: a unit and a name of 20.
                nameLength = remaining - unit - (unit + 20);  // leaves a name of 20 for the last one
            }
            // The number makes the names differ and the prefix takes 5 characters, so a name
            // length must be at least 5 for the padding below to work. The shortest length chosen
            // for a last name after a shortened one is 20.
            QString name = QStringLiteral("f%1_").arg(i, 3, 10, QLatin1Char('0'));
            name += QString(nameLength - name.size(), u'x');
            files.append(writeFile(folder + u'/' + name, name.toUtf8()));
            remaining -= static_cast<int>(files.last().size()) + 1;
        }
        // Anything other than 0 would mean that the line misses the wanted length, and the cases
        // at the limit would prove nothing.
        EXPECT_EQ(remaining, 0);
        return files;
    };

    struct Case {
        QString archive;
        QString folder;
        int length;
        bool throughListFile;
    };
    // The two cases stand on either side of the limit: 8000 characters still go on the command
    // line, 8001 go through the list file.
    const Case cases[] = {
        {path(QStringLiteral("a8000.7z")), QStringLiteral("n8000"), 8000, false},
        {path(QStringLiteral("a8001.7z")), QStringLiteral("n8001"), 8001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const QStringList files = filesForLength(c.folder, c.length);
        forgetCalls();
        waitForTask(sevenZip().createArchive(c.archive, files));
        ASSERT_EQ(calls().size(), 1);
        const QStringList arguments = calls()[0];
        EXPECT_EQ(std::any_of(arguments.begin(), arguments.end(), isListFileArgument), c.throughListFile)
            << arguments.join(u' ').toStdString();
        if (!c.throughListFile) {
            // Confirms that the built paths really gave 8000 characters. With a list file the
            // recorded line is short, so its length says nothing there.
            EXPECT_EQ(sevenZipCommandLineLength(arguments), c.length);
        }
        // The full number of entries shows that the names arrived completely by either way. The
        // files lie flat, so no folder entries add to the count.
        EXPECT_EQ(waitForTask(sevenZip().listFiles(c.archive)).size(), files.size());
        EXPECT_TRUE(leftoversInTemp().isEmpty()) << leftoversInTemp().join(u',').toStdString();
    }
}

TEST_F(SevenZipTest, ALongExtractionPassesItsEntriesThroughAListFile) {
    QStringList names;
    // The 119 names that pass the filter need 8460 characters with their separators, which exceeds
    // the 8000 before any switch is counted. The leading dash also tests that names in a list file
    // are not read as switches.
    for (int i = 0; i < 120; ++i) {
        names.append(QStringLiteral("-entry %1 with a rather long name to fill the command line quickly.txt").arg(i));
        writeFile(QStringLiteral("src/") + names.last(), QByteArray::number(i));
    }
    const QString many = path(QStringLiteral("many.zip"));
    archive(many, path(QStringLiteral("src")), names);
    forgetCalls();
    int lastDone = 0;
    int lastTotal = 0;
    ArchiveExtractOptions options;
    // The space after the 7 matters: without it the filter would also drop the entries 70 to 79.
    // One entry is left out of 120.
    options.fileFilter = [](const ArchiveEntry& entry) { return !entry.path.startsWith(QLatin1String("-entry 7 ")); };
    options.onProgress = [&](int done, int total) {
        lastDone = done;
        lastTotal = total;
    };
    const QString destination = path(QStringLiteral("dest"));
    EXPECT_EQ(waitForTask(sevenZip().extractEntriesInArchive(many, destination, options)).size(), 119);
    EXPECT_EQ(tree(destination).size(), 119);
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/-entry 7 with a rather long name to fill the command line quickly.txt")));
    EXPECT_EQ(read(destination + u'/' + names[42]), "42");
    EXPECT_EQ(lastDone, 119);
    EXPECT_EQ(lastTotal, 119);
    // Run 0 is the listing and run 1 the extraction. value() gives an empty list if there was no
    // second run, so the check below fails properly without reading past the end.
    const QStringList extraction = calls().value(1);
    EXPECT_TRUE(std::any_of(extraction.begin(), extraction.end(), isListFileArgument)) << extraction.join(u' ').toStdString();
    EXPECT_TRUE(leftoversInTemp().isEmpty()) << leftoversInTemp().join(u',').toStdString();
}

TEST_F(SevenZipTest, CreatesArchivesOfTheGivenFiles) {
    const QString first = writeFile(QStringLiteral("in/settings backup.json"), "{}");
    // As a pattern this name would also match "[x]-other.json", which lies beside it. That file
    // must not turn up in the archive.
    const QString second = writeFile(QStringLiteral("in/[x]*.json"), "[]");
    writeFile(QStringLiteral("in/[x]-other.json"), "no");
    const QString created = path(QStringLiteral("out/backup.7z"));
    QDir().mkpath(path(QStringLiteral("out")));
    waitForTask(sevenZip().createArchive(created, {first, second}));
    QStringList names;
    // The files were given with full paths, but the entries carry just the file names.
    for (const ArchiveEntry& entry : waitForTask(sevenZip().listFiles(created))) names.append(entry.path);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("[x]*.json"), QStringLiteral("settings backup.json")}));

    forgetCalls();
    // With no files to pack the call ends without an error, starts no program and leaves no
    // archive behind.
    waitForTask(sevenZip().createArchive(path(QStringLiteral("out/none.7z")), {}));
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/none.7z"))));

    try {
        waitForTask(sevenZip().createArchive(path(QStringLiteral("out/missing.7z")), {path(QStringLiteral("in/missing.json"))}));
        FAIL() << "expected a failure";
    } catch (const ArchiveException& error) {
        // The text stops before the number, so the test does not depend on which code 7-Zip uses
        // for a missing input file.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("7z createArchive failed (exit code: ")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("\nstdout: ")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("\nstderr: ")));
    }
}
