/*
 * Checks a label that cuts its text at a line limit and carries a tooltip with the whole text
 * while it is cut. The label decides whether it overflows in a check that runs later from the
 * event loop, so the tests wait with checked() before they read isOverflowing() or look for a
 * tooltip. The line layout and the height for a width are asked for directly and need no such
 * wait. Every label is a child of the fixture's window.
 */
#include "widgets/tooltip/text_halyx.h"

#include "widgets/tooltip/moving_tooltip.h"
#include "support/test_support.h"
#include "widgets/tooltip/tooltip_test_support.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class TextHalyxTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 200);
        window.show();
    }
    // The coordinator is one instance shared by the whole process and outlives the fixture, so a
    // scroll left open by one test would carry over into the next.
    void TearDown() override { TooltipScrollCoordinator::instance().onScrollingStopped(); }

    // The window owns the label and deletes it at the end of the test. The overflow check waits
    // for the event loop, so it sees the limit and width set here. A limit of 0 means no limit.
    TextHalyx* makeText(const QString& text, int width, int maxLines = 1) {
        auto* label = new TextHalyx(text, &window);
        label->setMaxLines(maxLines);
        label->setGeometry(10, 10, width, 60);
        label->show();
        return label;
    }

    // Turns the event loop until the label's check has run; false means it was still pending when
    // the wait ended.
    static bool checked(TextHalyx* text) {
        return runUntil([text] { return !text->isOverflowCheckPending(); });
    }

    QWidget window;
};

// An empty result stands for three cases: no tooltip, a tooltip that did not open on entering, or
// one without a label of that name. The tooltip is read right after the enter event, with no wait
// between, and the leave event closes the visit so that a later call starts afresh.
QString tooltipTextOf(TextHalyx* text) {
    MovingTooltip* tooltip = MovingTooltip::of(text);
    if (tooltip == nullptr) return {};
    tooltip_test::enter(text, {2, 2});
    QString shown;
    if (tooltip->isShown()) {
        if (auto* label = tooltip->overlayEntry()->findChild<QLabel*>(QStringLiteral("tooltipText")))
            shown = label->text();
    }
    tooltip_test::leave(text);
    return shown;
}

}  // namespace

TEST_F(TextHalyxTest, ShowsItsWholeTextInATooltipOnlyWhenCut) {
    const QString longText = QStringLiteral("Industrial Evolution: an overhaul of colony industries and items");
    TextHalyx* cut = makeText(longText, 60);
    TextHalyx* fits = makeText(QStringLiteral("Nex"), 300);
    ASSERT_TRUE(checked(cut));
    ASSERT_TRUE(checked(fits));

    EXPECT_TRUE(cut->isOverflowing());
    EXPECT_EQ(tooltipTextOf(cut), longText) << "the whole text, not the cut one";
    // The width is passed in, so this asks for the same 60 pixels the label has. U+2026 is the
    // single ellipsis character, not three dots.
    const TextHalyx::Lines drawn = cut->layoutLines(60);
    ASSERT_EQ(drawn.lines.size(), 1);
    EXPECT_TRUE(drawn.lines.first().endsWith(QChar(0x2026))) << "cut with an ellipsis";

    EXPECT_FALSE(fits->isOverflowing());
    EXPECT_EQ(MovingTooltip::of(fits), nullptr) << "a text that fits has no tooltip";
}

TEST_F(TextHalyxTest, ACheckFollowsChangesOfTextFontAndLinesButNotOfWidthAlone) {
    TextHalyx* text = makeText(QStringLiteral("Short"), 120, 2);
    ASSERT_TRUE(checked(text));
    EXPECT_FALSE(text->isOverflowing());

    // The text grows beyond its two lines: the tooltip comes after the next turn of the loop.
    const QString grown =
        QStringLiteral("A much longer description of the mod that cannot fit into two lines of this width");
    text->setText(grown);
    EXPECT_FALSE(text->isOverflowing()) << "not checked yet";
    ASSERT_TRUE(checked(text));
    EXPECT_TRUE(text->isOverflowing());
    EXPECT_EQ(tooltipTextOf(text), grown);

    // Wider space alone keeps the tooltip state.
    text->resize(2000, 60);
    // Read before the loop turns, since a scheduled check would be done and no longer pending
    // afterwards. The text would fit into 2000 pixels, so an overflow still reported after
    // processEvents() is the old result, kept.
    EXPECT_FALSE(text->isOverflowCheckPending()) << "no check is scheduled";
    QApplication::processEvents();
    EXPECT_TRUE(text->isOverflowing());
    EXPECT_NE(MovingTooltip::of(text), nullptr);

    // A change of the line limit checks again, now at the new width.
    text->setMaxLines(3);
    ASSERT_TRUE(checked(text));
    EXPECT_FALSE(text->isOverflowing());
    EXPECT_EQ(MovingTooltip::of(text), nullptr);

    // So does a change of font.
    text->resize(120, 60);
    // The resize alone keeps the result "fits" from the wide label. The new font is what brings
    // the check, and letters of 30 pixels need more than three lines at a width of 120.
    QFont bigger = text->font();
    bigger.setPixelSize(30);
    text->setFont(bigger);
    ASSERT_TRUE(checked(text));
    EXPECT_TRUE(text->isOverflowing());
}

TEST_F(TextHalyxTest, NoLimitNeverCutsAndLinesBreakAtNewlines) {
    TextHalyx* text = makeText(QStringLiteral("first\nsecond\nthird"), 300, 0);
    ASSERT_TRUE(checked(text));
    EXPECT_FALSE(text->isOverflowing());
    EXPECT_EQ(text->layoutLines(300).lines,
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    // Each of the three lines fits into 300 pixels, so it is their number alone that makes the
    // text overflow.
    text->setMaxLines(2);
    ASSERT_TRUE(checked(text));
    EXPECT_TRUE(text->isOverflowing());
    EXPECT_EQ(text->layoutLines(300).lines.size(), 2);
}

TEST_F(TextHalyxTest, TheLinesLaidOutForAWidthFollowEachChangeOfTextLinesAndFont) {
    TextHalyx* text = makeText(QStringLiteral("Short"), 120, 0);
    const int lineHeight = QFontMetrics(text->font()).height();
    EXPECT_EQ(text->heightForWidth(120), lineHeight);
    const QImage shortDrawn = text->grab().toImage();

    // Same width, asked again after each change: never the lines of the text before.
    text->setText(QStringLiteral("A much longer description of the mod that needs several lines here"));
    // The height is a whole number of lines, so the division gives their count: a height of four
    // lines gives 4.
    const int many = text->heightForWidth(120) / lineHeight;
    EXPECT_GT(many, 2);
    EXPECT_NE(text->grab().toImage(), shortDrawn);
    text->setMaxLines(2);
    EXPECT_EQ(text->heightForWidth(120), 2 * lineHeight);
    QFont bigger = text->font();
    bigger.setPixelSize(30);
    text->setFont(bigger);
    EXPECT_EQ(text->heightForWidth(120), 2 * QFontMetrics(bigger).height());
    // And each width has its own lines.
    text->setMaxLines(0);
    // Asked for 2000, then 120, then 2000 again: a height kept from the last call and returned
    // without regard to the width would fail one of the two checks.
    const int wide = text->heightForWidth(2000);
    EXPECT_GT(text->heightForWidth(120), wide);
    EXPECT_EQ(text->heightForWidth(2000), wide);
}
