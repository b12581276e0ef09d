/*
 * Checks waiting for files to become free, polling a file for changes, writability, tolerant and
 * strict text reading, and CSV and JSON output. The asynchronous tests drive coroutines with
 * QCoro::waitFor, which keeps the event loop running, so timers can change the disk during a wait.
 * Polling tests start the poll first, change the file, read the events from a channel and then
 * close it, which is what ends the poll. Time limits are checked with wide upper bounds to allow
 * for slow machines.
 */
#include "utils/files/file_helpers.h"

#include "support/test_support.h"
#include "utils/store/atomic_write.h"
#include "utils/files/file_system_exception.h"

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
    EXPECT_TRUE(QCoro::waitFor(waitForFilesToBeAccessible({path("a"), path("b")}, 60s, 10s)));
    EXPECT_TRUE(QCoro::waitFor(waitForFilesToBeAccessible({}, 60s, 10s)));
    const QString existing = writeFile("c", "c");
    EXPECT_TRUE(QCoro::waitFor(waitForFilesToBeAccessible({existing, path("a")}, 60s, 10s)));
    // A single pause lasts 10 s, so less than 5 s in total shows that none of the three calls
    // paused.
    EXPECT_LT(timer.elapsed(), 5000);
    // Testing a file never creates it.
    EXPECT_FALSE(QFileInfo::exists(path("a")));
}

