/*
 * Drives the activity panel and its tiles, reading back what they show by widget type and object
 * name. History reaches the panel through the history store and running downloads through the
 * downloads state, while single tiles are built directly from one entry. The panel updates through
 * the event loop, so tests wait with runUntil and look widgets up again after a change. A fixed
 * clock keeps the day labels stable. The last fixture adds mods on disk, because a finished tile
 * takes its tint, icon, hover card and menu from the installed mod.
 */
#include "halyx/activity/ui/activity_panel.h"

#include "halyx/activity/activity_history.h"
#include "halyx/app_state.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/mod_manager_test_support.h"
#include "support/test_support.h"
#include "ui/page_parts.h"
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QImage>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The id comes from the name, so entries with different names are distinct in the history. An
// error message is set just for a failed entry.
ActivityHistoryEntry entryAt(const QString& name, const QDateTime& time,
                             ActivityStatus status = ActivityStatus::completed) {
    ActivityHistoryEntry entry;
    entry.id = QStringLiteral("id-") + name;
    entry.modName = name;
    entry.sourceType = ActivitySourceType::download;
    entry.sourceDetail = QStringLiteral("https://example.invalid/") + name;
    entry.timestamp = time;
    entry.status = status;
    if (status == ActivityStatus::failed) entry.errorMessage = QStringLiteral("7-Zip failed");
    return entry;
}

