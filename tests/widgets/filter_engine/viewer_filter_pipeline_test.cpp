/*
 * Checks the list functions behind a viewer page: which rows count as displayed, which ones the
 * details step through, how the search history grows and which positions pass a filter. They take
 * and return plain lists, so no widget is needed. Rows carry a copy number beside their id, which
 * lets a test see which of several rows with one id was picked.
 */
#include "widgets/filter_engine/viewer_filter_pipeline.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

struct PipelineRow {
    QString id;
    int copy = 0;
    bool operator==(const PipelineRow&) const = default;
};
// Rows that differ only in copy share this key. It stands in the namespace of PipelineRow, where a
// template's call finds it through its argument type.
QString gridKey(const PipelineRow& row) { return row.id; }

// Joins id and copy, so row c with copy 2 reads "c2".
QStringList pipelineRowTags(const QList<PipelineRow>& rows) {
    QStringList tags;
    for (const PipelineRow& row : rows) tags.append(row.id + QString::number(row.copy));
    return tags;
}

}  // namespace

TEST(ViewerDisplayedOrder, TheGridsRowsWinOverTheFallbackAndEachIdComesOnceAtItsFirstPlace) {
    const QList<PipelineRow> fallback{{"a", 0}, {"b", 0}};
    // c0, a1 and b1 are the first of their ids; c2 and a3 come later and are dropped.
    const QList<PipelineRow> shown{{"c", 0}, {"a", 1}, {"c", 2}, {"b", 1}, {"a", 3}};
    EXPECT_EQ(pipelineRowTags(viewerItemsInDisplayedOrder<PipelineRow>(shown, fallback)),
              (QStringList{"c0", "a1", "b1"}));
    EXPECT_EQ(pipelineRowTags(viewerItemsInDisplayedOrder<PipelineRow>(std::nullopt, fallback)),
              (QStringList{"a0", "b0"}));
    // A grid that reported no rows is not the fallback: it shows nothing.
    EXPECT_TRUE(viewerItemsInDisplayedOrder<PipelineRow>(QList<PipelineRow>{}, fallback).isEmpty());
}

TEST(ViewerDetailsPages, StartsAtTheFirstRowWithTheChosenIdOrShowsTheChosenItemAlone) {
    const QList<PipelineRow> rows{{"a", 0}, {"b", 0}, {"b", 1}};
    // No row has copy 9, so the match is by id alone: rows 1 and 2 both fit and the first is
    // taken.
    const ViewerDetailsPages<PipelineRow> inList = viewerDetailsPages(PipelineRow{"b", 9}, rows);
    EXPECT_EQ(inList.items, rows);
    EXPECT_EQ(inList.start, 1);
    const ViewerDetailsPages<PipelineRow> alone = viewerDetailsPages(PipelineRow{"z", 4}, rows);
    EXPECT_EQ(alone.items, (QList<PipelineRow>{{"z", 4}}));
    EXPECT_EQ(alone.start, 0);
}

TEST(ViewerSearchHistory, KeepsTheTrimmedQueryFirstWithoutRepeatsAndAtMostTenEntries) {
    QStringList history;
    // Eleven entries, 0 to 10, against a limit of ten: the newest stands first and the oldest,
    // "0", falls out.
    for (int index = 0; index < 11; ++index) history = searchHistoryWith(history, QString::number(index));
    EXPECT_EQ(history.size(), viewerSearchHistoryLimit);
    EXPECT_EQ(history.first(), "10");
    EXPECT_FALSE(history.contains("0"));
    // Trimmed to "5", which is already in the list, so it moves to the front instead of being
    // added twice.
    history = searchHistoryWith(history, "  5 ");
    EXPECT_EQ(history.first(), "5");
    EXPECT_EQ(history.count("5"), 1);
    // A blank query leaves the history as it was.
    EXPECT_EQ(searchHistoryWith(history, "   "), history);
    // Case counts: "Tier" is not "tier".
    EXPECT_EQ(searchHistoryWith({"tier"}, "Tier"), (QStringList{"Tier", "tier"}));
}

TEST(ViewerPositions, ShortAndLongListsKeepThePassingPositionsInOrderAndAllOfThemShareTheList) {
    for (const int size : {7, 5000}) {
        SCOPED_TRACE(size);
        QList<PipelineRow> rows;
        for (int index = 0; index < size; ++index) rows.append({QString::number(index), index});
        QList<qsizetype> everyOther;
        // Odd positions only. For size 7 these are 1, 3 and 5, and the filter below keeps just 3,
        // since copy equals the position.
        for (qsizetype position = 1; position < size; position += 2) everyOther.append(position);
        const std::function<bool(const PipelineRow&)> byThree = [](const PipelineRow& row) {
            return row.copy % 3 == 0;
        };
        QList<qsizetype> expected;
        for (const qsizetype position : everyOther) {
            if (position % 3 == 0) expected.append(position);
        }
        EXPECT_EQ(viewerPositionsPassing(rows, everyOther, byThree), expected);
        // An empty function means no filter, so every given position passes.
        EXPECT_EQ(viewerPositionsPassing(rows, everyOther, {}), everyOther);

        const QList<PipelineRow> picked = viewerItemsAt(rows, expected);
        ASSERT_EQ(picked.size(), expected.size());
        EXPECT_EQ(picked.last().copy, expected.last());
        QList<qsizetype> all(rows.size());
        std::iota(all.begin(), all.end(), qsizetype(0));
        // Compares addresses, not contents: when all positions are asked for, the result must
        // share the buffer of the source list instead of copying its rows.
        EXPECT_EQ(viewerItemsAt(rows, all).constData(), rows.constData());
    }
}
