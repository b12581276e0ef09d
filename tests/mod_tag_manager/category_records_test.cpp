/*
 * Checks how categories and assignments turn into JSON and back without a manager or a file.
 * Reading has two levels of strictness: a bad value in an optional field costs that value and logs
 * a warning, while a missing required key or a wrong container shape throws and refuses the store.
 * Writing is uniform, with fixed key order, explicit nulls and colours as numbers. The last test
 * compares the built-in list across two languages.
 */
#include "mod_tag_manager/category_manager.h"
#include "mod_tag_manager/category_store.h"
#include "models/models_test_support.h"
#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

namespace {

// Icon and colour stay unset, while isUserCreated and sortOrder differ from their defaults, so a
// value lost on the way through JSON breaks the comparison.
Category sampleCategory() {
    Category category;
    category.id = QStringLiteral("mine");
    category.name = QStringLiteral("Mine");
    category.isUserCreated = true;
    category.sortOrder = 3;
    return category;
}

// Lists keys in the order the object iterates them. The expected lists are not alphabetical, so
// this relies on a Json type that keeps insertion order.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

}  // namespace

TEST(CategoryRecords, WriteEveryKeyInFieldOrderAndReadBackEqual) {
    Category bare = sampleCategory();
    Category full = sampleCategory();
    full.icon = CategoryIcon::material(0xE5F9);
    full.color = QColor::fromRgba(0xFF607D8B);
    full.isUserModified = true;
    // The bare one covers the nulls, the full one the same keys with values.
    for (const Category& category : {bare, full}) {
        const Json written = toJson(category);
        EXPECT_EQ(keysOf(written), (std::vector<std::string>{"id", "name", "icon", "color", "isUserCreated",
                                                             "isUserModified", "sortOrder"}));
        // Goes through text and not just through the Json object, as a stored file would.
        EXPECT_EQ(Category::fromJson(Json::parse(written.dump())), category) << written.dump();
    }
    EXPECT_TRUE(toJson(bare)["icon"].is_null());
    EXPECT_TRUE(toJson(bare)["color"].is_null());
    EXPECT_EQ(toJson(full)["color"], Json(4284513675U));

    const ModCategoryAssignment automatic{QStringLiteral("cat-audio"), true, CategoryAssignmentSource::automatic};
    EXPECT_EQ(toJson(automatic).dump(), R"({"categoryId":"cat-audio","isPrimary":true,"source":"automatic"})");
    EXPECT_EQ(ModCategoryAssignment::fromJson(toJson(automatic)), automatic);
    // Only the category: not primary, made by the user.
    EXPECT_EQ(ModCategoryAssignment::fromJson(Json::parse(R"({"categoryId": "cat-audio"})")),
              (ModCategoryAssignment{QStringLiteral("cat-audio"), false, CategoryAssignmentSource::user}));
}

TEST(CategoryRecords, AColourTextReadsAsItsNumberAndIsWrittenAsTheNumber) {
    // The first two are JSON strings, quotes included, and the third is a bare number. 4280391411
    // is 0xFF2196F3 in decimal, so the three must give the same colour.
    for (const char* color : {R"("4280391411")", R"("0xFF2196F3")", "4280391411"}) {
        SCOPED_TRACE(color);
        const Category read = Category::fromJson(Json::parse(
            std::string(R"({"id": "a", "name": "A", "isUserCreated": true, "color": )") + color + "}"));
        ASSERT_TRUE(read.color);
        EXPECT_EQ(read.color->rgba(), 0xFF2196F3U);
        EXPECT_EQ(toJson(read)["color"], Json(4280391411U));
    }
}

