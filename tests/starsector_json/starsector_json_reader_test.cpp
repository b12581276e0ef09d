/*
 * The tests pin down a lenient JSON reader by its results, its exact error messages and the
 * positions it reports. parseStarsectorJson removes "#" comments and carriage returns before it
 * parses, whereas parseJsonObject works on the text as given. Slash comments are not part of that
 * pass: a caller runs stripJsonComments first if the text may hold them. Tables of input and
 * expected output drive most tests, and the remaining ones cover encoding, nesting depth, key
 * order and the asynchronous entry point.
 */
#include "starsector_json/starsector_json_reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The dump is compact and keeps the keys in the order they were read, so comparing it checks order
// as well as values.
std::string readDump(std::string_view text) { return parseStarsectorJson(text).dump(); }

struct ReadCase {
    std::string text;
    const char* dump;
};

TEST(StarsectorJsonReaderTest, ReadsTheGamesLenientForms) {
    // A gap between commas becomes null, while a trailing comma adds nothing: ["x",,"y",] has
    // three elements. Numbers are tried before text, so 007 is 7 and 0x1F is 31, but 10L and
    // 9223372036854775808, one above the signed 64-bit maximum, stay strings. Keys are converted
    // as values first and then written as text, which turns 0x10 into "16" and 1e2 into "100.0".
    // Half of a surrogate pair on its own becomes a replacement character.
    const ReadCase cases[] = {
        {R"({id: my_mod, name: My Mod, utility: TRUE})",
         R"({"id":"my_mod","name":"My Mod","utility":true})"},
        {R"({"b": 1, "a": 2, "c": {"z": 1, "y": 2}})", R"({"b":1,"a":2,"c":{"z":1,"y":2}})"},
        {R"({"a":1,})", R"({"a":1})"},
        {R"({"a":1;})", R"({"a":1})"},
        {R"({"a":[1,2,];"b":[3;4]})", R"({"a":[1,2],"b":[3,4]})"},
        {R"({a=>1, b=2, c:3})", R"({"a":1,"b":2,"c":3})"},
        {R"({"a":["x",,"y",]})", R"({"a":["x",null,"y"]})"},
        {R"({"a":[,]})", R"({"a":[null]})"},
        {R"({"a":[], "b":{}, "c":[ ], "d":{ }})", R"({"a":[],"b":{},"c":[],"d":{}})"},
        {R"({"a":("x","y"), "b":(], "c":(3,]})", R"({"a":["x","y"],"b":[],"c":[3]})"},
        {"{'a': 'say \"hi\"', \"b\": \"it's\"}", R"({"a":"say \"hi\"","b":"it's"})"},
        {R"({"a":"\u0041\n\t\/\'\"\\\b\f\r"})", R"({"a":"A\n\t/'\"\\\b\f\r"})"},
        {R"({"a":"\ud83d\ude00", "b":"\u00e9\u20AC"})", R"({"a":"😀","b":"é€"})"},
        {R"({"a":"\ud83dx", "b":"\ude00"})", R"({"a":"�x","b":"�"})"},
        {R"({"a":"\u+041"})", R"({"a":"A"})"},
        {R"j({"a":[1)]})j", R"j({"a":["1)"]})j"},
        {R"({"name":"Ünïcödé 😀", ünï: cödé})", R"({"name":"Ünïcödé 😀","ünï":"cödé"})"},
        {R"({a: hello world  , b:  spaced	})", R"({"a":"hello world","b":"spaced"})"},
        {R"({1.0: a, 0x10: b, true: c, [1, 2.50]: d, {x: 1}: e, null: f, 1e2: g})",
         R"({"1.0":"a","16":"b","true":"c","[1,2.5]":"d","{\"x\":1}":"e","null":"f","100.0":"g"})"},
        {R"({"":1, "a":""})", R"({"":1,"a":""})"},
        {R"({"a":1} trailing text [ is ignored)", R"({"a":1})"},
        {R"({"n":[1e3, -0, 007, 0x1F, 10L, 1.5f, 9223372036854775808]})",
         R"({"n":[1000.0,0,7,31,"10L",1.5,"9223372036854775808"]})"},
        {"{\n  \"color\": \"#FF0000\", # a comment\n  # a whole comment line\n  \"b\": 1 # trailing\n}",
         R"({"color":"#FF0000","b":1})"},
        {"{\r\n\"a\": 1,\r\n\"b\": \"x\"\r\n}", R"({"a":1,"b":"x"})"},
    };
    for (const auto& [text, dump] : cases) {
        // Catching here lets a case that throws be recorded as a failure while the rest of the
        // table still runs.
        try {
            EXPECT_EQ(readDump(text), dump) << text;
        } catch (const StarsectorJsonException& e) {
            ADD_FAILURE() << text << " failed: " << e.message().toStdString();
        }
    }
}

