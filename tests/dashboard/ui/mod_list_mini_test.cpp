/*
 * Drives the compact mod list widget against mod folders written to disk, a real state container
 * and a window, and checks what its rows show and what a click, key or menu choice changes. A
 * fixture writes the mods and the enabled list, calls start(), and builds the list after that;
 * tests then act on the widget and poll with runUntil until the state or the files follow. Because
 * a state change can replace the row widgets, tests look rows up by mod id, through rowOf() and
 * entryOf(), close to where they use them. A second fixture adds a loopback server, so that update
 * checks have remote versions to find.
 */
#include "dashboard/ui/mod_list_mini.h"

#include "dashboard/ui/mod_list_basic_entry.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/app_state.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/ui/mod_menus_test_support.h"
#include "mod_manager/version_checker_notifier.h"
#include "themes/theme_manager.h"
#include "support/local_http_server.h"
#include "ui/page_parts.h"
#include "support/rows_across_settings_write.h"
#include "utils/store/generic_settings_manager.h"
#include "vram_estimator/vram_estimator_state.h"
#include "vram_estimator/vram_page_fixtures.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/mod_controls/ui/mod_update_icon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

// A press and release of `button` at `at` in the widget, as a mouse gives them.
void modListClick(QWidget* widget, Qt::MouseButton button, QPoint at) {
    // Both events carry the position in the widget's own coordinates and on the screen. sendEvent
    // delivers each one before it returns, so the handlers have run when this function ends,
    // though work they start may still be under way. The release names the button that went up but
    // reports no button as held, which is how Qt describes the end of a click.
    const QPointF point(at);
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The id doubles as the mod's name, so listModInfo("two", "1.0.0") yields a mod with id "two",
// shown as "two". The arguments are pasted in without escaping: id and version must hold no
// quotes, and dependencies must already be a JSON array.
QByteArray listModInfo(const char* id, const char* version, const char* dependencies = "[]") {
    return QByteArray(R"({"id": ")") + id + R"(", "name": ")" + id + R"(", "version": ")" + version +
           R"(", "gameVersion": "0.98a", "dependencies": )" + dependencies + "}";
}

// Three mods in four folders: "two" in versions 1.0.0 and 2.0.0, neither enabled; "needy", which
// requires a mod that is not installed; and "plain", the one enabled mod. The counts expected in
// the tests rest on this set, so another mod added here changes them.
class ModListMiniTest : public ModManagerWindowFixture {
protected:
    // The order matters: the mod folders and the enabled list are on disk before start(), and the
    // feature parts are provided before the list that uses them is built.
    void SetUp() override {
        ModManagerWindowFixture::SetUp();
        // Both versions carry the disabled file name, so which one a click enables can be told
        // afterwards from which folder holds a plain mod_info.json.
        addVariant(QStringLiteral("Two-1"), QStringLiteral("mod_info.json.disabled"), listModInfo("two", "1.0.0"));
        addVariant(QStringLiteral("Two-2"), QStringLiteral("mod_info.json.disabled"), listModInfo("two", "2.0.0"));
        // "needy" has the enabled file name but is left out of the enabled list below, and so
        // counts as not enabled. Its dependency "nowhere" matches none of the folders written
        // here.
        addVariant(QStringLiteral("Needy"), QStringLiteral("mod_info.json"),
                   listModInfo("needy", "1.0", R"([{"id": "nowhere", "name": "Nowhere Lib"}])"));
        addVariant(QStringLiteral("Plain"), QStringLiteral("mod_info.json"), listModInfo("plain", "1.0"));
        writeEnabledMods({QStringLiteral("plain")});
        start();
        // The rows' menu is the mods page's, as the shell provides it.
        provideFeatureParts(*container);
        // The window is the list's parent, so the fixture does not delete the list itself.
        list = new ModListMini(*container, window.get());
        list->resize(350, 600);
        list->show();
    }
    // Rows without a mod, such as headings, are stepped over, yet they count towards the index.
    // The result is -1 when the mod has no row, for instance while a filter hides it. An index
    // holds only until the rows change.
    int rowOf(const QString& id) {
        for (qsizetype i = 0; i < list->rows().rows.size(); ++i) {
            const auto& row = list->rows().rows[i];
            if (row.mod && row.mod->id() == id) return int(i);
        }
        return -1;
    }

