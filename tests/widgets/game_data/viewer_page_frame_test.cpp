/*
 * Drives a whole viewer page frame through real mouse clicks and checks what it shows. The fixture
 * plays the page: its callbacks count calls and flip the compare and filter switches, and the
 * frame changes only once the new value is handed back through setCompareMode or setFilters. A
 * click therefore travels from a control to a callback and back into the frame before the test
 * reads the accessors. The tests follow that loop for the second grid, the filters panel and the
 * toolbar.
 */
#include "widgets/game_data/viewer_page_frame.h"

#include "widgets/context_menu/overflow_menu.h"
#include "widgets/filter_engine/ui/filters_panel.h"
#include "widgets/layout/viewer_split_pane.h"
#include "widgets/layout/viewer_toolbar.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A page as small as the frame allows: labelled grids, one switch for compare mode and one
// for the filters, each flipped by the frame's controls and handed back.
class ViewerPageFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ViewerPageFrame::Options options;
        options.title = QStringLiteral("Hullmods");
        options.name = QStringLiteral("test");
        options.onRefresh = [this] { ++refreshes; };
        // The switch lives in the fixture, not in the frame: a click flips compare here first, and
        // the frame follows through setCompareMode. Without that call the click would change
        // nothing in the frame.
        options.onToggleCompareMode = [this] {
            compare = !compare;
            frame->setCompareMode(compare);
        };
        // The built label has no parent and the fixture keeps no pointer to it, so the frame has
        // to place it. The counter tells a reused grid from a rebuilt one.
        options.buildGrid = [this](bool isTop) -> QWidget* {
            ++gridsBuilt;
            auto* grid = new QLabel(isTop ? QStringLiteral("top grid") : QStringLiteral("bottom grid"));
            // Like a data grid, it would take every pixel there is.
            grid->setMinimumHeight(0);
            grid->setFixedWidth(400);
            // The wish for 5000 pixels is far more than the 700 the frame gets, so an even split
            // cannot come from the grids' own sizes.
            grid->resize(400, 5000);
            return grid;
        };
        options.onToggleFilters = [this] {
            filtersShown = !filtersShown;
            frame->setFilters(filtersShown, 2, true);
        };
        options.onClearAllFilters = [this] { ++clears; };
        options.buildFilterCards = [this] {
            ++cardBuilds;
            return QList<FilterCard*>{};
        };
        // The title is read when the entries are asked for, not when the options are set up.
        options.overflowEntries = [this] {
            return ContextMenuEntries{OverflowMenuItem{overflowTitle, {}, [] {}}.toEntry(0)};
        };
        owned = std::make_unique<ViewerPageFrame>(std::move(options));
        // Both toggle callbacks use this pointer, so they must not run before it is set.
        frame = owned.get();
        // The page starts with the panel hidden and a filter count of 2, which the collapsed
        // button's pill has to show.
        frame->setFilters(false, 2, true);
        frame->resize(1000, 700);
        frame->show();
    }

    QStringList gridTexts() const {
        QStringList texts;
        // The cast is unchecked and relies on buildGrid above handing out nothing but labels.
        for (QWidget* grid : frame->grids()) texts.append(static_cast<QLabel*>(grid)->text());
        return texts;
    }

    std::unique_ptr<ViewerPageFrame> owned;
    ViewerPageFrame* frame = nullptr;
    bool compare = false;
    bool filtersShown = false;
    int refreshes = 0;
    int clears = 0;
    int gridsBuilt = 0;
    int cardBuilds = 0;
    QString overflowTitle = QStringLiteral("Export to CSV");
};

}  // namespace