TEST(StarsectorJsonReaderTest, NonFiniteNumbersFailInObjectsButNotInArrays) {
    // 1e999 is beyond the range of a double and becomes infinity. As a direct object value the
    // same number is an error, which the failure table below covers. The values are read back one
    // by one because a dump would write infinity as null.
    const Json array = parseStarsectorJson(std::string_view(R"({"a":[1e999, -1e999]})"));
    ASSERT_TRUE(array["a"][0].is_number_float());
    EXPECT_TRUE(std::isinf(array["a"][0].get<double>()));
    EXPECT_LT(array["a"][1].get<double>(), 0);
}

TEST(StarsectorJsonReaderTest, QStringInputReadsTheSameAsUtf8) {
    const QString text = QStringLiteral("{\"name\": \"Ünïcödé 😀\", 'k': v}");
    EXPECT_EQ(parseStarsectorJson(text).dump(), R"({"name":"Ünïcödé 😀","k":"v"})");
}

TEST(StarsectorJsonReaderTest, InvalidUtf8IsReadAsReplacementCharacters) {
    const Json value = parseStarsectorJson(std::string_view("{\"a\": \"x\xff\"}"));
    EXPECT_EQ(value["a"], "x\uFFFD");
    // Dumping throws on invalid UTF-8 by default, so this shows that the bad byte was really
    // replaced and not merely passed through.
    EXPECT_NO_THROW(value.dump());
    // Stray bytes are replaced before carriage returns go, so the lead byte and the
    // continuation byte around one never join into a character.
    EXPECT_EQ(parseStarsectorJson(std::string_view("{a: x\xd2\r\x8d}"))["a"], "x\uFFFD\uFFFD");
}

struct ErrorCase {
    std::string text;
    const char* message;
};

TEST(StarsectorJsonReaderTest, FailuresNameTheGamesMessageAndPosition) {
    const ErrorCase cases[] = {
        {R"({'a': 'it''s'})", "Expected a ',' or '}' at 11 [character 12 line 1]"},
        {R"({"a":1 "b":2})", "Expected a ',' or '}' at 8 [character 9 line 1]"},
        {R"({"a":1)", "Expected a ',' or '}' at 7 [character 8 line 1]"},
        {R"({"a":,})", "Missing value at 5 [character 6 line 1]"},
        {R"({"a":)", "Missing value at 5 [character 6 line 1]"},
        {"{\"a\": \u00a0}", "Missing value at 7 [character 8 line 1]"},
        {R"({a: x/y})", "Expected a ',' or '}' at 6 [character 7 line 1]"},
        {"{\"a\": 1 // comment\n}", "Expected a ',' or '}' at 9 [character 10 line 1]"},
        {"{\"a\": // comment\n 1}", "Missing value at 6 [character 7 line 1]"},
        {R"({,})", "Missing value at 1 [character 2 line 1]"},
        {R"({"a":1,"a":2})", "Duplicate key \"a\""},
        {R"({"a":1e999})", "JSON does not allow non-finite numbers."},
        {"{\"a\":\"x\ny\"}", "Unterminated string at 8 [character 0 line 2]"},
        {R"({"a":"unterminated)", "Unterminated string at 19 [character 20 line 1]"},
        {R"({"a":"x\)", "Illegal escape. at 9 [character 10 line 1]"},
        {R"({"a":"x\q"})", "Illegal escape. at 9 [character 10 line 1]"},
        {R"({"a":"\u12G4"})", "Illegal escape \"\\u12G4\" at 12 [character 13 line 1]"},
        {R"({"a":"\u12)", "Substring bounds error at 8 [character 9 line 1]"},
        {"\uFEFF{}", "A JSONObject text must begin with '{' at 1 [character 2 line 1]"},
        {R"([1])", "A JSONObject text must begin with '{' at 1 [character 2 line 1]"},
        {"", "A JSONObject text must begin with '{' at 1 [character 2 line 1]"},
        {"{", "A JSONObject text must end with '}' at 2 [character 3 line 1]"},
        {R"({"a")", "Expected a ':' after a key at 5 [character 6 line 1]"},
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "Expected a ':' after a key at 19 [character 7 line 3]"},
        // Carriage returns are removed before reading, so each line break counts once.
        {"{\r\n\"a\" 1}", "Expected a ':' after a key at 7 [character 5 line 2]"},
        {R"({"a":[1 "b"]})", "Expected a ',' or ']' at 9 [character 10 line 1]"},
        {R"({"a":(1]})", "Expected a ')' at 8 [character 9 line 1]"},
        // ")" does not end an unquoted value: the value is "2)" and the ":" after "b" fails.
        {R"({"a":(1,2), "b":1})", "Expected a ',' or ']' at 16 [character 17 line 1]"},
        // Characters outside the basic plane count as two, as the game counts them.
        {R"({"😀" 1})", "Expected a ':' after a key at 7 [character 8 line 1]"},
        {R"({"a":"x"😀})", "Expected a ',' or '}' at 9 [character 10 line 1]"},
        // A "#" inside a single-quoted value starts a comment.
        {R"({'c': '#FF'})", "Unterminated string at 8 [character 9 line 1]"},
        // A "/" ends an unquoted value, so an unquoted path fails.
        {R"({path: graphics/ships/a.png})", "Expected a ',' or '}' at 16 [character 17 line 1]"},
    };
    for (const auto& [text, message] : cases) {
        try {
            const Json value = parseStarsectorJson(text);
            // Getting this far means broken text was accepted; the dump shows what it was taken
            // for.
            ADD_FAILURE() << text << " was read as " << value.dump();
        } catch (const StarsectorJsonException& e) {
            EXPECT_EQ(e.message().toStdString(), message) << text;
            // toString puts the class name in front of the same message, position included.
            EXPECT_EQ(e.toString().toStdString(), std::string("StarsectorJsonException: ") + message);
        }
    }
}

