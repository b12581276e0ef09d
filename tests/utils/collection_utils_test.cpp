/*
 * Pins down the edge cases of the generic collection helpers: order among equal keys, missing
 * keys, ties and empty input. Lookups and maxima report absence with an empty optional, whereas
 * picking a random element from an empty list throws. The cases use small lists whose item names
 * reveal which of several equal items was kept.
 */
#include "utils/collection_utils.h"

#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// An item whose sort key may be absent; the name tells items of equal rank apart.
struct RankedItem {
    QString name;
    std::optional<int> rank;
    bool operator==(const RankedItem&) const = default;
};

QStringList itemNames(const QList<RankedItem>& mods) {
    QStringList names;
    for (const RankedItem& mod : mods) names.append(mod.name);
    return names;
}

}  // namespace

TEST(Collections, SortingByKeyPlacesMissingKeys) {
    // Holds two pairs that only a stable sort keeps in order: b1 before b2 with rank 2, and none1
    // before none2 without a rank.
    const QList<RankedItem> mods{{"c", 3}, {"none1", std::nullopt}, {"a", 1}, {"b1", 2}, {"none2", std::nullopt}, {"b2", 2}};
    const auto rank = [](const RankedItem& mod) { return mod.rank; };
    struct Case {
        const char* what;
        QList<RankedItem> sorted;
        QStringList expected;
    };
    // Descending order is not the ascending result reversed: b1 still comes before b2, and none1
    // before none2. Items without a key move from the front to the back.
    const Case cases[] = {
        {"ascending: no key first", sortedByButBetter(mods, rank),
         {"none1", "none2", "a", "b1", "b2", "c"}},
        {"descending: no key last", sortedByButBetter(mods, rank, false),
         {"c", "b1", "b2", "a", "none1", "none2"}},
        {"sortedByDescending", sortedByDescending(mods, rank), {"c", "b1", "b2", "a", "none1", "none2"}},
        {"plain keys", sortedByButBetter(mods, [](const RankedItem& mod) { return mod.name; }),
         {"a", "b1", "b2", "c", "none1", "none2"}},
        {"empty", sortedByButBetter(QList<RankedItem>{}, rank), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(itemNames(c.sorted), c.expected) << c.what;
}

TEST(Collections, MaximaKeepTheEarliestOnTies) {
    const QList<RankedItem> mods{{"first", 2}, {"second", 5}, {"third", 5}};
    // second and third both have rank 5, and the earlier one is kept. The key function
    // dereferences the rank, so each item here must have one.
    EXPECT_EQ(maxByOrNull(mods, [](const RankedItem& mod) { return *mod.rank; })->name, "second");
    EXPECT_EQ(maxByOrNull(QList<RankedItem>{}, [](const RankedItem& mod) { return *mod.rank; }), std::nullopt);

    // Equal by value but told apart by position: the earliest 2 is kept.
    const QList<std::pair<int, char>> pairs{{1, 'a'}, {2, 'b'}, {2, 'c'}};
    EXPECT_EQ(max(pairs)->second, 'c');  // (2, 'c') is strictly greater than (2, 'b')
    EXPECT_EQ(max(QList<int>{3, 7, 7, 1}), 7);
    EXPECT_EQ(max(QList<int>{}), std::nullopt);

    // A three-way comparator: negative, zero or positive. second against third gives 0, which must
    // not replace the item already held.
    const auto byRank = [](const RankedItem& a, const RankedItem& b) { return *a.rank < *b.rank ? -1 : (*a.rank > *b.rank ? 1 : 0); };
    EXPECT_EQ(maxWith(mods, byRank)->name, "second");
    // Any positive answer means "greater", not only exactly 1.
    const auto byRankTimesTwo = [&](const RankedItem& a, const RankedItem& b) { return 2 * byRank(a, b); };
    EXPECT_EQ(maxWith(mods, byRankTimesTwo)->name, "second");
    EXPECT_EQ(maxWith(QList<RankedItem>{}, byRank), std::nullopt);

    // std::map iterates in key order, so b is met before c and wins the tie at 9. The result is
    // the whole entry, with the key in first.
    const std::map<QString, int> downloads{{"a", 4}, {"b", 9}, {"c", 9}};
    const auto best = maxBy(downloads, [](const QString&, int count) { return count; });
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->first, "b");
    const QMap<QString, int> qtDownloads{{"x", 1}, {"y", 3}};
    EXPECT_EQ(maxBy(qtDownloads, [](const QString&, int count) { return count; })->first, "y");
    EXPECT_EQ(maxBy(QMap<QString, int>{}, [](const QString&, int count) { return count; }), std::nullopt);
}

TEST(Collections, ShapingLists) {
    const auto difference = [](int a, int b) { return b - a; };
    // The function receives each element and its successor: 4 - 1 = 3, 9 - 4 = 5, 16 - 9 = 7. The
    // result is one shorter than the input, so a single element gives an empty list.
    EXPECT_EQ(zipWithNext(QList<int>{1, 4, 9, 16}, difference), (QList<int>{3, 5, 7}));
    EXPECT_EQ(zipWithNext(QList<int>{1}, difference), QList<int>{});

    const auto isEven = [](int n) { return n % 2 == 0; };
    EXPECT_EQ(prefer(QList<int>{1, 2, 3, 4}, isEven), (QList<int>{2, 4}));
    // Nothing is even here, so the whole list comes back instead of an empty one.
    EXPECT_EQ(prefer(QList<int>{1, 3}, isEven), (QList<int>{1, 3}));

    EXPECT_EQ(getOrNull(QList<int>{5, 6}, 1), 6);
    EXPECT_EQ(getOrNull(QList<int>{5, 6}, 2), std::nullopt);
    // A negative index counts as out of range; it does not count from the end.
    EXPECT_EQ(getOrNull(QList<int>{5, 6}, -1), std::nullopt);

    const QList<RankedItem> mods{{"a", 1}, {"b", 2}, {"c", 1}};
    // a and c share rank 1, so three items leave two keys. associateBy keeps the later of them,
    // while distinctBy below keeps the earlier.
    const auto byRank = associateBy(mods, [](const RankedItem& mod) { return *mod.rank; });
    EXPECT_EQ(byRank.size(), 2);
    EXPECT_EQ(byRank.value(1).name, "c");  // the later one wins
    EXPECT_EQ(itemNames(distinctBy(mods, [](const RankedItem& mod) { return *mod.rank; })), (QStringList{"a", "b"}));
}

TEST(Collections, RandomPicksAnElementAndRejectsEmpty) {
    const QList<QString> names{"Alpha", "Beta", "Gamma"};
    // The draw is random, so only membership is checked, over 20 draws; a list of one makes the
    // result certain.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(names.contains(random(names)));
    EXPECT_EQ(random(QList<int>{42}), 42);
    EXPECT_THROW(random(QList<int>{}), std::out_of_range);
}

TEST(Collections, GetOrElse) {
    const QHash<QString, int> counts{{"a", 1}};
    // The fallback is a callable, and -1 differs from every stored count, so the result shows
    // which path was taken.
    EXPECT_EQ(getOrElse(counts, "a", [] { return -1; }), 1);
    EXPECT_EQ(getOrElse(counts, "z", [] { return -1; }), -1);

    const std::map<QString, std::optional<QString>> notes{{"set", "note"}, {"cleared", std::nullopt}};
    const auto fallback = [] { return QStringLiteral("fallback"); };
    EXPECT_EQ(getOrElse(notes, "set", fallback), "note");
    EXPECT_EQ(getOrElse(notes, "cleared", fallback), "fallback");  // an absent value counts as missing
    EXPECT_EQ(getOrElse(notes, "missing", fallback), "fallback");
}