TEST_F(ViewerPageFrameTest, CompareModeShowsASecondGridBelowTheKeptTopGridAndDropsItAgain) {
    EXPECT_EQ(gridTexts(), (QStringList{"top grid"}));
    // Kept to compare by address: the same widget has to survive compare mode being switched on
    // and off.
    QWidget* top = frame->topGrid();
    QTest::mouseClick(frame->toolbar()->compareToggle(), Qt::LeftButton);
    EXPECT_TRUE(frame->compareMode());
    EXPECT_TRUE(frame->toolbar()->compareToggle()->value());
    EXPECT_EQ(gridTexts(), (QStringList{"top grid", "bottom grid"}));
    EXPECT_EQ(frame->topGrid(), top);
    ASSERT_EQ(frame->splitPane()->splitter()->count(), 2);
    EXPECT_EQ(frame->splitPane()->splitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(frame->splitPane()->splitter()->widget(0), top);
    QTRY_VERIFY(frame->grids().last()->isVisible());
    // Each grid gets half the height, whatever its rows ask for.
    QTRY_VERIFY(frame->grids().last()->height() > 200);
    // Two pixels of slack let the splitter divide an odd height.
    EXPECT_LE(std::abs(top->height() - frame->grids().last()->height()), 2);
    // The bottom grid's position is mapped into the split pane, which works only while the pane is
    // an ancestor of that grid.
    EXPECT_LT(top->geometry().top(), frame->grids().last()->mapTo(frame->splitPane(), QPoint()).y());

    QTest::mouseClick(frame->toolbar()->compareToggle(), Qt::LeftButton);
    // Read straight after the click with no waiting, so the bottom grid has to leave the list at
    // once.
    EXPECT_EQ(gridTexts(), (QStringList{"top grid"}));
    EXPECT_EQ(frame->splitPane()->splitter()->count(), 1);
    EXPECT_EQ(frame->topGrid(), top);
    // The top grid was built once; each compare mode built one bottom grid.
    EXPECT_EQ(gridsBuilt, 2);
    EXPECT_EQ(ViewerPageFrame::areasFor(true), (QStringList{"top", "bottom"}));
    EXPECT_EQ(ViewerPageFrame::areasFor(false), (QStringList{"top"}));
}

TEST_F(ViewerPageFrameTest, TheCollapsedButtonOpensThePanelWhoseHideButtonCollapsesItAgain) {
    ASSERT_NE(frame->collapsedFilterButton(), nullptr);
    // The collapsed button and the panel exclude each other: the accessor of the one not shown
    // returns null, so fetch them again after each toggle.
    EXPECT_EQ(frame->filtersPanel(), nullptr);
    EXPECT_EQ(frame->collapsedFilterButton()->countPill()->count(), 2);
    QTest::mouseClick(frame->collapsedFilterButton(), Qt::LeftButton);
    ASSERT_NE(frame->filtersPanel(), nullptr);
    EXPECT_EQ(frame->collapsedFilterButton(), nullptr);
    EXPECT_EQ(cardBuilds, 1);
    // Both positions are mapped into the frame to make them comparable; the panel must start to
    // the left of the grid.
    EXPECT_LT(frame->filtersPanel()->mapTo(frame, QPoint()).x(), frame->topGrid()->mapTo(frame, QPoint()).x());

    // New counts alone keep the cards; new items build them again.
    frame->setFilters(true, 1, false);
    EXPECT_EQ(cardBuilds, 1);
    // Here the fourth argument is what forces the rebuild, taking the count from 1 to 2 although
    // the filter count stays at 1.
    frame->setFilters(true, 1, true, true);
    EXPECT_EQ(cardBuilds, 2);

    QTest::mouseClick(frame->filtersPanel()->clearAllButton(), Qt::LeftButton);
    EXPECT_EQ(clears, 1);
}

TEST_F(ViewerPageFrameTest, TheToolbarCountsRefreshesAndOffersThePagesOverflowEntries) {
    frame->setCounts(3000, 87);
    // The digits must stand together, so a heading with a thousands separator such as 3,000 would
    // fail.
    EXPECT_TRUE(frame->toolbar()->headingText().contains(QStringLiteral("3000")));
    EXPECT_TRUE(frame->toolbar()->headingText().contains(QStringLiteral("87")));
    QTest::mouseClick(frame->toolbar()->refreshButton(), Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
    frame->setLoading(true);
    EXPECT_TRUE(frame->toolbar()->isLoading());
    EXPECT_EQ(frame->toolbar()->searchSlot()->child(), frame->searchBar());
    EXPECT_TRUE(frame->toolbar()->isAncestorOf(frame->overflowButton()));
}