    // What the mod's row shows now, once it is in view.
    ModListBasicEntry* entryOf(const QString& id) {
        // Null means either that the mod has no row or that the row has no entry widget at the
        // moment, so callers wait or assert before they use the result. The pointer should not be
        // kept across a state change, which may build the row again.
        const int row = rowOf(id);
        return row < 0 ? nullptr : qobject_cast<ModListBasicEntry*>(list->rowWidget(row));
    }

    ModListMini* list = nullptr;
};

TEST_F(ModListMiniTest, ShowsAllModsAndNarrowsWithTheFilter) {
    // "plain" is the one enabled mod out of "two", "needy" and "plain"; the two versions of "two"
    // count as one mod.
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("1 of 3 enabled"));
    const QStringList rows = list->rowTexts();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), QStringLiteral("ALL MODS"));
    // The heading and three mods make four rows.
    EXPECT_EQ(rows.size(), 4);

    // The rows are read straight after the text is set, with no waiting: on a visible list the
    // filter has to take effect at once.
    list->filterField()->setText(QStringLiteral("plain"));
    EXPECT_EQ(list->rowTexts(), (QStringList{"ALL MODS", "plain   1.0"}));
    list->filterField()->clear();

    list->enabledFilterButton()->click();
    EXPECT_EQ(list->rowTexts(), (QStringList{"ALL MODS", "plain   1.0"}));
    // The second click does not bring back the four rows of the start. Three are expected, as many
    // as the heading and the two mods that are not enabled.
    list->enabledFilterButton()->click();
    EXPECT_EQ(list->rowTexts().size(), 3);
}

TEST_F(ModListMiniTest, AHiddenListBuildsNoRowsAndShowsCurrentOnesWhenShownAgain) {
    const QStringList before = list->rowTexts();
    ASSERT_EQ(before.size(), 4);
    // Makes sure that a row widget had been built before the list is hidden; otherwise unchanged
    // rows would prove little.
    QWidget* plainRow = entryOf(QStringLiteral("plain"));
    ASSERT_NE(plainRow, nullptr);

    // Behind another page: a change of what the rows show builds nothing yet.
    list->hide();
    list->filterField()->setText(QStringLiteral("plain"));
    // The filter already says "plain", yet the four old rows are still reported, because the work
    // is put off while the list is hidden.
    EXPECT_EQ(list->rowTexts(), before);
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("1 of 3 enabled"));

    list->show();
    // Showing the list has to catch up within show() itself, as nothing here waits: the filter set
    // while hidden now leaves the heading and one mod.
    EXPECT_EQ(list->rowTexts(), (QStringList{"ALL MODS", "plain   1.0"}));
}

TEST_F(ModListMiniTest, AClickEnablesTheHighestVersionUnlessARequiredModIsMissing) {
    // Clicks count only once the list knows the game is not running (until the first check ends,
    // it may be); on a loaded machine that check, the rows and the mods folder come late.
    ASSERT_TRUE(runUntil([&] {
        const auto& modsFolder = container->read(GameFolderChain::modsFolder);
        const auto& running = container->read(ModState::isGameRunning);
        // Each hasData() stands before the dereference it guards. The mods folder is dereferenced
        // once more because its value can itself be empty, even after the lookup has finished.
        return rowOf(QStringLiteral("needy")) >= 0 && rowOf(QStringLiteral("two")) >= 0 && modsFolder.hasData() &&
               *modsFolder.valueOrNull() && running.hasData() && !*running.valueOrNull();
    }));
    list->clickRow(rowOf(QStringLiteral("needy")));
    // Something that must not happen cannot be polled for, so the test gives a mistaken write 100
    // ms to appear before it looks.
    runFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(enabledIds().contains(QStringLiteral("needy")));

    list->clickRow(rowOf(QStringLiteral("two")));
    ASSERT_TRUE(runUntil([&] { return enabledIds().contains(QStringLiteral("two")); }));
    // The id alone does not tell which version was enabled. The mod state is read afresh on each
    // poll until its enabled variant is 2.0.0, since it may follow the enabled list with a delay.
    ASSERT_TRUE(runUntil([&] {
        for (const Mod& mod : container->read(ModState::mods)) {
            if (mod.id() == QStringLiteral("two") && mod.findFirstEnabled()) {
                return mod.findFirstEnabled()->modInfo.version->toString() == QStringLiteral("2.0.0");
            }
        }
        return false;
    }));
}

