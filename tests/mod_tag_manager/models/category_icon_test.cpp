/*
 * Checks how a CategoryIcon of either kind is written to JSON, read back, compared, hashed and
 * printed, and how unreadable input is refused. The round-trip test fixes the exact text that gets
 * stored, so a change of key names or key order fails here. The two failure tests then read
 * malformed objects: one compares whole messages, the other looks for the parts a reader needs to
 * find the bad record.
 */
#include "mod_tag_manager/models/category_icon.h"

#include "utils/json/record_mapping.h"
#include "support/record_text_check.h"

#include <gtest/gtest.h>

TEST(CategoryIconJson, BothKindsRoundTripWithTheirFieldFirst) {
    const CategoryIcon material = CategoryIcon::material(0xe8b8);
    const CategoryIcon svg = CategoryIcon::svg(QStringLiteral("assets/images/icon-death-star.svg"));
    // The code point is written as a decimal number: 0xe8b8 is 59576. The comparison is on the
    // dumped string, so key order counts as well as content.
    EXPECT_EQ(toJson(material).dump(), R"({"codePoint":59576,"type":"material"})");
    EXPECT_EQ(toJson(svg).dump(), R"({"assetPath":"assets/images/icon-death-star.svg","type":"svg"})");
    for (const CategoryIcon& icon : {material, svg}) {
        EXPECT_EQ(CategoryIcon::fromJson(toJson(icon)), icon);
        // Equal icons must also hash equally, or a QHash or QSet keyed by icon would miss an icon
        // that was read back from JSON.
        EXPECT_EQ(qHash(CategoryIcon::fromJson(toJson(icon))), qHash(icon));
    }
    EXPECT_NE(material, CategoryIcon::material(0xe8b9));
    EXPECT_NE(svg, CategoryIcon::svg(QStringLiteral("assets/images/other.svg")));
    EXPECT_EQ(material.toString(), QStringLiteral("MaterialCategoryIcon(codePoint: 59576)"));
    EXPECT_EQ(svg.toString(), QStringLiteral("SvgCategoryIcon(assetPath: assets/images/icon-death-star.svg)"));
}

TEST(CategoryIconJson, AnUnreadableIconFailsWithItsMessage) {
    // The type is checked before the other fields: an object with a code point but no type fails
    // on "type". A field of the other kind does not stand in for a missing one, so an svg with a
    // codePoint still lacks its assetPath.
    expectRefusals<RecordMappingException>(
        {
        {R"([])", "A CategoryIcon must be a JSON object, not array."},
        {R"({"codePoint": 59576})", "Cannot read field \"type\" of CategoryIcon: unknown icon type null"},
        {R"({"type": 3})", "Cannot read field \"type\" of CategoryIcon: unknown icon type 3"},
        {R"({"type": "material"})", "Parameter codePoint is missing."},
        {R"({"type": "material", "codePoint": "x"})",
         "Cannot read field \"codePoint\" of CategoryIcon: expected a whole number, found x"},
        {R"({"type": "svg", "codePoint": 1})", "Parameter assetPath is missing."},
        },
        [](const Json& json) { CategoryIcon::fromJson(json); });
    // Any value of the path takes its text form.
    EXPECT_EQ(CategoryIcon::fromJson(Json::parse(R"({"type": "svg", "assetPath": 5})")), CategoryIcon::svg("5"));
    // A code point given as text is parsed with its base prefix, so "0x10" gives 16, while the "x"
    // above is refused.
    EXPECT_EQ(CategoryIcon::fromJson(Json::parse(R"({"type": "material", "codePoint": "0x10"})")),
              CategoryIcon::material(16));
}

TEST(CategoryIconJson, AnUnknownOrMissingTypeFailsNamingTheRecordTheKeyAndTheValue) {
    struct Case {
        const char* json;
        const char* valueFound;
    };
    const Case cases[] = {
        {R"({"codePoint": 59576})", "null"},
        {R"({"codePoint": 59576, "type": "emoji"})", "emoji"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            CategoryIcon::fromJson(Json::parse(c.json));
            // FAIL returns from the test, so a case that reads without an error also stops the
            // cases after it.
            FAIL() << "read";
        } catch (const RecordMappingException& error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains(QStringLiteral("CategoryIcon"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("\"type\""))) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.valueFound))) << message.toStdString();
        }
    }
    EXPECT_THROW(CategoryIcon::fromJson(Json::parse(R"({"type": "svg"})")), RecordMappingException);
    EXPECT_THROW(CategoryIcon::fromJson(Json::parse(R"({"type": "material"})")), RecordMappingException);
}
