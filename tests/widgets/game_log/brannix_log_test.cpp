/*
 * Drives a log list as a user would, with drags, clicks, key presses and scrolling, and checks its
 * row widths, its opening position, its selection and the text it copies. Tests build a log from a
 * few fixed lines or from generated ones, show it where positions matter, and turn rows and text
 * widths into viewport points for the mouse events. Layout has to be finished before those points
 * mean anything, so the tests wait for exposure or for the scroll bar first. Copied text is read
 * back from the application's clipboard, which the fixture empties before each of its tests.
 */
#include "widgets/game_log/brannix_log.h"

#include "brannix/log_lines_model.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<LogLine> numberedLines(int count, qsizetype longest = 20) {
    QList<LogLine> lines;
    for (int i = 1; i <= count; ++i) lines.append(UnknownLogLine{i, QString(i == count ? longest : 10, u'x')});
    return lines;
}

TEST(BrannixLog, RowsShareTheLongestLinesWidth) {
    BrannixLog empty({});
    // A log without lines still has a width of 200, not zero.
    EXPECT_EQ(empty.contentWidth(), 200);
    BrannixLog log(numberedLines(3, 300));
    EXPECT_EQ(log.contentWidth(), 3000);
    // Row 0 has just 10 characters, yet must be as wide as the 300-character last row.
    const QSize row = log.listView()->sizeHintForIndex(log.listView()->model()->index(0, 0));
    // The 20-pixel gap and the 85-pixel line-number column come first.
    EXPECT_EQ(row.width(), 20 + 85 + 3000);
}

TEST(BrannixLog, OpensOnTheLastLine) {
    BrannixLog log(numberedLines(2000));
    log.resize(600, 300);
    log.show();
    QScrollBar* bar = log.listView()->verticalScrollBar();
    // Before layout the value and the maximum can both be 0 and so be equal, hence the check that
    // there is something to scroll.
    ASSERT_TRUE(runUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    const QModelIndex last = log.listView()->model()->index(1999, 0);
    EXPECT_TRUE(log.listView()->viewport()->rect().intersects(log.listView()->visualRect(last)));
}

// A left-button drag across the list's viewport, as the user makes it.
void dragAcross(QWidget* viewport, const QPoint& from, const QPoint& to) {
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A move has no button of its own, so the first button argument is NoButton; the second says
    // that the left one is still held, which makes this a drag. sendEvent delivers it before the
    // release below.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

// Shows three short lines numbered 9 to 11, so that one-digit and two-digit numbers have to line
// up in copied text.
class BrannixLogSelection : public ::testing::Test {
protected:
    void SetUp() override {
        QApplication::clipboard()->clear();
        log.resize(900, 300);
        log.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    }

    // A point of `row` in the viewport: `x` pixels into the row, past the line-number column
    // when `inLine`.
    QPoint pointIn(int row, int x, bool inLine) const {
        const QRect rect = log.listView()->visualRect(log.listView()->model()->index(row, 0));
        return QPoint(rect.left() + (inLine ? 20 + 85 : 0) + x, rect.center().y());
    }
    // Measures in the list's own font, so that an offset worked out from a piece of text falls
    // where that piece ends on screen.
    int advance(const QString& text) const { return QFontMetrics(log.listView()->font()).horizontalAdvance(text); }
    void copyWithKeys() { QTest::keyClick(log.listView(), Qt::Key_C, Qt::ControlModifier); }

    BrannixLog log{QList<LogLine>{UnknownLogLine{9, QStringLiteral("first line")},
                                  UnknownLogLine{10, QStringLiteral("second")},
                                  UnknownLogLine{11, QStringLiteral("third line")}}};
};

TEST_F(BrannixLogSelection, DraggingAcrossRowsCopiesTheNumbersInAColumn) {
    QWidget* viewport = log.listView()->viewport();
    // Starts in the gap left of the number and ends 40 pixels past the last character, so both
    // ends must settle on the full rows. Numbers are padded to seven characters: "9" with six
    // blanks, "10" with five.
    dragAcross(viewport, pointIn(0, 2, false), pointIn(2, advance(QStringLiteral("third line")) + 40, true));
    copyWithKeys();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("9      first line\n"
                                                                "10     second\n"
                                                                "11     third line"));

    // Starting after "first ": the columns stay lined up.
    dragAcross(viewport, pointIn(0, advance(QStringLiteral("first ")), true),
               pointIn(2, advance(QStringLiteral("third")), true));
    copyWithKeys();
    // The drag began to the right of the first row's number, so seven blanks take its place and
    // "line" stays in the text column.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("       line\n"
                                                                "10     second\n"
                                                                "11     third"));

    // A click selects nothing, and a copy of nothing leaves the clipboard alone.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointIn(1, 10, true));
    // Also shows that the click dropped the earlier selection.
    EXPECT_FALSE(log.textSelection());
    copyWithKeys();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("       line\n"
                                                                "10     second\n"
                                                                "11     third"));

    QTest::keyClick(log.listView(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(log.selectedText(), QStringLiteral("9      first line\n10     second\n11     third line"));
}

TEST_F(BrannixLogSelection, ADoubleClickSelectsTheWordUnderThePointer) {
    QWidget* viewport = log.listView()->viewport();
    // Two pixels beyond "third l" is inside the "i", so the selection has to grow both ways to
    // reach "line".
    const int intoThird = advance(QStringLiteral("third l")) + 2;
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pointIn(2, intoThird, true));
    copyWithKeys();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line"));

    // In the number column, the number (right-aligned with its four trailing blanks).
    const int intoTen = 20 + 85 - advance(QStringLiteral("10    ")) + advance(QStringLiteral("1"));
    // The point lies where "1" ends and "0" begins. With characters 10 pixels wide it would be 105
    // - 60 + 10 = 55 pixels into the row. The trailing blanks must not be copied.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pointIn(1, intoTen, false));
    copyWithKeys();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("10"));
}

