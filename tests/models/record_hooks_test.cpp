/*
 * Checks how single JSON values turn into record fields and back. The reader tests wrap a JSON
 * object in JsonRecordReader and ask for fields by key, where the accessor decides whether an
 * unusable value throws or gives a fallback. The hook tests call static read and write functions
 * on bare values, with no reader or key involved. A hook may accept several JSON kinds yet write
 * just one, so read and write need not mirror each other.
 */
#include "models/record_hooks.h"
#include "utils/json/record_mapping.h"

#include "models_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Whole numbers and reals stay apart in text: 123 has no fraction while 1.0 keeps one. A double
// holds no trailing zero, so 1.10 gives 1.1. Exponents start late: 0.000001 is still plain but
// 1.5e-7 is not. A byte that is not valid UTF-8 comes out as U+FFFD, the three bytes ef bf bd.
TEST(RecordMappingTest, TextFormOfEveryKindOfValue) {
    const struct {
        Json value;
        const char* text;
    } cases[] = {
        {Json("my_mod"), "my_mod"},
        {Json(true), "true"},
        {Json(false), "false"},
        {Json(123), "123"},
        {Json(-7), "-7"},
        {Json(1.0), "1.0"},
        {Json(1.10), "1.1"},
        {Json(0.000001), "0.000001"},
        {Json(2500000.0), "2500000.0"},
        {Json(1e21), "1e+21"},
        {Json(1.5e-7), "1.5e-7"},
        {Json(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {Json(std::numeric_limits<double>::infinity()), "Infinity"},
        {Json(-std::numeric_limits<double>::infinity()), "-Infinity"},
        {Json::array({1, "a"}), "[1,\"a\"]"},
        {Json::array({std::string("a\xff")}), "[\"a\xef\xbf\xbd\"]"},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonTextForm(c.value), QString::fromUtf8(c.text)) << c.value.dump();
}

TEST(RecordMappingTest, RequiredTextTakesAnyValueAndFailsWhenAbsentOrNull) {
    const Json object = {{"id", 7}, {"gone", nullptr}};
    const JsonRecordReader reader(object, "record");
    EXPECT_EQ(reader.requiredText("id"), QStringLiteral("7"));
    for (const char* key : {"missing", "gone"}) {
        // Caught by hand because the message is checked too; FAIL names the key when nothing is
        // thrown. A key holding null gives the same message as a missing one.
        try {
            reader.requiredText(key);
            FAIL() << key;
        } catch (const MissingParameterException& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Parameter ") + QString::fromLatin1(key) +
                                           QStringLiteral(" is missing."));
        }
    }
    EXPECT_EQ(reader.optionalText("missing"), std::nullopt);
    EXPECT_EQ(reader.optionalText("gone"), std::nullopt);
}

TEST(RecordMappingTest, BooleanFieldWithoutHookAndIntegerField) {
    const Json object = {{"yes", true},      {"one", 1},        {"zero", 0},        {"text", "true"},
                         {"upper", "TRUE"},  {"list", {1}},     {"whole", "42"},    {"real", 2.6},
                         {"realText", "2.4"}, {"word", "many"}};
    const JsonRecordReader reader(object, "record");
    EXPECT_TRUE(reader.boolean("yes"));
    // The number 1 and the lower-case text count as true here, but "TRUE" does not. BoolHook
    // decides the other way on both 1 and "TRUE".
    EXPECT_TRUE(reader.boolean("one"));
    EXPECT_FALSE(reader.boolean("zero"));
    EXPECT_TRUE(reader.boolean("text"));
    EXPECT_FALSE(reader.boolean("upper"));
    EXPECT_FALSE(reader.boolean("list"));
    EXPECT_TRUE(reader.boolean("absent", true));
    EXPECT_EQ(reader.requiredInteger("whole"), 42);
    // Rounds to the nearest whole number instead of cutting: 2.6 gives 3, and the text 2.4 gives
    // 2.
    EXPECT_EQ(reader.requiredInteger("real"), 3);
    EXPECT_EQ(reader.requiredInteger("realText"), 2);
    // A present value that is no number and an absent key are told apart by the exception type.
    EXPECT_THROW(reader.requiredInteger("word"), RecordMappingException);
    EXPECT_THROW(reader.requiredInteger("absent"), MissingParameterException);
}

TEST(RecordMappingTest, ListAndObjectFieldsFailOnOtherValuesNamingTheKey) {
    const Json object = {{"items", "nope"}, {"inner", 3}};
    const JsonRecordReader reader(object, "record");
    try {
        reader.optionalList("items");
        FAIL();
    } catch (const RecordMappingException& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("\"items\""))) << error.message().toStdString();
    }
    EXPECT_THROW(reader.optionalObject("inner"), RecordMappingException);
    // An absent list is a null pointer and not a failure, so a caller has to test it before use.
    EXPECT_EQ(reader.optionalList("absent"), nullptr);
    EXPECT_THROW(JsonRecordReader(Json::array(), "record"), RecordMappingException);
}

