#include "widgets/layout/adaptive_grid_view.h"

#include "layout_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Cards of the given heights, one per item.
AdaptiveGridView* layoutGridOf(QList<int> heights, bool shrinkWrap) {
    AdaptiveGridView::Options options;
    options.spacing = {240, 8, 8};
    options.padding = QMargins(10, 10, 10, 10);
    options.shrinkWrap = shrinkWrap;
    return AdaptiveGridView::over(
        heights,
        [](int height, int index) {
            auto* card = new QLabel(QString::number(index));
            card->setFixedHeight(height);
            return card;
        },
        options);
}

TEST(AdaptiveGridView, TenItemsInFourColumnsTakeThreeRowsAlignedToTheirTops) {
    std::unique_ptr<AdaptiveGridView> grid(layoutGridOf({50, 70, 50, 50, 40, 40, 90, 40, 30, 60}, false));
    // 1000 available after the padding: 4 columns of 244.
    grid->resize(1020, 600);
    grid->show();
    QApplication::processEvents();
    EXPECT_EQ(grid->grid()->currentLayout(), (AdaptiveGridLayout{4, 244}));
    EXPECT_EQ(grid->item(0)->geometry(), QRect(10, 10, 244, 50));
    EXPECT_EQ(grid->item(1)->geometry(), QRect(262, 10, 244, 70));
    EXPECT_EQ(grid->item(3)->geometry(), QRect(766, 10, 244, 50));
    // Row two starts below the tallest card of row one and the vertical spacing.
    EXPECT_EQ(grid->item(4)->geometry(), QRect(10, 88, 244, 40));
    EXPECT_EQ(grid->item(6)->geometry(), QRect(514, 88, 244, 90));
    // The last row holds two items and has no spacing below it.
    EXPECT_EQ(grid->item(8)->geometry(), QRect(10, 186, 244, 30));
    EXPECT_EQ(grid->item(9)->geometry(), QRect(262, 186, 244, 60));
    EXPECT_EQ(grid->grid()->heightForWidth(1020), 186 + 60 + 10);
    // Each builder call saw the item's index in the whole list.
    EXPECT_EQ(qobject_cast<QLabel*>(grid->item(9))->text(), QStringLiteral("9"));
}

TEST(AdaptiveGridView, ANarrowGridHasOneColumnOfTheWholeWidth) {
    std::unique_ptr<AdaptiveGridView> grid(layoutGridOf({50, 50}, false));
    grid->resize(220, 400);
    grid->show();
    QApplication::processEvents();
    EXPECT_EQ(grid->grid()->currentLayout(), (AdaptiveGridLayout{1, 200}));
    EXPECT_EQ(grid->item(1)->geometry(), QRect(10, 68, 200, 50));
}

TEST(AdaptiveGridView, ShrinkWrappedItTakesTheHeightOfItsContent) {
    std::unique_ptr<AdaptiveGridView> grid(layoutGridOf({50, 50, 50, 50, 50}, true));
    EXPECT_TRUE(grid->hasHeightForWidth());
    EXPECT_EQ(grid->heightForWidth(1020), 10 + 50 + 8 + 50 + 10);
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    std::unique_ptr<AdaptiveGridView> empty(layoutGridOf({}, true));
    EXPECT_EQ(empty->heightForWidth(1020), 20);  // no rows, the padding alone
}

}  // namespace