class ActivityPanelTest : public SettingsFolderTest {
protected:
    // The panel works on the container, so it has to go first. After the move the container
    // reference must not be used again, since the object it names has been handed over for
    // retirement.
    void TearDown() override {
        panel.reset();
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    // The store has to be loaded before its notifier is asked to record. Waiting for the recording
    // too means that consecutive calls land one after the other.
    void record(const ActivityHistoryEntry& entry) {
        waitForTask(container.future(AppState::activityHistoryStore));
        waitForTask(container.notifier(AppState::activityHistoryStore).recordCompletion(entry));
    }
    void open() {
        // The clock reads the fixture's field at each call, so the panel takes its current time
        // from there and not from the system.
        panel = std::make_unique<ActivityPanel>(container, nullptr, [this] { return now; });
        // The fixed size limits how many tiles fit in view, which the test with two thousand
        // downloads depends on.
        panel->resize(360, 700);
        panel->show();
        waitForTask(container.future(AppState::activityHistoryStore));
        QCoreApplication::processEvents();
    }
    // Hidden headers are skipped, because findChildren also returns widgets that are not shown.
    // The order is that in which the panel holds its children.
    QStringList groupLabels() {
        QStringList labels;
        for (auto* header : panel->findChildren<QToolButton*>(QStringLiteral("groupHeader"))) {
            if (header->isVisible()) labels << header->text();
        }
        return labels;
    }
    // The visibility check makes a collapsed group count as having no tiles, whether its tiles are
    // hidden or removed.
    QStringList tileNames() {
        QStringList names;
        for (auto* tile : panel->findChildren<CompletedActivityTile*>()) {
            if (tile->isVisible()) names << tile->entry().modName;
        }
        return names;
    }

    QDateTime now{QDate(2026, 4, 1), QTime(12, 0)};
    // Members are initialised in the order they are declared: the owner must come before the
    // reference bound to its object, and the panel comes last so that it is destroyed before both.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    std::unique_ptr<ActivityPanel> panel;
};

TEST_F(ActivityPanelTest, WithoutAnythingOnlyNoActivityYetShows) {
    open();
    auto* empty = panel->findChild<QLabel*>(QStringLiteral("emptyText"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No activity yet"));
    EXPECT_EQ(panel->findChild<QPushButton*>(QStringLiteral("clearAll")), nullptr);
}

TEST_F(ActivityPanelTest, DayGroupsCollapseAndClearAllAsksFirst) {
    // Entries are recorded oldest first, while the panel is expected to list them newest first.
    record(entryAt(QStringLiteral("old"), QDateTime(QDate(2025, 12, 25), QTime(10, 0))));
    record(entryAt(QStringLiteral("feb"), QDateTime(QDate(2026, 2, 7), QTime(10, 0))));
    record(entryAt(QStringLiteral("yesterday"), QDateTime(QDate(2026, 3, 31), QTime(23, 0))));
    record(entryAt(QStringLiteral("today"), QDateTime(QDate(2026, 4, 1), QTime(9, 0))));
    open();
    ASSERT_TRUE(runUntil([&] { return groupLabels().size() == 4; }));
    // Groups follow calendar days, not spans of 24 hours: 23:00 on March 31 is just 13 hours
    // before the clock's noon, yet it counts as yesterday. A day of an earlier year has the year
    // added.
    EXPECT_EQ(groupLabels(), (QStringList{"Today", "Yesterday", "Feb 7", "Dec 25, 2025"}));
    EXPECT_EQ(tileNames(), (QStringList{"today", "yesterday", "feb", "old"}));

    // The newest group comes first, so this click collapses "Today" and its one tile disappears.
    panel->findChildren<QToolButton*>(QStringLiteral("groupHeader")).first()->click();
    ASSERT_TRUE(runUntil([&] { return tileNames() == QStringList({"yesterday", "feb", "old"}); }));
    QList<bool> collapsed;
    for (auto* header : panel->findChildren<QToolButton*>(QStringLiteral("groupHeader"))) {
        if (header->isVisible()) collapsed << header->property("collapsed").toBool();
    }
    // The collapsed group keeps its visible header, which is what lets the user open it again; its
    // state is read from the header's property.
    EXPECT_EQ(collapsed, (QList<bool>{true, false, false, false}));

    auto* clearAll = panel->findChild<QPushButton*>(QStringLiteral("clearAll"));
    ASSERT_NE(clearAll, nullptr);
    EXPECT_EQ(clearAll->toolTip(), QStringLiteral("Permanently clears history"));
    clearAll->click();
    // The dialog can be looked up right after the click, so it must be opened without blocking; a
    // nested dialog loop would keep click() from returning.
    auto* dialog = panel->findChild<QMessageBox*>(QStringLiteral("clearAllDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Clear All Activity?"));
    dialog->reject();
    // Lets work queued by the rejection run first, so that an unwanted clearing would show up in
    // the count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(waitForTask(container.future(AppState::activityHistoryStore)).entries.size(), 4);

    // The button is looked up again because the panel may have replaced its widgets while events
    // were processed.
    panel->findChild<QPushButton*>(QStringLiteral("clearAll"))->click();
    dialog = panel->findChild<QMessageBox*>(QStringLiteral("clearAllDialog"));
    ASSERT_NE(dialog, nullptr);
    panel->findChild<QPushButton*>(QStringLiteral("confirmClearAll"))->click();
    // The empty text did not exist while there were entries, so its appearance shows that the
    // panel has followed the store.
    ASSERT_TRUE(runUntil([&] { return panel->findChild<QLabel*>(QStringLiteral("emptyText")) != nullptr; }));
    EXPECT_TRUE(waitForTask(container.future(AppState::activityHistoryStore)).entries.isEmpty());
}

TEST_F(ActivityPanelTest, FailedAndCancelledTilesAndTheTooltipsTile) {
    const ActivityHistoryEntry failed = entryAt(QStringLiteral("broken"), now, ActivityStatus::failed);
    const ActivityHistoryEntry cancelled = entryAt(QStringLiteral("stopped"), now, ActivityStatus::canceled);
    const ActivityHistoryEntry done = entryAt(QStringLiteral("done"), now);

    // The third argument decides whether the tile has buttons: the tile for the tooltip, built
    // with false further down, must have none at all.
    CompletedActivityTile failedTile(container, failed, true);
    // A failed entry can be cleared from the history but offers neither its folder nor enabling.
    EXPECT_EQ(failedTile.findChild<QToolButton*>(QStringLiteral("openFolder")), nullptr);
    EXPECT_EQ(failedTile.findChild<QPushButton*>(QStringLiteral("enable")), nullptr);
    ASSERT_NE(failedTile.findChild<QLabel*>(QStringLiteral("errorMessage")), nullptr);
    EXPECT_EQ(failedTile.findChild<QLabel*>(QStringLiteral("errorMessage"))->text(), QStringLiteral("7-Zip failed"));
    // A download's reason may name its address: never read as markup.
    EXPECT_EQ(failedTile.findChild<QLabel*>(QStringLiteral("errorMessage"))->textFormat(), Qt::PlainText);
    EXPECT_NE(failedTile.findChild<QToolButton*>(QStringLiteral("clear")), nullptr);

    CompletedActivityTile cancelledTile(container, cancelled, true);
    // The status replaces the source here, although the entry carries a source address like the
    // others.
    EXPECT_EQ(cancelledTile.sourceText(), QStringLiteral("Canceled"));

    CompletedActivityTile downloaded(container, done, true);
    // The address stands on a line of its own below the label, so the text contains a line break.
    EXPECT_EQ(downloaded.sourceText(), QStringLiteral("Downloaded from\nhttps://example.invalid/done"));

    CompletedActivityTile tooltip(container, done, false);
    EXPECT_TRUE(tooltip.findChildren<QAbstractButton*>().isEmpty());
}

TEST_F(ActivityPanelTest, RunningEntriesShowTheInstallersOwnStatusUnderTheirBar) {
    // Each case names the tile type, the status and the progress, then either the text of the bar
    // or the line shown in its place. A null barText demands that no bar exists, and stepText is
    // read in that case alone.
    const struct {
        const char* what;
        bool batchEntry;
        ActivityStatus status;
        std::optional<ActivityProgress> progress;
        const char* barText;   // none: no bar; "*": a bar whatever it says
        const char* stepText;  // the muted line when there is no bar
    } cases[] = {
        {"an installing download", false, ActivityStatus::completed,
         ActivityProgress{3, 12, false, QStringLiteral("3 / 12 files")}, "3 / 12 files", nullptr},
        {"an installing download without a status of its own", false, ActivityStatus::completed,
         ActivityProgress{1048576, 2 * 1048576, false, std::nullopt}, "1.00 MB / 2.00 MB", nullptr},
        {"a queued download", false, ActivityStatus::queued, std::nullopt, "*", nullptr},  // a bar without a value
        {"a paused download", false, ActivityStatus::paused, std::nullopt, nullptr, "Paused"},
        {"a batch entry being extracted", true, ActivityStatus::extracting,
         ActivityProgress{1, 4, false, QStringLiteral("1 / 4 files")}, "1 / 4 files", nullptr},
        {"a queued batch entry", true, ActivityStatus::queued, std::nullopt, nullptr, "Queued"},
        {"a scanned batch entry waits its turn", true, ActivityStatus::scanned, std::nullopt, nullptr, "Queued"},
        {"a batch entry being scanned", true, ActivityStatus::scanning, std::nullopt, nullptr, "Scanning..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ActivityEntry entry;
        entry.id = QStringLiteral("e");
        entry.title = QStringLiteral("LazyLib.zip");
        entry.status = c.status;
        // A status text within the progress is shown as it is. Without one the bar formats the two
        // numbers as sizes: 1048576 of 2097152 bytes reads "1.00 MB / 2.00 MB", so one MB is 1024
        // * 1024 bytes here.
        entry.installProgress = c.progress;
        // Both tile types are held as a plain QWidget, so the checks below are shared and search
        // for children by type and name.
        std::unique_ptr<QWidget> tile;
        if (c.batchEntry) tile = std::make_unique<BatchEntryTile>(entry);
        else
            tile = std::make_unique<InProgressActivityTile>(entry, [] {});
        auto* bar = tile->findChild<HalyxDownloadProgressIndicator*>();
        if (c.barText == nullptr) {
            EXPECT_EQ(bar, nullptr);
            QStringList texts;
            for (auto* label : tile->findChildren<QLabel*>()) texts << label->text();
            // The texts found are joined into the failure message, so a mismatch shows what the
            // tile said instead.
            EXPECT_TRUE(texts.contains(QLatin1String(c.stepText))) << texts.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_NE(bar, nullptr);
            // For "*" the existence of the bar is enough, since a queued download has no progress
            // to check a text against.
            if (QLatin1String(c.barText) != QLatin1String("*")) {
                EXPECT_EQ(bar->text(), QLatin1String(c.barText));
            }
        }
        // Only a download can be cancelled from its tile.
        EXPECT_EQ(tile->findChild<QToolButton*>(QStringLiteral("cancel")) != nullptr, !c.batchEntry);
    }
}

TEST_F(ActivityPanelTest, ARunningEntryWithAModIconShowsItInsteadOfTheStatusMark) {
    // The file is first created empty to obtain its path; saving the image then replaces its
    // content with a real PNG.
    const QString icon = writeFile(QStringLiteral("icon.png"), {});
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(icon));
    ActivityEntry entry;
    entry.id = QStringLiteral("e");
    entry.title = QStringLiteral("Mod");
    entry.status = ActivityStatus::downloading;
    // Without an icon path the tile shows a mark for its status, and the property tells which mark
    // was chosen without comparing pixels.
    InProgressActivityTile plain(entry, {});
    EXPECT_EQ(plain.findChild<ModIcon*>(), nullptr);
    ASSERT_NE(plain.findChild<QLabel*>(QStringLiteral("statusIcon")), nullptr);
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("statusIcon"))->property("iconName").toString(),
              QStringLiteral("downloading"));
    // The second tile is built from the same entry with just the path added, so any difference
    // between the two comes from the icon.
    entry.iconPath = icon;
    InProgressActivityTile withIcon(entry, {});
    ASSERT_NE(withIcon.findChild<ModIcon*>(), nullptr);
    EXPECT_EQ(withIcon.findChild<ModIcon*>()->path(), std::optional<QString>(icon));
}

// The titles of the running tiles that exist, and whether each lies in the list's view.
struct BuiltRunningTiles {
    QStringList titles;
    // Stays true when no tile was found, so a caller also has to check the titles to know that
    // something was looked at.
    bool allInView = true;
};

BuiltRunningTiles builtRunningTiles(const QWidget& panel) {
    BuiltRunningTiles built;
    const auto* list = panel.findChild<QScrollArea*>(QStringLiteral("activityList"));
    // While the panel has no list the result is empty, so a wait on a title simply goes on.
    if (!list) return built;
    const QWidget* view = list->viewport();
    for (auto* tile : panel.findChildren<InProgressActivityTile*>()) {
        // The position is relative to the viewport, not to the scrolled content, so it changes as
        // the list scrolls. A tile scrolled off the top has a negative y.
        const QRect area(tile->mapTo(view, QPoint(0, 0)), tile->size());
        // Touching the view is enough: a tile cut off at the top or bottom edge still counts. One
        // tile outside makes the result false for good.
        built.allInView = built.allInView && tile->isVisible() && area.intersects(view->rect());
        for (auto* label : tile->findChildren<QLabel*>()) {
            // A tile has other labels too; the prefix picks out the titles that the test below
            // gives its entries.
            if (label->text().startsWith(QLatin1String("Mod "))) built.titles << label->text();
        }
    }
    return built;
}

TEST_F(ActivityPanelTest, TwoThousandRunningDownloadsBuildOnlyTheTilesInView) {
    QList<ActivityEntry> running;
    for (int index = 0; index < 2000; ++index) {
        ActivityEntry entry;
        entry.id = QStringLiteral("dl-%1").arg(index);
        entry.title = QStringLiteral("Mod %1").arg(index);
        // The first four entries are downloading and the other 1996 are queued, yet all of them
        // belong in the running list.
        entry.status = index < 4 ? ActivityStatus::downloading : ActivityStatus::queued;
        running << entry;
    }
    // Set before the panel is opened, so its first build already faces the full list.
    container.notifier(ActivityState::downloads).set(running);
    open();
    auto* list = panel->findChild<QScrollArea*>(QStringLiteral("activityList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(runUntil([&] { return builtRunningTiles(*panel).titles.contains(QStringLiteral("Mod 0")); }));
    BuiltRunningTiles top = builtRunningTiles(*panel);
    EXPECT_TRUE(top.allInView) << top.titles.size() << " tiles built";
    // Guards the check above, which would also hold with no tiles. Together they show that the
    // view is filled and that nothing is built outside it.
    EXPECT_GE(top.titles.size(), 5);

    // Scrolled to the end: the last entries' tiles are built, the first ones are gone.
    QScrollBar* bar = list->verticalScrollBar();
    // The list must have a scroll range although most tiles do not exist; otherwise the jump to
    // the end below would go nowhere.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(runUntil([&] { return builtRunningTiles(*panel).titles.contains(QStringLiteral("Mod 1999")); }));
    BuiltRunningTiles end = builtRunningTiles(*panel);
    EXPECT_TRUE(end.allInView) << end.titles.size() << " tiles built";
    // Without this check, tiles could pile up while scrolling and the end of the list would still
    // look right.
    EXPECT_FALSE(end.titles.contains(QStringLiteral("Mod 0")));

    // A change of the list rebuilds the panel where the user left it.
    running[1999].status = ActivityStatus::downloading;
    container.notifier(ActivityState::downloads).set(running);
    ASSERT_TRUE(runUntil([&] {
        auto* now = panel->findChild<QScrollArea*>(QStringLiteral("activityList"));
        // The scroll area must be a new object, which proves the rebuild took place; the old one
        // would pass the position check at once. The new one then has to stand at its own maximum
        // with the last tile built, not back at the top.
        return now && now != list && now->verticalScrollBar()->value() == now->verticalScrollBar()->maximum() &&
               builtRunningTiles(*panel).titles.contains(QStringLiteral("Mod 1999"));
    }));
    EXPECT_TRUE(builtRunningTiles(*panel).allInView);
}

// The id serves as the name too. For "old" and "0.97a" the result is {"id": "old", "name": "old",
// "version": "1.0", "gameVersion": "0.97a"}.
QByteArray tileModInfo(const char* id, const char* gameVersion) {
    return QByteArray(R"({"id": ")") + id + R"(", "name": ")" + id + R"(", "version": "1.0", "gameVersion": ")" +
           gameVersion + R"("})";
}

// Finished entries over a real mods folder: the game is 0.98a-RC8.
class CompletedTileOverModsTest : public ModManagerFixture {
protected:
    // The mods, the icon and the stored game version are put in place before start(), so that they
    // are there when loading begins. The base set-up has to run first, as it provides the folder
    // and the container used here.
    void SetUp() override {
        ModManagerFixture::SetUp();
        addVariant(QStringLiteral("Old"), QStringLiteral("mod_info.json"), tileModInfo("old", "0.97a"));
        addVariant(QStringLiteral("Close"), QStringLiteral("mod_info.json"), tileModInfo("close", "0.98.1a"));
        addVariant(QStringLiteral("Fits"), QStringLiteral("mod_info.json"), tileModInfo("fits", "0.98a-RC8"));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::green);
        // Of the three mods just "Old" gets an icon file, which the icon check relies on.
        ASSERT_TRUE(image.save(mods + QStringLiteral("/Old/icon.png")));
        waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
            return settings.copyWith([](Settings& s) { s.lastStarsectorVersion = QStringLiteral("0.98a-RC8"); });
        }));
        start();
        // The tiles' menu is the mods page's, as the shell provides it.
        provideFeatureParts(*container);
        // The tests build a tile and check it at once, without running the event loop. The game
        // version and all three mods must therefore be loaded before a test starts, or a tile
        // would find no mod to match.
        ASSERT_TRUE(runUntil([&] {
            const auto& version = container->read(GameFolderChain::starsectorVersion);
            return version.hasData() && version.valueOrNull()->has_value() &&
                   container->read(ModState::mods).size() == 3;
        }));
    }
    // The mod id links the entry to an installed mod; entryAt leaves it unset. The entry carries
    // no icon path, so an icon on the tile has to come from elsewhere.
    ActivityHistoryEntry finished(const char* id) {
        ActivityHistoryEntry entry = entryAt(QLatin1String(id), QDateTime::currentDateTime());
        entry.modId = QLatin1String(id);
        return entry;
    }
};