TEST(RecordHooksTest, BoolHookReadsOnlyTrueTextsAndBooleans) {
    const struct {
        Json value;
        bool expected;
    } cases[] = {
        {Json("TRUE"), true}, {Json("True"), true}, {Json(true), true},   {Json("yes"), false},
        {Json("1"), false},   {Json(1), false},     {Json(nullptr), false}, {Json::array({true}), false},
        {Json(false), false},
    };
    for (const auto& c : cases) EXPECT_EQ(BoolHook::read(c.value), c.expected) << c.value.dump();
    // Written as texts, not as JSON booleans; read takes both.
    EXPECT_EQ(BoolHook::write(true), Json("true"));
    EXPECT_EQ(BoolHook::write(false), Json("false"));
}

TEST(RecordHooksTest, DirectoryAndFileHooksKeepPathsAndDropOtherValues) {
    const QString folder = QStringLiteral("/games/starsector/mods");
    EXPECT_EQ(DirectoryHook::read(DirectoryHook::write(folder)), folder);
    EXPECT_EQ(DirectoryHook::read(Json(12)), std::nullopt);
    EXPECT_EQ(DirectoryHook::read(Json(nullptr)), std::nullopt);
    EXPECT_EQ(DirectoryHook::write(std::nullopt), Json(nullptr));
    EXPECT_EQ(FileHook::read(Json("/tips.json")), QStringLiteral("/tips.json"));
    EXPECT_EQ(FileHook::read(Json::object()), std::nullopt);
}

TEST(RecordHooksTest, ColorHookReadsArgbNumbersAndIntegerTexts) {
    const QColor black = QColor::fromRgba(0xFF000000u);
    // The black rows hold the same 32 bits, with full alpha on top: 0xFF000000 is 4278190080, and
    // as a signed 32-bit number that is 4278190080 - 4294967296 = -16777216.
    EXPECT_EQ(ColorHook::read(Json(4278190080u)), black);
    EXPECT_EQ(ColorHook::read(Json(4278190080LL)), black);
    EXPECT_EQ(ColorHook::read(Json("0xFF000000")), black);
    EXPECT_EQ(ColorHook::read(Json("4278190080")), black);
    EXPECT_EQ(ColorHook::read(Json(-16777216)), black);
    // A fraction or null quietly gives no colour, but a text that is no integer throws.
    EXPECT_EQ(ColorHook::read(Json(1.5)), std::nullopt);
    EXPECT_EQ(ColorHook::read(Json(nullptr)), std::nullopt);
    EXPECT_THROW(ColorHook::read(Json("black")), RecordMappingException);
    EXPECT_EQ(ColorHook::write(black), Json(4278190080u));
    EXPECT_EQ(ColorHook::write(std::nullopt), Json(nullptr));
}

TEST(RecordHooksTest, StringArrayHookSplitsTextsOnly) {
    // Blanks around the parts are trimmed and write joins with a bare comma, so the spacing is
    // lost over a round trip.
    EXPECT_EQ(StringArrayHook::read(Json("a, b ,c")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(StringArrayHook::read(Json("")), QStringList{QString()});
    EXPECT_EQ(StringArrayHook::read(Json::array({"a", "b"})), std::nullopt);
    EXPECT_EQ(StringArrayHook::write(QStringList{"a", "b"}), Json("a,b"));
}

TEST(RecordHooksTest, SafeDoubleHookNeverFails) {
    EXPECT_EQ(SafeDoubleHook::read(Json("2.5")), 2.5);
    // Unlike ColorHook, a text that is no number gives no value instead of an exception.
    EXPECT_EQ(SafeDoubleHook::read(Json("many")), std::nullopt);
    EXPECT_EQ(SafeDoubleHook::read(Json(3)), 3.0);
    EXPECT_EQ(SafeDoubleHook::read(Json(nullptr)), std::nullopt);
    EXPECT_EQ(SafeDoubleHook::read(Json(true)), std::nullopt);
}

TEST(RecordHooksTest, SafeDecodeAndSkipSerialization) {
    const Json stored = {{"schemaVersion", 2}};
    EXPECT_EQ(SafeDecodeHook::read(stored), stored);
    EXPECT_EQ(SkipSerializationHook::write(QStringLiteral("in memory only")), Json(nullptr));
}

}  // namespace