TEST_F(ModListMiniTest, RowsAreCheckboxesWithAnUpdateIconAndAClickWhileTheGameRunsChangesNothing) {
    ASSERT_TRUE(runUntil([&] { return entryOf(QStringLiteral("two")) && entryOf(QStringLiteral("plain")); }));
    // The two-version mod stands for its highest version, unchecked; the enabled mod is checked.
    ModListBasicEntry* two = entryOf(QStringLiteral("two"));
    EXPECT_EQ(two->shownVariant()->modInfo.version->toString(), QStringLiteral("2.0.0"));
    // The value is an optional bool, so this asks for a definite "unchecked" and would fail on a
    // box with no value.
    EXPECT_EQ(two->checkbox()->value(), std::optional<bool>(false));
    EXPECT_EQ(two->versionLabel()->text(), QStringLiteral("2.0.0"));
    EXPECT_NE(two->updateIcon(), nullptr);
    EXPECT_EQ(two->colorBar(), nullptr) << "no colour in the mod's metadata";
    EXPECT_EQ(entryOf(QStringLiteral("plain"))->checkbox()->value(), std::optional<bool>(true));

    // A row told that the game runs ignores its click: nothing is written.
    ASSERT_TRUE(runUntil([&] {
        const auto& running = container->read(ModState::isGameRunning);
        return running.hasData() && !*running.valueOrNull();
    }));
    const auto before = snapshot();
    // This row stands outside the list and gets "the game runs" as a constructor argument, while
    // the container says that it does not. If the click is ignored, that is therefore due to the
    // row's own flag.
    ModListBasicEntry running(*container, modById(QStringLiteral("two")), true, window.get());
    running.resize(300, ModListBasicEntry::rowHeight);
    running.show();
    modListClick(running.checkbox(), Qt::LeftButton, QPoint(100, 10));
    runFor(300ms);
    EXPECT_EQ(running.checkbox()->value(), std::optional<bool>(false)) << "the box shows the state, not the click";
    EXPECT_FALSE(enabledIds().contains(QStringLiteral("two")));
    // The enabled ids alone would miss a renamed mod_info file; comparing snapshots from before
    // and after the click covers more than that one list.
    EXPECT_EQ(snapshot(), before);

    // The same click on the list's own row enables the highest version (the row as built now:
    // rows are built again when the state changes).
    ASSERT_NE(entryOf(QStringLiteral("two")), nullptr);
    modListClick(entryOf(QStringLiteral("two"))->checkbox(), Qt::LeftButton, QPoint(100, 10));
    ASSERT_TRUE(runUntil([&] { return enabledIds().contains(QStringLiteral("two")); }));
    // The folder was written with mod_info.json.disabled, so the plain name exists only if
    // enabling also renamed the file.
    EXPECT_TRUE(exists(QStringLiteral("Two-2/mod_info.json")));
}

TEST_F(ModListMiniTest, ARightClickOnARowOpensTheModsMenuWithoutTheVramEntry) {
    ASSERT_TRUE(runUntil([&] { return entryOf(QStringLiteral("two")) != nullptr; }));
    ModListBasicEntry* two = entryOf(QStringLiteral("two"));
    auto* region = two->findChild<ContextMenuRegion*>();
    ASSERT_NE(region, nullptr);
    // openAt() is given the row's centre in window coordinates, hence the mapping from the row to
    // its window.
    ContextMenuRoute* route = region->openAt(two->mapTo(two->window(), two->rect().center()));
    ASSERT_NE(route, nullptr);
    ASSERT_NE(route->menuWidget(), nullptr);
    QStringList labels;
    // The menu's entries are of several possible types behind one base pointer. The cast picks out
    // plain items, which have a label to compare, and passes over the others.
    for (const auto& entry : route->menuWidget()->state().menu().entries) {
        if (auto* item = dynamic_cast<MenuItem*>(entry.get())) labels.append(item->label);
    }
    // The two-version mod's own menu (a folder for each version), without a VRAM estimate.
    EXPECT_TRUE(labels.contains(QStringLiteral("Open Folder..."))) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Mute updates"))) << labels.join('|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Estimate VRAM Usage"))) << labels.join('|').toStdString();
    // Closes the menu without a choice, so that it is not still open when the fixture is taken
    // down.
    route->pop(std::nullopt);
}

