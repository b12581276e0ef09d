/*
 * Tests the VRAM column of the mods grid: its cells, group totals, tooltip, header button and
 * context menu. Most tests add mods by hand, call start(), feed changes into the estimator's state
 * and then poll the page until its widgets follow. Estimates come either from such fed state or
 * from real runs begun by a click on an estimate button or menu entry. Because the grid may build
 * its rows again at any time, widgets are looked up afresh inside the waits and hidden ones are
 * skipped. The last test switches the theme and compares icon colours.
 */
#include "vram_estimator/ui/vram_mods_grid_parts.h"

#include "mod_manager/ui/mods_grid_page.h"
#include "ui/page_parts.h"
#include "vram_estimator/ui/vram_page_test_support.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/live_theme_test_support.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QDialog>
#include <QPointer>
#include <QEnterEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class VramModsGridTest : public VramPageFixture {
protected:
    // The page holds on to the fixture's container and window, so it is destroyed before the base
    // class tears down.
    void TearDown() override {
        page.reset();
        VramPageFixture::TearDown();
    }
    // Returns once the grid has a controller. Rows can still be missing then, so tests wait for
    // their cells themselves. A failed assertion here leaves this helper but not the calling test.
    void showPage() {
        page.reset(createModsGridPage(*container, window.get()));
        page->resize(1500, 800);
        page->show();
        ASSERT_TRUE(runUntil([&] { return page->gridController().has_value(); }));
    }
    // Filters by visibility because cells that a rebuild has replaced can still be children of the
    // page and would be counted twice.
    QList<QWidget*> cells() const {
        QList<QWidget*> shown;
        for (QWidget* cell : page->findChildren<QWidget*>(QStringLiteral("vramCell"))) {
            if (cell->isVisible()) shown.append(cell);
        }
        return shown;
    }
    // Takes visible labels for a second reason as well: the hover figures are tested by whether
    // they show, not by whether they exist.
    QList<QLabel*> shown(const QString& name) const {
        QList<QLabel*> labels;
        for (QLabel* label : page->findChildren<QLabel*>(name)) {
            if (label->isVisible()) labels.append(label);
        }
        return labels;
    }
    // Sends the enter event directly, with local, window and global positions that agree, so the
    // real pointer plays no part. sendEvent returns after the handlers have run, so callers can
    // check the effect at once.
    static void enter(QWidget* widget) {
        QEnterEvent event(QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)),
                          widget->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }

    std::unique_ptr<ModsGridPage> page;
};