TEST(BrannixLog, ASelectionStaysPutWhileTheListScrolls) {
    BrannixLog log(numberedLines(2000));
    log.resize(600, 300);
    log.show();
    QScrollBar* bar = log.listView()->verticalScrollBar();
    ASSERT_TRUE(runUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    QWidget* viewport = log.listView()->viewport();
    const QRect last = log.listView()->visualRect(log.listView()->model()->index(1999, 0));
    const QRect before = log.listView()->visualRect(log.listView()->model()->index(1997, 0));
    // Runs from the left edge of row 1997 to the right edge of row 1999: three rows, hence two
    // line breaks, starting with number 1998.
    dragAcross(viewport, QPoint(2, before.center().y()), QPoint(last.right(), last.center().y()));
    const QString selected = log.selectedText();
    EXPECT_TRUE(selected.startsWith(QStringLiteral("1998    ")));
    EXPECT_EQ(selected.count(u'\n'), 2);

    // The rows leave the view and come back: the same text is selected and drawn selected.
    bar->setValue(0);
    // Lets the list handle the scroll and repaint at the top; without it the two moves could merge
    // and the rows might never leave the view.
    QCoreApplication::processEvents();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(log.selectedText(), selected);
    const QImage shown = viewport->grab().toImage();
    // Row 1998 is the middle of the selection and so selected over its full text, while row 1990
    // lies above it. Both are sampled at the same offset near the corner, and comparing them
    // avoids relying on a particular colour.
    const QRect row = log.listView()->visualRect(log.listView()->model()->index(1998, 0));
    const QColor selectedPixel = shown.pixelColor(row.left() + 20 + 85 + 2, row.top() + 2);
    const QRect outside = log.listView()->visualRect(log.listView()->model()->index(1990, 0));
    const QColor plainPixel = shown.pixelColor(outside.left() + 20 + 85 + 2, outside.top() + 2);
    EXPECT_NE(selectedPixel, plainPixel);

    // New lines end the selection.
    log.setLines(numberedLines(3));
    EXPECT_FALSE(log.textSelection());
}

}  // namespace
