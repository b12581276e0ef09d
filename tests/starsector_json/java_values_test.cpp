/*
 * Pins how text becomes values and values become text by the rules of Java. On the reading side,
 * stringToValue picks a type for an unquoted token and falls back to text, while the single number
 * readers return no result for input outside their grammar. On the writing side, doubles, whole
 * JSON values and quoted strings are compared character by character.
 */
#include "starsector_json/java_values.h"
#include "starsector_json/starsector_json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TokenCase {
    const char* token;
    Json expected;
};

// A suffix is read only on a number with a decimal point: "1.0d" is 1.0, but "1d" and "10L" stay
// text. Hexadecimal tokens must fit 32 signed bits and decimal integers 64; beyond that they stay
// text rather than become reals. Leading zeros mean nothing, so "007" is 7. "NaN" and "-Infinity"
// stay text here although parseJavaDouble accepts both.
TEST(JavaValuesTest, UnquotedTokensBecomeJavaValues) {
    const double infinity = std::numeric_limits<double>::infinity();
    const TokenCase cases[] = {
        {"0x1F", Json(31)},
        {"0XfF", Json(255)},
        {"0x7FFFFFFF", Json(2147483647)},
        {"0x80000000", Json("0x80000000")},  // above the 32-bit range: text
        {"0x-5", Json(-5)},
        {"0x", Json("0x")},
        {"0xZZ", Json("0xZZ")},
        {"1.5f", Json(1.5)},
        {"1.0d", Json(1.0)},
        {"10L", Json("10L")},
        {"1d", Json("1d")},
        {"1e3", Json(1000.0)},
        {"1E2", Json(100.0)},
        {"1.5e", Json("1.5e")},
        {"1e999", Json(infinity)},
        {"-1e999", Json(-infinity)},
        {"1e-999", Json(0.0)},
        {".5", Json(0.5)},
        {"5.", Json(5.0)},
        {"+1.5", Json(1.5)},
        {"1.2.3", Json("1.2.3")},
        {"007", Json(7)},
        {"+5", Json(5)},
        {"-0", Json(0)},
        {"-12", Json(-12)},
        {"9223372036854775807", Json(std::numeric_limits<std::int64_t>::max())},
        {"-9223372036854775808", Json(std::numeric_limits<std::int64_t>::min())},
        {"9223372036854775808", Json("9223372036854775808")},
        {"TRUE", Json(true)},
        {"Null", Json(nullptr)},
        {"FALSE", Json(false)},
        {"truex", Json("truex")},
        {"hello world", Json("hello world")},
        {"-Infinity", Json("-Infinity")},
        {"NaN", Json("NaN")},
        {"#FF0000", Json("#FF0000")},
        {"", Json("")},
    };
    for (const auto& [token, expected] : cases) {
        const Json value = stringToValue(token);
        // Types are compared first because the JSON library calls 1 and 1.0 equal. Without this a
        // token read as the wrong kind of number would pass.
        EXPECT_EQ(value.type(), expected.type()) << token;
        EXPECT_EQ(value, expected) << token;
    }
}

