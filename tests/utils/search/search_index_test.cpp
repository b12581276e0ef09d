#include "utils/search/search_index.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Hull {
    QString id;
    QString name;
    std::optional<double> maxSpeed;
    int fleetPoints = 0;
    Json extra = nullptr;

    bool operator==(const Hull&) const = default;
};

struct Indexer {
    int calls = 0;

    SearchIndex<Hull> update(const QList<Hull>& hulls, const SearchIndex<Hull>& previous) {
        return updateSearchIndices(
            hulls, previous, [](const Hull& hull) { return hull.id; },
            [this](const Hull& hull) {
                ++calls;
                Json fields = Json::object();
                fields["id"] = toStd(hull.id);
                fields["name"] = toStd(hull.name);
                fields["maxSpeed"] = hull.maxSpeed ? Json(*hull.maxSpeed) : Json(nullptr);
                fields["fleetPts"] = hull.fleetPoints;
                fields["extra"] = hull.extra;
                return fields;
            });
    }
};

}  // namespace

TEST(SearchIndex, ValuesTakeTheirPlainTextFormLowerCased) {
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

TEST(SearchIndex, IndexesNewItemsAndReusesUnchangedOnes) {
    Indexer indexer;
    const Hull wolf{"wolf", "Wolf", 160.0, 5, Json::array({"Phase", "Combat"})};
    const Hull onslaught{"onslaught", "Onslaught", std::nullopt, 28, Json::object({{"Size", "CAPITAL_SHIP"}})};
    const QList<Hull> hulls = {wolf, onslaught};

    const SearchIndex<Hull> first = indexer.update(hulls, {});
    EXPECT_EQ(indexer.calls, 2);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(*first.textOf("wolf"), QStringLiteral("wolf\nwolf\n160.0\n5\n[phase, combat]"));
    EXPECT_EQ(*first.textOf("onslaught"), QStringLiteral("onslaught\nonslaught\n28\n{size: capital_ship}"));

    const SearchIndex<Hull> again = indexer.update(hulls, first);
    EXPECT_EQ(indexer.calls, 2) << "unchanged items are not indexed again";
    EXPECT_EQ(again, first);

    const SearchIndex<Hull> shrunk = indexer.update({onslaught}, again);
    EXPECT_EQ(indexer.calls, 2);
    EXPECT_FALSE(shrunk.contains("wolf"));
    EXPECT_EQ(shrunk.textOf("wolf"), nullptr);
    EXPECT_EQ(shrunk.texts(), (QHash<QString, QString>{{"onslaught", *first.textOf("onslaught")}}));
}

TEST(SearchIndex, ChangedItemIsIndexedAgain) {
    Indexer indexer;
    const Hull wolf{"wolf", "Wolf", 160.0, 5};
    const Hull lasher{"lasher", "Lasher", 130.0, 4};
    const SearchIndex<Hull> first = indexer.update({wolf, lasher}, {});
    ASSERT_EQ(indexer.calls, 2);

    Hull renamed = wolf;
    renamed.name = QStringLiteral("Wolf (P)");
    const SearchIndex<Hull> updated = indexer.update({renamed, lasher}, first);
    EXPECT_EQ(indexer.calls, 3) << "only the changed item is indexed again";
    EXPECT_EQ(*updated.textOf("wolf"), QStringLiteral("wolf\nwolf (p)\n160.0\n5"));
    EXPECT_EQ(*updated.textOf("lasher"), *first.textOf("lasher"));
}

TEST(SearchIndex, LastItemOfASharedIdWins) {
    Indexer indexer;
    const Hull first{"dup", "First", std::nullopt, 1};
    const Hull second{"dup", "Second", std::nullopt, 2};
    const SearchIndex<Hull> index = indexer.update({first, second}, {});
    EXPECT_EQ(index.size(), 1);
    EXPECT_EQ(*index.textOf("dup"), QStringLiteral("dup\nsecond\n2"));
    // Stable across updates: the same list does not flip between the two.
    const SearchIndex<Hull> again = indexer.update({first, second}, index);
    EXPECT_EQ(indexer.calls, 1);
    EXPECT_EQ(again, index);
}
