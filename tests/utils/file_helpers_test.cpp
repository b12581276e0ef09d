/*
 * Exercises the file helpers against real files in a temporary folder: waiting for access, polling
 * for changes, renaming, writability, lenient reading, and CSV and JSON output. Asynchronous
 * helpers are QCoro tasks, so the tests run an event loop until they finish. Polling reports
 * through a channel: an event with a path is a changed file, an empty one a deleted file, and
 * closing the channel ends the polling. Renames across file systems need a second mount and are
 * skipped where there is none. Restarting and showing files go to a fake platform that records the
 * calls.
 */
#include "utils/file_helpers.h"

#include "utils/fake_platform.h"
#include "support/small_tmpfs.h"
#include "support/test_support.h"
#include "utils/atomic_write.h"
#include "utils/file_system_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

class FileHelpers : public TempFolderTest {};

TEST_F(FileHelpers, WaitingForFilesThatDoNotExistSucceedsAtOnce) {
    // Pauses so long between looks that one of them would show, however busy the machine.
    QElapsedTimer timer;
    timer.start();
    // Neither file exists, and a missing file counts as accessible because nothing holds it.
    EXPECT_TRUE(QCoro::waitFor(waitForFilesToBeAccessible({path("a"), path("b")}, 60s, 10s)));
    EXPECT_TRUE(QCoro::waitFor(waitForFilesToBeAccessible({}, 60s, 10s)));
    const QString existing = writeFile("c", "c");
    EXPECT_TRUE(QCoro::waitFor(waitForFilesToBeAccessible({existing, path("a")}, 60s, 10s)));
    // Even one pause between looks would take 10 seconds, so staying under 5 proves that the first
    // look was enough in all three calls.
    EXPECT_LT(timer.elapsed(), 5000);
    // Testing a file never creates it.
    EXPECT_FALSE(QFileInfo::exists(path("a")));
}

