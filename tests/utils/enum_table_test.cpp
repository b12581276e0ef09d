/*
 * Checks the lookups that one macro table generates for an enum: member to name, member to stored
 * JSON, and both ways back. Two small enums cover the two ways of storing, by text and by
 * position. Decoding comes in two strengths: tryDecodeEnum reports a value it does not know as
 * nothing, while decodeEnum and enumFromName answer with the table's fallback member.
 */
#include "utils/enum_table.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

enum class EnumTableShade { pale, deep, darkest };
enum class EnumTableStep { first, second, third };

}  // namespace

// A stored text that differs from the member's name, and a table stored by position.
HALYX_ENUM_TABLE(EnumTableShade, deep, false,  //
                 {EnumTableShade::pale, "pale", "pale"}, {EnumTableShade::deep, "deep", "deep"},
                 {EnumTableShade::darkest, "darkest", "very-dark"});
// The second argument is the fallback and the third switches to storing by position. The quoted
// digits are not what gets stored: third is encoded as the number 2, and the text "1" is not
// accepted back.
HALYX_ENUM_TABLE(EnumTableStep, second, true,  //
                 {EnumTableStep::first, "first", "0"}, {EnumTableStep::second, "second", "1"},
                 {EnumTableStep::third, "third", "2"});

TEST(EnumTableTest, NamesAndStoredFormsComeFromTheOneTable) {
    EXPECT_EQ(enumName(EnumTableShade::darkest), QStringLiteral("darkest"));
    EXPECT_EQ(enumText(EnumTableShade::darkest), QStringLiteral("EnumTableShade.darkest"));
    EXPECT_EQ(encodeEnum(EnumTableShade::darkest), Json("very-dark"));
    EXPECT_EQ(encodeEnum(EnumTableStep::third), Json(2));
    // The members come back in the order of the table's rows.
    EXPECT_EQ(enumMembers<EnumTableShade>(),
              (std::array{EnumTableShade::pale, EnumTableShade::deep, EnumTableShade::darkest}));
}

TEST(EnumTableTest, OnlyAnExactNameOrStoredFormNamesAMemberAndAnythingElseIsTheFallback) {
    struct Case {
        const char* name;
        Json stored;
        std::optional<EnumTableShade> shade;
        std::optional<EnumTableStep> step;
    };
    // A whole number written as a decimal, 1.0, still counts as position 1, while 1.5 is refused
    // rather than rounded.
    const QList<Case> cases{
        {"a stored text", Json("very-dark"), EnumTableShade::darkest, std::nullopt},
        {"a name that is not the stored text", Json("darkest"), std::nullopt, std::nullopt},
        {"another letter case", Json("Pale"), std::nullopt, std::nullopt},
        {"a position", Json(2), std::nullopt, EnumTableStep::third},
        {"a position as a decimal", Json(1.0), std::nullopt, EnumTableStep::second},
        {"a fraction", Json(1.5), std::nullopt, std::nullopt},
        {"a position past the end", Json(3), std::nullopt, std::nullopt},
        {"a negative position", Json(-1), std::nullopt, std::nullopt},
        {"a position as text", Json("1"), std::nullopt, std::nullopt},
        {"null", Json(nullptr), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The try form is needed to tell a match from the fallback: for EnumTableStep, 1.0 and 1.5
        // both decode to second, the first as a match and the second as the fallback.
        EXPECT_EQ(tryDecodeEnum<EnumTableShade>(c.stored), c.shade);
        EXPECT_EQ(tryDecodeEnum<EnumTableStep>(c.stored), c.step);
        EXPECT_EQ(decodeEnum<EnumTableShade>(c.stored), c.shade.value_or(EnumTableShade::deep));
        EXPECT_EQ(decodeEnum<EnumTableStep>(c.stored), c.step.value_or(EnumTableStep::second));
    }
    EXPECT_EQ(enumFromName<EnumTableShade>(QStringLiteral("darkest")), EnumTableShade::darkest);
    // A stored text is not a name, so this falls back to deep; the lookup also minds letter case.
    EXPECT_EQ(enumFromName<EnumTableShade>(QStringLiteral("very-dark")), EnumTableShade::deep);
    EXPECT_EQ(enumFromName<EnumTableShade>(QStringLiteral("PALE")), EnumTableShade::deep);
}