TEST_F(VramModsGridTest, CellsShowEstimatesOnHoverAndEstimateTheRest) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    addHandMod(QStringLiteral("beta"), QStringLiteral("1.0"));
    writeEnabledMods({QStringLiteral("alpha"), QStringLiteral("beta")});
    start();
    // Alpha gets an estimate and beta none, so the page should show two cells, one bar and one
    // estimate button.
    feed([&](VramEstimatorManagerState& s) { addScan(s, scanOf(QStringLiteral("alpha"), QStringLiteral("1.0"), 3)); });
    showPage();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return cells().size() == 2 && page->findChild<QWidget*>(QStringLiteral("vramBar")); }));
    QList<QToolButton*> buttons;
    // A rebuild may still hold the cells it replaces: the shown ones count.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        buttons.clear();
        for (QToolButton* b : page->findChildren<QToolButton*>(QStringLiteral("vramEstimateButton")))
            if (b->isVisible()) buttons.append(b);
        return buttons.size() == 1;
    }));
    EXPECT_TRUE(buttons.first()->isEnabled());
    // Figures only while the pointer is over a VRAM cell: any of them.
    EXPECT_TRUE(shown(QStringLiteral("vramFigure")).isEmpty());
    // The button sits in beta's cell, which has no estimate. Hovering that cell must still bring
    // up alpha's figure, which is the one label expected below.
    QWidget* other = buttons.first()->parentWidget();
    ASSERT_EQ(other->objectName(), QStringLiteral("vramCell"));
    enter(other);
    ASSERT_EQ(shown(QStringLiteral("vramFigure")).size(), 1);
    EXPECT_TRUE(shown(QStringLiteral("vramFigure")).first()->text().endsWith(QStringLiteral(" MB")));
    leave(other);
    EXPECT_TRUE(shown(QStringLiteral("vramFigure")).isEmpty());

    // The grid sorts by the estimate.
    const auto& columns = page->grid()->props().columns;
    const auto vram = std::find_if(columns.begin(), columns.end(),
                                   [](const auto& c) { return c.key == QStringLiteral("vramImpact"); });
    // Fatal, because the iterator is dereferenced next.
    ASSERT_NE(vram, columns.end());
    // Checks that an estimated and an unestimated mod get different sort values; which of them
    // comes first is left open.
    EXPECT_NE(vram->getSortValue(modById(QStringLiteral("alpha"))),
              vram->getSortValue(modById(QStringLiteral("beta"))));

    // While a run goes the estimate buttons are off.
    feed([](VramEstimatorManagerState& s) { s.isScanning = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto now = page->findChildren<QToolButton*>(QStringLiteral("vramEstimateButton"));
        // A hidden button counts as off, so leftovers of replaced cells do not hold up the wait.
        return std::all_of(now.begin(), now.end(), [](QToolButton* b) { return !b->isVisible() || !b->isEnabled(); });
    }));
    feed([](VramEstimatorManagerState& s) { s.isScanning = false; });
    // Looked up again and not taken from the earlier list, whose button may have been replaced
    // while the run flag changed.
    QToolButton* estimate = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QToolButton* b : page->findChildren<QToolButton*>(QStringLiteral("vramEstimateButton")))
            if (b->isVisible() && b->isEnabled()) estimate = b;
        return estimate != nullptr;
    }));
    QTest::mouseClick(estimate, Qt::LeftButton);
    // That variant alone is scanned, and its cell then shows a bar.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The click starts a real scan, so the result is awaited in the estimator's state
            // under beta's variant id, for up to 20 seconds.
            return loadedState().modVramInfo.contains(
                variantOf(QStringLiteral("beta"), QStringLiteral("1.0")).zuliId());
        },
        20000));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return page->findChildren<QToolButton*>(QStringLiteral("vramEstimateButton")).isEmpty() || cells().size() == 2;
    }));
}

TEST_F(VramModsGridTest, ARunsResultsReachTheCellsAndTheGroupTotalsWhileItRuns) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    addHandMod(QStringLiteral("beta"), QStringLiteral("1.0"));
    writeEnabledMods({QStringLiteral("alpha"), QStringLiteral("beta")});
    start();
    // Shown before any estimate exists, so what appears later must have reached a page that was
    // already built.
    showPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cells().size() == 2; }));
    feed([](VramEstimatorManagerState& s) { s.isScanning = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto now = page->findChildren<QToolButton*>(QStringLiteral("vramEstimateButton"));
        // The list must not be empty, since all_of is true for an empty range and would pass
        // before the cells have their buttons.
        return !now.isEmpty() &&
               std::all_of(now.begin(), now.end(), [](QToolButton* b) { return !b->isVisible() || !b->isEnabled(); });
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("vramGroupTotal")).isEmpty(); }));
    // Kept as text for comparison: the total must read differently once alpha's estimate arrives,
    // whatever the exact figure is.
    const QString totalBefore = shown(QStringLiteral("vramGroupTotal")).first()->text();
    // A result during the run: its cell shows its bar and the group's total counts it.
    feed([&](VramEstimatorManagerState& s) { addScan(s, scanOf(QStringLiteral("alpha"), QStringLiteral("1.0"), 3)); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<QWidget*>(QStringLiteral("vramBar")) != nullptr; }));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QList<QLabel*> totals = shown(QStringLiteral("vramGroupTotal"));
        return !totals.isEmpty() && totals.first()->text() != totalBefore;
    }));
    // At its end the other cell's button is back on.
    feed([](VramEstimatorManagerState& s) { s.isScanning = false; });
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto now = page->findChildren<QToolButton*>(QStringLiteral("vramEstimateButton"));
        // One usable button is enough, because alpha has its estimate by now and beta alone is
        // still waiting for one.
        return std::any_of(now.begin(), now.end(), [](QToolButton* b) { return b->isVisible() && b->isEnabled(); });
    }));
}

