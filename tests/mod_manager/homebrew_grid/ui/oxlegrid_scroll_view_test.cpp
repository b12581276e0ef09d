#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"

#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"
#include "support/test_support.h"
#include "widgets/controls/disable.h"

#include <QApplication>
#include <QBackingStore>
#include <QHBoxLayout>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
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

// Runs `step` and tells whether it took longer than one turn's building budget: on a loaded
// machine it can, and then the view rightly leaves entries, even those in view, to later turns.
template <class Step>
bool ranPastTheBudget(Step&& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    return clock.nsecsElapsed() > OxleGridScrollView::buildBudgetNs;
}

// A field, a list of 300 rows (each with the buttons "a" and "b" after its name, the
// buttons' clicks counted), and a field after it, in an active window.
struct KeyboardListWindow {
    QWidget window;
    QLineEdit* before = new QLineEdit;
    OxleGridScrollView* view = new OxleGridScrollView;
    QLineEdit* after = new QLineEdit;
    QStringList clicks;

    KeyboardListWindow() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(view, 1);
        column->addWidget(after);
        window.resize(600, 500);
        view->setContentWidth(300);
        setRows(1);
        window.show();
        window.activateWindow();
    }
    void setRows(std::uint64_t stamp, int insertedAbove = 0) {
        QVector<OxleGridScrollView::Entry> entries;
        for (int i = -insertedAbove; i < 300; ++i) entries.append({QString::number(i), stamp, std::nullopt, 40});
        view->setEntries(entries, [this, insertedAbove](int index) {
            const QString name = QString::number(index - insertedAbove);
            auto* row = new QWidget(view->entryParent());
            row->setObjectName(name);
            auto* line = new QHBoxLayout(row);
            // Every seventh row is higher than the others and than its estimate.
            if (index % 7 == 0) line->setContentsMargins(0, 16, 0, 16);
            line->addWidget(new QLabel(name), 1);
            for (const QString& button : {QStringLiteral("a"), QStringLiteral("b")}) {
                auto* press = new QPushButton(button);
                press->setObjectName(button);
                QObject::connect(press, &QPushButton::clicked, row, [this, name, button] { clicks << name + button; });
                line->addWidget(press);
            }
            return row;
        });
    }
    QString focusedName() const {
        QWidget* focus = QApplication::focusWidget();
        if (focus == view) return QStringLiteral("list");
        if (focus == before || focus == after)
            return focus == before ? QStringLiteral("before") : QStringLiteral("after");
        if (focus == nullptr || focus->parentWidget() == nullptr) return {};
        return focus->parentWidget()->objectName() + focus->objectName();
    }
    // The name of the current row.
    QString current() const {
        QWidget* row = view->entryWidget(view->currentEntry());
        return row != nullptr ? row->objectName() : QString();
    }
    // Whether the current row lies wholly in the view below the header area.
    bool currentInView() const {
        QWidget* row = view->entryWidget(view->currentEntry());
        if (row == nullptr) return false;
        const QRect shown(row->mapTo(view->viewport(), QPoint(0, 0)), row->size());
        return shown.top() >= view->headerAreaHeight() && shown.bottom() < view->viewport()->height();
    }
    QString firstVisibleName() const {
        QWidget* row = view->entryWidget(view->firstVisibleEntry());
        return row != nullptr ? row->objectName() : QString();
    }
};

}  // namespace

