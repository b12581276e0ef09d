/*
 * Feeds short hand-written logs to LogParser::parse and checks the record that comes back: the
 * system details, the mod list and the error block. Most tests go through parsedLog, which joins a
 * list of lines and unwraps the result, and the error block tests shrink the block to its line
 * numbers with errorLineNumbers. The helpers that mark mod classes and highlights in a line are
 * tested on plain strings, with no parse. The last test parses a whole sample file and compares
 * its record field by field.
 */
#include "brannix/log_parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace {

// Throws on a failed parse because ASSERT macros need a function that returns void; GoogleTest
// reports the exception as a failure of the calling test.
LogChips parsedLog(const QStringList& lines, const QString& separator = QStringLiteral("\n")) {
    const std::optional<LogChips> chips = LogParser::parse(lines.join(separator));
    if (!chips) throw std::runtime_error("the parse failed");
    return *chips;
}

// Numbers count from 1 over the lines of the whole log, so the result shows both which lines the
// block took and in which order.
QList<int> errorLineNumbers(const LogChips& chips) {
    QList<int> numbers;
    for (const LogLine& line : chips.errorBlock) numbers.append(lineNumberOf(line));
    return numbers;
}

// The parts of a log line, as the tests below expect them split: milliseconds, thread in brackets,
// level, class name, then the message after the dash.
const QString launcherLine = QStringLiteral("0    [main] INFO  com.fs.starfarer.StarfarerLauncher  - Starting Starsector 0.97a-RC11 launcher");
const QString osLine = QStringLiteral("4    [main] INFO  com.fs.starfarer.StarfarerLauncher  -   - OS: Linux 6.1");
const QString javaLine = QStringLiteral("5    [main] INFO  com.fs.starfarer.StarfarerLauncher  - Java version: 1.7.0_79");

TEST(LogParser, EmptyTextGivesAnEmptyRecord) {
    // An empty list joins to an empty text. That is a successful parse with nothing in it, not a
    // failed one, or parsedLog would throw here.
    const LogChips chips = parsedLog({});
    EXPECT_FALSE(chips.gameVersion);
    EXPECT_FALSE(chips.os);
    EXPECT_FALSE(chips.javaVersion);
    EXPECT_TRUE(chips.modList.mods.isEmpty());
    EXPECT_FALSE(chips.modList.isComplete);
    EXPECT_TRUE(chips.errorBlock.isEmpty());
    EXPECT_FALSE(chips.filePath);
    // The time is set by the parse itself, so it is there even when the log gave nothing.
    EXPECT_TRUE(chips.lastUpdated.isValid());
}

TEST(LogParser, TheFirstLineOfEachSystemDetailWins) {
    const LogChips chips = parsedLog({
        QStringLiteral("0 [main] INFO  x  - Starting Starsector  launcher"),  // an empty version still counts
        launcherLine,
        osLine,
        QStringLiteral("6    [main] INFO  x  -   - OS: Windows"),
        javaLine,
    });
    // Two spaces between "Starsector" and "launcher" leave an empty version. The optional then
    // holds an empty string, which is enough to keep the 0.97a-RC11 of the next line out; an
    // optional without a value would fail this comparison.
    EXPECT_EQ(chips.gameVersion, QString(""));
    EXPECT_EQ(chips.os, QStringLiteral("Linux 6.1"));
    EXPECT_EQ(chips.javaVersion, QStringLiteral("1.7.0_79"));
}

// A second start line drops what the first block gathered: LazyLib is gone and the block of Magic
// Lib counts.
TEST(LogParser, ModListComesFromTheLastBlock) {
    const QString lazyLib = QStringLiteral("6 [Thread-3] INFO  a.ModManager  -     LazyLib [id: lw_lazylib] [version 2.8b] (from mods\\LazyLib)");
    const QString magicLib = QStringLiteral("7 [Thread-3] INFO  a.ModManager  -     Magic Lib [id: MagicLib] [version  1.4.6] (from mods\\MagicLib)");
    const LogChips chips = parsedLog({
        QStringLiteral("1 [Thread-3] INFO  a  - Running with the following mods: "),
        lazyLib,
        QStringLiteral("2 [Thread-3] INFO  a  - Mod list finished"),
        QStringLiteral("1 [Thread-3] INFO  a  - Running with the following mods: "),
        magicLib,
        QStringLiteral("not a mod line"),
        QStringLiteral("2 [Thread-3] INFO  a  - Mod list finished"),
        QStringLiteral("3 [Thread-3] INFO  a  - Loading CSV data from C:\\Games\\mods\\Other]"),
    });
    // The end line makes the list complete, and the CSV line after it adds no third mod.
    EXPECT_TRUE(chips.modList.isComplete);
    ASSERT_EQ(chips.modList.mods.size(), 2);
    // The extra space in "[version  1.4.6]" is not part of the version.
    EXPECT_EQ(chips.modList.mods[0], (ModEntry{QStringLiteral("Magic Lib"), QStringLiteral("MagicLib"), QStringLiteral("1.4.6")}));
    // A line of the block that is not a mod still counts, with nothing in it.
    EXPECT_EQ(chips.modList.mods[1], ModEntry{});
    EXPECT_EQ(chips.modList.mods[1].toString(), QStringLiteral("ModEntry{modName: null, modId: null, modVersion: null}"));

    // A block that never finishes takes every line after it.
    const LogChips open = parsedLog({QStringLiteral("Running with the following mods"), lazyLib, QStringLiteral("anything")});
    // LazyLib and "anything" make two entries. The start line is recognised here without its time,
    // thread and closing colon.
    EXPECT_EQ(open.modList.mods.size(), 2);
}