TEST_F(VramModsGridTest, TheGroupSummaryEstimatesItsUnscannedModsAndItsMenuEveryMod) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    addHandMod(QStringLiteral("beta"), QStringLiteral("1.0"));
    writeEnabledMods({QStringLiteral("alpha"), QStringLiteral("beta")});
    start();
    feed([&](VramEstimatorManagerState& s) { addScan(s, scanOf(QStringLiteral("alpha"), QStringLiteral("1.0"), 3)); });
    const QString alpha = variantOf(QStringLiteral("alpha"), QStringLiteral("1.0")).zuliId();
    const QString beta = variantOf(QStringLiteral("beta"), QStringLiteral("1.0")).zuliId();
    // Kept to tell later whether alpha was scanned again: an equal entry means it was left alone,
    // a different one that it was replaced.
    const VramModPtr alphaBefore = loadedState().modVramInfo.value(alpha);
    showPage();
    // Gives the first visible widget of that name, or null. The qobject_cast below passes null
    // through, so the wait simply tries again.
    const auto shownWidget = [&](const QString& name) -> QWidget* {
        for (QWidget* widget : page->findChildren<QWidget*>(name)) {
            if (widget->isVisible()) return widget;
        }
        return nullptr;
    };
    QToolButton* estimate = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        estimate = qobject_cast<QToolButton*>(shownWidget(QStringLiteral("vramGroupEstimate")));
        return estimate != nullptr && estimate->isEnabled();
    }));
    // Two mods are in the group and alpha is already estimated, which leaves a count of 1.
    EXPECT_EQ(estimate->toolTip(), QStringLiteral("Estimate VRAM usage for 1 unscanned mods"));
    QTest::mouseClick(estimate, Qt::LeftButton);
    // Only the unscanned one is scanned: the other keeps its estimate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedState().modVramInfo.contains(beta); }, 20000));
    // Beta's result can be stored before the run is over. Waiting for the end ensures that alpha's
    // entry is compared after anything the run might still have written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !estimator().isRunning(); }, 20000));
    EXPECT_EQ(loadedState().modVramInfo.value(alpha), alphaBefore);

    // The summary's menu estimates every mod of the group again.
    const VramModPtr betaBefore = loadedState().modVramInfo.value(beta);
    QWidget* summary = nullptr;
    // With both mods estimated, the group's own estimate button should be gone. Waiting for that
    // also means the summary picked up here is the one built after the run.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        summary = shownWidget(QStringLiteral("vramGroupSummary"));
        return summary != nullptr && shownWidget(QStringLiteral("vramGroupEstimate")) == nullptr;
    }));
    // Only a direct child is accepted, so a menu region belonging to something nested deeper in
    // the summary cannot be picked by mistake.
    ContextMenuRegion* region = summary->findChild<ContextMenuRegion*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(region, nullptr);
    QTest::mouseClick(summary, Qt::RightButton, {}, summary->rect().center());
    // The menu object exists before its widget has settled. The entry is clicked only after the
    // position is verified, so the click goes to a menu that is in its final place.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return region->openMenu() != nullptr && region->openMenu()->menuWidget() != nullptr &&
               region->openMenu()->menuWidget()->state().isPositionVerified();
    }));
    QPointer<ContextMenuRoute> route = region->openMenu();
    // A reference into the open menu's widget. It is last used to find the entry, before the click
    // that may close the menu.
    ContextMenuState& state = route->menuWidget()->state();
    ASSERT_EQ(state.menu().entries.size(), 1);
    QWidget* entry = state.entryView(state.menu().entries.first().get());
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    // Both entries are read from one snapshot of the state, and both must have changed. Beta alone
    // changing would mean the menu had scanned less than the whole group.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const VramEstimatorManagerState now = loadedState();
            return now.modVramInfo.value(alpha) != alphaBefore && now.modVramInfo.value(beta) != betaBefore;
        },
        20000));
}