TEST_F(ModListMiniTest, TheSortAndSettingsMenusOpenBelowTheirButtonsAndWriteTheChosenSetting) {
    // Opens the button's menu and chooses its entry at `index`.
    const auto choose = [&](QToolButton* button, int index, qsizetype entries) {
        button->click();
        // A QPointer turns null when the menu is destroyed, which is how the end of this lambda
        // knows that the menu has closed. A plain pointer would dangle there.
        QPointer<ContextMenuRoute> route = list->openedMenu();
        ASSERT_TRUE(runUntil(
            [&] { return route && route->menuWidget() && route->menuWidget()->state().isPositionVerified(); }));
        // The menu's top left corner belongs at the button's bottom left corner, measured in the
        // window. The wait above lets the menu settle first, as its position may be corrected
        // after it appears.
        EXPECT_EQ(route->menuWidget()->pos(), button->mapTo(button->window(), QPoint(0, button->height())));
        ContextMenuState& state = route->menuWidget()->state();
        ASSERT_EQ(state.menu().entries.size(), entries);
        QWidget* row = state.entryView(state.menu().entries.at(index).get());
        ASSERT_NE(row, nullptr);
        modListClick(row, Qt::LeftButton, row->rect().center());
        EXPECT_TRUE(runUntil([&] { return route.isNull(); }));
    };
    const auto settings = [&] { return container->read(appSettings); };

    // Load order, name, author, ….
    choose(list->sortButton(), 2, 7);
    ASSERT_TRUE(runUntil([&] { return settings().dashboardModListSort == DashboardModListSort::author; }));
    EXPECT_EQ(list->sortButton()->text(), QStringLiteral("Author"));

    // Each check entry writes the opposite of what the setting holds when the menu opens.
    const ModUpdateBehavior behavior = settings().modUpdateBehavior;
    const bool colorful = settings().dashboardModListColorful;
    choose(list->settingsButton(), 0, 2);
    ASSERT_TRUE(runUntil([&] { return settings().modUpdateBehavior != behavior; }));
    choose(list->settingsButton(), 1, 2);
    ASSERT_TRUE(runUntil([&] { return settings().dashboardModListColorful != colorful; }));
    // Choosing the same entry twice has to bring the setting back to its first value, which shows
    // that the menu reads the current setting each time it opens. The last check makes sure that
    // these two choices left the other setting alone.
    choose(list->settingsButton(), 1, 2);
    ASSERT_TRUE(runUntil([&] { return settings().dashboardModListColorful == colorful; }));
    EXPECT_NE(settings().modUpdateBehavior, behavior);
}

TEST_F(ModListMiniTest, EnablingAModWhoseRequiredModIsMissingSaysSoAndChangesNothing) {
    ASSERT_TRUE(runUntil([&] {
        const auto& modsFolder = container->read(GameFolderChain::modsFolder);
        const auto& running = container->read(ModState::isGameRunning);
        return entryOf(QStringLiteral("needy")) && modsFolder.hasData() && running.hasData() && !*running.valueOrNull();
    }));
    // The mod must start out unchecked; otherwise the click would ask to disable it and no
    // requirement would be looked at.
    ASSERT_FALSE(entryOf(QStringLiteral("needy"))->isChecked());
    const auto before = snapshot();
    list->clickRow(rowOf(QStringLiteral("needy")));
    SnackBarHost* host = SnackBarHost::of(list);
    ASSERT_TRUE(runUntil([&] { return host->content() != nullptr; }));
    QStringList texts;
    // findChildren() returns descendants and leaves out the widget it is called on, so a message
    // whose content is itself a label has to be added separately.
    for (const QLabel* label : host->content()->findChildren<QLabel*>()) texts.append(label->text());
    if (const auto* label = qobject_cast<const QLabel*>(host->content())) texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("'Nowhere Lib' is missing 'needy'."))) << texts.join('|').toStdString();
    runFor(200ms);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ModListMiniTest, TheCopyButtonCopiesEnabledVariantsAndOnRightClickEveryInstalledOne) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // With the clipboard emptied first, text found on it later must come from the click that
    // follows. The same is done again before the right click, or the first copy would end that
    // wait at once.
    clipboard->clear();
    list->copyButton()->click();
    ASSERT_TRUE(runUntil([&] { return !clipboard->text().isEmpty(); }));
    const QString enabledOnly = clipboard->text();
    EXPECT_TRUE(enabledOnly.contains(QStringLiteral("plain")));
    EXPECT_FALSE(enabledOnly.contains(QStringLiteral("two")));

    clipboard->clear();
    modListClick(list->copyButton(), Qt::RightButton, QPoint(5, 5));
    ASSERT_TRUE(runUntil([&] { return !clipboard->text().isEmpty(); }));
    const QString everything = clipboard->text();
    // Both versions of the two-version mod, each listed.
    for (const char* expected : {"plain", "needy", "1.0.0", "2.0.0"}) {
        EXPECT_TRUE(everything.contains(QLatin1String(expected))) << expected << "\n" << everything.toStdString();
    }
}

