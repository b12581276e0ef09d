/*
 * Tests the toolbar's activity button from both sides. In one direction the tests set the activity
 * providers and read the bar, badge, tooltip, context menu and popup; where an expectation
 * directly follows a set(), the button has to react at once, without an event loop turn. In the
 * other direction clicks on the button, the popup and its tiles have to write back to the
 * providers or the download list. Steps that go through settings, the theme, the countdown or the
 * download list are waited for.
 */
#include "toolbar/activity_icon_button.h"
#include "toolbar/toolbar_test_support.h"

#include "halyx/activity/download_activity.h"
#include "halyx/activity/ui/activity_panel.h"
#include "halyx/downloads/download_manager.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include "widgets/context_menu/context_menu.h"
#include <QProgressBar>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The id serves as the title too, so the expected tile and tooltip texts follow from it. A total
// of 0 stands for a size not yet known.
ActivityEntry entry(const char* id, ActivityStatus status, qint64 received = 0, qint64 total = 0) {
    ActivityEntry e;
    e.id = QString::fromLatin1(id);
    e.title = QString::fromLatin1(id);
    e.status = status;
    e.downloaded = {received, total};
    return e;
}

class ActivityIconButtonTest : public ToolbarTest {
protected:
    void SetUp() override {
        ToolbarTest::SetUp();
        windowHolder = std::make_unique<QWidget>();
        windowHolder->resize(600, 400);
        button = new ActivityIconButton(container, windowHolder.get());
        button->move(500, 10);
        windowHolder->show();
    }
    void TearDown() override {
        // Deletes the button with its window while the container it was built on still exists.
        windowHolder.reset();
        ToolbarTest::TearDown();
    }
    // T is deduced from both arguments, so a value has to be of the provider's exact type.
    template <class T>
    void set(const StateProvider<T>& provider, T value) {
        container.notifier(provider).set(std::move(value));
    }
    std::unique_ptr<QWidget> windowHolder;
    ActivityIconButton* button = nullptr;
};

TEST_F(ActivityIconButtonTest, WithoutActivityThereIsNoBarNoBadgeNoMenu) {
    EXPECT_FALSE(button->progressBar()->isVisible());
    EXPECT_FALSE(button->badge()->isVisible());
    EXPECT_FALSE(button->buildContextMenu().has_value());
    EXPECT_EQ(button->button()->toolTip(), QStringLiteral("Installation Activity"));
    // Without anything to show there is no popup at all, not just a hidden one.
    EXPECT_EQ(button->popup(), nullptr);
}

TEST_F(ActivityIconButtonTest, BadgeBarAndTooltipFollowTheActivity) {
    // Only unseen activities left: a full bar and the count.
    set(ActivityState::history, QList<ActivityEntry>{entry("newest", ActivityStatus::completed),
                                                     entry("older", ActivityStatus::completed)});
    set(ActivityState::unseenCount, 1);
    EXPECT_TRUE(button->progressBar()->isVisible());
    // With nothing running there is no share to show, so the bar is simply full.
    EXPECT_EQ(button->progressBar()->value(), button->progressBar()->maximum());
    EXPECT_TRUE(button->badge()->isVisible());
    EXPECT_EQ(button->badge()->text(), QStringLiteral("1"));
    // The unseen count decides how many history entries are listed, counted from the front: with
    // 1, only the first of the two appears.
    EXPECT_TRUE(button->button()->toolTip().contains(QStringLiteral("newest")));
    EXPECT_FALSE(button->button()->toolTip().contains(QStringLiteral("older")));

    set(ActivityState::unseenCount, 100);
    // The badge stops at two digits, so 100 is already shown as "99+".
    EXPECT_EQ(button->badge()->text(), QStringLiteral("99+"));

    // Running downloads: the share of bytes received.
    set(ActivityState::unseenCount, 0);
    set(ActivityState::downloads, QList<ActivityEntry>{entry("a", ActivityStatus::downloading, 25, 100),
                                                       entry("b", ActivityStatus::failed, 0, 100)});
    EXPECT_FALSE(button->badge()->isVisible());
    // The bar counts in thousandths: 25 of 100 bytes is 250. The failed entry's 100 bytes are left
    // out; with them it would be 25 of 200, or 125.
    EXPECT_EQ(button->progressBar()->value(), 250);
    EXPECT_TRUE(button->button()->toolTip().contains(QStringLiteral("a \u2014 downloading (25%)")));
    // No size known yet: the bar runs without a value.
    set(ActivityState::downloads, QList<ActivityEntry>{entry("a", ActivityStatus::retrievingFileInfo)});
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation instead of a
    // share.
    EXPECT_EQ(button->progressBar()->maximum(), 0);
}

