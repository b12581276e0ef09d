/*
 * Checks the way of a game CSV table from raw text to typed rows: comment rows are stripped while
 * the start line of each kept row is recorded, the remaining text is split into cells, and a row
 * is joined with the header row into a JSON object. Table-driven tests pin these steps one by one,
 * along with helpers for keys and loosely typed values. The fixture tests run the steps in that
 * order over real mod files, where row i and line number i must belong together.
 */
#include "starsector_json/game_csv.h"

#include "support/test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Game files are UTF-8 when their authors were careful, else some 8-bit code page.
QString readGameText(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty text, which yields no rows, so
    // EveryModCsvReadsWithoutProblems fails on its check for rows.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() returns a lazy result. Naming the type QString converts it at once, so that
    // hasError() below already knows about bad bytes.
    QString text = utf8.decode(bytes);
    // A single invalid sequence sends the whole file through Latin-1, where each byte maps to one
    // character and nothing can fail.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// The name becomes part of the GoogleTest name, so it must be unique and made of letters, digits
// or underscores. The expected lines count from 1 and hold one entry per kept row, the header
// included.
struct StripCase {
    const char* name;
    QString input;
    QString expectedText;
    QList<int> expectedLines;
};

class StripCsvComments : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripCsvComments, KeepsDataRowsWithTheirStartLines) {
    const StripCase& c = GetParam();
    const StrippedCsv result = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(c.input);
    EXPECT_EQ(result.text, c.expectedText);
    EXPECT_EQ(result.lineNumbers, c.expectedLines);
    // The text form offers exactly the same.
    EXPECT_EQ(CsvStringUtils::stripCsvCommentsAndTrackLines(c.input), result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StripCsvComments,
    ::testing::Values(
        StripCase{"WindowsLineEndsAndCommentRow", q("id,name\r\n#comment\r\nx,y"), q("id,name\nx,y"), {1, 3}},
        StripCase{"UnquotedHashDropsTheWholeRow", q("id,name\nx,y # note\nz,w"), q("id,name\nz,w"), {1, 3}},
        StripCase{"QuotedCommentSpanningThreeLines", q("id,name\n\"# a\nb\nc\",1\nx,y"), q("id,name\nx,y"), {1, 5}},
        StripCase{"QuotedCommentAfterLeadingSpaces", q("h\n  \"#x\",1\ny"), q("h\ny"), {1, 3}},
        StripCase{"DoubledQuotesStayDoubled", q("a\n\"x\"\"y\",2"), q("a\n\"x\"\"y\",2"), {1, 2}},
        StripCase{"QuotedLineEndCountsBothLines", q("h\n\n\n\"a\nb\",1\nz"), q("h\n\"a\nb\",1\nz"), {1, 4, 6}},
        StripCase{"QuotedCrLfBecomesLineFeed", q("h\r\n\"a\r\nb\",1\r\nz"), q("h\n\"a\nb\",1\nz"), {1, 2, 4}},
        StripCase{"BlankAndWhiteSpaceLinesVanish", q("h\n   \n\t \n\n x\n"), q("h\n x"), {1, 5}},
        StripCase{"HashInsideQuotesIsText", q("h\n\"a#b\",1"), q("h\n\"a#b\",1"), {1, 2}},
        StripCase{"QuotedHashCellAfterAnotherCellIsText", q("h\na,\"#b\""), q("h\na,\"#b\""), {1, 2}},
        StripCase{"IndentedCommentRow", q("h\n   # note\nx"), q("h\nx"), {1, 3}},
        StripCase{"CommentAfterMultiLineCellDropsTheRow", q("h\n\"a\nb\" # c\nd"), q("h\nd"), {1, 4}},
        StripCase{"QuotedLineEndInsideCommentDoesNotEndIt", q("x # \"a\nb\"\ny"), q("y"), {3}},
        StripCase{"LoneCarriageReturnIsText", q("a\rb\nc"), q("a\rb\nc"), {1, 2}},
        StripCase{"ByteOrderMarkIsNotPartOfTheFirstHeader", QChar(0xFEFF) + q("id,name\nx,y"), q("id,name\nx,y"), {1, 2}},
        StripCase{"EmptyText", QString(), QString(), {}},
        StripCase{"OnlyComments", q("# a\n#b\n"), QString(), {}},
        StripCase{"EmptyCellsRowIsKept", q(",,\n"), q(",,"), {1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Works on a single line and cuts it at the first "#" outside quotes, then drops white space at
// the end, so "x,y # note" becomes "x,y". A quote that is never closed makes the rest of the line
// text, "#" included.
TEST(RemoveCsvLineComments, KeepsCellsBeforeTheComment) {
    const struct {
        QString line;
        QString expected;
    } cases[] = {
        {q("x,y # note"), q("x,y")},
        {q("# whole line"), QString()},
        {q("\"a#b\",c # d"), q("\"a#b\",c")},
        {q("plain\t \r"), q("plain")},
        {q("\"unclosed # still text"), q("\"unclosed # still text")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvJsonParsingUtils::removeCsvLineComments(c.line), c.expected) << c.line.toStdString();
        EXPECT_EQ(CsvStringUtils::removeCsvLineComments(c.line), c.expected);
    }
    // The row stripping drops the same line whole.
    EXPECT_TRUE(CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(q("x,y # note")).text.isEmpty());
}

// A comma always opens another cell, so "a,," has three, while a line feed at the very end opens
// no further row. Spaces around a cell are kept. A quote inside an unquoted cell is an ordinary
// character, text after a closing quote is appended to the cell, and an unclosed quote swallows
// the rest, commas included.
TEST(TryParseCsv, SplitsCellsAndRows) {
    const struct {
        QString text;
        QList<QStringList> expected;
    } cases[] = {
        {q("a,b,c"), {{"a", "b", "c"}}},
        {q("a,\"b,c\",d"), {{"a", "b,c", "d"}}},
        {q("\"x\nz\",1\n2"), {{"x\nz", "1"}, {"2"}}},
        {q("\"x\"\"y\""), {{"x\"y"}}},
        {q("a,,\n,b"), {{"a", "", ""}, {"", "b"}}},
        {q(","), {{"", ""}}},
        {q("a\n"), {{"a"}}},
        {q(" 12 ,word "), {{" 12 ", "word "}}},
        {QString(), {}},
        // Lenient about broken quoting: no error, nothing lost.
        {q("ab\"c,d"), {{"ab\"c", "d"}}},
        {q("\"ab\"cd,e"), {{"abcd", "e"}}},
        {q("\"abc,d"), {{"abc,d"}}},
    };
    for (const auto& c : cases) {
        QStringList problems;
        EXPECT_EQ(CsvJsonParsingUtils::tryParseCsv(c.text, problems, "data/x.csv", "Mod"), c.expected)
            << c.text.toStdString();
        // Even the cases with broken quoting must leave the list empty, since the parser repairs
        // them silently.
        EXPECT_TRUE(problems.isEmpty());
    }
}

TEST(TryParseCsv, CleanedTextOfDoubledQuotesYieldsOneQuote) {
    const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(q("id,text\r\n# c\r\n1,\"say \"\"hi\"\"\r\nthere\"\r\n"));
    QStringList problems;
    const auto rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, "p", "s");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1], (QStringList{"1", "say \"hi\"\nthere"}));
    EXPECT_EQ(stripped.lineNumbers, (QList<int>{1, 3}));
}

TEST(RowToTypedMap, TypesEachCell) {
    const QStringList headers{"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    // There are eight cells for nine headers; the missing last one becomes null, just like the
    // empty cell under "f". Spaces are ignored around a number but not around a boolean, so " 12 "
    // is 12 and " true" stays text.
    const QStringList row{"TRUE", "false", " 12 ", "1.5", "0x10", "", "word ", " true"};
    const Json map = CsvJsonParsingUtils::rowToTypedMap(row, headers);
    const Json expected = Json::parse(R"({"a":true,"b":false,"c":12,"d":1.5,"e":16,"f":null,"g":"word ","h":" true","i":null})");
    EXPECT_EQ(map, expected);
    // The JSON library treats 12 and 12.0 as equal, so the comparison above cannot tell an integer
    // from a real; these two checks do.
    EXPECT_TRUE(map["c"].is_number_integer());
    EXPECT_TRUE(map["d"].is_number_float());
    // Header order is kept.
    std::vector<std::string> keys;
    for (const auto& item : map.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
}

// Integers are tried up to the 64-bit limits. One above the maximum turns into a real, but
// hexadecimal text that is too big stays text, as does anything that is a number only in part,
// such as "12f". A real that is too big becomes infinity, and a cell of nothing but white space
// becomes null.
TEST(RowToTypedMap, NumberReadings) {
    const struct {
        const char* cell;
        Json expected;
    } cases[] = {
        {"+5", 5},
        {"-0x10", -16},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", 9223372036854775808.0},  // too big for an integer: a real
        {"0xffffffffffffffff", "0xffffffffffffffff"},    // too big, and no real either
        {"1e3", 1000.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"-2.5E-3", -0.0025},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"Infinity", std::numeric_limits<double>::infinity()},
        {"-Infinity", -std::numeric_limits<double>::infinity()},
        {"0x", "0x"},
        {"1.2.3", "1.2.3"},
        {"12f", "12f"},
        {"-", "-"},
        {"1,5", "1,5"},
        {"\t", nullptr},
        {"tRuE", true},
        {"FALSE ", "FALSE "},
    };
    for (const auto& c : cases) {
        const Json map = CsvJsonParsingUtils::rowToTypedMap({q(c.cell)}, {"v"});
        EXPECT_EQ(map["v"], c.expected) << c.cell;
    }
    // NaN is not equal to itself, so it cannot stand in the table above and is checked through
    // isnan.
    const Json nan = CsvJsonParsingUtils::rowToTypedMap({"NaN"}, {"v"});
    ASSERT_TRUE(nan["v"].is_number_float());
    EXPECT_TRUE(std::isnan(nan["v"].get<double>()));
}

TEST(RowToTypedMap, RepeatedHeadersAndSurplusCells) {
    // The second "id" overwrites the value 1 with 3 but keeps the place of the first, ahead of
    // "name". The fourth cell has no header and is dropped.
    const Json map = CsvJsonParsingUtils::rowToTypedMap({"1", "x", "3", "extra"}, {"id", "name", "id"});
    EXPECT_EQ(map.dump(), R"({"id":3,"name":"x"})");
}

TEST(LowerCaseKeys, ALaterKeyOfTheSameLowerCaseTakesTheEarlierPlace) {
    const Json lowered =
        lowerCaseKeys(Json::parse(R"({"Id": "x", "hullSize": 1, "HULLSIZE": 2, "Ünit": 3, "b": [1]})"));
    // The dumped texts are compared so that order counts: "HULLSIZE" brings its value 2 to the
    // second place, where "hullSize" stood. Letters beyond ASCII are lowered too.
    EXPECT_EQ(lowered.dump(), Json::parse(R"({"id": "x", "hullsize": 2, "ünit": 3, "b": [1]})").dump());
    EXPECT_EQ(lowerCaseKeys(Json::object()), Json::object());
}

// Uses a plain loop over operator[] as the reference. Known keys keep their place and new ones go
// to the end: {"a": 1, "A": 2} joined with {"A": 3, "a": 4, "c": null} gives {"a": 4, "A": 3, "c":
// null}. Values are replaced whole, not merged, and a null target turns into an object.
TEST(AssignKeys, SetsEachKeyAsAssigningItThroughTheIndexWould) {
    const struct {
        const char* target;
        const char* source;
    } cases[] = {
        {R"({"id": "x", "size": 1})", R"({"size": 2, "type": "A"})"},
        {R"({})", R"({"b": 1, "a": 2})"},
        {R"({"a": 1})", R"({})"},
        {R"({"a": 1, "A": 2})", R"({"A": 3, "a": 4, "c": null})"},
        {R"({"x": {"y": 1}})", R"({"x": [1], "hullSize": "FRIGATE"})"},
        {R"(null)", R"({"a": 1})"},
    };
    for (const auto& c : cases) {
        Json expected = Json::parse(c.target);
        const Json source = Json::parse(c.source);
        for (const auto& [key, value] : source.items()) expected[key] = value;
        Json joined = Json::parse(c.target);
        assignKeys(joined, Json::parse(c.source));
        EXPECT_EQ(joined.dump(), expected.dump()) << c.target << " + " << c.source;
    }
    Json kept = Json::parse(R"({"a": 1})");
    // A source that is not an object has no keys to give and leaves the target as it was.
    assignKeys(kept, Json::array({1}));
    EXPECT_EQ(kept.dump(), R"({"a":1})");
}

// Text counts as a boolean in any letter case and with spaces around it, which is looser than
// rowToTypedMap. Numbers and "yes" give no result, so a caller can tell "not a boolean" from
// false.
TEST(GameJsonValues, BoolFromGameJson) {
    const struct {
        Json value;
        std::optional<bool> expected;
    } cases[] = {
        {true, true},          {false, false},       {" True ", true}, {"FALSE", false},
        {"yes", std::nullopt}, {1, std::nullopt},    {nullptr, std::nullopt},
        {Json::array({true}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(boolFromGameJson(c.value), c.expected) << c.value.dump();
}

// Text may end in a Java suffix, as in "2.5f" or " -2D ", but not after an exponent ("1e3f") or
// without a leading digit (".5f"). A boolean is not turned into 1 or 0.
TEST(GameJsonValues, DoubleFromGameJson) {
    const struct {
        Json value;
        std::optional<double> expected;
    } cases[] = {
        {3, 3.0},           {2.25, 2.25},         {"2.5f", 2.5},          {" -2D ", -2.0},
        {"1.5", 1.5},       {" 7 ", 7.0},         {"1e3", 1000.0},        {"word", std::nullopt},
        {"1e3f", std::nullopt}, {".5f", std::nullopt}, {"f", std::nullopt}, {true, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(doubleFromGameJson(c.value), c.expected) << c.value.dump();
}

TEST(GameCsvFixtures, EveryModCsvReadsWithoutProblems) {
    QDirIterator it(fixturePath("mods"), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(".csv", Qt::CaseInsensitive)) continue;
        ++files;
        const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(readGameText(path));
        QStringList problems;
        const auto rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, path, "fixture");
        EXPECT_TRUE(problems.isEmpty()) << path.toStdString();
        EXPECT_FALSE(rows.isEmpty()) << path.toStdString();
        // Both passes agree on where rows end, so every row has its line number.
        EXPECT_EQ(rows.size(), stripped.lineNumbers.size()) << path.toStdString();
        // Row 0 holds the headers, so the data starts at 1.
        for (qsizetype i = 1; i < rows.size(); ++i) {
            EXPECT_TRUE(CsvJsonParsingUtils::rowToTypedMap(rows[i], rows[0]).is_object());
        }
    }
    // Makes sure the walk really met the mod tables, as an empty tree would pass the checks inside
    // the loop.
    EXPECT_GT(files, 50);
}

// The rows of one fixture table keyed by "id", with the line each row starts on.
std::map<std::string, std::pair<Json, int>> readTable(const QString& relative) {
    const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(readGameText(fixturePath(relative)));
    QStringList problems;
    const auto rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, relative, "VIC");
    std::map<std::string, std::pair<Json, int>> table;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        Json row = CsvJsonParsingUtils::rowToTypedMap(rows[i], rows[0]);
        // Rows whose id is empty or reads as a number are left out. Since emplace does not
        // overwrite, the first row wins when an id occurs twice.
        if (row["id"].is_string()) table.emplace(row["id"].get<std::string>(), std::pair{row, stripped.lineNumbers[i]});
    }
    return table;
}

TEST(GameCsvFixtures, KnownRowsOfVic) {
    const auto weapons = readTable("mods/VIC/data/weapons/weapon_data.csv");
    // Stops the test with a clear failure if the row is missing; at() below would throw instead.
    ASSERT_TRUE(weapons.count("vic_heavylaidlawaccelerator"));
    const auto& [weapon, weaponLine] = weapons.at("vic_heavylaidlawaccelerator");
    EXPECT_EQ(weapon["name"], "Heavy Laidlaw Accelerator");
    EXPECT_EQ(weapon["range"], 1000);
    EXPECT_EQ(weapon["chargeup"], 0.75);
    // The comma belongs to the cell, which shows that quoted cells come through whole.
    EXPECT_EQ(weapon["hints"], "STRIKE, USE_VS_FRIGATES");
    EXPECT_EQ(weaponLine, 3);  // below the header and the "#large" comment row

    const auto ships = readTable("mods/VIC/data/hulls/ship_data.csv");
    ASSERT_TRUE(ships.count("vic_shabriri"));
    const auto& ship = ships.at("vic_shabriri").first;
    EXPECT_EQ(ship["hitpoints"], 75);
    EXPECT_EQ(ship["shield type"], "OMNI");
    // An empty cell stays distinguishable from 0 and from empty text.
    EXPECT_TRUE(ship["fleet pts"].is_null());
}

}  // namespace