TEST_F(ModListMiniTest, ASettingTheListDoesNotShowBuildsNoRowAgain) {
    // What arrives later builds the rows again by right: it has all arrived before the rows are
    // taken. The game counts as running until the first check has answered.
    waitForTask(container->future(ModState::modsMetadata));
    waitForTask(container->future(versionCheckResultsProvider));
    waitForTask(container->future(ModState::gameRunningChecker));
    waitForTask(container->future(GameFolderChain::starsectorVersion));
    waitForTask(container->future(AppState::themeData));

    // The flag says whether the write is expected to build the rows again. The third entry is the
    // counterpart to the others: the list does show that setting, so a check that never noticed
    // new rows would fail on it.
    const std::vector<SettingsWriteForRows> writes{
        {"the toasts' duration", [](Settings& s) { s.toastDurationSeconds += 5; }, false},
        {"the mods page's colourful rows", [](Settings& s) { s.modsGridColorful = !s.modsGridColorful; }, false},
        {"the list's colourful rows", [](Settings& s) { s.dashboardModListColorful = !s.dashboardModListColorful; },
         true},
    };
    for (const SettingsWriteForRows& write : writes) {
        // Ids and a lookup are passed rather than widgets, because a row that is built again is a
        // different widget under the same id.
        checkRowsAcrossSettingsWrite(*container, write, {"two", "needy", "plain"},
                                     [&](const QString& id) -> QWidget* { return entryOf(id); });
    }
}

// Mods with version files on a loopback server: "Update All" and the update section's header.
class ModListMiniUpdatesTest : public ModManagerWindowFixture {
protected:
    // The server has to listen before any mod is added, since addCheckedMod() writes its address
    // into the mod's files. start() is left to showList(), so that each test can choose its mods
    // first.
    void SetUp() override {
        ModManagerWindowFixture::SetUp();
        ASSERT_TRUE(server.listen());
    }
    // The list goes first, while the container it works with still exists; as a child of the
    // window it is taken off its parent by the delete and not deleted twice. Then the writes still
    // under way are waited for, before the base class clears up. The started check avoids asking
    // for notifiers when setup stopped early.
    void TearDown() override {
        delete list;
        if (started) {
            waitForTask(container->notifier(versionCheckResultsProvider).settingsManager().waitForPendingWrites());
            waitForTask(container->notifier(ModState::modsMetadata).settingsManager().waitForPendingWrites());
        }
        ModManagerWindowFixture::TearDown();
    }