TEST_F(FileHelpers, WaitingForAFileThatCannotBeOpenedGivesUpAtTheTimeLimit) {
    // A folder where a file is expected can never be opened for writing, even by root.
    QDir().mkpath(path("blocked.jar"));
    QElapsedTimer timer;
    timer.start();
    // One blocked path fails the whole list, even though the missing file "free" would pass by
    // itself.
    EXPECT_FALSE(QCoro::waitFor(waitForFilesToBeAccessible({path("free"), path("blocked.jar")}, 300ms, 50ms)));
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(FileHelpers, WaitingSucceedsOnceTheBlockingEntryGoesAway) {
    QDir().mkpath(path("blocked.jar"));
    // The timer fires from the event loop while waitFor runs it, so this works only if the wait
    // suspends instead of blocking the thread. The first look finds the folder still there, and a
    // look after about 100 ms finds it gone.
    QTimer::singleShot(100, [this] { QDir(path("blocked.jar")).removeRecursively(); });
    EXPECT_TRUE(QCoro::waitFor(waitForFilesToBeAccessible({path("blocked.jar")}, 5s, 20ms)));
}

namespace {

// The path is taken by value so that the coroutine frame owns it across every suspension.
QCoro::Task<QStringList> deleteThenRewrite(QString file) {
    Channel<std::optional<QString>> events;
    // The poll runs alongside this coroutine, looking every 20 ms. The 60 ms sleep below gives it
    // time to record the original state, without which the removal might not count as a change.
    auto polling = pollFileForModification(file, events, 20);
    QStringList seen;
    // Two levels of optional: an empty outer one means the channel was closed, an empty inner one
    // means the file was missing.
    const auto describe = [](const std::optional<std::optional<QString>>& event) {
        if (!event) return QStringLiteral("closed");
        return event->has_value() ? QFileInfo(**event).fileName() : QStringLiteral("null");
    };
    co_await QCoro::sleepFor(60ms);
    QFile::remove(file);
    // Awaited into a local first: GCC 12 mishandles temporaries around a co_await inside a call.
    const auto removed = co_await events.receive();
    seen.append(describe(removed));
    // Rewriting waits until the removal has been received. Otherwise the file could vanish and
    // return between two looks, and no null would be reported.
    QFile rewritten(file);
    rewritten.open(QIODevice::WriteOnly);
    rewritten.write("again");
    rewritten.close();
    const auto written = co_await events.receive();
    seen.append(describe(written));
    // An unchanged file gives nothing more.
    co_await QCoro::sleepFor(100ms);
    if (auto extra = events.tryReceive()) seen.append(QStringLiteral("extra"));
    // Close before awaiting: the poll ends only when its channel closes, so the opposite order
    // would wait forever.
    events.close();
    co_await polling;
    co_return seen;
}

QCoro::Task<QStringList> changeModificationTime(QString file) {
    Channel<std::optional<QString>> events;
    auto polling = pollFileForModification(file, events, 20);
    QStringList seen;
    co_await QCoro::sleepFor(60ms);
    QFile touched(file);
    touched.open(QIODevice::ReadWrite);
    // Moving the time 10 s ahead gives a clearly different value even where the file system stores
    // whole seconds. The content stays the same, so the time alone must trigger the event.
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
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine frame while captures would die with the temporary lambda. The channel is
    // passed as a copy, so closing "events" must reach that copy too. "done" refers to a local of
    // the test.
    auto polling = [](QString file, Channel<std::optional<QString>> channel, bool& done) -> QCoro::Task<> {
        co_await pollFileForModification(file, channel, 3'600'000);
        done = true;
    }(writeFile("enabled_mods.json", "{}"), events, ended);
    runFor(50ms);
    EXPECT_FALSE(ended);
    events.close();
    // The 20 s allowance is far below the 3,600,000 ms interval, so finishing in time means the
    // close woke the poll.
    EXPECT_TRUE(runUntil([&] { return ended; }, 20s));
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST_F(FileHelpers, WritabilityOfMissingFilesFoldersAndFiles) {
    EXPECT_FALSE(isWritable(path("missing")));
    EXPECT_TRUE(isNotWritable(path("missing")));
    // Asking about writability must not leave a new file behind.
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    QDir().mkpath(path("folder"));
    EXPECT_FALSE(isWritable(path("folder")));
    const QString file = writeFile("file", "x");
    EXPECT_TRUE(isWritable(file));
    EXPECT_EQ(readAsStringSyncAllowingMalformed(file), "x");
}

TEST_F(FileHelpers, ReadersNeverFailOnEncoding) {
    // "Café – ok" in Windows-1252: 0xE9 and 0x96 are not valid UTF-8.
    const QString windows = writeFile("windows.csv", QByteArray("Caf\xE9 \x96 ok"));
    // The bytes are invalid UTF-8, so each one becomes the character with the same code: 0xE9
    // gives é, but 0x96 gives the control character U+0096, not a dash. Nine bytes therefore give
    // nine characters.
    EXPECT_EQ(readAsStringUtf8OrLatin1(windows), QString::fromLatin1("Caf\xE9 \x96 ok"));
    EXPECT_EQ(readAsStringUtf8OrLatin1(windows).size(), 9);
    // Here the invalid bytes are replaced by U+FFFD, written as EF BF BD, and the rest of the text
    // is kept.
    EXPECT_EQ(readAsStringSyncAllowingMalformed(windows), QString::fromUtf8("Caf\xEF\xBF\xBD \xEF\xBF\xBD ok"));

    const QString utf8 = writeFile("utf8.csv", QString::fromUtf8("Café 星").toUtf8());
    EXPECT_EQ(readAsStringUtf8OrLatin1(utf8), QString::fromUtf8("Café 星"));
    EXPECT_EQ(QCoro::waitFor(readAsStringAllowMalformed(utf8)), QString::fromUtf8("Café 星"));

    EXPECT_THROW(readAsStringUtf8OrLatin1(path("missing")), FileSystemException);
    EXPECT_THROW(readAsStringSyncAllowingMalformed(path("missing")), FileSystemException);
}

struct CsvCase {
    const char* value;
    const char* field;
};

class CsvEscaping : public ::testing::TestWithParam<CsvCase> {};

// Commas, quotes, line feeds and carriage returns cause quoting, and inner quotes are doubled: say
// "hi" becomes "say ""hi""". Blanks alone and an empty value stay bare.
TEST_P(CsvEscaping, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(escapeCsvValue(QString::fromUtf8(GetParam().value)).toStdString(), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvEscaping,
                         ::testing::Values(CsvCase{"plain", "plain"}, CsvCase{"", ""}, CsvCase{"   ", "   "},
                                           CsvCase{"a,b", "\"a,b\""}, CsvCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                           CsvCase{"line\nbreak", "\"line\nbreak\""},
                                           CsvCase{"carriage\rreturn", "\"carriage\rreturn\""}));

TEST(Csv, RowsJoinedByLineFeedsWithoutATrailingOne) {
    // The third row has no fields, so the last line feed is the separator before an empty line,
    // not a trailing one.
    EXPECT_EQ(convertRowsToCsv({{"name", "version"}, {"Vic, the mod", "1.0"}, {}}),
              "name,version\n\"Vic, the mod\",1.0\n");
    EXPECT_EQ(convertRowsToCsv({}), "");
}

TEST(PrettyJson, IndentsByTwoAndKeepsKeyOrder) {
    Json value = Json::object();
    // The keys go in against alphabetical order, so a sorting container would fail the comparison.
    value["zeta"] = 1;
    value["alpha"] = Json::array({true, "x"});
    EXPECT_EQ(jsonEncodePrettily(value), "{\n  \"zeta\": 1,\n  \"alpha\": [\n    true,\n    \"x\"\n  ]\n}");
}

TEST(ReadAsStringAllowMalformed, AMissingFileFailsWithTheFileSystemError) {
    EXPECT_THROW(waitForTask(readAsStringAllowMalformed(QStringLiteral("/nonexistent/halyx/file.txt"))),
                 FileSystemException);
}

TEST_F(FileHelpers, StrictUtf8ReadingGivesBackTheExactBytesOrNothing) {
    const QByteArray bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        QByteArray bytes;
        bool readable;
    };
    const QByteArray big = QByteArray(300 * 1024, 'a') + "\xC3\xA9" + QByteArray(10, 'b');  // é across pieces
    // The literal is split after \xFF because a hex escape would otherwise take d, e and f as
    // further digits.
    for (const Case& c : {Case{"plain", "-Xmx1536m\r\n", true}, Case{"with a byte-order mark", bom + "-Xmx1g ", true},
                          Case{"empty", "", true}, Case{"multi-byte across pieces", big, true},
                          Case{"invalid byte", "abc\xFF" "def", false},
                          Case{"sequence cut off at the end", "abc\xC3", false}}) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QStringLiteral("strict.txt"), c.bytes);
        qint64 bytesRead = 0;
        const std::optional<QString> text = readStrictUtf8(file, &bytesRead);
        ASSERT_EQ(text.has_value(), c.readable);
        if (text) {
            // Encoding the text again must give the same bytes, so the byte-order mark, the \r\n
            // and trailing spaces have to survive reading.
            EXPECT_EQ(text->toUtf8(), c.bytes);
        }
    }
    // Unlike the tolerant readers, which throw for a missing file, this one returns nothing.
    EXPECT_EQ(readStrictUtf8(path(QStringLiteral("missing.txt"))), std::nullopt);
}

TEST_F(FileHelpers, StrictUtf8ReadingOfABinaryStopsAtItsFirstPiece) {
    QByteArray binary(8 * 1024 * 1024, '\0');
    // Zero bytes are valid UTF-8, so this byte alone makes the file unreadable. It lies at offset
    // 10, and at most 4,096 of the 8,388,608 bytes may be read before giving up.
    binary[10] = '\xFF';
    const QString file = writeFile(QStringLiteral("java"), binary);
    qint64 bytesRead = 0;
    EXPECT_EQ(readStrictUtf8(file, &bytesRead), std::nullopt);
    EXPECT_LE(bytesRead, 4 * 1024);
}