TEST(StarsectorJsonReaderTest, PositionIsKeptApartFromTheReason) {
    try {
        parseStarsectorJson(std::string_view("{\n\"a\" 1}"));
        // FAIL() returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL();
    } catch (const StarsectorJsonException& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("Expected a ':' after a key"));
        ASSERT_TRUE(e.position().has_value());
        // The fields are index, character and line. Up to and including the "1" seven characters
        // are read, five of them after the line feed: the quoted key, the space and the digit.
        EXPECT_EQ(*e.position(), (StarsectorJsonPosition{7, 5, 2}));
    }
    try {
        parseStarsectorJson(std::string_view(R"({"a":1,"a":2})"));
        FAIL();
    } catch (const StarsectorJsonException& e) {
        EXPECT_FALSE(e.position().has_value());
    }
}

TEST(StarsectorJsonReaderTest, CarriageReturnsCountAsTheGameCountsThemWhenReadDirectly) {
    // Without the comment pass the carriage return stays: CR LF still counts one line.
    try {
        parseJsonObject("{\r\n\"a\" 1}");
        FAIL();
    } catch (const StarsectorJsonException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Expected a ':' after a key at 8 [character 5 line 2]"));
    }
}

TEST(StarsectorJsonReaderTest, SlashCommentsParseOnlyAfterStripping) {
    const std::string text = "{\"a\": 1 // comment\n, \"b\": \"http://x\" /* block */}";
    // A "/" ends an unquoted value, so the reader finds a slash where it expects a comma or a
    // closing brace.
    EXPECT_THROW(parseStarsectorJson(text), StarsectorJsonException);
    // The "//" in the web address survives because stripping leaves double-quoted text alone.
    EXPECT_EQ(parseStarsectorJson(stripJsonComments(text)).dump(), R"({"a":1,"b":"http://x"})");
}

TEST(StarsectorJsonReaderTest, NestingBeyondTheLimitFailsInsteadOfOverflowing) {
    const int arrays = starsectorJsonMaxDepth - 1;  // the object itself is the first level
    const std::string deepest =
        "{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
    EXPECT_NO_THROW(parseStarsectorJson(deepest));

    // One bracket more than the deepest text allowed. The five characters {"a": come first, so
    // index 517 is the 512th bracket, and the expected message has to change whenever the limit
    // does.
    const std::string tooDeep =
        "{\"a\":" + std::string(arrays + 1, '[') + std::string(arrays + 1, ']') + "}";
    try {
        parseStarsectorJson(tooDeep);
        FAIL();
    } catch (const StarsectorJsonException& e) {
        // The opening bracket that reaches the limit is the 517th character read.
        EXPECT_EQ(e.message(), QStringLiteral("Nesting too deep at 517 [character 518 line 1]"));
    }

    // Both texts below are unclosed and would fail in any case. What matters is that they end in
    // an exception and do not exhaust the stack, for nested objects as well as nested arrays.
    std::string hostile;
    for (int i = 0; i < 200000; ++i) hostile += "{a:";
    EXPECT_THROW(parseStarsectorJson(hostile), StarsectorJsonException);
    EXPECT_THROW(parseStarsectorJson("{\"a\":" + std::string(200000, '[')), StarsectorJsonException);
}

TEST(StarsectorJsonReaderTest, ManyKeysKeepTheirOrderAndDuplicatesAreFound) {
    std::string text = "{";
    // Counting down makes the reading order differ from sorted order: k999 must come out first and
    // the value 0 last. The comma after the last entry is accepted as a trailing one.
    for (int i = 999; i >= 0; --i) text += "k" + std::to_string(i) + ": " + std::to_string(i) + ",";
    text += "}";
    const Json value = parseStarsectorJson(text);
    ASSERT_EQ(value.size(), 1000u);
    EXPECT_EQ(value.begin().key(), "k999");
    EXPECT_EQ(value.back(), 0);
    EXPECT_EQ(value["k500"], 500);

    // Cutting off the closing brace leaves the text ending in a comma, so k3 follows as one more
    // member. Its value differs from the first k3, which shows that the key alone makes a
    // duplicate.
    const std::string duplicated = text.substr(0, text.size() - 1) + "k3: x}";
    try {
        parseStarsectorJson(duplicated);
        FAIL();
    } catch (const StarsectorJsonException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Duplicate key \"k3\""));
    }
}