// CSV lines are the fallback when the log has no mod block. The name is the last folder of a path
// with backslashes that ends in "]" at the very end of the line, so five lines give two names.
TEST(LogParser, WithoutABlockTheModsComeFromCsvLinesSortedAndOnce) {
    const LogChips chips = parsedLog({
        QStringLiteral("1 [Thread-4] INFO  a  - Loading CSV data from C:\\Games\\mods\\alpha]"),
        QStringLiteral("2 [Thread-4] INFO  a  - Loading CSV data from C:\\Games\\mods\\Zeta]"),
        QStringLiteral("3 [Thread-4] INFO  a  - Loading CSV data from C:\\Games\\mods\\alpha]"),
        QStringLiteral("4 [Thread-4] INFO  a  - Loading CSV data from /linux/path/mods/beta]"),  // no backslash
        QStringLiteral("5 [Thread-4] INFO  a  - Loading CSV data from C:\\Games\\mods\\gamma] "),  // not at the end
    });
    EXPECT_FALSE(chips.modList.isComplete);
    ASSERT_EQ(chips.modList.mods.size(), 2);
    // The order is by character code, where capitals come first: "Z" (90) sorts before "a" (97).
    EXPECT_EQ(chips.modList.mods[0].modName, QStringLiteral("Zeta"));
    EXPECT_EQ(chips.modList.mods[1].modName, QStringLiteral("alpha"));
    // A CSV path tells the folder name alone, so the id stays without a value.
    EXPECT_FALSE(chips.modList.mods[1].modId);
}

TEST(LogParser, AnErrorLineBringsTheLastLineOfItsThreadAndItsStackTrace) {
    // The "\r\n" separator is part of the test: a carriage return left on a line would break the
    // exact comparisons of message and stack frame below.
    const LogChips chips = parsedLog({
        QStringLiteral("100 [Thread-7] INFO  data.scripts.Loader  - loading ships"),  // 1
        QStringLiteral("101 [Thread-2] INFO  com.fs.Other  - unrelated"),             // 2
        QStringLiteral("102 [Thread-7] ERROR com.fs.starfarer.Main  - java.lang.NullPointerException"),  // 3
        QStringLiteral("\tat data.scripts.MyPlugin.advance(MyPlugin.java:59)"),      // 4
        QStringLiteral("\tat com.fs.starfarer.Main.run(Unknown Source)"),            // 5
        QString(),                                                                   // 6
        QStringLiteral("103 [Thread-2] INFO  com.fs.Other  - after"),               // 7: closes the block
        QStringLiteral("104 [Thread-7] ERROR com.fs.starfarer.Main  - again"),       // 8: walk stops at 5
    }, QStringLiteral("\r\n"));
    EXPECT_EQ(errorLineNumbers(chips), (QList<int>{1, 3, 4, 5, 6, 8}));

    const auto& before = std::get<GeneralErrorLogLine>(chips.errorBlock[0]);
    EXPECT_EQ(before.thread, QStringLiteral("[Thread-7]"));
    const auto& error = std::get<GeneralErrorLogLine>(chips.errorBlock[1]);
    EXPECT_EQ(error.millis, QStringLiteral("102"));
    EXPECT_EQ(error.level, QStringLiteral("ERROR"));
    EXPECT_EQ(error.namespaceName, QStringLiteral("com.fs.starfarer.Main"));
    EXPECT_EQ(error.error, QStringLiteral("java.lang.NullPointerException"));
    const auto& frame = std::get<StacktraceLogLine>(chips.errorBlock[2]);
    // The leading tab stays in this field.
    EXPECT_EQ(frame.at, QStringLiteral("\tat"));
    // The last dot before the bracket parts the class from the method, and the text within the
    // brackets becomes classAndLine.
    EXPECT_EQ(frame.namespaceName, QStringLiteral("data.scripts.MyPlugin"));
    EXPECT_EQ(frame.method, QStringLiteral("advance"));
    EXPECT_EQ(frame.classAndLine, QStringLiteral("MyPlugin.java:59"));
    EXPECT_EQ(frame.fullError, QStringLiteral("\tat data.scripts.MyPlugin.advance(MyPlugin.java:59)"));
    EXPECT_TRUE(std::holds_alternative<UnknownLogLine>(chips.errorBlock[4]));
}

