/*
 * Checks how a log entry becomes a block of text lines: a top border, an optional error with its
 * stack frames, the time, the marked message and a bottom border. Small helpers build entries and
 * artificial stacks, so that exact output can be compared without depending on a real call stack.
 * Stack handling is tested first as text filtering, then as formatting with limits, and finally
 * through whole entries, where the level decides whether frames appear. Printers with the limits
 * 20 and 0 stand for the console, those with 7 and 4 for the file.
 */
#include "utils/logging/pretty_printer_custom.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {

// A corner plus 119 line characters makes 120 columns. The borders are built here and not taken
// from the printer, so a change in its width or characters shows up as a failure.
const QString top = QStringLiteral("┌") + QString(119, QChar(0x2500));
const QString middle = QStringLiteral("├") + QString(119, QChar(0x2504));
const QString bottom = QStringLiteral("└") + QString(119, QChar(0x2500));

// Leaving out the stack differs from passing an empty StackTrace: without one, a warning or error
// shows the place it was printed from, while an empty trace yields no frames. The time is not set
// here, so tests read it back from the entry.
LogEntry entry(LogLevel level, const QString& message, const LoggedError& error = {},
               std::optional<StackTrace> stack = std::nullopt) {
    LogEntry result;
    result.level = level;
    result.message = message;
    result.error = error;
    result.stackTrace = std::move(stack);
    return result;
}

QString frame(int n, const QString& function, const QString& module) {
    // The offset is the frame number times 16, in hexadecimal: frame 2 gets 0x20. It still
    // identifies the original frame after the printer has renumbered the stack.
    return QStringLiteral("#%1 %2 (%3+0x%4)").arg(n).arg(function, module).arg(n * 16, 0, 16);
}

// A stack that never reaches Halyx's code, innermost frame first.
StackTrace foreignStack(int frames) {
    QStringList lines;
    for (int n = 0; n < frames; ++n) lines << frame(n, QStringLiteral("qt_function%1()").arg(n), "libQt6Core.so.6");
    return StackTrace(lines.join('\n'));
}

// Works on uncoloured blocks only, as a coloured line starts with an escape code and not with the
// bar. A message line beginning with # would be counted as well.
QStringList frameLines(const QStringList& block) {
    QStringList frames;
    for (const QString& line : block) {
        if (line.startsWith(QStringLiteral("│ #"))) frames << line;
    }
    return frames;
}

}  // namespace

TEST(PrettyPrinter, FramesAMultiLineMessageWithBordersTimeAndMarks) {
    const PrettyPrinterCustom printer(false, 0, 0);
    const LogEntry info = entry(LogLevel::info, QStringLiteral("one\ntwo\nthree"));
    const QStringList block = printer.log(info);

    // Without an error or frames the time follows the top border directly. The mark is repeated on
    // each line of the message.
    const QStringList expected = {top, "│ " + printer.getTime(info.time), middle, "│ 💡 one", "│ 💡 two",
                                  "│ 💡 three", bottom};
    EXPECT_EQ(block, expected);
    EXPECT_EQ(top.size(), 120);
}

TEST(PrettyPrinter, AnErrorComesFirstThenItsFramesThenTheTime) {
    const PrettyPrinterCustom printer(false, 0, 0);
    // The printer's limits are 0, yet both frames appear: an entry with an error uses its own
    // frame count of up to eight.
    const LogEntry error =
        entry(LogLevel::error, QStringLiteral("Saving failed"), QStringLiteral("disk full\nwhile writing"), foreignStack(2));
    const QStringList block = printer.log(error);

    const QStringList expected = {top,
                                  "│ disk full",
                                  "│ while writing",
                                  middle,
                                  "│ #0   qt_function0() (libQt6Core.so.6+0x0)",
                                  "│ #1   qt_function1() (libQt6Core.so.6+0x10)",
                                  middle,
                                  "│ " + printer.getTime(error.time),
                                  middle,
                                  "│ ⛔ Saving failed",
                                  bottom};
    EXPECT_EQ(block, expected);
}

TEST(PrettyPrinter, MarksAndColoursPerLevel) {
    struct Case {
        LogLevel level;
        QString mark;
        int colour;  // 0: uncoloured
    };
    const Case cases[] = {
        {LogLevel::trace, "", 244},  {LogLevel::debug, "🐛", 0},     {LogLevel::info, "💡", 12},
        {LogLevel::warning, "⚠️", 208}, {LogLevel::error, "⛔", 196}, {LogLevel::fatal, "👾", 199},
    };
    const PrettyPrinterCustom plain(false, 0, 0);
    const PrettyPrinterCustom coloured(true, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark.toStdString() + " colour " + std::to_string(c.colour));
        // The empty stack keeps frames out of the block, so the message is at index 3, after the
        // top border, time and divider.
        const LogEntry e = entry(c.level, QStringLiteral("text"), {}, StackTrace());

        const QStringList plainBlock = plain.log(e);
        EXPECT_EQ(plainBlock.at(3), "│ " + c.mark + " text");
        for (const QString& line : plainBlock) EXPECT_FALSE(line.contains(QChar(27)));

        const QStringList colouredBlock = coloured.log(e);
        ASSERT_EQ(colouredBlock.size(), plainBlock.size());
        for (qsizetype i = 0; i < plainBlock.size(); ++i) {
            // Colour wraps each line separately, with its own start and reset code, so no colour
            // runs on into the next line. Debug has no colour and must match the plain text
            // exactly.
            const QString expected = c.colour == 0 ? plainBlock[i]
                                                   : QStringLiteral("\x1b[38;5;%1m").arg(c.colour) + plainBlock[i] +
                                                         QStringLiteral("\x1b[0m");
            EXPECT_EQ(colouredBlock[i], expected);
        }
    }
    // A trace line holds the bar, one blank for the missing mark and the text.
    EXPECT_EQ(plain.log(entry(LogLevel::trace, "quiet", {}, StackTrace())).at(3), QStringLiteral("│  quiet"));
}