TEST(OxleGridScrollViewKeyboardTest,
     TabEntersTheListArrowsMoveBetweenRowsAndTabGoesThroughTheCurrentRowsControlsAndOut) {
    KeyboardListWindow list;
    ASSERT_TRUE(runUntil([&] { return list.window.isActiveWindow(); }));
    list.before->setFocus();
    QSignalSpy activated(list.view, &OxleGridScrollView::entryActivated);

    QTest::keyClick(list.before, Qt::Key_Tab);
    EXPECT_EQ(list.focusedName(), QStringLiteral("list")) << "the buttons of the rows are not stops of their own";
    EXPECT_EQ(list.current(), QStringLiteral("0"));
    const QRect row0(list.view->entryWidget(0)->mapTo(list.view->viewport(), QPoint(0, 0)),
                     list.view->entryWidget(0)->size());
    EXPECT_EQ(list.view->focusFrameRect(), row0) << "the focused row is framed";

    // Each key, then the row it makes current; the current row is always wholly in view.
    const struct {
        Qt::Key key;
        QString current;
    } moves[] = {{Qt::Key_Down, "1"}, {Qt::Key_Down, "2"}, {Qt::Key_Up, "1"},     {Qt::Key_End, "299"},
                 {Qt::Key_Up, "298"}, {Qt::Key_Home, "0"}, {Qt::Key_PageDown, ""}};
    // A loaded machine may build the row a key scrolled to on a later turn.
    for (const auto& move : moves) {
        QTest::keyClick(list.view, move.key);
        EXPECT_TRUE(runUntil([&] { return list.currentInView(); })) << move.key << " " << list.current().toStdString();
        if (!move.current.isEmpty()) {
            EXPECT_EQ(list.current(), move.current) << move.key;
        }
    }
    EXPECT_GT(list.current().toInt(), 5) << "a page moves by a screenful";
    for (int i = 0; i < 40; ++i) QTest::keyClick(list.view, Qt::Key_Down);
    EXPECT_TRUE(runUntil([&] { return list.currentInView(); }));
    const QString current = list.current();
    EXPECT_FALSE(list.view->focusFrameRect().isEmpty());

    QTest::keyClick(list.view, Qt::Key_Space);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), list.view->currentEntry());

    // Tab: the current row's buttons left to right, framed, then out of the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(list.focusedName(), current + QStringLiteral("a"));
    EXPECT_TRUE(list.view->focusFrameRect().contains(QRect(
        QApplication::focusWidget()->mapTo(list.view->viewport(), QPoint(0, 0)), QApplication::focusWidget()->size())));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(list.focusedName(), current + QStringLiteral("b"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(runUntil([&] { return list.clicks.size() == 2; }));
    EXPECT_EQ(list.clicks, (QStringList{current + "b", current + "b"})) << "Space and Enter press the focused button";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(list.focusedName(), QStringLiteral("after"));
    EXPECT_TRUE(list.view->focusFrameRect().isEmpty());

    // Shift+Tab comes back to the list on the same row, then to the field before it.
    QTest::keyClick(list.after, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(list.focusedName(), QStringLiteral("list"));
    EXPECT_EQ(list.current(), current);
    QTest::keyClick(list.view, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(list.focusedName(), QStringLiteral("before"));

    // An arrow key on a button moves to the next row, with the focus on the list again.
    QTest::keyClick(list.before, Qt::Key_Tab);
    QTest::keyClick(list.view, Qt::Key_Tab);
    EXPECT_EQ(list.focusedName(), current + QStringLiteral("a"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(list.focusedName(), QStringLiteral("list"));
    EXPECT_EQ(list.current(), QString::number(current.toInt() + 1));
}

TEST(OxleGridScrollViewKeyboardTest, ARowBuiltAgainKeepsTheFocusOnTheControlInItsPlace) {
    KeyboardListWindow list;
    ASSERT_TRUE(runUntil([&] { return list.window.isActiveWindow(); }));
    list.before->setFocus();
    QTest::keyClick(list.before, Qt::Key_Tab);
    for (int i = 0; i < 3; ++i) QTest::keyClick(list.view, Qt::Key_Down);
    QTest::keyClick(list.view, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(list.focusedName(), QStringLiteral("3b"));
    const QPointer<QWidget> old = QApplication::focusWidget();

    list.setRows(2);
    EXPECT_TRUE(runUntil([&] {
        return QApplication::focusWidget() != old && list.focusedName() == QStringLiteral("3b");
    })) << list.focusedName().toStdString();
    // Scrolled away, the list keeps the focus and the user's position; scrolled back, the control
    // has it again, and nothing scrolls by itself.
    list.view->vertical()->setOffset(list.view->entryRect(150).top() - list.view->headerAreaHeight());
    ASSERT_EQ(list.firstVisibleName(), QStringLiteral("150"));
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(list.focusedName(), QStringLiteral("list"));
    EXPECT_EQ(list.firstVisibleName(), QStringLiteral("150"));
    list.view->vertical()->setOffset(0);
    EXPECT_TRUE(runUntil([&] { return list.focusedName() == QStringLiteral("3b"); }))
        << list.focusedName().toStdString();
    EXPECT_EQ(list.view->vertical()->offset(), 0);
}

TEST(OxleGridScrollViewKeyboardTest, NewEntriesKeepTheFirstVisibleRowWhereverRowsAreAddedOrBuiltAgain) {
    // Every seventh row is taller than its estimate: pixels alone would drift.
    const struct {
        std::uint64_t stamp;
        int insertedAbove;
    } changes[] = {{1, 0}, {2, 0}, {3, 4}, {3, 4}, {4, 0}};
    KeyboardListWindow list;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    list.view->vertical()->setOffset(list.view->entryRect(220).top() - list.view->headerAreaHeight() + 10);
    ASSERT_TRUE(runUntil([&] { return list.firstVisibleName() == QStringLiteral("220"); }));
    // The user's own scroll is what the view keeps.
    list.view->vertical()->scrollBy(5);
    const int past =
        list.view->vertical()->offset() - (list.view->entryRect(220).top() - list.view->headerAreaHeight());
    for (const auto& change : changes) {
        list.setRows(change.stamp, change.insertedAbove);
        QCoreApplication::processEvents();
        EXPECT_EQ(list.firstVisibleName(), QStringLiteral("220")) << change.stamp << " " << change.insertedAbove;
        EXPECT_EQ(list.view->vertical()->offset() -
                      (list.view->entryRect(list.view->firstVisibleEntry()).top() - list.view->headerAreaHeight()),
                  past);
    }
    // At the top the list stays at the top: rows added above show.
    list.view->vertical()->setOffset(0);
    list.setRows(5, 2);
    EXPECT_EQ(list.view->vertical()->offset(), 0);
}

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
    EXPECT_NE(view.entryWidget(9), nullptr);
    EXPECT_EQ(view.entryWidget(11), nullptr) << "the rows below the view wait for the first frame";
    ScrollViewPaintWatch drawn(view.viewport());
    for (int turn = 0; turn < 200 && !drawn.seen; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(drawn.seen);
    EXPECT_TRUE(runUntil([&] { return view.entryWidget(11) != nullptr; })) << "and follow it";

    const bool scrollRanLong = ranPastTheBudget([&] { view.vertical()->setOffset(120 * 40); });
    for (const int index : {120, 129}) EXPECT_TRUE(view.entryWidget(index) != nullptr || scrollRanLong) << index;
    for (const int index : {118, 131}) EXPECT_EQ(view.entryWidget(index), nullptr) << index;
    const auto aroundBuilt = [&] { return view.entryWidget(118) != nullptr && view.entryWidget(131) != nullptr; };
    const bool turnRanLong = ranPastTheBudget([] { QCoreApplication::processEvents(); });
    EXPECT_TRUE(aroundBuilt() || scrollRanLong || turnRanLong);
    EXPECT_TRUE(runUntil(aroundBuilt));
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
            if (bar != nullptr) {
                EXPECT_EQ(bar->isVisible(), c.shownWhenNothingScrolls);
            }
        }
        view.setContentWidth(2000);
        view.setEntries(scrollViewEntries(200, 40), countingBuilder(built));
        for (QScrollBar* bar : bars) {
            if (bar != nullptr) {
                EXPECT_EQ(bar->isVisible(), c.shownWhenSomethingScrolls);
            }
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

TEST(OxleGridScrollViewKeyboardTest, TabPassesOverAControlItsWrapperSwitchedOff) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* view = new OxleGridScrollView;
    auto* after = new QLineEdit;
    column->addWidget(view, 1);
    column->addWidget(after);
    window.resize(500, 300);
    int pressed = 0;
    view->setEntries({{QStringLiteral("row"), 1, std::nullopt, 40}}, [&](int) {
        auto* row = new QWidget(view->entryParent());
        auto* line = new QHBoxLayout(row);
        auto* open = new QPushButton(QStringLiteral("open"));
        open->setObjectName(QStringLiteral("open"));
        auto* dimmed = new QPushButton(QStringLiteral("enable"));
        QObject::connect(dimmed, &QPushButton::clicked, row, [&pressed] { ++pressed; });
        line->addWidget(open);
        line->addWidget(new Disable(dimmed, /*isEnabled=*/false));
        return row;
    });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(runUntil([&] { return window.isActiveWindow(); }));
    view->setFocus(Qt::TabFocusReason);

    ASSERT_EQ(view->entryControls(0).size(), 1);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("open"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "the dimmed button is no stop";
    EXPECT_EQ(pressed, 0);
}

TEST(OxleGridScrollViewKeyboardTest, ScrolledSidewaysTabStopsOnTheFrozenCopyAndNotOnTheColumnsItHides) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* view = new OxleGridScrollView;
    auto* after = new QLineEdit;
    column->addWidget(view, 1);
    column->addWidget(after);
    after->setObjectName(QStringLiteral("after"));
    window.resize(500, 300);
    OxleGridScrollController horizontal;
    horizontal.attach();
    horizontal.setRange(900, 400);
    horizontal.setOffset(120);
    const auto button = [](const char* name, QWidget* parent, int x) {
        auto* made = new QPushButton(QString::fromLatin1(name), parent);
        made->setObjectName(QString::fromLatin1(name));
        made->setGeometry(x, 5, 60, 30);
        return made;
    };
    view->setEntries({{QStringLiteral("row"), 1, std::nullopt, 40}}, [&](int) {
        auto* row = new QWidget(view->entryParent());
        row->setFixedSize(900, 40);
        button("frozen", row, 10);    // the frozen column, scrolled out to the left
        button("beneath", row, 200);  // a scrolling column under the overlay
        button("beyond", row, 400);   // in view to the right of the overlay
        auto* copy = new QWidget;
        button("frozenCopy", copy, 10);
        new OxleGridFrozenOverlay(&horizontal, 182, copy, std::nullopt, row);
        return row;
    });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(runUntil([&] { return window.isActiveWindow(); }));
    view->setFocus(Qt::TabFocusReason);

    QStringList stops;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(stops, (QStringList{"frozenCopy", "beyond", "after"}));

    // Not scrolled, the copy is gone and the frozen column is the stop again.
    horizontal.setOffset(0);
    view->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("frozen"));
}

namespace {

// At every frame of the viewport: whether each entry in view had its widget, shown, of the
// entry's current stamp (the builder names it in the label's text).
class ScrollViewFrameCheck final : public QObject {
public:
    ScrollViewFrameCheck(OxleGridScrollView& view, const std::uint64_t& stamp) : view_(view), stamp_(stamp) {
        view.viewport()->installEventFilter(this);
    }
    int frames = 0;
    QStringList faults;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        ++frames;
        const int top = view_.vertical()->offset() + view_.headerAreaHeight();
        const int bottom = view_.vertical()->offset() + view_.viewport()->height();
        for (int index = 0; index < view_.entryCount(); ++index) {
            const QRect rect = view_.entryRect(index);
            if (rect.bottom() < top || rect.top() >= bottom) continue;
            const auto* label = qobject_cast<QLabel*>(view_.entryWidget(index));
            if (label == nullptr || !label->isVisible()) {
                faults << QStringLiteral("frame %1: row %2 empty").arg(frames).arg(index);
            } else if (!label->text().endsWith(QStringLiteral("@%1").arg(stamp_))) {
                faults << QStringLiteral("frame %1: row %2 stale (%3)").arg(frames).arg(index).arg(label->text());
            }
        }
        return false;
    }

private:
    OxleGridScrollView& view_;
    const std::uint64_t& stamp_;
};

// 400 rows of 40 pixels, all of one stamp.
QVector<OxleGridScrollView::Entry> stampedRows(std::uint64_t stamp) {
    QVector<OxleGridScrollView::Entry> made;
    for (int i = 0; i < 400; ++i) made.append({QStringLiteral("row%1").arg(i), stamp, 40, 40});
    return made;
}

// Rows 40 high named by their index and the stamp they were built for ("12@3"), each taking
// `costNs` to build; `built` (when given) counts them.
OxleGridScrollView::EntryBuilder stampedBuilder(const std::uint64_t& stamp, int* built = nullptr, qint64 costNs = 0) {
    return [&stamp, built, costNs](int index) {
        if (built != nullptr) ++*built;
        QElapsedTimer cost;
        cost.start();
        while (cost.nsecsElapsed() < costNs) {}
        auto* label = new QLabel(QStringLiteral("%1@%2").arg(index).arg(stamp));
        label->setFixedHeight(40);
        return label;
    };
}

}  // namespace

TEST(OxleGridScrollViewTest, EveryFrameShowsEveryRowInViewBuiltEvenWhenRowsAreSlowToBuild) {
    OxleGridScrollView view;
    view.resize(600, 830);
    view.setContentWidth(300);
    std::uint64_t stamp = 1;
    int rows = 400;
    // Rows that take 3 ms each: a view of 20 costs more than one turn's building budget.
    const auto slowBuilder = stampedBuilder(stamp, nullptr, 3'000'000);
    const auto entries = [&] {
        QVector<OxleGridScrollView::Entry> made;
        for (int i = 0; i < rows; ++i) made.append({QStringLiteral("mod%1").arg(i), stamp, 40, 40});
        return made;
    };
    view.setEntries(entries(), slowBuilder);
    view.show();
    ScrollViewFrameCheck check(view, stamp);
    const auto nextFrame = [&] {
        const int seen = check.frames;
        view.viewport()->update();
        for (int turn = 0; turn < 500 && check.frames == seen; ++turn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_GT(check.frames, seen);
    };
    nextFrame();

    // Results arriving: every row shows something new, batch after batch.
    for (int batch = 0; batch < 3; ++batch) {
        ++stamp;
        view.setEntries(entries(), slowBuilder);
        nextFrame();
    }
    // A new list (an install): another row count, then scrolled far and given a new list again.
    ++stamp;
    rows = 401;
    view.setEntries(entries(), slowBuilder);
    nextFrame();
    view.vertical()->setOffset(300 * 40);
    nextFrame();
    ++stamp;
    view.setEntries(entries(), slowBuilder);
    nextFrame();
    // The rows around the view follow on later turns.
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    nextFrame();

    EXPECT_GE(check.frames, 8);
    EXPECT_TRUE(check.faults.isEmpty()) << check.faults.join(QLatin1Char('\n')).toStdString();
}

// The rows of a new list that takes several turns to build stay out of sight: the window keeps
// showing the old rows (painted blue) until every row in view is built (red), then shows those.
TEST(OxleGridScrollViewTest, WhileTheRowsInViewAreBuiltTheWindowShowsTheLastFrame) {
    OxleGridScrollView view;
    view.resize(600, 830);
    view.setContentWidth(300);
    std::uint64_t stamp = 1;
    const auto builder = [&stamp](int index) {
        auto* label = new QLabel(QStringLiteral("%1@%2").arg(index).arg(stamp));
        label->setFixedHeight(40);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, stamp == 1 ? QColor(Qt::blue) : QColor(Qt::red));
        label->setPalette(palette);
        return label;
    };
    view.setEntries(stampedRows(stamp), builder);
    view.show();
    ScrollViewFrameCheck check(view, stamp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return check.frames > 0; }, 30000));
    // What the window shows at the right end of the first row, where its label paints no text.
    const auto shown = [&view] {
        view.repaint();
        const auto* painted = static_cast<const QImage*>(view.backingStore()->paintDevice());
        const QPoint at = view.viewport()->mapTo(view.window(), QPoint(280, view.headerAreaHeight() + 20));
        return painted->pixelColor(at * painted->devicePixelRatio());
    };
    ASSERT_EQ(shown(), QColor(Qt::blue));

    // A list whose ordering took the whole turn: one row now, the rest on later turns.
    ++stamp;
    view.setEntries(stampedRows(stamp), builder, 1'000'000'000);
    ASSERT_TRUE(view.isHoldingFrame());
    const auto* first = qobject_cast<QLabel*>(view.entryWidget(0));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->text().endsWith(QStringLiteral("@2"))) << "the first row is built for the new list";
    EXPECT_EQ(shown(), QColor(Qt::blue)) << "the window still shows the old frame";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isHoldingFrame(); }, 30000));
    EXPECT_EQ(shown(), QColor(Qt::red));
    EXPECT_TRUE(check.faults.isEmpty()) << check.faults.join(QLatin1Char('\n')).toStdString();
}