// Both comment tables use this pair of input text and the text left after removal.
struct CommentCase {
    std::string text;
    std::string expected;
};

TEST(StarsectorJsonReaderTest, HashCommentsAreRemovedOutsideDoubleQuotes) {
    // A "#" starts a comment when an even number of double quotes precedes it on its line. In "#"
    // "#" # c the counts are 1, 3 and 4, so only the last one does. The line feed stays, which
    // keeps line numbers right for later errors. A carriage return also ends a comment and is then
    // dropped, so "x # c\ry" becomes "x y". A quote left open does not protect the next line.
    const CommentCase cases[] = {
        {"a # c\nb", "a \nb"},
        {"a # c", "a "},
        {"\"#x\" # c", "\"#x\" "},
        {"\"#\" \"#\" # c\nz", "\"#\" \"#\" \nz"},
        {"a\r\nb\r", "a\nb"},
        {"x # c\r\ny", "x \ny"},
        {"x # c\ry", "x y"},
        {"'#' x", "'"},
        // Escaped quotes count too: two quotes before the "#" make it a comment.
        {"\"a\\\"#\" # c\nz", "\"a\\\"\nz"},
        {"# one\n# two\nend", "\n\nend"},
        {"a ## b # c\nd", "a \nd"},
        {"\"open\n# c\nx", "\"open\n\nx"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(removeHashComments(text), expected) << text;
}

TEST(StarsectorJsonReaderTest, SlashCommentsAreRemovedOutsideDoubleQuotes) {
    // Unlike the "#" pass, this one honours an escaped quote, so the string goes on after it. The
    // line feed behind a line comment is kept, a block comment leaves the spaces on both sides of
    // it, and a block that is not closed removes the rest of the text.
    const CommentCase cases[] = {
        {"a // c\nb", "a \nb"},
        {"a // no line feed", "a "},
        {"a /* c */ b", "a  b"},
        {"a /* never closed", "a "},
        {"\"http://x\" // c", "\"http://x\" "},
        {"\"a\\\"//\" x", "\"a\\\"//\" x"},
        // A quote after an escaped backslash still counts as escaped.
        {"\"\\\\\"//c\"x", "\"\\\\\"//c\"x"},
        // Single-quoted strings are not recognised.
        {"'a//b'", "'a"},
        {"# c\nx", "# c\nx"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(stripJsonComments(text), expected) << text;
    // Passing true also removes "#" comments outside double quotes. Without it they are kept, as
    // the last row of the table shows.
    EXPECT_EQ(stripJsonComments(std::string_view("# c\nx \"#\""), true), "\nx \"#\"");
    EXPECT_EQ(stripJsonComments(QStringLiteral("é // c\n"), false), QStringLiteral("é \n"));
}

}  // namespace

TEST(ParseJsonToMapAsync, ReadsTheGameDialectAndFailsOnBrokenText) {
    // The line feed inside the literal is needed: without it the "#" comment would swallow the
    // list and the closing brace.
    const Json parsed = waitForTask(parseJsonToMapAsync(QStringLiteral("{ id: 'x', # comment\n list: [1,2,], }")));
    EXPECT_EQ(parsed.at("id"), "x");
    EXPECT_EQ(parsed.at("list").size(), 2u);
    // The text stops after the colon, and the failure inside the task has to reach the waiting
    // caller as an exception.
    EXPECT_ANY_THROW(waitForTask(parseJsonToMapAsync(QStringLiteral("{ \"id\": "))));
}