TEST(PrettyPrinter, TimeLineShowsClockTimeAndElapsedSinceTheFirstPrinter) {
    const PrettyPrinterCustom printer(false, 0, 0);
    // Times are built from this shared start and not from the current clock, so the elapsed part
    // is exact.
    const auto start = PrettyPrinterCustom::startTime();
    struct Case {
        system_clock::duration after;
        QString elapsed;
    };
    // Minutes and seconds have two digits and the fraction six, so 4 microseconds print as
    // .000004. Hours are neither padded nor wrapped at a day, which is why 27 hours stay 27.
    const Case cases[] = {
        {microseconds(5'123'456), "0:00:05.123456"},
        {hours(1) + minutes(2) + seconds(3) + microseconds(4), "1:02:03.000004"},
        {hours(27), "27:00:00.000000"},
    };
    for (const Case& c : cases) {
        const auto time = start + c.after;
        // The expected clock time is worked out through Qt in local time, so the test holds in any
        // time zone. It has milliseconds only, while the elapsed part shows microseconds.
        const QString clock = QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(time.time_since_epoch()).count())
                                  .time()
                                  .toString("HH:mm:ss.zzz");
        EXPECT_EQ(printer.getTime(time), clock + " (+" + c.elapsed + ")");
    }
}

TEST(PrettyPrinter, FilterKeepsTwoFramesBeforeAndOneAfterEachOwnFrame) {
    struct Case {
        const char* name;
        QStringList stack;
        QStringList expected;
    };
    const QString qt = QStringLiteral("libQt6Core.so.6");
    const QString core = QStringLiteral("libhalyx_core.so");
    QStringList deep;
    // Frames 4 and 8 are own code. Their windows are 2 to 5 and 6 to 9, which meet without
    // overlapping, so only frames 0 and 1 are dropped.
    for (int n = 0; n < 10; ++n) deep << frame(n, QStringLiteral("f%1()").arg(n), n == 4 || n == 8 ? core : qt);

    // In the second case nothing precedes the own frame, so only one neighbour is kept and b()
    // goes. In the third, frame 3 keeps 1, 2 and 4. In the last, a Fimber frame does not count as
    // own code although its module matches, and a stack without own frames is returned whole.
    const Case cases[] = {
        {"own frames in the middle and near the end", deep,
         {deep[2], deep[3], deep[4], deep[5], deep[6], deep[7], deep[8], deep[9]}},
        {"own frame first", {frame(0, "ModManager::enable()", core), frame(1, "a()", qt), frame(2, "b()", qt)},
         {frame(0, "ModManager::enable()", core), frame(1, "a()", qt)}},
        {"executable in any letter case", {frame(0, "a()", qt), frame(1, "b()", qt), frame(2, "c()", qt),
                                           frame(3, "main", "Halyx"), frame(4, "d()", qt), frame(5, "e()", qt)},
         {frame(1, "b()", qt), frame(2, "c()", qt), frame(3, "main", "Halyx"), frame(4, "d()", qt)}},
        {"logging frames are not own code",
         {frame(0, "Fimber::i(QString const&)", core), frame(1, "a()", qt), frame(2, "b()", qt)},
         {frame(0, "Fimber::i(QString const&)", core), frame(1, "a()", qt), frame(2, "b()", qt)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter leaves the frame numbers as they were; renumbering happens in the formatting
        // step.
        EXPECT_EQ(PrettyPrinterCustom::filterStacktrace(c.stack.join('\n')), c.expected.join('\n'));
    }
}

TEST(PrettyPrinter, FormattingDropsLoggingFramesRenumbersAndHonoursTheLimits) {
    const QString core = QStringLiteral("libhalyx_core.so");
    // Two logging frames and a blank line come before the first useful frame, and all three must
    // vanish from the result.
    const QString stack = QStringList{frame(0, "Fimber::i(QString const&, LoggedError const&)", core),
                                      frame(1, "PrettyPrinterCustom::log(LogEntry const&) const", core), "",
                                      frame(2, "ModManager::enable(QString const&)", core),
                                      frame(3, "QObject::event(QEvent*)", "libQt6Core.so.6")}
                              .join('\n');
    const PrettyPrinterCustom console(true, 20, 0);
    // Former frames 2 and 3 become #0 and #1, while the offsets 0x20 and 0x30 show where they came
    // from. The text carries no colour codes even though this printer colours its blocks.
    EXPECT_EQ(console.formatStackTrace(StackTrace(stack), 20),
              QString("#0   ModManager::enable(QString const&) (libhalyx_core.so+0x20)\n"
                      "#1   QObject::event(QEvent*) (libQt6Core.so.6+0x30)"));
    // The count passed in can lower the printer's own limit; asking for 50 further down does not
    // raise it above 20.
    EXPECT_EQ(console.formatStackTrace(StackTrace(stack), 1),
              QString("#0   ModManager::enable(QString const&) (libhalyx_core.so+0x20)"));

    // Without any own frame the stack stays whole, up to the limits.
    const PrettyPrinterCustom file(false, 7, 4);
    // The limit of 7 keeps frames 0 to 6, then the first four are skipped. That leaves three
    // frames, which keep the numbers 4 to 6.
    EXPECT_EQ(file.formatStackTrace(foreignStack(30), 7),
              QString("#4   qt_function4() (libQt6Core.so.6+0x40)\n"
                      "#5   qt_function5() (libQt6Core.so.6+0x50)\n"
                      "#6   qt_function6() (libQt6Core.so.6+0x60)"));
    EXPECT_EQ(console.formatStackTrace(foreignStack(30), 50)->split('\n').size(), 20);
    // All four frames fall within the skipped part. The result is then no value, not an empty
    // string, and an empty stack gives the same.
    EXPECT_EQ(file.formatStackTrace(foreignStack(4), 7), std::nullopt);
    EXPECT_EQ(console.formatStackTrace(StackTrace(), 20), std::nullopt);
}

TEST(PrettyPrinter, WarningsWithoutStackShowWhereTheyWerePrinted) {
    const PrettyPrinterCustom console(false, 20, 0);
    const PrettyPrinterCustom file(false, 7, 4);

    const QStringList consoleFrames = frameLines(console.log(entry(LogLevel::warning, "here")));
    ASSERT_FALSE(consoleFrames.isEmpty());
    EXPECT_TRUE(consoleFrames[0].startsWith("│ #0   ")) << consoleFrames[0].toStdString();
    // The printer's own frames are gone: the first one is this test.
    EXPECT_TRUE(consoleFrames[0].contains("TestBody")) << consoleFrames[0].toStdString();
    EXPECT_LE(consoleFrames.size(), 20);

    const QStringList fileFrames = frameLines(file.log(entry(LogLevel::warning, "here")));
    ASSERT_FALSE(fileFrames.isEmpty());
    EXPECT_TRUE(fileFrames[0].startsWith("│ #4   "));
    // The limit of 7 less the 4 skipped frames leaves at most three; a short stack may give fewer.
    EXPECT_LE(fileFrames.size(), 3);

    // With an error, up to eight frames; the file still skips the first four.
    const QStringList errorFrames = frameLines(file.log(entry(LogLevel::error, "failed", QStringLiteral("boom"))));
    // Eight frames less the four skipped leave #4 to #7, one more than the limit of 7 would allow.
    ASSERT_EQ(errorFrames.size(), 4);
    EXPECT_TRUE(errorFrames[0].startsWith("│ #4   "));
    EXPECT_TRUE(errorFrames[3].startsWith("│ #7   "));
    const QStringList consoleErrorFrames =
        frameLines(console.log(entry(LogLevel::error, "failed", QStringLiteral("boom"))));
    // The count of eight for errors also applies where the printer's own limit is higher, here 20.
    EXPECT_EQ(consoleErrorFrames.size(), 8);
}

TEST(PrettyPrinter, EntriesBelowWarningShowNoFrames) {
    const PrettyPrinterCustom console(false, 20, 0);
    const PrettyPrinterCustom file(false, 7, 4);
    for (const LogLevel level : {LogLevel::trace, LogLevel::debug, LogLevel::info}) {
        SCOPED_TRACE(static_cast<int>(level));
        // Neither where it was printed, nor a stack it carries, nor one its error carries.
        for (const PrettyPrinterCustom* printer : {&console, &file}) {
            EXPECT_TRUE(frameLines(printer->log(entry(level, "here"))).isEmpty());
            EXPECT_TRUE(frameLines(printer->log(entry(level, "here", {}, foreignStack(10)))).isEmpty());
            const QStringList withError =
                printer->log(entry(level, "failed", QStringLiteral("boom"), foreignStack(10)));
            EXPECT_TRUE(frameLines(withError).isEmpty());
            // Only the frames are suppressed; the error text still opens the block, right below
            // the top border.
            EXPECT_EQ(withError.at(1), QStringLiteral("│ boom"));
        }
    }
    // The same ten-frame stack does show frames at warning level, so the empty results above come
    // from the level and not from the stack or the limits.
    EXPECT_FALSE(frameLines(file.log(entry(LogLevel::warning, "here", {}, foreignStack(10)))).isEmpty());
}