TEST(OxleGridScrollViewTest, TimeTheCallerSpentOnAChangeLeavesTheRowsToTheNextTurns) {
    OxleGridScrollView view;
    view.resize(600, 830);
    view.setContentWidth(300);
    std::uint64_t stamp = 1;
    int built = 0;
    const auto builder = stampedBuilder(stamp, &built);
    view.setEntries(stampedRows(stamp), builder);
    view.show();
    ScrollViewFrameCheck check(view, stamp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return check.frames > 0; }, 30000));
    const int inView = (830 - view.headerAreaHeight()) / 40;

    // A change that cost nothing before it: the rows in view are built at once.
    ++stamp;
    built = 0;
    const bool firstRanLong = ranPastTheBudget([&] { view.setEntries(stampedRows(stamp), builder); });
    EXPECT_TRUE(built >= inView || firstRanLong) << built;

    // A change whose list took the whole turn to order: one row now, the others on later turns,
    // and no frame shows the view half built meanwhile.
    ++stamp;
    built = 0;
    view.setEntries(stampedRows(stamp), builder, 1'000'000'000);
    EXPECT_EQ(built, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int index = 0; index < inView; ++index) {
                const auto* label = qobject_cast<QLabel*>(view.entryWidget(index));
                if (label == nullptr || !label->text().endsWith(QStringLiteral("@%1").arg(stamp))) return false;
            }
            return true;
        },
        30000));
    const int seen = check.frames;
    view.viewport()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return check.frames > seen; }, 30000));
    EXPECT_TRUE(check.faults.isEmpty()) << check.faults.join(QLatin1Char('\n')).toStdString();

    // The time is charged to that change only: the next one builds the rows in view at once.
    ++stamp;
    built = 0;
    const bool lastRanLong = ranPastTheBudget([&] { view.setEntries(stampedRows(stamp), builder); });
    EXPECT_TRUE(built >= inView || lastRanLong) << built;
}