    // A mod at 1.0 whose remote file says 1.<remoteMinor>, with a direct download on the server.
    void addCheckedMod(const QString& id, int remoteMinor) {
        // For "alpha" with remoteMinor 1, the folder "alpha-1.0" gets its mod info, a local
        // version file saying 1.0.0 and the csv that names that file, while the server answers
        // /alpha.version with 1.1.0: an update. With remoteMinor 0 both sides say 1.0.0.
        const QString folder = id + QStringLiteral("-1.0");
        addVariant(folder, QStringLiteral("mod_info.json"), modInfo(id, QStringLiteral("1.0")));
        const QString route = QStringLiteral("/") + id + QStringLiteral(".version");
        const QString download = server.url(QStringLiteral("/") + id + QStringLiteral(".zip"));
        // The handler runs after this function has returned, so it captures its values by copy. No
        // route is added here for the .zip address; the tests count the requests for it, not what
        // they bring.
        server.route(route, [remoteMinor, download, id](const LocalHttpRequest&) {
            return LocalHttpResponse::text(QStringLiteral("{ modName: \"%1\", directDownloadURL: \"%2\", "
                                                          "modVersion: { major: 1, minor: %3, patch: 0 } }")
                                               .arg(id, download)
                                               .arg(remoteMinor)
                                               .toUtf8());
        });
        const QString local = QStringLiteral(
                                  "{ \"masterVersionFile\": \"%1\", \"modName\": \"%2\", "
                                  "\"modVersion\": { \"major\": 1, \"minor\": 0, \"patch\": 0 } }")
                                  .arg(server.url(route), id);
        addVariant(folder, QStringLiteral("checker.version"), local.toUtf8());
        addVariant(folder, QStringLiteral("data/config/version/version_files.csv"), "version file\nchecker.version\n");
        enabled.append(id);
    }
    // Call this once, after the last addCheckedMod(): the enabled list is written from the ids
    // gathered so far, and start() follows it.
    void showList() {
        writeEnabledMods(enabled);
        start();
        list = new ModListMini(*container, window.get());
        list->resize(400, 600);
        list->show();
    }
    // Changes a copy of the settings and waits for the update to finish. The widget may still lag
    // behind, so callers poll for what it shows.
    void setSettings(const std::function<void(Settings&)>& change) {
        waitForTask(container->notifier(appSettings).update([change](const Settings& settings) {
            Settings changed = settings;
            change(changed);
            return changed;
        }));
    }
    // Qt marks a button's shortcut key with an ampersand in its text, so "&Download" has to match
    // "Download". text() returns a copy, and the button keeps its mark. The result is null when no
    // button matches.
    QAbstractButton* dialogButton(QDialog* dialog, const QString& text) {
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->text().remove(QLatin1Char('&')) == text) return button;
        }
        return nullptr;
    }

    LocalHttpServer server;
    QStringList enabled;
    ModListMini* list = nullptr;
};

TEST_F(ModListMiniUpdatesTest, UpdateAllWithOneUpdateAsksAndThenDownloadsIt) {
    addCheckedMod(QStringLiteral("alpha"), 1);  // an update
    addCheckedMod(QStringLiteral("beta"), 0);   // up to date
    showList();
    ASSERT_TRUE(runUntil([&] { return list->rows().updates.size() == 1; }, 20s));
    EXPECT_EQ(list->rows().updates.first().id(), QStringLiteral("alpha"));
    ASSERT_TRUE(runUntil([&] {
        const auto& running = container->read(ModState::isGameRunning);
        // Row 0 is the heading of the update section, which holds the "Update All" button. The
        // game check has to be over as well, since until then the game may count as running.
        return running.hasData() && !*running.valueOrNull() && list->rowWidget(0) != nullptr;
    }));
    auto* updateAll = list->rowWidget(0)->findChild<QToolButton*>(QStringLiteral("updateAll"));
    ASSERT_NE(updateAll, nullptr);
    ASSERT_TRUE(runUntil([&] { return updateAll->isEnabled(); }));
    EXPECT_EQ(updateAll->toolTip(), QStringLiteral("Download 1 update"));
    updateAll->click();

    QDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The dialog may hang below the list's window or be a top-level widget without that
        // parent, so both places are searched. The pointer is set anew on every poll and accepted
        // only once the dialog is visible.
        dialog = list->window()->findChild<QDialog*>(QStringLiteral("updateAllDialog"));
        if (dialog == nullptr) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QStringLiteral("updateAllDialog")) dialog = qobject_cast<QDialog*>(top);
            }
        }
        return dialog != nullptr && dialog->isVisible();
    }));
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) texts.append(label->text());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Are you sure?"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Download updates for 1 mods?"))) << texts.join('|').toStdString();
    EXPECT_EQ(server.requestCount(QStringLiteral("/alpha.zip")), 0) << "nothing before the answer";

    QAbstractButton* download = dialogButton(dialog, QStringLiteral("Download"));
    ASSERT_NE(download, nullptr);
    download->click();
    // The update's own address is asked for, over the loopback server; the other mod's never.
    ASSERT_TRUE(runUntil([&] { return server.requestCount(QStringLiteral("/alpha.zip")) >= 1; }, 20s));
    // The request for "alpha" has been seen; the pause leaves time for a mistaken one for "beta",
    // which has no update, to arrive before its count is read.
    runFor(300ms);
    EXPECT_EQ(server.requestCount(QStringLiteral("/beta.zip")), 0);
}

