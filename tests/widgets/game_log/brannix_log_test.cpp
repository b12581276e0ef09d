#include "widgets/game_log/brannix_log.h"

#include "brannix/log_lines_model.h"
#include "support/test_support.h"

#include <QListView>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

QList<LogLine> numberedLines(int count, qsizetype longest = 20) {
    QList<LogLine> lines;
    for (int i = 1; i <= count; ++i) lines.append(UnknownLogLine{i, QString(i == count ? longest : 10, u'x')});
    return lines;
}

TEST(BrannixLog, RowsShareTheLongestLinesWidth) {
    BrannixLog empty({});
    EXPECT_EQ(empty.contentWidth(), 200);
    BrannixLog log(numberedLines(3, 300));
    EXPECT_EQ(log.contentWidth(), 3000);
    const QSize row = log.listView()->sizeHintForIndex(log.listView()->model()->index(0, 0));
    // The 20-pixel gap and the 85-pixel line-number column come first.
    EXPECT_EQ(row.width(), 20 + 85 + 3000);
}

TEST(BrannixLog, OpensOnTheLastLine) {
    BrannixLog log(numberedLines(2000));
    log.resize(600, 300);
    log.show();
    QScrollBar* bar = log.listView()->verticalScrollBar();
    ASSERT_TRUE(runUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    const QModelIndex last = log.listView()->model()->index(1999, 0);
    EXPECT_TRUE(log.listView()->viewport()->rect().intersects(log.listView()->visualRect(last)));
}

}  // namespace