// Rows each slower to build than a turn's budget (as the mods page's rows are on a busy machine)
// and taller than their estimate: a key that makes the last row current leaves most rows in view
// to later turns, and measuring them moves that row.
TEST(OxleGridScrollViewTest, ARowAKeyMadeCurrentIsWhollyInViewOnceTheSlowRowsAroundItAreMeasured) {
    OxleGridScrollView view;
    view.resize(600, 430);
    view.setContentWidth(300);
    QVector<OxleGridScrollView::Entry> entries;
    for (int i = 0; i < 300; ++i) entries.append({QString::number(i), 1, std::nullopt, 40});
    std::uint64_t stamp = 1;
    const auto slow = stampedBuilder(stamp, nullptr, OxleGridScrollView::buildBudgetNs + 5'000'000);
    view.setEntries(entries, [&slow](int index) {
        QWidget* row = slow(index);
        row->setFixedHeight(60);
        return row;
    });
    view.show();
    ScrollViewPaintWatch drawn(view.viewport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.seen; }, 30000));

    const auto lastWhollyInView = [&] {
        QWidget* row = view.entryWidget(299);
        if (row == nullptr || view.isHoldingFrame()) return false;
        const QRect shown(row->mapTo(view.viewport(), QPoint(0, 0)), row->size());
        return shown.top() >= view.headerAreaHeight() && shown.bottom() < view.viewport()->height();
    };
    QTest::keyClick(&view, Qt::Key_End);
    ASSERT_EQ(view.currentEntry(), 299);
    EXPECT_TRUE(QTest::qWaitFor(lastWhollyInView, 30000));
    // The rows above the view follow; measuring them moves the current row no more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.entryWidget(view.firstVisibleEntry() - 1) != nullptr; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(lastWhollyInView());
}