TEST_F(ModListMiniUpdatesTest, TheHeaderCountsMutedUpdatesBesideTheBell) {
    addCheckedMod(QStringLiteral("alpha"), 1);
    addCheckedMod(QStringLiteral("gamma"), 1);
    showList();
    waitForTask(container->future(ModState::modsMetadata));
    waitForTask(container->notifier(ModState::modsMetadata)
                    .updateModUserMetadata(QStringLiteral("gamma"), [](const ModMetadata& metadata) {
                        ModMetadata changed = metadata;
                        // The server offers 1.1.0 for "gamma", so muting exactly that version
                        // mutes the present update.
                        changed.mutedUpdateVersion = QStringLiteral("1.1.0");
                        return changed;
                    }));
    // The muted update stays in the list of updates and is counted a second time in mutedCount:
    // two updates, one of them muted, leave one that is not.
    ASSERT_TRUE(runUntil([&] { return list->rows().updates.size() == 2 && list->rows().mutedCount == 1; }, 20s));

    // One set of data, two updates with one muted, under each visibility. With everything visible
    // the heading gives the total, 2; the other two give 1 and 1 apart and show the bell. With all
    // updates hidden, the heading of the full list goes too.
    const struct {
        DashboardGridModUpdateVisibility visibility;
        QString header;
        bool bell;
        bool allModsHeading;
    } cases[] = {
        {DashboardGridModUpdateVisibility::allVisible, QStringLiteral("ALL UPDATES (2)"), false, true},
        {DashboardGridModUpdateVisibility::hideMuted, QStringLiteral("UPDATES (1 + 1 )"), true, true},
        {DashboardGridModUpdateVisibility::hideAll, QStringLiteral("1 hidden updates (+ 1 )"), true, false},
    };
    for (const auto& c : cases) {
        setSettings([&c](Settings& settings) { settings.dashboardGridModUpdateVisibility = c.visibility; });
        ASSERT_TRUE(runUntil([&] {
            return list->rowWidget(0) && !list->rowTexts().isEmpty() && list->rowTexts().first() == c.header;
        })) << c.header.toStdString()
            << " got " << list->rowTexts().value(0).toStdString();
        // Taken only after the heading has its new text, because the change of setting may have
        // replaced the row's widget.
        QWidget* header = list->rowWidget(0);
        QLabel* bell = header->findChild<QLabel*>(QStringLiteral("mutedUpdatesBell"));
        EXPECT_EQ(bell != nullptr, c.bell) << c.header.toStdString();
        if (bell) {
            EXPECT_EQ(bell->toolTip(), QStringLiteral("Muted updates"));
        }
        EXPECT_EQ(list->rowTexts().contains(QStringLiteral("ALL MODS")), c.allModsHeading) << c.header.toStdString();
    }
    // A search narrows the update section too.
    setSettings([](Settings& settings) {
        settings.dashboardGridModUpdateVisibility = DashboardGridModUpdateVisibility::allVisible;
    });
    list->filterField()->setText(QStringLiteral("alpha"));
    ASSERT_TRUE(runUntil([&] { return list->rows().updates.size() == 1; }));
    EXPECT_EQ(list->rows().updates.first().id(), QStringLiteral("alpha"));
}

}  // namespace

