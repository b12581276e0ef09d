/*
 * Drives the full and compact top bars through clicks, key presses and drag events sent straight
 * to their widgets. The fixture's callback records each requested page in `switched` and then
 * tells the bar to show it, standing in for the shell. A drop changes the order held by
 * `navOrderProvider`; the bar shows the new order, and the settings receive it later. Stored
 * settings must be written before `makeBar`, whereas `changeSettingsNow` is for changes to a
 * living bar.
 */
#include "halyx/shell/nav_order.h"
#include "toolbar/tab_button.h"
#include "toolbar/top_bars.h"
#include "toolbar/toolbar_test_support.h"
#include "widgets/controls/toolbar_style.h"
#include "support/rows_across_settings_write.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QScrollArea>
#include "widgets/tooltip/glitter_background.h"

#include <gtest/gtest.h>

namespace {

// Owns the window that the bars are children of. The window outlives a test body, unlike the local
// hosts of other toolbar tests, so the bars have to be deleted explicitly in TearDown.
class TopBarsTest : public ToolbarTest {
protected:
    FullTopBar* makeBar() {
        // The callback reaches the bar through `bar_`, which is set only after the constructor
        // returns, so it must not run during construction.
        auto* bar = new FullTopBar(
            container,
            [this](HalyxTools tool) {
                switched << tool;
                bar_->setCurrentPage(tool);
            },
            &window);
        bar_ = bar;
        window.resize(1600, 56);
        window.show();
        return bar;
    }
    // Moves the entry at `source` to the place of the entry at `target`. Positions count the whole
    // order, hidden pages included. The ASSERT checks leave only this helper, not the test that
    // calls it.
    void dropOn(FullTopBar* bar, int source, int target) {
        NavDragWrapper* wrapper = bar->findChild<NavDragWrapper*>(QStringLiteral("navDrag-") + QString::number(target));
        ASSERT_NE(wrapper, nullptr);
        QMimeData mime;
        mime.setData(NavDragWrapper::mimeType(), QByteArray::number(source));
        // A drop is preceded by an enter event, as in a real drag, and the wrapper has to accept
        // it first. Both events point to `mime`, which must outlive them.
        QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wrapper, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(2, 2), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wrapper, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    QString items(FullTopBar* bar) const { return bar->navigationItems().join(QLatin1Char(',')); }

    void TearDown() override {
        // The bars go before the container they listen to.
        qDeleteAll(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        // Comes last because it gives up the container.
        ToolbarTest::TearDown();
    }

    QWidget window;
    FullTopBar* bar_ = nullptr;
    QList<HalyxTools> switched;
};

TEST_F(TopBarsTest, DraggingTheDividerLeftTurnsTabsIntoIcons) {
    FullTopBar* bar = makeBar();
    // Brannix starts before the divider, where pages are shown as tabs.
    EXPECT_NE(qobject_cast<TabButton*>(bar->findChild<QAbstractButton*>(QStringLiteral("tool-brannix"))), nullptr);
    container.notifier(navOrderProvider).toggleDragMode();
    // The divider is at position 5, after brannix. Dropped on 3, it lands before catalog, so
    // catalog and brannix now follow it and turn into icons.
    dropOn(bar, 5, 3);
    EXPECT_TRUE(items(bar).startsWith(QStringLiteral("dashboard,modManager,modProfiles,|,catalog,brannix,ships")));
    // After the divider the pages are plain icons.
    EXPECT_EQ(qobject_cast<TabButton*>(bar->findChild<QAbstractButton*>(QStringLiteral("tool-brannix"))), nullptr);
    // No order was stored at the start, so any value here comes from the drop.
    EXPECT_TRUE(waitUntil([&] { return container.read(appSettings).navIconOrder.has_value(); }));
}

TEST_F(TopBarsTest, AHiddenPageStaysBehindTheOneItFollowed) {
    storeSettings([](Settings& s) {
        s.navIconOrder = navOrderToJson({NavToolEntry{HalyxTools::dashboard}, NavToolEntry{HalyxTools::codex},
                                         NavToolEntry{HalyxTools::modManager}});
    });
    FullTopBar* bar = makeBar();
    EXPECT_TRUE(items(bar).startsWith(QStringLiteral("dashboard,modManager,")));  // codex hidden without debug mode
    container.notifier(navOrderProvider).toggleDragMode();
    // In the whole order codex holds position 1 although it is hidden, so modManager is 2. Moving
    // it to 0 gives modManager, dashboard, codex: codex keeps its place behind dashboard.
    dropOn(bar, 2, 0);
    // Read from the provider because the bar's own list leaves out hidden pages.
    const QList<NavOrderEntry> entries = container.read(navOrderProvider).entries;
    EXPECT_EQ(entries.mid(0, 3),
              (QList<NavOrderEntry>{NavToolEntry{HalyxTools::modManager}, NavToolEntry{HalyxTools::dashboard},
                                    NavToolEntry{HalyxTools::codex}}));
    // Turning debug mode on shows the hidden page where the order has it.
    changeSettingsNow([](Settings& s) { s.debugMode = true; });
    EXPECT_TRUE(items(bar).startsWith(QStringLiteral("modManager,dashboard,codex,")));
}

TEST_F(TopBarsTest, OnlyTheSettingsTheBarShowsBuildItsButtonsAgain) {
    FullTopBar* bar = makeBar();
    // The theme's arrival builds the buttons again: it comes first.
    waitForThemes(container);
    QCoreApplication::processEvents();
    // The last field says whether the buttons are expected to be built again. Debug mode is the
    // one that counts, as it decides which pages the bar lists.
    const std::vector<SettingsWriteForRows> writes{
        {"the toasts' duration", [](Settings& s) { s.toastDurationSeconds += 5; }, false},
        {"the mods page's colourful rows", [](Settings& s) { s.modsGridColorful = !s.modsGridColorful; }, false},
        {"debug mode", [](Settings& s) { s.debugMode = !s.debugMode; }, true},
    };
    for (const SettingsWriteForRows& write : writes) {
        checkRowsAcrossSettingsWrite(container, write, {"dashboard", "modManager"}, [&](const QString& tool) {
            // Looked up by name on every call, since a rebuilt button is a different widget.
            return bar->findChild<QWidget*>(QStringLiteral("tool-") + tool);
        });
    }
}

TEST_F(TopBarsTest, RearrangeModeStopsPageSwitchingExceptSettingsAndEscapeEndsIt) {
    FullTopBar* bar = makeBar();
    auto* done = bar->findChild<QWidget*>(QStringLiteral("exitRearrangeMode"));
    auto* line = bar->findChild<QWidget*>(QStringLiteral("rearrangeModeLine"));
    EXPECT_FALSE(done->isVisible());
    EXPECT_FALSE(line->isVisible());
    auto& controller = container.notifier(navOrderProvider);
    controller.toggleDragMode();
    EXPECT_TRUE(done->isVisible());
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->toolTip(), QStringLiteral("Tab rearrange mode is on"));
    // Styled only as they first show, in the theme in force.
    const ToolbarColors colors = toolbarColors(container);
    EXPECT_EQ(static_cast<QAbstractButton*>(done)->icon().pixmap(18, 18).toImage(),
              glyphIcon(QStringLiteral("check"), colors.onSuccess, 18).pixmap(18, 18).toImage());
    EXPECT_TRUE(done->styleSheet().contains(colors.success.name(QColor::HexArgb)));
    EXPECT_TRUE(line->styleSheet().contains(colors.success.name(QColor::HexArgb)));

    auto* ships = bar->findChild<QAbstractButton*>(QStringLiteral("tool-ships"));
    EXPECT_FALSE(ships->isEnabled());
    // `click()` does nothing on a disabled button, so the callback must not have run.
    ships->click();
    EXPECT_TRUE(switched.isEmpty());
    bar->findChild<QAbstractButton*>(QStringLiteral("settingsNavButton"))->click();
    EXPECT_EQ(switched, QList<HalyxTools>{HalyxTools::settings});

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(bar, &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_FALSE(controller.state().isInDragMode);
    // Looked up again, because the earlier pointer need not survive the end of rearrange mode.
    bar->findChild<QAbstractButton*>(QStringLiteral("tool-ships"))->click();
    EXPECT_EQ(switched.last(), HalyxTools::ships);
    // A new event, since the first one is already marked as accepted. Outside rearrange mode the
    // bar must leave the key to others.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(bar, &again);
    EXPECT_FALSE(again.isAccepted());
}

TEST_F(TopBarsTest, TheBarsHoldTheirButtonsInOrder) {
    FullTopBar* full = makeBar();
    // A local without a parent, so it is gone before TearDown gives up the container.
    CompactTopBar compact(container);
    auto names = [](QWidget* strip) {
        QStringList result;
        QLayout* row = strip->findChild<QScrollArea*>()->widget()->layout();
        for (int i = 0; i < row->count(); ++i) {
            // Layout items without a widget, such as spacers, and widgets without a name are
            // passed over, so only named buttons are compared.
            if (QWidget* w = row->itemAt(i)->widget(); w && !w->objectName().isEmpty()) result << w->objectName();
        }
        return result;
    };
    EXPECT_EQ(names(full->findChild<QWidget*>(QStringLiteral("fullTopBarStrip"))),
              (QStringList{"filePermissionShield", "adminPermissionShield", "changelogButton", "aboutButton",
                           "donateButton", "rulesHotReloadButton"}));
    EXPECT_EQ(names(compact.findChild<QWidget*>(QStringLiteral("compactTopBarStrip"))),
              (QStringList{"debugToolbarButton", "gameFolderButton", "logFileButton", "bugReportButton",
                           "activityIconButton", "filePermissionShield", "adminPermissionShield", "donateButton",
                           "changelogButton", "aboutButton"}));
    EXPECT_EQ(full->height(), 56);
    EXPECT_EQ(compact.height(), 32);
    EXPECT_EQ(full->background()->location(), GlitterLocation::toolbar);
}

}  // namespace