// As the mods page starts: the view is drawn empty, then the list comes with rows that are slow
// to build. The rows in view are built at once, whatever they cost, and the next frame shows
// them without holding the empty one; the rows around the view follow that frame. Once rows have
// been shown, a new list is built within the budget again behind the held frame.
TEST(OxleGridScrollViewTest, AViewDrawnEmptyBuildsItsFirstRowsInViewInOnePassAndTheRowsAroundThemAfterTheFrame) {
    OxleGridScrollView view;
    view.resize(600, 830);
    view.setContentWidth(300);
    std::uint64_t stamp = 1;
    int built = 0;
    const auto slowBuilder = stampedBuilder(stamp, &built, 3'000'000);
    view.setEntries({}, slowBuilder);
    view.show();
    ScrollViewFrameCheck check(view, stamp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return check.frames > 0; }, 30000));
    const int inView = (830 - view.headerAreaHeight()) / 40;
    const auto* held = view.viewport()->findChild<QWidget*>(QStringLiteral("oxleGridHeldFrame"));
    ASSERT_NE(held, nullptr);

    // 20 rows of 3 ms: three times one turn's budget.
    view.setEntries(stampedRows(stamp), slowBuilder);
    EXPECT_FALSE(view.isHoldingFrame());
    EXPECT_FALSE(held->isVisible()) << "no copy of the empty frame is laid over the view";
    EXPECT_EQ(built, inView) << "the rows in view, and only those, are built in this turn";
    for (int index = 0; index < inView; ++index) EXPECT_NE(view.entryWidget(index), nullptr) << index;

    // What the first frame after the list finds of the rows below the view.
    struct FirstFrame final : QObject {
        OxleGridScrollView* view = nullptr;
        int below = 0;
        std::optional<bool> bandBuilt;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !bandBuilt) bandBuilt = view->entryWidget(below) != nullptr;
            return false;
        }
    } firstFrame;
    firstFrame.view = &view;
    firstFrame.below = inView;
    view.viewport()->installEventFilter(&firstFrame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstFrame.bandBuilt.has_value(); }, 30000));
    EXPECT_FALSE(*firstFrame.bandBuilt) << "the frame with the rows in view comes before the rows around them";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.entryWidget(inView + 2) != nullptr; }, 30000));
    EXPECT_TRUE(check.faults.isEmpty()) << check.faults.join(QLatin1Char('\n')).toStdString();

    // The view now shows rows: the next list is built over turns behind its last frame.
    const int seen = check.frames;
    view.viewport()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return check.frames > seen; }, 30000));
    ++stamp;
    view.setEntries(stampedRows(stamp), slowBuilder);
    EXPECT_TRUE(view.isHoldingFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isHoldingFrame(); }, 30000));
    EXPECT_TRUE(check.faults.isEmpty()) << check.faults.join(QLatin1Char('\n')).toStdString();
}