TEST_F(ModListMiniTest, TabReachesTheListAndARowsCheckBoxAndSpaceEnablesOrDisablesTheMod) {
    ASSERT_TRUE(runUntil([&] {
        const auto& running = container->read(ModState::isGameRunning);
        return entryOf(QStringLiteral("two")) && running.hasData() && !*running.valueOrNull();
    }));
    // Without an active window the application has no focus widget, and the key presses below
    // would have nowhere to go.
    window->activateWindow();
    ASSERT_TRUE(runUntil([&] { return window->isActiveWindow(); }));
    OxleGridScrollView* rows = list->list();
    list->filterField()->setFocus();
    // The number of stops between the filter field and the list is left open, but capped at 10, so
    // that a broken tab order ends in a failed check and not in an endless loop. The arrow keys
    // below are capped in the same way.
    for (int presses = 0; presses < 10 && QApplication::focusWidget() != rows; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), rows);
    EXPECT_FALSE(rows->focusFrameRect().isEmpty()) << "the current row is framed";
    for (int presses = 0; presses < 5 && rows->currentEntry() != rowOf(QStringLiteral("two")); ++presses) {
        QTest::keyClick(rows, Qt::Key_Down);
    }
    ASSERT_EQ(rows->currentEntry(), rowOf(QStringLiteral("two")));

    // Tab: the row's check box, which frames itself in the theme's primary colour.
    QTest::keyClick(rows, Qt::Key_Tab);
    CheckboxWithLabel* box = entryOf(QStringLiteral("two"))->checkbox();
    ASSERT_EQ(QApplication::focusWidget(), box);
    const QImage drawn = box->grab().toImage();
    const QColor primary = controlThemeData(box).colorScheme.primary;
    // The grabbed image is measured in device pixels. Halfway across and one logical pixel down
    // lies on the top edge of the frame: at a ratio of 2 that is y = 2.
    const QColor edge = drawn.pixelColor(drawn.width() / 2, int(drawn.devicePixelRatio()));
    // Adds up the differences in red, green and blue and allows less than 60 of a possible 765,
    // which leaves room for smoothed edges. Differences of 10, 20 and 15 make 45 and pass.
    EXPECT_LT(std::abs(edge.red() - primary.red()) + std::abs(edge.green() - primary.green()) +
                  std::abs(edge.blue() - primary.blue()),
              60)
        << edge.name().toStdString() << " " << primary.name().toStdString();

    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return enabledIdsOnDisk().contains(QStringLiteral("two")); }));
    EXPECT_TRUE(exists(QStringLiteral("Two-2/mod_info.json")));

    // Space on the row itself does what its click does: the mod is disabled again.
    // The row is built again checked, and the focus comes back to its check box.
    ASSERT_TRUE(runUntil([&] {
        // The entry is looked up on every poll, since enabling the mod replaces the row. Focus
        // must be on the new row's box, or the Shift+Tab below would start from somewhere else.
        ModListBasicEntry* entry = entryOf(QStringLiteral("two"));
        return entry != nullptr && entry->isChecked() && QApplication::focusWidget() == entry->checkbox();
    }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), rows);
    ASSERT_EQ(rows->currentEntry(), rowOf(QStringLiteral("two")));
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_TRUE(runUntil([&] { return !enabledIdsOnDisk().contains(QStringLiteral("two")); }));
}

namespace {

// Checks that the order reacts to new estimates, not which end the largest mod belongs at.
TEST_F(ModListMiniTest, TheVramSortFollowsTheEstimates) {
    VramEstimatorNotifier& estimator = container->notifier(AppState::vramEstimatorProvider);
    waitForTask(container->future(AppState::vramEstimatorProvider));
    // Scans for both mods are added to a copy of the estimator's state, which then replaces it in
    // one update, so the list does not see one mod's new figure beside the other's old one.
    const auto estimate = [&](int needyImages, int plainImages) {
        waitForTask(estimator.updateState([&](const VramEstimatorManagerState& current) {
            VramEstimatorManagerState next = current;
            addScan(next,
                    fixtureScan(variantOf(QStringLiteral("needy"), QStringLiteral("1.0")), fixtureImages(needyImages)));
            addScan(next,
                    fixtureScan(variantOf(QStringLiteral("plain"), QStringLiteral("1.0")), fixtureImages(plainImages)));
            return next;
        }));
    };
    estimate(5, 1);
    waitForTask(container->notifier(appSettings).update([](const Settings& s) {
        Settings next = s;
        next.dashboardModListSort = DashboardModListSort::vram;
        return next;
    }));
    ASSERT_TRUE(runUntil([&] { return rowOf(QStringLiteral("needy")) >= 0 && rowOf(QStringLiteral("plain")) >= 0; }));
    // The order under the first estimates, 5 images against 1, is merely recorded. Swapping them
    // to 1 against 5 must turn it round, whichever way the sort runs.
    const bool needyFirst = rowOf(QStringLiteral("needy")) < rowOf(QStringLiteral("plain"));
    // Other estimates re-sort the list without another setting change.
    estimate(1, 5);
    EXPECT_TRUE(
        runUntil([&] { return (rowOf(QStringLiteral("needy")) < rowOf(QStringLiteral("plain"))) != needyFirst; }));
    // Lets the settings writes started here finish before the fixture is taken down.
    waitForTask(GenericAsyncSettingsManagerBase::flushAllPendingWrites());
}

}  // namespace
