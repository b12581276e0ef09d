#include "widgets/layout/adaptive_grid_view.h"

#include "layout_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>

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

// Which of the grid's items are built, by index.
QList<int> builtItems(const AdaptiveGridView& grid) {
    QList<int> built;
    for (int index = 0; index < grid.itemCount(); ++index) {
        if (grid.item(index)) built.append(index);
    }
    return built;
}

TEST(AdaptiveGridView, OfAThousandCardsOnlyThoseNearTheVisiblePartAreBuiltAndScrollingBuildsTheNext) {
    int builderCalls = 0;
    AdaptiveGridView::Options options;
    options.spacing = {240, 8, 8};
    options.padding = QMargins(10, 10, 10, 10);
    std::unique_ptr<AdaptiveGridView> grid(new AdaptiveGridView(
        1000,
        [&builderCalls](int index) {
            ++builderCalls;
            auto* card = new QLabel(QString::number(index));
            card->setFixedHeight(92);  // rows of 100 with the spacing
            return card;
        },
        options));
    // 4 columns; 6 rows are visible and half a screen (3 rows) more is built below.
    grid->resize(1020, 600);
    grid->show();
    ASSERT_TRUE(runUntil([&] { return grid->item(35) != nullptr; }));
    const QList<int> first = builtItems(*grid);
    EXPECT_EQ(first.front(), 0);
    EXPECT_LE(first.size(), 4 * 10);
    EXPECT_EQ(grid->item(999), nullptr);
    EXPECT_EQ(builderCalls, first.size());
    // The content is as tall as all 250 rows, so the scroll bar reaches the end of the list.
    EXPECT_GE(grid->verticalScrollBar()->maximum(), 250 * 100 - 600);

    // Scrolling to the middle builds the rows around it, and none far below.
    grid->verticalScrollBar()->setValue(12000);
    ASSERT_TRUE(runUntil([&] { return grid->item(480) != nullptr; }));
    EXPECT_NE(grid->item(480)->geometry().top(), 0);
    EXPECT_LT(grid->item(480)->geometry().top(), 12000 + 600);
    EXPECT_GT(grid->item(480)->geometry().bottom(), 12000);
    EXPECT_TRUE(grid->item(480)->isVisible());
    EXPECT_EQ(grid->item(999), nullptr);
    EXPECT_EQ(grid->item(200), nullptr);
    EXPECT_LE(builtItems(*grid).size(), first.size() + 4 * 13);

    // The end of the list.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    ASSERT_TRUE(runUntil([&] { return grid->item(999) != nullptr; }));
    EXPECT_EQ(qobject_cast<QLabel*>(grid->item(999))->text(), QStringLiteral("999"));
    EXPECT_LT(builtItems(*grid).size(), 200);
    // Back at the top: the cards far below are gone again and the first ones are built anew.
    grid->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(runUntil([&] { return grid->item(0) != nullptr; }));
    EXPECT_EQ(grid->item(999), nullptr);
    EXPECT_EQ(grid->item(480), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(grid->item(0))->text(), QStringLiteral("0"));
    EXPECT_GT(builderCalls, builtItems(*grid).size());
}

TEST(AdaptiveGridView, ScrolledThroughTenThousandCardsItHoldsOnlyThoseNearTheViewAndKeepsEveryRowInPlace) {
    std::unique_ptr<AdaptiveGridView> grid(layoutGridOf(QList<int>(10000, 92), false));
    grid->resize(1020, 600);
    grid->show();
    ASSERT_TRUE(runUntil([&] { return grid->item(0) != nullptr; }));
    QScrollBar* bar = grid->verticalScrollBar();
    // 2,500 rows 100 apart, the padding above and below.
    EXPECT_EQ(bar->maximum(), 10 + 2500 * 100 - 8 + 10 - 600);
    qsizetype most = 0;
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents();
        most = std::max(most, builtItems(*grid).size());
    }
    ASSERT_TRUE(runUntil([&] { return grid->item(9999) != nullptr; }));
    // A screen is 6 rows of 4: what stays built is a few screens, never the thousands passed.
    EXPECT_LE(most, 4 * 6 * 6);
    EXPECT_EQ(grid->item(0), nullptr);
    // The rows released above did not move the ones in view.
    EXPECT_EQ(grid->item(9999)->y(), 10 + 2499 * 100);
    EXPECT_EQ(grid->item(9999)->height(), 92);
    EXPECT_EQ(bar->maximum(), 10 + 2500 * 100 - 8 + 10 - 600);

    bar->setValue(0);
    ASSERT_TRUE(runUntil([&] { return grid->item(0) != nullptr; }));
    EXPECT_EQ(grid->item(9999), nullptr);
    EXPECT_EQ(grid->item(0)->geometry().topLeft(), QPoint(10, 10));
    EXPECT_LE(builtItems(*grid).size(), 4 * 6 * 6);
}