TEST(LogParser, ErrorBlockEdgeCases) {
    struct Case {
        const char* name;
        QStringList lines;
        QList<int> expected;
    };
    const QList<Case> cases = {
        {"an error line opens the block even with an INFO marker",
         {QStringLiteral("1 [main] INFO  a  - ERROR in text"), QStringLiteral("wrapped message")}, {1, 2}},
        {"without the thread pattern no earlier line is searched",
         {QStringLiteral("5 [Thread-1] INFO  a  - x"), QStringLiteral("ERROR without a thread")}, {2}},
        {"two errors in a row of one thread: the second finds the first",
         {QStringLiteral("5 [Thread-1] INFO  a  - x"), QStringLiteral("6 [Thread-1] ERROR a  - one"),
          QStringLiteral("7 [Thread-1] ERROR a  - two")},
         {1, 2, 3}},
        {"the walk never goes past an entry already in the block",
         {QStringLiteral("5 [Thread-1] INFO  a  - x"), QStringLiteral("6 [Thread-2] ERROR a  - one"),
          QStringLiteral("7 [main] INFO  a  - closes"), QStringLiteral("8 [Thread-1] ERROR a  - two")},
         {2, 4}},
        {"the walk reaches line 1", {QStringLiteral("1 [Thread-9] INFO  a  - first"), QStringLiteral("x"),
                                      QStringLiteral("2 [Thread-9] ERROR a  - e")},
         {1, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorLineNumbers(parsedLog(c.lines)), c.expected) << c.name;
    }
}

TEST(LogParser, LineEndsOfEveryKindSplitLines) {
    const std::optional<LogChips> chips =
        LogParser::parse(QStringLiteral("1 [Thread-1] ERROR a  - e\rsecond\r\nthird\nfourth\n"));
    ASSERT_TRUE(chips);
    EXPECT_EQ(errorLineNumbers(*chips), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(fullErrorOf(chips->errorBlock[3]), QStringLiteral("fourth"));
}

TEST(LogParser, ModClassNames) {
    // Known game, Java and library prefixes are not mods, and neither is a name without a dot.
    // With a path in front, the part after the last slash decides, so "com.fs.Plugin" is no mod
    // class even inside a mod's folder.
    const struct {
        const char* name;
        bool isMod;
    } cases[] = {
        {"data.scripts.MyPlugin", true},
        {"com.fs.starfarer.Foo", false},
        {"java.lang.String", false},
        {"org.lwjgl.opengl.GL11", false},
        {"com.luciad.imageio.Foo", false},
        {"mods/MyMod/jars/my.mod.Plugin", true},
        {"mods/MyMod/jars/com.fs.Plugin", false},
        {"Plugin", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isModClassName(QString::fromUtf8(c.name)), c.isMod) << c.name;
    EXPECT_FALSE(isModClassName(QStringView()));
}

TEST(LogParser, HighlightAndModNameSegments) {
    const QString text = QStringLiteral("Error: ERR");
    // A segment is start, length, mod class, highlighted. "Error: ERR" splits into 0-3, 3-7 and
    // 7-10, matching whatever the case. The segments join up without gaps and cover the whole
    // text.
    EXPECT_EQ(highlightSpans(text, u"err"), (QList<LogTextSegment>{{0, 3, false, true}, {3, 4, false, false}, {7, 3, false, true}}));
    // An empty highlight matches nothing, and the text stays one segment.
    EXPECT_EQ(highlightSpans(text, u""), (QList<LogTextSegment>{{0, 10, false, false}}));

    const QString line = QStringLiteral("at data.scripts.MyPlugin via com.fs.starfarer.Main!");
    // The mod class starts at 3 and is 21 characters long. The game's own class gets no segment of
    // its own but stays in the plain text around it.
    EXPECT_EQ(spansWithModNames(line, u""),
              (QList<LogTextSegment>{{0, 3, false, false}, {3, 21, true, false}, {24, 27, false, false}}));
    // A highlight inside a mod class name keeps the mod marking on both of its parts.
    EXPECT_EQ(spansWithModNames(line, u"plugin"),
              (QList<LogTextSegment>{{0, 3, false, false}, {3, 15, true, false}, {18, 6, true, true}, {24, 27, false, false}}));
    EXPECT_EQ(spansWithModNames(u"no classes here", u""), (QList<LogTextSegment>{{0, 15, false, false}}));
}

}  // namespace

namespace {

// The hand-written log beside this test, and what it holds, worked out by hand.
TEST(LogParser, TheSampleLogParsesIntoItsRecord) {
    // Opened without the Text flag, so the file's mixed line ends reach the parser unchanged on
    // every platform.
    QFile file(QStringLiteral(HALYX_TESTS_DIR "/brannix/samples/starsector.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<LogChips> chips = LogParser::parse(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(chips);

    EXPECT_EQ(chips->gameVersion, QStringLiteral("0.97a-RC11"));
    EXPECT_EQ(chips->os, QStringLiteral("Linux 6.1.0-13-amd64"));
    EXPECT_EQ(chips->javaVersion, QStringLiteral("1.7.0_79"));
    // The second block's mods, its line that is no mod included; the CSV line after it adds nothing.
    const UserMods mods{
        {ModEntry{QStringLiteral("LazyLib"), QStringLiteral("lw_lazylib"), QStringLiteral("2.8b")},
         ModEntry{QStringLiteral("Nexerelin"), QStringLiteral("nexerelin"), QStringLiteral("0.11.2b")}, ModEntry{}},
        true};
    EXPECT_EQ(chips->modList, mods);

    // Returns the variant rather than the concrete type, so that entries from both helpers and
    // plain UnknownLogLine values fit in one list.
    const auto general = [](int number, const char* full, const char* millis, const char* thread, const char* level,
                            const char* name, const char* error) -> LogLine {
        return GeneralErrorLogLine{number,
                                   QString::fromUtf8(full),
                                   QString::fromUtf8(millis),
                                   QString::fromUtf8(thread),
                                   QString::fromUtf8(level),
                                   QString::fromUtf8(name),
                                   QString::fromUtf8(error)};
    };
    const auto frame = [](int number, const char* full, const char* name, const char* method,
                          const char* source) -> LogLine {
        return StacktraceLogLine{number,
                                 QString::fromUtf8(full),
                                 QStringLiteral("\tat"),
                                 QString::fromUtf8(name),
                                 QString::fromUtf8(method),
                                 QString::fromUtf8(source)};
    };
    const QList<LogLine> expected = {
        // Walked back to past the lines of threads 5 and 8, one of them ended by a lone CR.
        general(15, "1500 [Thread-7] INFO  data.scripts.MyModPlugin  - Spawning fleet for hegemony", "1500",
                "[Thread-7]", "INFO", "data.scripts.MyModPlugin", "Spawning fleet for hegemony"),
        general(18,
                "1503 [Thread-7] ERROR com.fs.starfarer.combat.CombatMain  - java.lang.NullPointerException: fleet was "
                "null",
                "1503", "[Thread-7]", "ERROR", "com.fs.starfarer.combat.CombatMain",
                "java.lang.NullPointerException: fleet was null"),
        UnknownLogLine{19, QStringLiteral("  continued: the fleet had no commander")},
        frame(20, "\tat data.scripts.world.MyFleetSpawner.spawn(MyFleetSpawner.java:42)",
              "data.scripts.world.MyFleetSpawner", "spawn", "MyFleetSpawner.java:42"),
        frame(21, "\tat com.fs.starfarer.campaign.CampaignEngine.advance(Unknown Source)",
              "com.fs.starfarer.campaign.CampaignEngine", "advance", "Unknown Source"),
        UnknownLogLine{22, QString()},
        frame(23, "\tat com.fs.starfarer.StarfarerLauncher$1.run(Unknown Source)",
              "com.fs.starfarer.StarfarerLauncher$1", "run", "Unknown Source"),
        // The "[main]" line before it closed the first block; its thread has no earlier line.
        general(25, "1700 [Thread-9] ERROR com.fs.graphics.Shader  - Failed: INFO  output dropped", "1700",
                "[Thread-9]", "ERROR", "com.fs.graphics.Shader", "Failed: INFO  output dropped"),
        frame(26, "\tat org.lwjgl.opengl.GL20.glCompileShader(GL20.java:100)", "org.lwjgl.opengl.GL20",
              "glCompileShader", "GL20.java:100"),
    };
    // The sizes must match before the loop, which indexes both lists by the length of the expected
    // one.
    ASSERT_EQ(chips->errorBlock.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(chips->errorBlock[i], expected[i]) << "line " << lineNumberOf(expected[i]);
    }
}

}  // namespace