TEST(JavaValuesTest, NumberReadersGiveNoResultOutsideTheirGrammar) {
    EXPECT_EQ(parseJavaLong("+42"), 42);
    EXPECT_EQ(parseJavaLong("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    // The two long numbers lie one step outside the 64-bit range at either end. Spaces are refused
    // here, whereas parseJavaDouble below allows them around the number.
    for (const char* text : {"", "+", "-", "12a", " 1", "1 ", "9223372036854775808",
                             "-9223372036854775809", "0x10"}) {
        EXPECT_FALSE(parseJavaLong(text).has_value()) << text;
    }

    // Expects the digits without their "0x" but with an optional sign, which is why stringToValue
    // can read "0x-5" as -5. The negative side reaches one further, to -80000000, and leading
    // zeros do not count against the range.
    EXPECT_EQ(parseJavaHexInt("7fffffff"), 2147483647);
    EXPECT_EQ(parseJavaHexInt("-80000000"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(parseJavaHexInt("+1f"), 31);
    EXPECT_EQ(parseJavaHexInt("000000000000000A"), 10);
    for (const char* text : {"", "-", "80000000", "-80000001", "1g", "ffffffffffffffffff", "0x1"}) {
        EXPECT_FALSE(parseJavaHexInt(text).has_value()) << text;
    }

    EXPECT_EQ(parseJavaDouble(" 2.5 "), 2.5);
    EXPECT_EQ(parseJavaDouble("1.5F"), 1.5);
    EXPECT_EQ(parseJavaDouble(".5e1"), 5.0);
    EXPECT_EQ(parseJavaDouble("-Infinity"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseJavaDouble("4.9e-324"), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(parseJavaDouble("1.7976931348623157E308"), std::numeric_limits<double>::max());
    EXPECT_TRUE(std::isnan(parseJavaDouble("NaN").value()));
    // The sign bit is asked for because -0.0 == 0.0 holds, so a plain comparison would miss a lost
    // sign.
    EXPECT_TRUE(std::signbit(parseJavaDouble("-0.0").value()));
    for (const char* text : {"", "f", ".", "e5", "1e", "1e+", "1.5dd", "--1", "0x1p3", "1,5", "Inf"}) {
        EXPECT_FALSE(parseJavaDouble(text).has_value()) << text;
    }
}

// Plain notation runs from 0.001 up to, but not including, ten million: 9999999.0 is written out,
// while 1.0e7 becomes "1.0E7" and 0.0001 becomes "1.0E-4". At least one digit follows the point in
// both forms.
TEST(JavaValuesTest, DoublesAreWrittenAsTheGameWritesThem) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},
        {0.0001, "1.0E-4"},
        {12345678.0, "1.2345678E7"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.001, "0.001"},
        {0.5, "0.5"},
        {100.0, "100.0"},
        {9999999.0, "9999999.0"},
        {1.0e7, "1.0E7"},
        {123.456, "123.456"},
        {1.2345e-7, "1.2345E-7"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1.0E21"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
        // The shortest digits of the smallest double are one "5".
        {std::numeric_limits<double>::denorm_min(), "5.0E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(javaDoubleToString(value), text) << text;

    // This form drops a trailing ".0" from plain notation, so 100.0 gives "100", but leaves the
    // scientific form alone: "1.0E7" keeps its zero.
    EXPECT_EQ(javaNumberToString(1.0), "1");
    EXPECT_EQ(javaNumberToString(2.50), "2.5");
    EXPECT_EQ(javaNumberToString(100.0), "100");
    EXPECT_EQ(javaNumberToString(1.0e7), "1.0E7");
    EXPECT_EQ(javaNumberToString(0.0001), "1.0E-4");
}

// Text on its own is returned bare, without quotes or escapes; the same kind of value inside a
// list or map is quoted.
TEST(JavaValuesTest, KeysTakeTheTextJavaMakesOfThem) {
    EXPECT_EQ(javaToString(Json("plain \"text\"")), "plain \"text\"");
    EXPECT_EQ(javaToString(Json(nullptr)), "null");
    EXPECT_EQ(javaToString(Json(true)), "true");
    EXPECT_EQ(javaToString(Json(false)), "false");
    EXPECT_EQ(javaToString(Json(-5)), "-5");
    EXPECT_EQ(javaToString(Json(1.0)), "1.0");
    EXPECT_EQ(javaToString(Json(0.0001)), "1.0E-4");
    EXPECT_EQ(javaToString(Json(12345678.0)), "1.2345678E7");
    EXPECT_EQ(javaToString(Json(-0.0)), "-0.0");
    EXPECT_EQ(javaToString(Json::array({1, 2.50})), "[1,2.5]");

    Json map = Json::object();
    map["b key"] = "x</y";
    map["a"] = nullptr;
    map["list"] = Json::array({true, "q\"", 1.0E7, Json::object()});
    // Members come out in the order they were added, "b key" before "a", and without spaces
    // between them.
    EXPECT_EQ(javaToString(map), R"({"b key":"x<\/y","a":null,"list":[true,"q\"",1.0E7,{}]})");

    // Binary data has no counterpart in JSON text, so it is refused with an exception rather than
    // written in some made-up form.
    EXPECT_THROW(javaToString(Json::binary({1, 2})), StarsectorJsonException);
}

// Control characters without a short escape are written as four lower-case hexadecimal digits. A
// slash is escaped only right after "<", so "a/b" stays as it is. Some ranges above ASCII are
// escaped too: U+009F and U+20AC are, while their neighbours at U+00A0 and U+2100 are not, nor is
// the emoji.
TEST(JavaValuesTest, QuotingEscapesAsTheGamesEncoder) {
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"\x01\x07\x0b\x0e\x1f", R"("\u0001\u0007\u000b\u000e\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"</script> a/b", R"("<\/script> a/b")"},
        {"\u0085\u009f\u00a0", "\"\\u0085\\u009f\u00a0\""},
        {"\u2028 \u20ac \u2100", "\"\\u2028 \\u20ac \u2100\""},
        {"Ünïcödé 😀", "\"Ünïcödé 😀\""},
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(javaJsonQuote(text), quoted) << text;
}

}  // namespace