TEST(CategoryRecords, ABadValueCostsOnlyThatValue) {
    struct Case {
        // A piece of JSON put at the end of an otherwise good category.
        const char* fields;
        // The key the warning has to name, in quotes.
        const char* badKey;
    };
    const Case cases[] = {
        {R"("color": "teal")", "color"},
        {R"("icon": {"codePoint": 59000})", "icon"},
        {R"("icon": {"codePoint": 59000, "type": "emoji"})", "icon"},
        {R"("icon": "star")", "icon"},
        {R"("sortOrder": "first")", "sortOrder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // A new recorder for each case, so the count below starts from zero.
        LogRecorder log;
        // The good colour stands before the added piece. In the colour case the key therefore
        // occurs twice, and the later value is the one read.
        const Category read = Category::fromJson(Json::parse(
            std::string(R"({"id": "a", "name": "A", "isUserCreated": true, "isUserModified": true, "color": 4280391411, )") +
            c.fields + "}"));
        EXPECT_EQ(read.id, QStringLiteral("a"));
        EXPECT_EQ(read.name, QStringLiteral("A"));
        EXPECT_TRUE(read.isUserCreated);
        EXPECT_TRUE(read.isUserModified);
        // 0 is the fallback for "first" as well as the value when the key is absent, so it holds
        // in each case.
        EXPECT_EQ(read.sortOrder, 0);
        // Three cases give an unusable icon and the other two give none, with the same result.
        EXPECT_FALSE(read.icon);
        // A bad colour replaces the good one given before it.
        EXPECT_EQ(read.color.has_value(), std::string(c.badKey) != "color");
        EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("\"") + QLatin1String(c.badKey) + QLatin1Char('"')), 1);
    }

    LogRecorder log;
    const ModCategoryAssignment robot =
        ModCategoryAssignment::fromJson(Json::parse(R"({"categoryId": "x", "isPrimary": true, "source": "robot"})"));
    // An unknown source falls back to user, and the valid isPrimary beside it is kept.
    EXPECT_EQ(robot, (ModCategoryAssignment{QStringLiteral("x"), true, CategoryAssignmentSource::user}));
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("\"source\"")), 1);
}

TEST(CategoryRecords, AMissingRequiredKeyOrAWrongShapeFailsTheWholeStore) {
    // The first three leave out id, name and isUserCreated in turn. The next two give a category
    // that is no object and a category list that is no array. The last three do the same for
    // assignments: no categoryId, an object in place of the list, and an array in place of the
    // map.
    const char* refused[] = {
        R"({"categories": [{"name": "A", "isUserCreated": true}]})",
        R"({"categories": [{"id": "a", "isUserCreated": true}]})",
        R"({"categories": [{"id": "a", "name": "A"}]})",
        R"({"categories": ["a"]})",
        R"({"categories": {"id": "a"}})",
        R"({"modAssignments": {"m": [{"isPrimary": true}]}})",
        R"({"modAssignments": {"m": {"categoryId": "a"}}})",
        R"({"modAssignments": ["m"]})",
    };
    for (const char* json : refused) {
        EXPECT_THROW(CategoryStore::fromJson(Json::parse(json)), RecordMappingException) << json;
    }
    // Both keys may be absent.
    EXPECT_EQ(CategoryStore::fromJson(Json::parse("{}")), CategoryStore());
}

TEST(CategoryRecords, TheBuiltInsFollowTheLanguageWithTheSameIdsColoursIconAndOrder) {
    // Each list is built inside its own block, so the English scope has ended before the Chinese
    // one begins.
    QList<Category> english;
    {
        const ScopedAppLanguage language(QLocale::English);
        english = CategoryManagerNotifier::defaultCategories();
    }
    QList<Category> chinese;
    {
        const ScopedAppLanguage language(QLocale::Chinese);
        chinese = CategoryManagerNotifier::defaultCategories();
    }
    ASSERT_EQ(english.size(), 18);
    ASSERT_EQ(chinese.size(), 18);
    EXPECT_EQ(english.first().id, QStringLiteral("cat-library"));
    EXPECT_EQ(english.first().name, QStringLiteral("Library"));
    EXPECT_EQ(english.last().id, QStringLiteral("cat-misc-campaign"));
    EXPECT_EQ(english.last().name, QStringLiteral("Misc. Campaign Mod"));
    for (qsizetype i = 0; i < english.size(); ++i) {
        SCOPED_TRACE(english[i].id.toStdString());
        EXPECT_EQ(english[i].sortOrder, i);
        EXPECT_FALSE(english[i].isUserCreated);
        EXPECT_FALSE(english[i].isUserModified);
        EXPECT_EQ(english[i].color->alpha(), 255);
        // One built-in has an icon, cat-total-conversion, which the last line finds at index 16.
        EXPECT_EQ(english[i].icon.has_value(), english[i].id == QLatin1String("cat-total-conversion"));
        EXPECT_NE(chinese[i].name, english[i].name);
        // With the name made equal, comparing whole categories covers id, colour, icon, flags and
        // order at once.
        Category renamed = chinese[i];
        renamed.name = english[i].name;
        EXPECT_EQ(renamed, english[i]);
    }
    EXPECT_EQ(english[16].icon, CategoryIcon::svg(QStringLiteral("assets/images/icon-death-star.svg")));
}