namespace {

// Counts the widgets below a view that are shown on their own while their parent already shows
// (not as part of the parent's show, which sends the parent its Show event after its children's):
// each such show makes Qt look the pointer up (an X round trip) when it is over the window.
// The copy of the last frame a slow turn lays over the view is no row and is not counted.
class ShownOnTheirOwn final : public QObject {
public:
    explicit ShownOnTheirOwn(OxleGridScrollView* root)
        : root_(root), heldFrame_(root->viewport()->findChild<QWidget*>(QStringLiteral("oxleGridHeldFrame"))) {
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (widget->isVisible()) shown_.insert(widget);
        }
        shown_.insert(root);
        qApp->installEventFilter(this);
    }
    ~ShownOnTheirOwn() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show: shown_.insert(widget); break;
        case QEvent::Hide: shown_.remove(widget); break;
        case QEvent::ShowToParent:
            if (widget != heldFrame_ && root_->isAncestorOf(widget) && widget->isVisible() &&
                shown_.contains(widget->parentWidget()))
                ++count;
            break;
        default: break;
        }
        return false;
    }

private:
    QWidget* root_;
    QWidget* heldFrame_;
    QSet<QObject*> shown_;
};

// Rows of a name and two buttons, the widgets a grid row has.
OxleGridScrollView::EntryBuilder rowOfControls(OxleGridScrollView& view) {
    return [&view](int index) {
        auto* row = new QWidget(view.entryParent());
        row->setObjectName(QString::number(index));
        auto* line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QString::number(index)), 1);
        line->addWidget(new QPushButton(QStringLiteral("a")));
        line->addWidget(new QPushButton(QStringLiteral("b")));
        return row;
    };
}

