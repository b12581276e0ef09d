/*
 * Checks that search texts are made only for new or changed items and carried over for the rest.
 * The indexer hands buildViewerSearchTexts one function for an item's id and one for its text, and
 * the second counts its calls. Tests pass each result back as the previous one and read the
 * running count to tell reuse from rebuilding. The texts are kept by id, so items that share an id
 * share one entry.
 */
#include "widgets/filter_engine/viewer_background_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

struct IndexedHull {
    QString id;
    QString name;
    std::optional<double> maxSpeed;
    int fleetPoints = 0;
    Json extra = nullptr;

    // Compares all members, so a copy of an unchanged hull is equal while one with the same id and
    // a new name is not.
    bool operator==(const IndexedHull&) const = default;
};

// Builds the texts as a page does, counting the items whose text it had to make.
struct TextsIndexer {
    // Atomic because a long list is built in blocks on the thread pool, where several threads may
    // count at once. It is never reset, so tests compare running totals.
    std::atomic<int> calls = 0;

    ViewerSearchTexts<IndexedHull> update(const QList<IndexedHull>& hulls,
                                          const ViewerSearchTexts<IndexedHull>& previous) {
        return buildViewerSearchTexts(
            hulls, previous, [](const IndexedHull& hull) { return hull.id; },
            [this](const IndexedHull& hull) {
                ++calls;
                // The expected texts list the values in the order in which they are set here.
                Json fields = Json::object();
                fields["id"] = toStd(hull.id);
                fields["name"] = toStd(hull.name);
                // A missing speed becomes null, and null adds no line: the text of "onslaught"
                // goes from its name straight to 28.
                fields["maxSpeed"] = hull.maxSpeed ? Json(*hull.maxSpeed) : Json(nullptr);
                fields["fleetPts"] = hull.fleetPoints;
                fields["extra"] = hull.extra;
                return searchTextOf(fields);
            });
    }
};

}  // namespace

TEST(ViewerSearchTexts, IndexesNewItemsAndReusesUnchangedOnes) {
    TextsIndexer indexer;
    const IndexedHull wolf{"wolf", "Wolf", 160.0, 5, Json::array({"Phase", "Combat"})};
    const IndexedHull onslaught{"onslaught", "Onslaught", std::nullopt, 28, Json::object({{"Size", "CAPITAL_SHIP"}})};
    const QList<IndexedHull> hulls = {wolf, onslaught};

    // An empty previous result offers nothing to reuse, so both items are built.
    const ViewerSearchTexts<IndexedHull> first = indexer.update(hulls, {});
    EXPECT_EQ(indexer.calls, 2);
    ASSERT_EQ(first.texts.size(), 2);
    // Everything is lower case, a whole double keeps its ".0", and an array stays on one line in
    // brackets.
    EXPECT_EQ(first.texts.value("wolf"), QStringLiteral("wolf\nwolf\n160.0\n5\n[phase, combat]"));
    EXPECT_EQ(first.texts.value("onslaught"), QStringLiteral("onslaught\nonslaught\n28\n{size: capital_ship}"));

    const ViewerSearchTexts<IndexedHull> again = indexer.update(hulls, first);
    EXPECT_EQ(indexer.calls, 2) << "unchanged items are not indexed again";
    EXPECT_EQ(again.texts, first.texts);

    // An id no longer in the list loses its text; the result is not a growing cache.
    const ViewerSearchTexts<IndexedHull> shrunk = indexer.update({onslaught}, again);
    EXPECT_EQ(indexer.calls, 2);
    EXPECT_FALSE(shrunk.texts.contains("wolf"));
    EXPECT_EQ(shrunk.texts, (QHash<QString, QString>{{"onslaught", first.texts.value("onslaught")}}));
}

TEST(ViewerSearchTexts, ChangedItemIsIndexedAgain) {
    TextsIndexer indexer;
    // extra is left out and stays null, so these texts end with the fleet points.
    const IndexedHull wolf{"wolf", "Wolf", 160.0, 5};
    const IndexedHull lasher{"lasher", "Lasher", 130.0, 4};
    const ViewerSearchTexts<IndexedHull> first = indexer.update({wolf, lasher}, {});
    ASSERT_EQ(indexer.calls, 2);

    IndexedHull renamed = wolf;
    renamed.name = QStringLiteral("Wolf (P)");
    const ViewerSearchTexts<IndexedHull> updated = indexer.update({renamed, lasher}, first);
    EXPECT_EQ(indexer.calls, 3) << "only the changed item is indexed again";
    EXPECT_EQ(updated.texts.value("wolf"), QStringLiteral("wolf\nwolf (p)\n160.0\n5"));
    EXPECT_EQ(updated.texts.value("lasher"), first.texts.value("lasher"));
}

TEST(ViewerSearchTexts, LastItemOfASharedIdWins) {
    TextsIndexer indexer;
    const IndexedHull first{"dup", "First", std::nullopt, 1};
    const IndexedHull second{"dup", "Second", std::nullopt, 2};
    const ViewerSearchTexts<IndexedHull> texts = indexer.update({first, second}, {});
    EXPECT_EQ(texts.texts.size(), 1);
    EXPECT_EQ(texts.texts.value("dup"), QStringLiteral("dup\nsecond\n2"));
    // Stable across updates: the same list does not flip between the two.
    const ViewerSearchTexts<IndexedHull> again = indexer.update({first, second}, texts);
    // Still 1 after two updates: "First" is passed over before its text is made, so it neither
    // costs a call nor looks like a change to "Second".
    EXPECT_EQ(indexer.calls, 1);
    EXPECT_EQ(again.texts, texts.texts);
}

TEST(ViewerSearchTexts, ALongListBuiltInBlocksOnThePoolGivesEveryTextOnceAndReusesThemAllAfter) {
    TextsIndexer indexer;
    QList<IndexedHull> hulls;
    for (int index = 0; index < 5000; ++index) {
        // Every hundredth id comes twice: the later item wins.
        const QString id = QStringLiteral("hull_%1").arg(index % 100 == 99 ? index - 1 : index);
        hulls.append({id, QStringLiteral("Hull %1").arg(index), std::nullopt, index});
    }
    const ViewerSearchTexts<IndexedHull> texts = indexer.update(hulls, {});
    EXPECT_EQ(indexer.calls, 4950);
    ASSERT_EQ(texts.texts.size(), 4950);
    EXPECT_EQ(texts.texts.value("hull_0"), QStringLiteral("hull_0\nhull 0\n0"));
    // The id comes from index 98 but the name and points from 99, which shows that the later item
    // won even with the list split into blocks.
    EXPECT_EQ(texts.texts.value("hull_98"), QStringLiteral("hull_98\nhull 99\n99"));
    const ViewerSearchTexts<IndexedHull> again = indexer.update(hulls, texts);
    EXPECT_EQ(indexer.calls, 4950);
    EXPECT_EQ(again.texts, texts.texts);
}
