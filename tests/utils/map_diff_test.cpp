/*
 * Compares pairs of JSON objects and checks the added, removed and modified entries, first as
 * printed text, then as values. Input that isn't an object must be refused with an exception.
 */
#include "utils/map_diff.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Naming the kind keeps a braced list from being interpreted by its contents: pairs that start
// with a string would otherwise become an object.
Json object(Json::initializer_list_t entries) { return Json::object(entries); }
Json list(Json::initializer_list_t items) { return Json::array(items); }

}  // namespace

TEST(MapDiff, FindsAddedRemovedAndModifiedKeys) {
    struct Case {
        const char* what;
        Json oldMap;
        Json newMap;
        QString expectedText;
    };
    // In the case with all three, z and y exist only in the old map and n and m only in the new
    // one, so each group keeps its own map's order, unsorted. The key y counts as removed although
    // its value is null: presence decides, not the value.
    const Case cases[] = {
        // Lists with the same content are equal, even though they are separate values.
        {"only added", object({{"a", 1}, {"b", list({1})}}), object({{"a", 1}, {"b", list({1})}, {"c", 2}}),
         "Added: {c: 2}\nRemoved: {}\nModified: {}"},
        {"list content changed", object({{"b", list({1})}}), object({{"b", list({1, 2})}}),
         "Added: {}\nRemoved: {}\nModified: {b: MapEntry([1]: [1, 2])}"},
        {"nested object compared deeply", object({{"grid", object({{"sort", "name"}, {"desc", false}})}}),
         object({{"grid", object({{"sort", "name"}, {"desc", true}})}}),
         "Added: {}\nRemoved: {}\nModified: {grid: MapEntry({sort: name, desc: false}: {sort: name, desc: true})}"},
        {"all three, in found order", object({{"z", "x"}, {"a", 1}, {"y", nullptr}}),
         object({{"a", 2.5}, {"n", object({{"k", true}})}, {"m", "t"}}),
         "Added: {n: {k: true}, m: t}\nRemoved: {z: x, y: null}\nModified: {a: MapEntry(1: 2.5)}"},
        {"equal", object({{"a", 1}}), object({{"a", 1}}), "Added: {}\nRemoved: {}\nModified: {}"},
    };
    for (const Case& c : cases) EXPECT_EQ(compareWith(c.oldMap, c.newMap).toString(), c.expectedText) << c.what;
}

TEST(MapDiff, HoldsTheValues) {
    const MapDiff diff = compareWith(object({{"a", 1}, {"gone", "x"}}), object({{"a", 2}, {"new", list({1, 2})}}));
    EXPECT_EQ(diff.added, object({{"new", list({1, 2})}}));
    EXPECT_EQ(diff.removed, object({{"gone", "x"}}));
    ASSERT_EQ(diff.modified.size(), 1u);
    EXPECT_EQ(diff.modified[0].first, "a");
    // The old value comes first in the pair, the new one second.
    EXPECT_EQ(diff.modified[0].second, std::make_pair(Json(1), Json(2)));
    EXPECT_FALSE(diff.isEmpty());
    EXPECT_TRUE(compareWith(Json::object(), Json::object()).isEmpty());
}

// Either side is checked. An empty array or a null isn't taken for an empty object.
TEST(MapDiff, RejectsNonObjects) {
    EXPECT_THROW(compareWith(Json::array(), Json::object()), std::invalid_argument);
    EXPECT_THROW(compareWith(Json::object(), Json(nullptr)), std::invalid_argument);
}