// The entry widget the pointer at `at` (in the viewport) would reach, or null.
QWidget* entryAt(OxleGridScrollView& view, QPoint at) {
    for (QWidget* widget = view.viewport()->childAt(at); widget != nullptr; widget = widget->parentWidget()) {
        for (const int index : view.builtEntries()) {
            if (view.entryWidget(index) == widget) return widget;
        }
    }
    return nullptr;
}

// A view with room for 10 rows below its header, shown with no entries yet.
bool showViewWithoutEntries(OxleGridScrollView& view) {
    view.resize(600, 430);
    view.setContentWidth(300);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

}  // namespace

TEST(OxleGridScrollViewTest, RowsPlacedTogetherShowAsOneWhetherFirstOrBuiltWhileScrolling) {
    OxleGridScrollView view;
    ASSERT_TRUE(showViewWithoutEntries(view));

    ShownOnTheirOwn shown(&view);
    view.setEntries(scrollViewEntries(5000, 40), rowOfControls(view));
    ASSERT_GE(view.builtEntries().size(), 10);
    EXPECT_LE(shown.count, 1) << "the first rows";
    for (const int index : view.builtEntries()) EXPECT_TRUE(view.entryWidget(index)->isVisible()) << index;

    for (const int offset : {120 * 40, 121 * 40 + 7, 2000 * 40}) {
        shown.count = 0;
        view.vertical()->setOffset(offset);
        EXPECT_LE(shown.count, 1) << offset;
        const int first = view.firstVisibleEntry();
        ASSERT_NE(view.entryWidget(first), nullptr) << offset;
        EXPECT_TRUE(view.entryWidget(first)->isVisible()) << offset;
        EXPECT_EQ(entryAt(view, QPoint(100, scrollViewVisibleTop(view, first) + 20)), view.entryWidget(first));
        QCoreApplication::processEvents();
    }
}

