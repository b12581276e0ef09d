#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"

#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Entries named by their index; `built` counts the widgets made.
QVector<OxleGridScrollView::Entry> scrollViewEntries(int count, std::optional<int> height, std::uint64_t stamp = 1) {
    QVector<OxleGridScrollView::Entry> entries;
    for (int i = 0; i < count; ++i) entries.append({QString::number(i), stamp, height, 40});
    return entries;
}

OxleGridScrollView::EntryBuilder countingBuilder(int& built, int measuredHeight = 40) {
    return [&built, measuredHeight](int index) {
        ++built;
        auto* label = new QLabel(QString::number(index));
        label->setFixedHeight(measuredHeight);
        return label;
    };
}

// Whether a widget has been painted.
class ScrollViewPaintWatch final : public QObject {
public:
    explicit ScrollViewPaintWatch(QWidget* watched) { watched->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) seen = true;
        return false;
    }
};

// 5,000 rows 40 high in a view with room for 10 below the header.
void showFiveThousandRows(OxleGridScrollView& view, int& built) {
    view.resize(600, 430);
    view.setContentWidth(300);
    view.setEntries(scrollViewEntries(5000, 40), countingBuilder(built));
    view.show();
}

int scrollViewVisibleTop(OxleGridScrollView& view, int index) {
    return view.entryWidget(index)->mapTo(view.viewport(), QPoint(0, 0)).y();
}

}  // namespace

TEST(OxleGridScrollViewTest, AListWithoutAHeaderAreaStartsAtTheTopAndScrollsToItsLastEntry) {
    OxleGridScrollView view;
    view.setHeaderHeight(0);
    int built = 0;
    showFiveThousandRows(view, built);
    ASSERT_NE(view.entryWidget(0), nullptr);
    EXPECT_EQ(scrollViewVisibleTop(view, 0), 0);
    EXPECT_EQ(view.entryRect(3).top(), 3 * 40);
    EXPECT_EQ(view.vertical()->maximum(), 5000 * 40 + 8 - view.viewport()->height());
    view.vertical()->setOffset(view.vertical()->maximum());
    ASSERT_NE(view.entryWidget(4999), nullptr);
    EXPECT_EQ(scrollViewVisibleTop(view, 4999) + 40 + 8, view.viewport()->height()) << "the last row is wholly in view";
}

TEST(OxleGridScrollViewTest, OnlyTheEntriesInViewAreBuiltAndTheyAreKeptWhileTheyStay) {
    OxleGridScrollView view;
    int built = 0;
    showFiveThousandRows(view, built);

    // 400 pixels below the header show 10 rows; a few more are kept ready around them.
    const QVector<int> first = view.builtEntries();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.front(), 0);
    EXPECT_LT(first.size(), 30);
    EXPECT_EQ(built, first.size());
    EXPECT_EQ(scrollViewVisibleTop(view, 0), OxleGridScrollView::headerHeight) << "the first row starts below the header";
    EXPECT_EQ(view.vertical()->maximum(), 30 + 5000 * 40 + 8 - view.viewport()->height());

    QWidget* row120 = nullptr;
    view.vertical()->setOffset(120 * 40);
    row120 = view.entryWidget(120);
    ASSERT_NE(row120, nullptr);
    EXPECT_EQ(scrollViewVisibleTop(view, 120), OxleGridScrollView::headerHeight);
    EXPECT_LT(view.builtEntries().size(), 30);
    const int builtBefore = built;
    view.vertical()->scrollBy(15);
    EXPECT_EQ(view.entryWidget(120), row120) << "a row that stays in view keeps its widget";
    EXPECT_EQ(scrollViewVisibleTop(view, 120), OxleGridScrollView::headerHeight - 15);

    // A rebuild with the same identities and stamps builds nothing again; a new stamp does.
    view.setEntries(scrollViewEntries(5000, 40), countingBuilder(built));
    EXPECT_EQ(view.entryWidget(120), row120);
    EXPECT_LE(built - builtBefore, 1);
    const QPointer<QWidget> stale = row120;
    view.setEntries(scrollViewEntries(5000, 40, 2), countingBuilder(built));
    ASSERT_NE(view.entryWidget(120), nullptr);
    EXPECT_NE(view.entryWidget(120), row120);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stale, nullptr) << "the widget of the old stamp is gone";
}