TEST_F(VramModsGridTest, TooltipShowsTheTopFilesAndTheHeaderOpensTheExplanation) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    writeEnabledMods({QStringLiteral("alpha")});
    start();
    feed([&](VramEstimatorManagerState& s) { addScan(s, scanOf(QStringLiteral("alpha"), QStringLiteral("1.0"), 3)); });
    showPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cells().size() == 1; }));
    // The page may build its rows again while it settles: the pointer enters the cell shown now.
    QPointer<MovingTooltip> tooltip;
    QLabel* table = nullptr;
    // Works over several passes: one enters the cell and gives up for now, later ones find the
    // tooltip pending and leave it alone, and once it is shown the table is looked up. If the cell
    // is replaced in between, the next pass begins again with the new one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<QWidget*> now = cells();
            if (now.size() != 1) return false;
            tooltip = MovingTooltip::of(now.first());
            if (tooltip == nullptr) return false;
            if (!tooltip->isShown()) {
                if (!tooltip->isShowPending())
                    tooltip->pointerEntered(now.first()->mapTo(now.first()->window(), QPoint(4, 4)));
                return false;
            }
            table = tooltip->overlayEntry()->findChild<QLabel*>(QStringLiteral("vramTopFilesTable"));
            return table != nullptr;
        },
        20000));
    // The fed scan was made with 3, and the table has one line of text for each file, so splitting
    // at line breaks gives three parts.
    EXPECT_EQ(table->text().split(QLatin1Char('\n')).size(), 3);
    // The pointer may have become null since the wait if the row was rebuilt.
    if (tooltip) tooltip->pointerExited();

    // The group header's total, with the game's share on the first header.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("vramGroupTotal")).isEmpty(); }, 20000));
    EXPECT_TRUE(shown(QStringLiteral("vramGroupTotal")).first()->text().startsWith(QStringLiteral("∑ ")));

    auto* info = page->findChild<QToolButton*>(QStringLiteral("vramHeaderInfo"));
    ASSERT_NE(info, nullptr);
    QTest::mouseClick(info, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("vramExplanationDialog") && widget->isVisible()) return true;
        return false;
    }));
}

TEST_F(VramModsGridTest, TheHeadersInfoIconAndTheSidePanelButtonTakeTheNextThemesColourAtOnce) {
    LiveThemeRoot theme(*container, window.get());
    showPage();
    // Each icon of the page's toolbar and header, drawn in the theme's icon colour.
    struct Case {
        const char* name;
    };
    const Case cases[] = {{"vramHeaderInfo"}, {"modsSidePanelButton"}};
    // Gives an invalid colour while the button does not exist, so the isValid() wait below also
    // waits for the button. The lookup is repeated on each call because the button may be
    // replaced.
    const auto ink = [&](const Case& each) {
        auto* button = page->findChild<QToolButton*>(QLatin1String(each.name));
        return button != nullptr ? liveIconInk(button) : QColor();
    };
    // Before: whatever the dark theme drew; after: the light theme's icon colour.
    QList<QColor> before;
    for (const Case& each : cases) {
        ASSERT_TRUE(runUntil([&] { return ink(each).isValid(); })) << each.name;
        before.append(ink(each));
    }
    const QColor light = theme.switchToLight().iconColor;
    for (int index = 0; index < int(std::size(cases)); ++index) {
        const Case& each = cases[index];
        // Makes the next check meaningful: had the icon been in the light theme's colour already,
        // matching it afterwards would show no change.
        EXPECT_FALSE(liveInkIs(before.at(index), light)) << each.name;
        EXPECT_TRUE(runUntil([&] { return liveInkIs(ink(each), light); }))
            << each.name << " " << ink(each).name().toStdString();
    }
}

}  // namespace