TEST(OxleGridScrollViewTest, ARowNewAmongKeptOnesTakesThePointerOnlyOverItselfAndTheKeptOnesStillTakeIt) {
    OxleGridScrollView view;
    ASSERT_TRUE(showViewWithoutEntries(view));
    view.setEntries(scrollViewEntries(20, 40), rowOfControls(view));
    QWidget* kept = view.entryWidget(2);
    ASSERT_NE(kept, nullptr);

    // Two new rows built in one pass, one each side of a kept one.
    QVector<OxleGridScrollView::Entry> entries = scrollViewEntries(20, 40);
    entries.insert(3, {QStringLiteral("new after"), 1, 40, 40});
    entries.insert(2, {QStringLiteral("new before"), 1, 40, 40});
    view.setEntries(entries, rowOfControls(view));
    ASSERT_EQ(view.entryWidget(3), kept);
    for (const int index : {0, 1, 2, 3, 4, 5, 8}) {
        QWidget* row = view.entryWidget(index);
        ASSERT_NE(row, nullptr) << index;
        EXPECT_EQ(entryAt(view, QPoint(100, scrollViewVisibleTop(view, index) + 20)), row) << index;
    }

    // A click on the kept row's button reaches it.
    QPushButton* button = kept->findChild<QPushButton*>();
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(view.window()->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(view.window(), button->rect().center()));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(OxleGridScrollViewTest, ARowPlacedUnderARestingPointerIsUnderItAndLosesItWhenThePointerMoves) {
    OxleGridScrollView view;
    ASSERT_TRUE(showViewWithoutEntries(view));
    const QPoint resting(100, OxleGridScrollView::headerHeight + 2 * 40 + 20);
    QCursor::setPos(view.viewport()->mapToGlobal(resting));
    QTest::mouseMove(view.window()->windowHandle(), view.viewport()->mapTo(view.window(), resting));
    QCoreApplication::processEvents();

    view.setEntries(scrollViewEntries(5000, 40), rowOfControls(view));
    ASSERT_NE(view.entryWidget(2), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.entryWidget(2)->underMouse(); }));
    EXPECT_FALSE(view.entryWidget(1)->underMouse());

    // Scrolled far, the rows built there are placed under the pointer too.
    view.vertical()->setOffset(3000 * 40);
    ASSERT_NE(view.entryWidget(3002), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.entryWidget(3002)->underMouse(); }));

    const QPoint moved = resting + QPoint(0, 40);
    QCursor::setPos(view.viewport()->mapToGlobal(moved));
    QTest::mouseMove(view.window()->windowHandle(), view.viewport()->mapTo(view.window(), moved));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.entryWidget(3003)->underMouse(); }));
    EXPECT_FALSE(view.entryWidget(3002)->underMouse());
}
