/*
 * Checks the text that JSON values give for searching: nested keys appear in it, while the keys of
 * the top-level map do not.
 */
#include "utils/search/search_index.h"

#include <gtest/gtest.h>

TEST(SearchIndex, ValuesTakeTheirPlainTextFormLowerCased) {
    // A double keeps its decimal point, so 160.0 gives "160.0" rather than "160".
    const std::pair<Json, const char*> cases[] = {
        {Json("Wolf-Class"), "wolf-class"},
        {Json(12), "12"},
        {Json(2.5), "2.5"},
        {Json(160.0), "160.0"},
        {Json(true), "true"},
        {Json::array({"Phase", 3, Json::array({"X"})}), "[phase, 3, [x]]"},
        {Json::object({{"Size", "LARGE"}, {"arc", 90}}), "{size: large, arc: 90}"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(searchValueText(value), QString::fromUtf8(expected)) << value.dump();
    // Null values leave no line; the others keep the map's order.
    EXPECT_EQ(searchTextOf(Json::object({{"b", "B"}, {"skip", nullptr}, {"a", Json::array({1, 2})}})),
              QStringLiteral("b\n[1, 2]"));
}
