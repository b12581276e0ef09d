/*
 * Checks a collector that counts equal messages and turns them into one report. Messages go in
 * through add or addAll, and flush builds the text and returns it, or nothing if there is nothing
 * to log. The counts belong to one collector, but the memory of recent reports is shared between
 * collectors and kept per label, which is why tests must not reuse a label.
 */
#include "starsector_json/log_collapser.h"

#include <gtest/gtest.h>

namespace {

// Reports are remembered per label for the whole run, so each test uses its own labels.

TEST(LogCollapser, CountsMessagesInFirstSeenOrder) {
    LogCollapser collapser;
    EXPECT_EQ(collapser.add("b"), 1);
    EXPECT_EQ(collapser.add("a"), 1);
    EXPECT_EQ(collapser.add("b"), 2);
    // A list of pairs, not a map, since the order of first appearance is part of the result: "b"
    // stays ahead of "a".
    const std::vector<std::pair<QString, int>> expected{{"b", 2}, {"a", 1}};
    EXPECT_EQ(collapser.counts(), expected);
}

TEST(LogCollapser, AddAllCountsTheOtherMessagesAfterItsOwn) {
    LogCollapser collapser;
    collapser.add("b");
    LogCollapser part;
    part.add("a");
    part.add("b");
    part.add("a");
    // Counts are added, not just the messages: "a" arrives with 2 and "b" rises from 1 to 2 in its
    // old place.
    collapser.addAll(part);
    collapser.addAll(LogCollapser());
    const std::vector<std::pair<QString, int>> expected{{"b", 2}, {"a", 2}};
    EXPECT_EQ(collapser.counts(), expected);
    EXPECT_EQ(collapser.add("a"), 3);
}

// The heading counts repeats as well, so a, b, a makes "3 ships" over two listed lines. The noun
// takes an "s" unless the count is 1, and "(x2)" appears only on repeated messages.
TEST(LogCollapser, ReportFormat) {
    const struct {
        const char* label;
        QStringList messages;
        LogCollapserFlushOptions options;
        QString expected;
    } cases[] = {
        {"Format one", {"bad row"}, {}, QString::fromUtf8("Format one: 1 issue.\n  • bad row")},
        {"Format twice", {"bad row", "bad row"}, {}, QString::fromUtf8("Format twice: 2 issues.\n  • (x2) bad row")},
        {"Format mixed",
         {"a", "b", "a"},
         {.asInfo = true, .noun = "ship"},
         QString::fromUtf8("Format mixed: 3 ships.\n  • (x2) a\n  • b")},
    };
    for (const auto& c : cases) {
        LogCollapser collapser;
        for (const QString& message : c.messages) collapser.add(message);
        EXPECT_EQ(collapser.flush(c.label, c.options), c.expected);
        EXPECT_EQ(collapser.counts().empty(), false);  // flushing keeps the counts
    }
}

TEST(LogCollapser, ListsAtMostThirtyMessages) {
    LogCollapser collapser;
    for (int i = 1; i <= 31; ++i) collapser.add(QStringLiteral("m%1").arg(i));
    const auto report = collapser.flush("Thirty one");
    ASSERT_TRUE(report.has_value());
    const QStringList lines = report->split('\n');
    // The heading, thirty messages and the closing line make 32, so index 30 is the thirtieth
    // message.
    ASSERT_EQ(lines.size(), 32);
    EXPECT_EQ(lines.first(), "Thirty one: 31 issues.");
    EXPECT_EQ(lines[30], QString::fromUtf8("  • m30"));
    EXPECT_EQ(lines.last(), QString::fromUtf8("  …and 1 more."));
}

TEST(LogCollapser, NothingAddedLogsNothing) {
    EXPECT_EQ(LogCollapser().flush("Empty"), std::nullopt);
}

TEST(LogCollapser, RepeatedReportIsLoggedAgainOnlyAfterEightOthers) {
    LogCollapser repeated;
    repeated.add("same problem");
    // Each round uses a new collector, which shows that the history outlives the object that
    // reported.
    const auto flushOthers = [](int from, int to) {
        for (int i = from; i < to; ++i) {
            LogCollapser other;
            other.add(QStringLiteral("other %1").arg(i));
            EXPECT_TRUE(other.flush("Recent").has_value());
        }
    };
    EXPECT_TRUE(repeated.flush("Recent").has_value());
    EXPECT_FALSE(repeated.flush("Recent").has_value());
    // Another label has its own history.
    EXPECT_TRUE(repeated.flush("Recent elsewhere").has_value());

    flushOthers(0, 7);
    EXPECT_FALSE(repeated.flush("Recent").has_value());  // still among the last 8
    // The eighth other report pushes the first one out. The suppressed flush just before did not
    // renew its place, or it would still be remembered now.
    flushOthers(7, 8);
    EXPECT_TRUE(repeated.flush("Recent").has_value());
}

}  // namespace