TEST_F(CompletedTileOverModsTest, AnInstalledModGivesTheTileItsTintIconHoverCardAndMenu) {
    // Against game version 0.98a-RC8, a mod made for 0.97a is tinted orange, one for 0.98.1a
    // yellow, and an exact match gets no tint. QColor ignores the leading FF of these literals and
    // makes the colour opaque.
    const struct {
        const char* id;
        std::optional<QColor> tint;
    } cases[] = {
        {"old", QColor(0xFFFC6300)},
        {"close", QColor(0xFFFDD418)},
        {"fits", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CompletedActivityTile tile(*container, finished(c.id), true);
        EXPECT_EQ(tile.tint(), c.tint);
        EXPECT_NE(MovingTooltip::of(&tile), nullptr);
        // The menu is built but not shown, so its entries can be checked without a popup that
        // would wait for input.
        const std::optional<ContextMenu> menu = tile.buildContextMenu();
        ASSERT_TRUE(menu.has_value());
        EXPECT_FALSE(menu->entries.isEmpty());
    }
    // The path expected below lies in the mod's own folder, which shows that the icon is found
    // through the installed mod.
    CompletedActivityTile withIcon(*container, finished("old"), true);
    ASSERT_NE(withIcon.findChild<ModIcon*>(QStringLiteral("modIcon")), nullptr);
    EXPECT_EQ(withIcon.findChild<ModIcon*>(QStringLiteral("modIcon"))->path(),
              std::optional<QString>(mods + QStringLiteral("/Old/icon.png")));

    // A mod that is no longer installed: only what the entry recorded.
    CompletedActivityTile gone(*container, finished("gone"), true);
    EXPECT_FALSE(gone.tint().has_value());
    EXPECT_EQ(MovingTooltip::of(&gone), nullptr);
    EXPECT_FALSE(gone.buildContextMenu().has_value());
    EXPECT_EQ(gone.findChild<ModIcon*>(), nullptr);
}

}  // namespace