TEST_F(ActivityIconButtonTest, DismissClearsTheUnseenCountAndPressingTogglesThePanel) {
    set(ActivityState::unseenCount, 3);
    const std::optional<ContextMenu> menu = button->buildContextMenu();
    ASSERT_TRUE(menu.has_value());
    auto* dismiss = dynamic_cast<MenuItem*>(menu->entries.first().get());
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->label, QStringLiteral("Dismiss notification"));
    EXPECT_EQ(dismiss->value.toString(), QStringLiteral("dismiss"));
    // Calls the item's handler directly, so the menu need not be opened.
    dismiss->onSelected();
    EXPECT_EQ(container.read(ActivityState::unseenCount), 0);

    set(ActivityState::unseenCount, 2);
    set(ActivityState::startedCount, 1);
    button->button()->click();
    // The click changes a setting, and the panel's state is read from there, so the test waits for
    // the setting and not for a widget.
    EXPECT_TRUE(waitUntil([&] { return container.read(appSettings).isActivityPanelOpen; }, 3s));
    // Opening the panel clears what it shows anyway.
    EXPECT_EQ(container.read(ActivityState::unseenCount), 0);
    EXPECT_EQ(container.read(ActivityState::startedCount), 0);
    button->button()->click();
    EXPECT_TRUE(waitUntil([&] { return !container.read(appSettings).isActivityPanelOpen; }, 3s));
}

TEST_F(ActivityIconButtonTest, ThePopupListsTheEntriesAndHidesWhenItsSourcesEmpty) {
    ActivityEntry installed = entry("VIC", ActivityStatus::completed);
    installed.modId = QStringLiteral("vic");
    set(ActivityState::recentInstalls, QList<ActivityEntry>{installed});
    ActivityPopup* popup = button->popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // The title is singular for one install and becomes plural below with the second.
    EXPECT_EQ(popup->title(), QStringLiteral("Mod installed"));
    EXPECT_EQ(popup->tileTexts(), QStringList{QStringLiteral("VIC \u2014 completed")});
    // isVisibleTo() asks whether the button would show within the popup, whatever the state of the
    // window around it.
    EXPECT_FALSE(popup->enableAllButton()->isVisibleTo(popup));  // the mod is not installed here

    // A started download is listed while the started count is at least 1.
    set(ActivityState::downloads, QList<ActivityEntry>{entry("dl", ActivityStatus::downloading, 1, 2)});
    set(ActivityState::startedCount, 1);
    // Started downloads come before the installs, though the install was set first. 1 of 2 bytes
    // gives 50%.
    EXPECT_EQ(popup->tileTexts(),
              (QStringList{QStringLiteral("dl \u2014 downloading (50%)"), QStringLiteral("VIC \u2014 completed")}));
    ActivityEntry second = entry("LW", ActivityStatus::completed);
    set(ActivityState::recentInstalls, QList<ActivityEntry>{installed, second});
    EXPECT_EQ(popup->title(), QStringLiteral("Mods installed"));

    // Closing empties the popup's sources and not just the view. The download is still in its
    // provider, but with a started count of 0 it is no longer listed, so the popup goes away.
    popup->closeButton()->click();
    EXPECT_TRUE(container.read(ActivityState::recentInstalls).isEmpty());
    EXPECT_EQ(container.read(ActivityState::startedCount), 0);
    EXPECT_EQ(button->popup(), nullptr);
}

