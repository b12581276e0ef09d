/*
 * Drives the tips page the way a user does: it loads a game folder with one mod, builds the page
 * over it, then clicks, types and opens menus, and compares the result with the cards, the
 * controller's state and the tips file on disk. The fixture waits until the grid has built its
 * four cards, so the lookup and menu helpers start from a filled page. Hiding and restoring finish
 * later than the click, so the tests wait for the controller's hidden tips to change before they
 * read the file.
 */
#include "tips/ui/tips_page.h"

#include "mod_manager/ui/mod_menus_test_support.h"
#include "tips/tips_test_support.h"
#include "tips/ui/tip_card_view.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/controls_test_support.h"

#include "widgets/layout/viewer_toolbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Has to match the long tip in SetUp()'s JSON character for character: card() compares whole
// texts, and the expected file entries are put together from this constant.
constexpr const char* kLongTip =
    "The first and longest tip, which goes on for a while so that a narrow card has to wrap it over several lines "
    "of text";

// Both events go straight to the given widget, so what lies at that screen position plays no part.
// sendEvent() returns after the handling, so no event loop turn is needed in between.
void tipsPageClick(QWidget* widget, QPoint at) {
    const QPointF point(at);
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The second button argument is what is still held after the event, so it is the left button
    // for the press and none for the release.
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class TipsPageTest : public TipsFixture {
protected:
    void SetUp() override {
        TipsFixture::SetUp();
        // The four tips are four ways to give a weight: a number, a bare string without any, a
        // zero written as a string, and an object without the field. A missing weight counts as 1.
        addTipsVariant(
            "Alpha", "alpha", "1.0",
            R"({"tips": [{"freq": 3, "tip": "The first and longest tip, which goes on for a while so that a narrow card has to wrap it over several lines of text"}, "Second tip", {"freq": "0", "tip": "Never"}, {"tip": "Plain"}]})");
        writeEnabledMods({"alpha"});
        start();
        loaded();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        page = new TipsPage(*container, window.get());
        page->resize(1000, 700);
        window->show();
        // The grid fills some time after the page is made. A fatal failure in SetUp() also keeps
        // the test body from running on an incomplete grid.
        ASSERT_TRUE(waitUntil([&] { return page->grid()->builtCards().size() == 4; }));
    }
    void TearDown() override {
        // The window deletes the page with it. This has to come before the base class's teardown,
        // because the page was built on the fixture's container.
        window.reset();
        TipsFixture::TearDown();
    }
    // Finds a card by its exact text among the cards built at this moment. A miss records a
    // failure and returns null, which does not end the test by itself.
    TipCardView* card(const QString& text) {
        for (TipCardView* card : page->grid()->builtCards()) {
            if (card->tip().tipObj.tip == text) return card;
        }
        ADD_FAILURE() << "no card " << text.toStdString();
        return nullptr;
    }
    // Chooses the item of the card's menu labelled `label`.
    void chooseFromMenu(TipCardView* target, const QString& label) {
        auto* region = target->findChild<ContextMenuRegion*>();
        ASSERT_NE(region, nullptr);
        // openAt() gets a point in the window's coordinates, hence the mapping from the card's
        // centre. The QPointer turns null when the route is destroyed, and the wait after the
        // click depends on that.
        QPointer<ContextMenuRoute> route = region->openAt(target->mapTo(target->window(), target->rect().center()));
        ASSERT_TRUE(route && route->menuWidget());
        // The row is looked up and clicked only after the menu has its final position.
        ASSERT_TRUE(runUntil([&] { return route && route->menuWidget()->state().isPositionVerified(); }));
        ContextMenuState& state = route->menuWidget()->state();
        for (const auto& entry : state.menu().entries) {
            // Entries that are not plain items give null here and are passed over.
            auto* item = dynamic_cast<MenuItem*>(entry.get());
            if (!item || item->label != label) continue;
            QWidget* row = state.entryView(entry.get());
            ASSERT_NE(row, nullptr);
            tipsPageClick(row, row->rect().center());
            // Returning only when the route is gone means that no open menu is left over for the
            // caller's next step.
            ASSERT_TRUE(runUntil([&] { return route.isNull(); }));
            return;
        }
        ADD_FAILURE() << "no menu item " << label.toStdString();
    }
    // Reads the labels from the menu's entries and not from drawn rows, so it need not wait for
    // the position. The route is then popped without a value, so no item is chosen.
    QStringList menuLabels(TipCardView* target) {
        auto* region = target->findChild<ContextMenuRegion*>();
        QPointer<ContextMenuRoute> route = region->openAt(target->mapTo(target->window(), target->rect().center()));
        QStringList labels;
        for (const auto& entry : route->menuWidget()->state().menu().entries) {
            if (auto* item = dynamic_cast<MenuItem*>(entry.get())) labels << item->label;
        }
        route->pop(std::nullopt);
        return labels;
    }

    // Every card shown is tall enough for its wrapped text and its rows.
    void expectCardsUnclipped() {
        for (TipCardView* shown : page->grid()->builtCards()) {
            // With wrapped text the height needed depends on the width, so the layout is asked for
            // the card's present width. Without such a dependency its minimum height is the
            // measure.
            const int needed = shown->layout()->hasHeightForWidth()
                                   ? shown->layout()->totalHeightForWidth(shown->width())
                                   : shown->layout()->totalMinimumSize().height();
            EXPECT_GE(shown->height(), needed) << shown->tip().tipObj.tip.value_or("-").toStdString();
        }
    }

    // Owns the page below, which is a plain pointer into it.
    std::unique_ptr<QWidget> window;
    TipsPage* page = nullptr;
};

TEST_F(TipsPageTest, HidingAndRestoringTheSelectionWithClicksChangesTheModsFile) {
    QPushButton* hide = page->hideButton();
    EXPECT_FALSE(hide->isEnabled());
    // A click near the card's corner and a click on a checkbox both select, and the two add up to
    // one selection.
    QTest::mouseClick(card("Second tip"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(card(kLongTip)->checkbox(), Qt::LeftButton);
    ASSERT_TRUE(hide->isEnabled());
    EXPECT_EQ(hide->text(), QStringLiteral("Hide Selected"));
    QTest::mouseClick(hide, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return container->read(tipsPageControllerProvider).hiddenTips.size() == 2; }));
    // Hiding writes weight 0 and keeps the old one beside it: 3 becomes 0/3, and the bare string,
    // which counts as 1, becomes 0/1. The two tips not selected get no original weight.
    EXPECT_EQ(entries("Alpha"),
              (QStringList{QString::fromUtf8(kLongTip) + "=0/3", "Second tip=0/1", "Never=0/-", "Plain=1/-"}));
    // Hiding also empties the selection, so the button has nothing left to act on.
    EXPECT_FALSE(hide->isEnabled());

    // Shown again, both hidden and selected: the button restores them.
    page->showHiddenToggle()->toggleRequested(true);
    ASSERT_TRUE(waitUntil([&] { return page->grid()->builtCards().size() == 4; }));
    EXPECT_EQ(card("Second tip")->freqLabel()->text(), QStringLiteral("Freq: (hidden)"));
    QTest::mouseClick(card("Second tip"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(hide->text(), QStringLiteral("Unhide Selected"));
    QTest::mouseClick(card("Plain"), Qt::LeftButton, {}, QPoint(5, 5));
    // One of two hidden: hiding wins.
    EXPECT_EQ(hide->text(), QStringLiteral("Hide Selected"));
    // A second click takes the card out of the selection, which leaves hidden tips only.
    QTest::mouseClick(card("Plain"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(card(kLongTip), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(hide->text(), QStringLiteral("Unhide Selected"));
    QTest::mouseClick(hide, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return container->read(tipsPageControllerProvider).hiddenTips.isEmpty(); }));
    // Restoring moves the original weight back and drops the copy, so 0/3 reads 3/- again.
    EXPECT_EQ(entries("Alpha"),
              (QStringList{QString::fromUtf8(kLongTip) + "=3/-", "Second tip=1/-", "Never=0/-", "Plain=1/-"}));
    // An empty list means that the store's file exists without keys. A missing file would give
    // "(no file)".
    EXPECT_EQ(storedOnDisk(), QStringList());
}

TEST_F(TipsPageTest, TheMenusHideOnAnUnselectedCardHidesTheSelectionToo) {
    QTest::mouseClick(card("Second tip"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(card("Second tip")->isSelected());
    chooseFromMenu(card("Plain"), QStringLiteral("Hide"));
    ASSERT_TRUE(waitUntil([&] { return container->read(tipsPageControllerProvider).hiddenTips.size() == 2; }));
    // The entries keep the file's order, so "Plain" is last and "Second tip" has index 1.
    EXPECT_EQ(entries("Alpha").last(), QStringLiteral("Plain=0/1"));
    EXPECT_EQ(entries("Alpha")[1], QStringLiteral("Second tip=0/1"));
    EXPECT_EQ(storedOnDisk().size(), 2);
}

TEST_F(TipsPageTest, CardsShowTheWeightAndDimAnAuthorsZero) {
    EXPECT_EQ(card("Plain")->freqLabel()->text(), QStringLiteral("Freq: 1"));
    EXPECT_EQ(card(kLongTip)->freqLabel()->text(), QStringLiteral("Freq: 3"));
    // A zero from the mod's author is not a hidden tip: the card stays in the grid, shows the
    // number, and its menu still offers Hide.
    TipCardView* never = card("Never");
    EXPECT_EQ(never->freqLabel()->text(), QStringLiteral("Freq: 0"));
    EXPECT_TRUE(never->isDimmed());
    EXPECT_FALSE(never->isHidden());
    EXPECT_FALSE(card("Plain")->isDimmed());
    EXPECT_EQ(menuLabels(never), (QStringList{"Hide", "Open Folder"}));
    // Longest first.
    EXPECT_EQ(page->grid()->builtCards().first()->tip().tipObj.tip, QString::fromUtf8(kLongTip));
    EXPECT_EQ(page->toolbar()->headingText(), QStringLiteral("4 Tips"));
}

TEST_F(TipsPageTest, TheSearchAndTheGroupingChangeWhatShows) {
    expectCardsUnclipped();
    // Narrow enough for one column, the texts wrap more.
    page->resize(330, 700);
    // The resize reaches the cards later, so the heights are measured only when a card has become
    // narrower.
    ASSERT_TRUE(waitUntil([&] { return page->grid()->builtCards().first()->width() < 330; }));
    expectCardsUnclipped();
    page->resize(1000, 700);
    QTest::keyClicks(page->searchBox()->field(), QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return page->grid()->builtCards().size() == 1; }));
    EXPECT_EQ(page->toolbar()->headingText(), QStringLiteral("4 Tips (1 shown)"));
    // The keys are added to the text already there, so the search is now for "secondzzz".
    QTest::keyClicks(page->searchBox()->field(), QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return page->messageText() == QStringLiteral("No tips (or mods) found."); }));
    page->searchBox()->field()->clear();
    // Sets the empty query on the controller as well, so the next step does not depend on how the
    // field passes on a cleared text.
    container->notifier(tipsPageControllerProvider).setSearchQuery(QString());
    container->notifier(tipsPageControllerProvider).setGrouping(TipsGrouping::mod);
    ASSERT_TRUE(waitUntil([&] { return page->grid()->builtCards().size() == 4; }));
    EXPECT_EQ(page->groupingButton()->text(), QStringLiteral("Group By Mod"));
    expectCardsUnclipped();
    bool header = false;
    // The search covers all labels below the grid, so one match is enough.
    for (QLabel* label : page->grid()->findChildren<QLabel*>()) header |= label->text() == QStringLiteral("alpha (4)");
    EXPECT_TRUE(header);
}

TEST_F(TipsPageTest, ANewThemesTextColourReachesTheCardsAndTheToolbarIconsAtOnce) {
    // What applying a theme does to the running application: a new palette.
    struct RestorePalette {
        // The palette belongs to the whole application. The destructor puts it back even when an
        // assertion leaves the test early, so later tests keep their colours.
        QPalette before = QApplication::palette();
        ~RestorePalette() { QApplication::setPalette(before); }
    } restore;
    QPalette next = restore.before;
    const QColor ink(0x2a, 0x6e, 0x3f);
    next.setColor(QPalette::WindowText, ink);
    QApplication::setPalette(next);
    TipCardView* plain = card(QStringLiteral("Plain"));
    ASSERT_NE(plain, nullptr);
    // The label and the two icons are checked in one condition, so all three must show the colour
    // at the same time.
    EXPECT_TRUE(runUntil([&] {
        return plain->textLabel()->palette().color(QPalette::WindowText) == ink &&
               controlsIconInk(page->aboutButton()->icon().pixmap(20).toImage()) == ink &&
               controlsIconInk(page->hideButton()->icon().pixmap(18).toImage()) == ink;
    })) << plain->textLabel()->palette().color(QPalette::WindowText).name().toStdString()
        << " " << controlsIconInk(page->aboutButton()->icon().pixmap(20).toImage()).name().toStdString() << " "
        << controlsIconInk(page->hideButton()->icon().pixmap(18).toImage()).name().toStdString();
}

TEST_F(TipsPageTest, AnErrorOfTheTipsReplacesTheBody) {
    // Puts the error straight into the provider in place of the loaded list, so no broken file is
    // needed.
    container->notifier(AppState::tipsProvider)
        .setState(AsyncValue<QList<ModTip>>::error(std::make_exception_ptr(HalyxException(QStringLiteral("broken")))));
    ASSERT_TRUE(waitUntil([&] { return !page->messageText().isEmpty(); }));
    EXPECT_EQ(page->messageText(), QStringLiteral("Error: broken"));
}

}  // namespace