TEST(AdaptiveGridView, TheItemAskedForAndTheCardWithTheFocusStayWhenTheGridScrollsFarAway) {
    std::unique_ptr<AdaptiveGridView> grid(new AdaptiveGridView(
        2000,
        [](int index) {
            auto* card = new QLineEdit(QString::number(index));
            card->setFixedHeight(92);
            return card;
        },
        AdaptiveGridView::Options{.spacing = {240, 8, 8}, .padding = QMargins(10, 10, 10, 10)}));
    grid->resize(1020, 600);
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(runUntil([&] { return grid->item(1) != nullptr; }));
    QPointer<QWidget> focused = grid->item(1);
    focused->setFocus();
    ASSERT_TRUE(runUntil([&] { return focused->hasFocus(); }));
    QPointer<QWidget> asked = grid->ensureItem(1200);
    ASSERT_NE(asked, nullptr);

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    ASSERT_TRUE(runUntil([&] { return grid->item(1999) != nullptr; }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid->item(0), nullptr);
    ASSERT_FALSE(focused.isNull());
    EXPECT_EQ(grid->item(1), focused.data());
    ASSERT_FALSE(asked.isNull());
    EXPECT_EQ(grid->item(1200), asked.data());
}

TEST(AdaptiveGridView, AnItemBuiltOnRequestFarFromTheViewIsPlacedInItsRow) {
    std::unique_ptr<AdaptiveGridView> grid(layoutGridOf(QList<int>(400, 92), false));
    grid->resize(1020, 600);
    grid->show();
    ASSERT_TRUE(runUntil([&] { return grid->item(0) != nullptr; }));
    EXPECT_EQ(grid->item(397), nullptr);
    QWidget* far = grid->ensureItem(397);
    ASSERT_NE(far, nullptr);
    // Row 99 of cards 100 apart, in the column of item 1.
    const QWidget* sameColumn = grid->item(1);
    ASSERT_NE(sameColumn, nullptr);
    EXPECT_TRUE(
        runUntil([&] { return far->geometry() == QRect(sameColumn->x(), 10 + 99 * 100, sameColumn->width(), 92); }));
}

}  // namespace

namespace {

// Every built card of a grid that rebinds: the label of the item it shows and whether the
// builder or a rebinding made it so.
struct RebindingGrid {
    int built = 0;
    int rebound = 0;
    std::unique_ptr<AdaptiveGridView> grid;

    explicit RebindingGrid(int count) {
        AdaptiveGridView::Options options;
        options.spacing = {240, 8, 8};
        options.padding = QMargins(10, 10, 10, 10);
        options.rebind = [this](QWidget* card, int index) {
            auto* label = qobject_cast<QLabel*>(card);
            if (!label) return false;
            ++rebound;
            label->setText(QString::number(index));
            return true;
        };
        grid = std::make_unique<AdaptiveGridView>(
            count,
            [this](int index) {
                ++built;
                auto* card = new QLabel(QString::number(index));
                card->setFixedHeight(92);
                return card;
            },
            options);
        grid->resize(1020, 600);
        grid->show();
    }
    QString textOf(int index) const {
        auto* label = qobject_cast<QLabel*>(grid->item(index));
        return label ? label->text() : QString();
    }
};

}  // namespace

TEST(AdaptiveGridView, CardsScrolledFarAwayAreReboundToTheItemsComingIntoViewInsteadOfBuiltAnew) {
    RebindingGrid rebinding(5000);
    AdaptiveGridView& grid = *rebinding.grid;
    ASSERT_TRUE(runUntil([&] { return grid.item(0) != nullptr; }));
    QScrollBar* bar = grid.verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents();
    }
    ASSERT_TRUE(runUntil([&] { return grid.item(4999) != nullptr; }));
    // A few screens of cards were ever made, however many rows went by.
    EXPECT_LE(rebinding.built, 4 * 6 * 6);
    EXPECT_GT(rebinding.rebound, 4000);
    // Each card shows the item of its place, in its place.
    for (int index : builtItems(grid)) {
        EXPECT_EQ(rebinding.textOf(index), QString::number(index));
        EXPECT_EQ(grid.item(index)->y(), 10 + (index / 4) * 100);
        EXPECT_TRUE(grid.item(index)->isVisible()) << index;
    }
    // The cards kept aside are hidden.
    int hiddenSpares = 0;
    for (auto* label : grid.widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!label->isVisible()) ++hiddenSpares;
    }
    EXPECT_EQ(hiddenSpares, grid.spareCount());
}

TEST(AdaptiveGridView, AnotherListShownFromTheTopRebindsTheCardsItHas) {
    RebindingGrid rebinding(1000);
    AdaptiveGridView& grid = *rebinding.grid;
    grid.verticalScrollBar()->setValue(20000);
    ASSERT_TRUE(runUntil([&] { return grid.item(800) != nullptr; }));
    const int built = rebinding.built;
    QList<QPointer<QWidget>> before;
    for (int index : builtItems(grid)) before.append(grid.item(index));

    grid.reset(30);
    ASSERT_TRUE(runUntil([&] { return grid.item(29) != nullptr; }));
    EXPECT_EQ(grid.itemCount(), 30);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(rebinding.built, built);
    for (int index = 0; index < 30; ++index) {
        EXPECT_EQ(rebinding.textOf(index), QString::number(index));
        EXPECT_TRUE(before.contains(grid.item(index))) << index;
        EXPECT_EQ(grid.item(index)->y(), 10 + (index / 4) * 100);
        EXPECT_EQ(grid.item(index)->x(), grid.item(index % 4)->x());
    }
    EXPECT_EQ(grid.item(800), nullptr);
    // Eight rows now: the content ends below the last.
    EXPECT_TRUE(runUntil([&] { return grid.verticalScrollBar()->maximum() == 10 + 8 * 100 - 8 + 10 - 600; }));

    grid.reset(0);
    // Every card ever made is kept aside, none lost or built twice.
    ASSERT_TRUE(runUntil([&] { return grid.spareCount() == rebinding.built; }));
    EXPECT_EQ(grid.item(0), nullptr);
}