TEST_F(ActivityIconButtonTest, TheCountdownPausesUnderThePointerAndThenClearsThePopup) {
    // Set before the popup exists, so its countdown starts with this duration: 1 second becomes
    // 1000 ms. It also keeps the test short.
    changeSettingsNow([](Settings& s) { s.toastDurationSeconds = 1; });
    set(ActivityState::startedCount, 1);
    set(ActivityState::activeBatchEntries, QList<ActivityEntry>{entry("archive.7z", ActivityStatus::extracting)});
    ActivityPopup* popup = button->popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title(), QStringLiteral("Installing..."));
    EXPECT_EQ(popup->countdown()->duration(), 1000);

    // The enter event is made by hand, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(popup, &enter);
    // Longer than the whole countdown of 1000 ms: if it were not paused, the popup would be gone
    // by now.
    pump(1300ms);
    EXPECT_EQ(button->popup(), popup);  // kept open while hovered
    // The time left is kept to compare it after the next start. A restart would bring it back to
    // the full 1000 ms.
    const int remaining = popup->countdown()->duration() - popup->countdown()->currentTime();
    EXPECT_GT(remaining, 0);
    // Another start while hovered does not restart the countdown.
    set(ActivityState::startedCount, 2);
    EXPECT_EQ(popup->countdown()->duration() - popup->countdown()->currentTime(), remaining);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(popup, &leave);
    // After the pointer leaves, only the rest of the countdown runs, at most 1 second, so 3
    // seconds are ample.
    EXPECT_TRUE(waitUntil([&] { return button->popup() == nullptr; }, 3s));
    // Running out clears the started count just as the close button does.
    EXPECT_EQ(container.read(ActivityState::startedCount), 0);
}

TEST_F(ActivityIconButtonTest, TheIconAndThePopupFollowTheTheme) {
    set(ActivityState::startedCount, 1);
    set(ActivityState::activeBatchEntries, QList<ActivityEntry>{entry("archive.7z", ActivityStatus::extracting)});
    // The popup has to be open through both themes, because its style is read in each round.
    ASSERT_NE(button->popup(), nullptr);
    QStringList icons;
    QStringList popupStyles;
    for (const QString& key : {QStringLiteral("Hegemony"), QStringLiteral("Daybreak")}) {
        changeSettingsNow([key](Settings& s) { s.themeKey = key; });
        // The theme follows the setting with a delay. Its value can be null until it is loaded, so
        // that is checked before the id.
        ASSERT_TRUE(waitUntil([&] {
            const ThemeState* state = container.read(AppState::themeData).valueOrNull();
            return state && state->currentTheme.id == key;
        }));
        const QImage icon = button->button()->icon().pixmap(18, 18).toImage();
        // The raw pixels as hex text, so that two icons can be compared as strings.
        icons << QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes()).toHex());
        popupStyles << button->popup()->styleSheet();
    }
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(popupStyles[0], popupStyles[1]);
}

TEST_F(ActivityIconButtonTest, ThePopupShowsThePanelsTilesAndItsCancelReachesTheDownloadList) {
    // The download list's entries reach the button as the shell connects them.
    connectDownloadsToActivity(container, windowHolder.get());
    auto& downloads = container.notifier(downloadManager);
    // The returned download is kept because its address is needed after the list has dropped the
    // entry.
    const Download picked = downloads.addInstallation(QStringLiteral("Picked Mod"), QStringLiteral("/picked/mod_info.json"));
    set(ActivityState::startedCount, 1);
    // Nothing sets the downloads provider by hand here: the entry has to arrive through the
    // connection made above.
    ASSERT_TRUE(waitUntil([&] { return container.read(ActivityState::downloads).size() == 1; }, 3s));
    ActivityPopup* popup = button->popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(waitUntil([&] { return popup->findChildren<InProgressActivityTile*>().size() == 1; }, 3s));
    auto* tile = popup->findChildren<InProgressActivityTile*>().first();
    // The tile's buttons are found by object name, which does not change with the language.
    auto* cancel = tile->findChild<QToolButton*>(QStringLiteral("cancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Cancel"));
    cancel->click();
    // The list cancels the installation and lets the entry go.
    EXPECT_FALSE(downloads.isDownloadInProgress(picked.task->request().url));
    EXPECT_TRUE(container.read(downloadManager).isEmpty());

    // An installed mod in the popup is the history's tile; its Clear takes it off the popup only.
    ActivityEntry installed = entry("VIC", ActivityStatus::completed);
    set(ActivityState::recentInstalls, QList<ActivityEntry>{installed});
    // The popup is asked for anew each time, because cancelling may have closed the earlier one.
    ASSERT_TRUE(waitUntil([&] { return button->popup() && !button->popup()->findChildren<CompletedActivityTile*>().isEmpty(); }, 3s));
    auto* completed = button->popup()->findChildren<CompletedActivityTile*>().first();
    EXPECT_EQ(completed->entry().modName, QStringLiteral("VIC"));
    auto* clear = completed->findChild<QToolButton*>(QStringLiteral("clear"));
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_TRUE(container.read(ActivityState::recentInstalls).isEmpty());
}