TEST_F(FileHelpers, WaitingForAFileThatCannotBeOpenedGivesUpAtTheTimeLimit) {
    // A folder where a file is expected can never be opened for writing, even by root.
    QDir().mkpath(path("blocked.jar"));
    QElapsedTimer timer;
    timer.start();
    // The missing "free" passes, so the folder alone keeps the wait going; one blocked entry is
    // enough to fail the whole list.
    EXPECT_FALSE(QCoro::waitFor(waitForFilesToBeAccessible({path("free"), path("blocked.jar")}, 300ms, 50ms)));
    // The wait has to use up its whole 300 ms before it gives up; the generous upper bound only
    // catches one that does not stop.
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(FileHelpers, WaitingSucceedsOnceTheBlockingEntryGoesAway) {
    QDir().mkpath(path("blocked.jar"));
    // The timer fires because waitFor runs the event loop while the task sleeps. Once the folder
    // is gone the path is missing, which counts as accessible.
    QTimer::singleShot(100, [this] { QDir(path("blocked.jar")).removeRecursively(); });
    EXPECT_TRUE(QCoro::waitFor(waitForFilesToBeAccessible({path("blocked.jar")}, 5s, 20ms)));
}

namespace {

// Deletes and rewrites a file while it is being polled and returns what the channel delivered, as
// text the test can compare. The path is taken by value because a coroutine goes on after its
// first suspension, when a reference to a caller's temporary could be dangling.
QCoro::Task<QStringList> deleteThenRewrite(QString file) {
    Channel<std::optional<QString>> events;
    // A QCoro task starts running at once, so the polling is under way before it is awaited at the
    // end.
    auto polling = pollFileForModification(file, events, 20);
    QStringList seen;
    // The two optionals mean different things: an empty outer one says the channel is closed, an
    // empty inner one says the file is gone.
    const auto describe = [](const std::optional<std::optional<QString>>& event) {
        if (!event) return QStringLiteral("closed");
        return event->has_value() ? QFileInfo(**event).fileName() : QStringLiteral("null");
    };
    // Leaves room for three 20 ms intervals, so that the poller knows the file before it is
    // deleted; a file never seen could not be reported as deleted.
    co_await QCoro::sleepFor(60ms);
    QFile::remove(file);
    // Awaited into a local first: GCC 12 mishandles temporaries around a co_await inside a call.
    const auto removed = co_await events.receive();
    seen.append(describe(removed));
    QFile rewritten(file);
    rewritten.open(QIODevice::WriteOnly);
    rewritten.write("again");
    rewritten.close();
    // The rewritten file is awaited only after the deletion was received, so the two steps cannot
    // merge into one event.
    const auto written = co_await events.receive();
    seen.append(describe(written));
    // An unchanged file gives nothing more.
    co_await QCoro::sleepFor(100ms);
    // Five more intervals have passed by now, and a repeated report would lengthen the list and
    // fail the comparison.
    if (auto extra = events.tryReceive()) seen.append(QStringLiteral("extra"));
    // Closing has to come before awaiting: the polling ends when its channel closes, so the other
    // order would wait forever.
    events.close();
    co_await polling;
    co_return seen;
}

// Changes nothing but a file's modification time and returns the path that the poller then
// reports.
QCoro::Task<QStringList> changeModificationTime(QString file) {
    Channel<std::optional<QString>> events;
    auto polling = pollFileForModification(file, events, 20);
    QStringList seen;
    co_await QCoro::sleepFor(60ms);
    QFile touched(file);
    // ReadWrite keeps the content, whereas WriteOnly would truncate the file and change its size
    // as well.
    touched.open(QIODevice::ReadWrite);
    // Ten seconds ahead differs from the old time even on a file system that stores times
    // coarsely.
    touched.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    touched.close();
    const auto event = co_await events.receive();
    seen.append(event && event->has_value() ? **event : QStringLiteral("other"));
    events.close();
    co_await polling;
    co_return seen;
}

}  // namespace

TEST_F(FileHelpers, PollingReportsADeletedFileAsNullThenTheRewrittenFile) {
    const QString file = writeFile("enabled_mods.json", "{}");
    EXPECT_EQ(QCoro::waitFor(deleteThenRewrite(file)), (QStringList{"null", "enabled_mods.json"}));
}

TEST_F(FileHelpers, PollingReportsAChangedModificationTime) {
    const QString file = writeFile("rules.csv", "id\n");
    EXPECT_EQ(QCoro::waitFor(changeModificationTime(file)), (QStringList{file}));
}

TEST_F(FileHelpers, PollingEndsAsSoonAsItsChannelCloses) {
    // An hour between looks: the watch must not sleep on once nobody listens (its owner gone).
    Channel<std::optional<QString>> events;
    QElapsedTimer timer;
    timer.start();
    bool ended = false;
    // The lambda captures nothing and takes parameters instead. Parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, which is destroyed at the end
    // of this statement although the coroutine is still suspended.
    auto polling = [](QString file, Channel<std::optional<QString>> channel, bool& done) -> QCoro::Task<> {
        co_await pollFileForModification(file, channel, 3'600'000);
        done = true;
    }(writeFile("enabled_mods.json", "{}"), events, ended);
    runFor(50ms);
    // Shows that the polling is really waiting; otherwise the check after close() would also pass
    // for a task that had ended by itself.
    EXPECT_FALSE(ended);
    events.close();
    EXPECT_TRUE(runUntil([&] { return ended; }, 20s));
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST_F(FileHelpers, RenamingOntoItselfHoweverWrittenDoesNothing) {
    const QString file = writeFile("a/b/file.txt", "content");
    // Both spellings reduce to a/b/file.txt. The second passes through a/x, which does not exist
    // and must not be created on the way.
    const QString sameFile[] = {path("a//b/file.txt"), path("a/x/../b/./file.txt")};
    for (const QString& target : sameFile) {
        SCOPED_TRACE(target.toStdString());
        // The target comes back as the caller wrote it, not in its reduced form.
        EXPECT_EQ(renameSafely(file, target), target);
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_FALSE(QFileInfo::exists(path("a/x")));
    }
}

TEST_F(FileHelpers, RenamingCreatesTheTargetFolderAndReplacesATargetFile) {
    const QString file = writeFile("file.txt", "new");
    const QString target = path("deep/er/renamed.txt");
    EXPECT_EQ(renameSafely(file, target), target);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(readAsStringSyncAllowingMalformed(target), "new");

    // The target exists now, a case in which QFile::rename refuses on its own, so this covers the
    // replacing.
    const QString other = writeFile("other.txt", "newer");
    renameSafely(other, target);
    EXPECT_EQ(readAsStringSyncAllowingMalformed(target), "newer");
}

TEST_F(FileHelpers, RenamingAMissingFileFails) {
    // A try block instead of EXPECT_THROW, because the path and the message inside the error are
    // checked too.
    try {
        renameSafely(path("missing.txt"), path("x.txt"));
        ADD_FAILURE() << "no error";
    } catch (const FileSystemException& error) {
        EXPECT_EQ(error.path(), path("missing.txt"));
        EXPECT_TRUE(error.message().startsWith("Source file does not exist."));
    }
}

TEST_F(FileHelpers, RenamingAcrossFileSystemsCopiesAndDeletes) {
    // /dev/shm is a memory file system on Linux, so a rename to it crosses devices.
    QTemporaryDir memory(QStringLiteral("/dev/shm/halyx-test-XXXXXX"));
    if (!memory.isValid()) GTEST_SKIP() << "no /dev/shm";
    const QString file = writeFile("file.txt", "moved across");
    // The folder "sub" does not exist yet, so the copying route has to create it as well.
    const QString target = memory.filePath("sub/file.txt");
    EXPECT_EQ(renameSafely(file, target), target);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(readAsStringSyncAllowingMalformed(target), "moved across");
}

TEST_F(FileHelpers, RenamingALinkAcrossFileSystemsMovesTheLinkItself) {
    SmallTmpfs disk(path("disk"));
    SKIP_UNLESS_MOUNTED(disk);
    writeFile("data/real.txt", "what the link points to");
    const QString link = path("data/link.txt");
    // The link stores the relative text "real.txt", so what it points to depends on the folder it
    // lies in.
    ASSERT_TRUE(QFile::link(QStringLiteral("real.txt"), link));
    const QString target = disk.path("moved/link.txt");
    EXPECT_EQ(renameSafely(link, target), target);
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    // symLinkTarget resolves against the link's new folder, so this path shows that the relative
    // text was kept. No such file exists there, and the link must have moved without being
    // followed.
    EXPECT_EQ(QFile::symLinkTarget(target), disk.path("moved/real.txt"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path("data/real.txt")));
}

TEST_F(FileHelpers, RenamingAcrossFileSystemsOntoAFullDiskKeepsTheOriginalAndSaysTheDiskIsFull) {
    SmallTmpfs disk(path("disk"), 256 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    // At 100 KiB the picture would fit on the empty 256 KiB mount; only the filling below makes
    // the copy run out of room.
    const QString file = writeFile("mod/graphics/ship.png", QByteArray(100 * 1024, 's'));
    QDir().mkpath(disk.path("mods/Mod/graphics"));
    disk.fill(16 * 1024);
    const QString target = disk.path("mods/Mod/graphics/ship.png");
    try {
        renameSafely(file, target);
        ADD_FAILURE() << "the copy onto a full disk reported success";
    } catch (const DiskFullException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The disk is full: no space left in ") +
                                       disk.path("mods/Mod/graphics") + QStringLiteral(" (writing ship.png)."));
    }
    // The source may be deleted only after a complete copy, so a failed one has to leave all of
    // its bytes in place.
    EXPECT_EQ(readAsStringSyncAllowingMalformed(file).size(), 100 * 1024);
    // Hidden entries are listed too, so that a half-written temporary file with a leading dot
    // would also be noticed.
    EXPECT_TRUE(QDir(disk.path("mods/Mod/graphics")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(FileHelpers, WritabilityOfMissingFilesFoldersAndFiles) {
    EXPECT_FALSE(isWritable(path("missing")));
    EXPECT_TRUE(isNotWritable(path("missing")));
    // Asking must not leave a file behind, which opening for writing would do by creating it.
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    QDir().mkpath(path("folder"));
    EXPECT_FALSE(isWritable(path("folder")));
    const QString file = writeFile("file", "x");
    EXPECT_TRUE(isWritable(file));
    // The content is read back because a check that opened the file with truncation would have
    // emptied it.
    EXPECT_EQ(readAsStringSyncAllowingMalformed(file), "x");
}

TEST_F(FileHelpers, ReadersNeverFailOnEncoding) {
    // "Café – ok" in Windows-1252: 0xE9 and 0x96 are not valid UTF-8.
    const QString windows = writeFile("windows.csv", QByteArray("Caf\xE9 \x96 ok"));
    // Text that is not valid UTF-8 is read again as Latin-1, where a byte becomes the character of
    // the same number. So 0xE9 gives é, but 0x96 gives a control character and not the dash; nine
    // bytes become nine characters.
    EXPECT_EQ(readAsStringUtf8OrLatin1(windows), QString::fromLatin1("Caf\xE9 \x96 ok"));
    EXPECT_EQ(readAsStringUtf8OrLatin1(windows).size(), 9);
    // This reader stays with UTF-8 and puts U+FFFD, the bytes EF BF BD, in place of each byte it
    // cannot decode.
    EXPECT_EQ(readAsStringSyncAllowingMalformed(windows), QString::fromUtf8("Caf\xEF\xBF\xBD \xEF\xBF\xBD ok"));

    const QString utf8 = writeFile("utf8.csv", QString::fromUtf8("Café 星").toUtf8());
    EXPECT_EQ(readAsStringUtf8OrLatin1(utf8), QString::fromUtf8("Café 星"));
    EXPECT_EQ(QCoro::waitFor(readAsStringAllowMalformed(utf8)), QString::fromUtf8("Café 星"));

    // Odd bytes are tolerated, but a missing file is still an error and not an empty text.
    EXPECT_THROW(readAsStringUtf8OrLatin1(path("missing")), FileSystemException);
    EXPECT_THROW(readAsStringSyncAllowingMalformed(path("missing")), FileSystemException);
}

struct CsvCase {
    const char* value;
    const char* field;
};

class CsvEscaping : public ::testing::TestWithParam<CsvCase> {};

// A comma, a quote, a line feed or a carriage return brings quotes round the value, and quotes
// inside it are doubled; empty and blank values stay bare.
TEST_P(CsvEscaping, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(escapeCsvValue(QString::fromUtf8(GetParam().value)).toStdString(), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvEscaping,
                         ::testing::Values(CsvCase{"plain", "plain"}, CsvCase{"", ""}, CsvCase{"   ", "   "},
                                           CsvCase{"a,b", "\"a,b\""}, CsvCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                           CsvCase{"line\nbreak", "\"line\nbreak\""},
                                           CsvCase{"carriage\rreturn", "\"carriage\rreturn\""}));

TEST(Csv, RowsJoinedByLineFeedsWithoutATrailingOne) {
    // The line feed at the end of the expected text only separates the second row from the third,
    // which has no fields and adds nothing after it.
    EXPECT_EQ(convertRowsToCsv({{"name", "version"}, {"Vic, the mod", "1.0"}, {}}),
              "name,version\n\"Vic, the mod\",1.0\n");
    EXPECT_EQ(convertRowsToCsv({}), "");
}

TEST(PrettyJson, IndentsByTwoAndKeepsKeyOrder) {
    Json value = Json::object();
    // The keys are inserted against the alphabet, so output that sorted them would fail.
    value["zeta"] = 1;
    value["alpha"] = Json::array({true, "x"});
    EXPECT_EQ(jsonEncodePrettily(value), "{\n  \"zeta\": 1,\n  \"alpha\": [\n    true,\n    \"x\"\n  ]\n}");
}

TEST_F(FileHelpers, RestartThatCannotStartKeepsThisRunGoing) {
    FakePlatformScope platform;
    platform->startSucceeds = false;
    EXPECT_FALSE(restartApplication());
    // Ends the test here if nothing was recorded, since the next lines read the first entry.
    ASSERT_EQ(platform->starts.size(), 1u);
    EXPECT_EQ(platform->starts[0].program, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(platform->starts[0].arguments.isEmpty());
    EXPECT_EQ(platform->starts[0].workingFolder, QDir::currentPath());
    // No exit was scheduled: an event loop running past the restart's 200 ms is not ended.
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(QCoro::sleepFor(400ms));
    // An exit scheduled by the restart would end this wait at about 200 ms. The bound is 350 and
    // not 400 to allow for a timer that fires a little early.
    EXPECT_GE(timer.elapsed(), 350);
}

TEST_F(FileHelpers, ShowAndOpenGoThroughThePlatform) {
    FakePlatformScope platform;
    // The path is given untidy on purpose: the platform has to receive it without the double slash
    // and the dot.
    EXPECT_TRUE(showInExplorer(path("mods//VIC/./mod_info.json")));
    EXPECT_EQ(platform->shown, (QStringList{path("mods/VIC/mod_info.json")}));
    platform->showSucceeds = false;
    // A failure of the platform has to reach the caller as false.
    EXPECT_FALSE(showInExplorer(path("x")));
    EXPECT_TRUE(openInExplorer(path("mods")));
    EXPECT_EQ(platform->opened, (QStringList{path("mods")}));
}

TEST(ParseJsonToMapAsync, ReadsTheGameDialectAndFailsOnBrokenText) {
    // Unquoted keys, single quotes, a # comment and trailing commas are accepted; the comma after
    // 2 must not add a third element.
    const Json parsed = waitForTask(parseJsonToMapAsync(QStringLiteral("{ id: 'x', # comment\n list: [1,2,], }")));
    EXPECT_EQ(parsed.at("id"), "x");
    EXPECT_EQ(parsed.at("list").size(), 2u);
    EXPECT_ANY_THROW(waitForTask(parseJsonToMapAsync(QStringLiteral("{ \"id\": "))));
}

TEST(ReadAsStringAllowMalformed, AMissingFileFailsWithTheFileSystemError) {
    // The error is raised inside the task and has to come out where the caller waits for it.
    EXPECT_THROW(waitForTask(readAsStringAllowMalformed(QStringLiteral("/nonexistent/halyx/file.txt"))),
                 FileSystemException);
}