TEST(OxleGridScrollViewTest, OnceDrawnAScrollBuildsTheEntriesInViewAtOnceAndThoseAroundThemOnTheNextTurn) {
    OxleGridScrollView view;
    int built = 0;
    showFiveThousandRows(view, built);
    EXPECT_NE(view.entryWidget(11), nullptr) << "before the first frame the rows below the view are ready too";
    ScrollViewPaintWatch drawn(view.viewport());
    for (int turn = 0; turn < 200 && !drawn.seen; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(drawn.seen);

    view.vertical()->setOffset(120 * 40);
    for (const int index : {120, 129}) EXPECT_NE(view.entryWidget(index), nullptr) << index;
    for (const int index : {118, 131}) EXPECT_EQ(view.entryWidget(index), nullptr) << index;
    QCoreApplication::processEvents();
    for (const int index : {118, 131}) EXPECT_NE(view.entryWidget(index), nullptr) << index;
}

TEST(OxleGridScrollViewTest, EntriesWithoutAHeightAreMeasuredOnceBuilt) {
    OxleGridScrollView view;
    view.resize(600, 430);
    view.setContentWidth(300);
    int built = 0;
    // Estimated 40 high, really 64.
    view.setEntries(scrollViewEntries(1000, std::nullopt), countingBuilder(built, 64));
    view.show();
    for (int index : view.builtEntries()) {
        EXPECT_EQ(view.entryRect(index).height(), 64) << index;
        EXPECT_EQ(view.entryRect(index).top(), 30 + 64 * index) << index;
    }
    // The header area stays where it is while the rows scroll beneath it.
    view.vertical()->setOffset(500);
    EXPECT_EQ(view.header(), nullptr);
    auto* header = new QLabel(QStringLiteral("header"));
    view.setHeader(header);
    view.vertical()->setOffset(900);
    EXPECT_EQ(header->mapTo(view.viewport(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(header->size(), QSize(view.lineWidth(), 30));
}

TEST(OxleGridScrollViewTest, TheLineIsAsWideAsTheContentOrTheVisibleAreaAndScrollsSideways) {
    OxleGridScrollView view;
    view.setScrollbarConfig({ScrollbarVisibility::never, ScrollbarVisibility::never, ScrollbarVisibility::never});
    view.resize(500, 300);
    int built = 0;
    view.setEntries(scrollViewEntries(3, 40), countingBuilder(built));
    auto* header = new QLabel(QStringLiteral("header"));
    view.setHeader(header);
    view.show();

    view.setContentWidth(300);
    EXPECT_EQ(view.lineWidth(), 500) << "narrow content: the line spans the visible area";
    EXPECT_EQ(view.horizontal()->maximum(), 0);
    view.setContentWidth(800);
    EXPECT_EQ(view.lineWidth(), 800);
    EXPECT_EQ(view.horizontal()->maximum(), 300);
    EXPECT_EQ(view.entryWidget(0)->width(), 800);

    view.horizontal()->setOffset(120);
    EXPECT_EQ(view.entryWidget(0)->mapTo(view.viewport(), QPoint(0, 0)).x(), -120);
    EXPECT_EQ(header->mapTo(view.viewport(), QPoint(0, 0)).x(), -120) << "the header scrolls sideways with the rows";

    // The wheel scrolls down, and sideways with Shift.
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_EQ(view.horizontal()->offset(), 180);
}

TEST(OxleGridScrollViewTest, TheScrollbarConfigurationDecidesWhichBarsExistAndShow) {
    struct Case {
        ScrollbarVisibility visibility;
        bool exists;
        bool shownWhenNothingScrolls;
        bool shownWhenSomethingScrolls;
    };
    const Case cases[] = {
        {ScrollbarVisibility::always, true, true, true},
        {ScrollbarVisibility::automatic, true, false, true},
        {ScrollbarVisibility::never, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.visibility));
        OxleGridScrollView view;
        view.setScrollbarConfig({c.visibility, c.visibility, c.visibility});
        view.resize(500, 300);
        int built = 0;
        view.setContentWidth(100);
        view.setEntries(scrollViewEntries(2, 40), countingBuilder(built));
        view.show();
        const QList<QScrollBar*> bars = {view.leftVerticalBar(), view.rightVerticalBar(), view.horizontalBar()};
        for (QScrollBar* bar : bars) {
            EXPECT_EQ(bar != nullptr, c.exists);
            if (bar != nullptr) EXPECT_EQ(bar->isVisible(), c.shownWhenNothingScrolls);
        }
        view.setContentWidth(2000);
        view.setEntries(scrollViewEntries(200, 40), countingBuilder(built));
        for (QScrollBar* bar : bars) {
            if (bar != nullptr) EXPECT_EQ(bar->isVisible(), c.shownWhenSomethingScrolls);
        }
        if (view.rightVerticalBar() != nullptr) {
            // The right bar stays at the right edge; the left one moves sideways with the content.
            view.horizontal()->setOffset(50);
            EXPECT_EQ(view.rightVerticalBar()->geometry().right(), view.width() - 1);
            EXPECT_EQ(view.leftVerticalBar()->mapTo(&view, QPoint(0, 0)).x(), -50);
            view.rightVerticalBar()->setValue(77);
            EXPECT_EQ(view.vertical()->offset(), 77);
            EXPECT_EQ(view.leftVerticalBar()->value(), 77);
        }
    }
}

TEST(OxleGridFrozenOverlayTest, ShowsNothingUntilScrolledSidewaysThenSitsAtTheVisibleLeftEdge) {
    OxleGridScrollController horizontal;
    horizontal.attach();
    horizontal.setRange(500, 100);
    QWidget row;
    row.resize(900, 40);
    auto* copy = new QLabel(QStringLiteral("frozen"));
    auto* overlay = new OxleGridFrozenOverlay(&horizontal, 182, copy, std::nullopt, &row);
    row.show();
    EXPECT_FALSE(overlay->isVisible());

    horizontal.setOffset(120);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), QRect(120, 0, 182, 40));
    EXPECT_EQ(copy->width(), 182) << "laid out at the frozen width when no child width is given";

    overlay->setChildWidth(700);
    EXPECT_EQ(copy->width(), 700);
    EXPECT_LE(copy->parentWidget()->width(), 182) << "cut off at the frozen block";

    row.resize(900, 60);
    EXPECT_EQ(overlay->height(), 60) << "over the parent's full height";
    horizontal.setOffset(0);
    EXPECT_FALSE(overlay->isVisible());

    // A controller that no scroll view has taken counts as not scrolled.
    OxleGridScrollController loose;
    loose.setRange(500, 100);
    loose.setOffset(120);
    QWidget other;
    auto* looseOverlay = new OxleGridFrozenOverlay(&loose, 100, new QLabel, std::nullopt, &other);
    other.show();
    EXPECT_FALSE(looseOverlay->isVisible());
}