TEST_F(ActivityIconButtonTest, TheTooltipShowsThePanelsTilesWithoutAnyButton) {
    // The content is built without a parent, so the test owns and deletes it.
    std::unique_ptr<QWidget> idle(button->buildTooltipContent());
    EXPECT_TRUE(idle->findChildren<InProgressActivityTile*>().isEmpty());
    EXPECT_TRUE(idle->findChildren<CompletedActivityTile*>().isEmpty());
    // When idle the content is just the button's name.
    EXPECT_EQ(idle->findChild<QLabel*>()->text(), QStringLiteral("Installation Activity"));

    set(ActivityState::downloads, QList<ActivityEntry>{entry("dl", ActivityStatus::downloading, 1, 2),
                                                       entry("gone", ActivityStatus::failed)});
    set(ActivityState::history, QList<ActivityEntry>{entry("newest", ActivityStatus::completed),
                                                     entry("older", ActivityStatus::completed)});
    set(ActivityState::unseenCount, 1);
    // The failed download is not running and gets no tile, and the unseen count of 1 admits only
    // the first history entry. That leaves one tile of each kind.
    std::unique_ptr<QWidget> busy(button->buildTooltipContent());
    ASSERT_EQ(busy->findChildren<InProgressActivityTile*>().size(), 1);
    ASSERT_EQ(busy->findChildren<CompletedActivityTile*>().size(), 1);
    EXPECT_EQ(busy->findChildren<CompletedActivityTile*>().first()->entry().modName, QStringLiteral("newest"));
    // QAbstractButton is the base of Qt's button classes, so this covers the cancel and clear
    // buttons that the same tiles have in the popup.
    EXPECT_TRUE(busy->findChildren<QAbstractButton*>().isEmpty());
}

}  // namespace

namespace {

// Makes entries with distinct ids and numbered titles, "Mod 0" onwards, so a test can tell which
// of them are shown and in what order.
QList<ActivityEntry> queuedActivityEntries(int count) {
    QList<ActivityEntry> entries;
    for (int index = 0; index < count; ++index) {
        ActivityEntry queued;
        queued.id = QStringLiteral("dl-%1").arg(index);
        queued.title = QStringLiteral("Mod %1").arg(index);
        queued.status = ActivityStatus::queued;
        entries << queued;
    }
    return entries;
}

TEST_F(ActivityIconButtonTest, ThePopupAndTheTooltipShowTheFirstOfThousandsOfDownloadsAndCountTheRest) {
    set(ActivityState::downloads, queuedActivityEntries(2000));
    set(ActivityState::startedCount, 1);
    ActivityPopup* popup = button->popup();
    ASSERT_NE(popup, nullptr);
    QStringList expected;
    // Six entries are shown by name, and the last line counts the others: 2000 - 6 = 1994.
    for (int index = 0; index < 6; ++index) expected << QStringLiteral("Mod %1 \u2014 queued").arg(index);
    expected << QStringLiteral("and 1994 more");
    EXPECT_EQ(popup->tileTexts(), expected);
    // Counts the widgets and not the texts: entries past the sixth must not get a tile, or
    // thousands of them would be built.
    EXPECT_EQ(popup->findChildren<InProgressActivityTile*>().size(), 6);

    std::unique_ptr<QWidget> tooltip(button->buildTooltipContent());
    EXPECT_EQ(tooltip->findChildren<InProgressActivityTile*>().size(), 6);
    auto* more = tooltip->findChild<QLabel*>(QStringLiteral("moreEntries"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), QStringLiteral("and 1994 more"));
    // The plain tooltip has the same limit: one heading, six entries and the line with the rest
    // make 8 parts.
    EXPECT_EQ(button->button()->toolTip().split(QStringLiteral("<br>")).size(), 1 + 6 + 1);
    {
        // The language holds only within this block, so the content is built anew inside it. The
        // count has to appear in the translated text as well.
        const ScopedAppLanguage chinese(QLocale::Chinese);
        std::unique_ptr<QWidget> translated(button->buildTooltipContent());
        EXPECT_EQ(translated->findChild<QLabel*>(QStringLiteral("moreEntries"))->text(), QStringLiteral("还有 1994 项"));
    }
}

}  // namespace
