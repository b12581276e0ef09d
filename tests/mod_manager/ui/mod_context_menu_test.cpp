/*
 * Builds the mod list's context menus from mods on disk and checks their labels, submenus and
 * effects without showing a menu. The builders return entries as data: labelsOf turns one level
 * into strings for comparing order, and findItem picks an entry whose onSelected the test calls in
 * place of a click. Switching and enabling may finish later, so those tests wait with runUntil and
 * fetch the mod again by id. startWithMods has to run before a menu is built, because it waits for
 * the running-game check to settle.
 */
#include "mod_manager/ui/mod_context_menu.h"

#include "halyx/state/mod_state.h"
#include "mod_manager/ui/mod_menus_test_support.h"
#include "utils/platform/fake_platform.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>

namespace {

const QString menuGame = QStringLiteral("0.98a-RC8");

class ModContextMenuTest : public ModManagerWindowFixture {
protected:
    // "twin" 1.0 (enabled) and 2.0; "solo" 3.0, disabled, made for an older game.
    void startWithMods(const QStringList& enabled = {QStringLiteral("twin")}) {
        addVariant(QStringLiteral("Twin-1.0"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("twin"), QStringLiteral("1.0"), QStringLiteral("[]"), menuGame));
        // The ".disabled" suffix keeps 2.0 inactive, so 1.0 is the active version. "solo" has the
        // plain file name but is missing from the enabled list, and that alone makes it disabled.
        addVariant(QStringLiteral("Twin-2.0"), QStringLiteral("mod_info.json.disabled"),
                   modInfo(QStringLiteral("twin"), QStringLiteral("2.0"), QStringLiteral("[]"), menuGame));
        addVariant(QStringLiteral("Solo"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("solo"), QStringLiteral("3.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
        writeEnabledMods(enabled);
        start();
        waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
            Settings changed = settings;
            changed.lastStarsectorVersion = menuGame;
            return changed;
        }));
        // The menus treat an undecided check as a running game.
        ASSERT_TRUE(runUntil([&] {
            // valueOrNull gives null while the check has no answer, so this waits for a definite
            // "not running" rather than for the absence of "running".
            const bool* running = container->read(ModState::isGameRunning).valueOrNull();
            return container->read(ModState::gameRunningChecker).hasValue() && running && !*running;
        }, std::chrono::seconds(10)));
    }
    ModMenuContext context() {
        ModMenuContext menuContext;
        menuContext.container = container.get();
        menuContext.host = window.get();
        return menuContext;
    }
    // Empty when the window has no snack bar host or its content is not a label, so a comparison
    // fails instead of a null pointer being followed.
    QString snackText() const {
        SnackBarHost* host = SnackBarHost::of(window.get());
        auto* label = host ? qobject_cast<QLabel*>(host->content()) : nullptr;
        return label ? label->text() : QString();
    }
};

// Marks entries that are not plain items, so that one string list shows both order and kind: a
// header "Halyx" becomes "# Halyx" and a divider "---".
QString labelOf(const std::shared_ptr<ContextMenuEntry>& entry) {
    if (auto* item = dynamic_cast<MenuItem*>(entry.get())) return item->label;
    if (auto* header = dynamic_cast<MenuHeader*>(entry.get())) return QStringLiteral("# ") + header->text;
    if (dynamic_cast<MenuDivider*>(entry.get())) return QStringLiteral("---");
    if (dynamic_cast<ColorMenuItem*>(entry.get())) return QStringLiteral("swatch");
    return QStringLiteral("?");
}

QStringList labelsOf(const ContextMenuEntries& entries) {
    QStringList labels;
    for (const auto& entry : entries) labels.append(labelOf(entry));
    return labels;
}

// Looks at one level only; for a submenu, pass its items. The pointer belongs to the entries, so
// the menu must outlive it. A missing label fails the test and prints the labels that exist, and
// null comes back, so check the result before going on with it.
MenuItem* findItem(const ContextMenuEntries& entries, const QString& label) {
    for (const auto& entry : entries) {
        auto* item = dynamic_cast<MenuItem*>(entry.get());
        if (item && item->label == label) return item;
    }
    ADD_FAILURE() << "no entry " << label.toStdString() << " in " << labelsOf(entries).join(u'|').toStdString();
    return nullptr;
}

}  // namespace

TEST_F(ModContextMenuTest, SingleModMenuListsItsEntriesInOrder) {
    startWithMods();
    bool opened = false;
    const ContextMenu menu =
        buildModContextMenu(modById(QStringLiteral("twin")), context(), [&](const Mod&) { opened = true; });
    // A divider would show as "---", so this list also says that there are none. "Force to" is
    // absent because "twin" is already made for 0.98a-RC8.
    EXPECT_EQ(labelsOf(menu.entries),
              (QStringList{"Change to...", "Open Folder...", "Open mod_info.json", "Open Forum Page (unavailable)",
                           "View Changelog (unavailable)", "Copy install link (unavailable)", "Categories", "Mod Color",
                           "Delete Mod...", "# Halyx", "Open in side panel", "Mute updates", "View...", "Mod Sources...",
                           "Troubleshoot..."}));
    MenuItem* change = findItem(menu.entries, QStringLiteral("Change to..."));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(labelsOf(*change->items), (QStringList{"Disable", "2.0", "1.0 (enabled)"}));
    MenuItem* remove = findItem(menu.entries, QStringLiteral("Delete Mod..."));
    ASSERT_NE(remove, nullptr);
    // "All but 2.0" spares the highest version, not 1.0, which is the enabled one.
    EXPECT_EQ(labelsOf(*remove->items), (QStringList{"2.0", "1.0", "All but 2.0", "All versions"}));
    MenuItem* colours = findItem(menu.entries, QStringLiteral("Mod Color"));
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->items->size(), 9);
    MenuItem* troubleshoot = findItem(menu.entries, QStringLiteral("Troubleshoot..."));
    ASSERT_NE(troubleshoot, nullptr);
    EXPECT_EQ(labelsOf(*troubleshoot->items), (QStringList{"Show Raw Info", "Redownload unavailable"}));
    MenuItem* view = findItem(menu.entries, QStringLiteral("View..."));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(labelsOf(*view->items), (QStringList{"Ships", "Weapons", "Hullmods", "Factions", "Portraits"}));
    // The entry is there because a callback was passed to the builder; the "solo" menu below is
    // built without one and lacks it.
    findItem(menu.entries, QStringLiteral("Open in side panel"))->onSelected();
    EXPECT_TRUE(opened);

    // One version: the folder opens directly and the delete entry has no submenu; an old game
    // version offers the force entry.
    const ContextMenu solo = buildModContextMenu(modById(QStringLiteral("solo")), context());
    EXPECT_EQ(labelsOf(solo.entries).mid(0, 2), (QStringList{"Change to...", "Open Folder"}));
    EXPECT_TRUE(labelsOf(solo.entries).contains(QStringLiteral("Force to 0.98a-RC8")));
    EXPECT_FALSE(findItem(solo.entries, QStringLiteral("Delete Mod..."))->hasSubmenu());
    EXPECT_FALSE(labelsOf(solo.entries).contains(QStringLiteral("Open in side panel")));
}

TEST_F(ModContextMenuTest, ChoosingAVersionSwitchesThroughTheModManager) {
    startWithMods();
    const ContextMenu menu = buildModContextMenu(modById(QStringLiteral("twin")), context());
    MenuItem* change = findItem(menu.entries, QStringLiteral("Change to..."));
    ASSERT_NE(change, nullptr);
    MenuItem* two = findItem(*change->items, QStringLiteral("2.0"));
    ASSERT_NE(two, nullptr);
    two->onSelected();
    // The mod is fetched afresh on each round. There may be a moment with no version enabled,
    // which is why `enabled` is tested before its version is read.
    ASSERT_TRUE(runUntil([&] {
        const auto enabled = modById(QStringLiteral("twin")).findFirstEnabled();
        return enabled && enabled->modInfo.version->toString() == QStringLiteral("2.0");
    }));
    // On disk, 2.0 now has the plain file name and 1.0 has lost it; the state alone would not
    // prove that.
    EXPECT_TRUE(QFile::exists(mods + QStringLiteral("/Twin-2.0/mod_info.json")));
    EXPECT_FALSE(QFile::exists(mods + QStringLiteral("/Twin-1.0/mod_info.json")));
}

TEST_F(ModContextMenuTest, BulkMenuActsOnTheDisplayedCheckedModsOnly) {
    startWithMods();
    const Mod twin = modById(QStringLiteral("twin"));
    const Mod solo = modById(QStringLiteral("solo"));
    const QSet<QString> checked{QStringLiteral("twin"), QStringLiteral("solo")};

    // The bulk menu opens when more than one mod is both checked and displayed. Here there are
    // two, one enabled and one not, so Enable and Disable are both listed, and "solo", made for
    // 0.95a, brings in the force entry.
    const ContextMenu bulk = buildRowContextMenu(twin, {twin, solo}, checked, context());
    EXPECT_EQ(labelsOf(bulk.entries),
              (QStringList{"# 2 mods", "Enable", "Disable", "Check VRAM of selected", "Check for updates",
                           "Copy to clipboard", "Mod Color", "Change Category", "Delete Mods...", "Force to 0.98a-RC8"}));
    // "solo" is checked but hidden by the search: the row's own menu opens.
    const ContextMenu single = buildRowContextMenu(twin, {twin}, checked, context());
    EXPECT_EQ(labelOf(single.entries.first()), QStringLiteral("Change to..."));

    // Enable also moves "twin" from 1.0 to 2.0, though it was enabled already, so the wait covers
    // both mods.
    findItem(bulk.entries, QStringLiteral("Enable"))->onSelected();
    ASSERT_TRUE(runUntil([&] {
        return modById(QStringLiteral("solo")).isEnabledOnUi() &&
               modById(QStringLiteral("twin")).findFirstEnabled()->modInfo.version->toString() == QStringLiteral("2.0");
    }));
    // Fetched again by id, since `twin` and `solo` were taken before the change. With both enabled
    // on their highest version, the Enable entry is gone.
    EXPECT_EQ(labelsOf(buildModBulkActionContextMenu({modById(QStringLiteral("twin")), modById(QStringLiteral("solo"))},
                                                     context())
                           .entries)
                  .mid(0, 3),
              (QStringList{"# 2 mods", "Disable", "Check VRAM of selected"}));
}

TEST_F(ModContextMenuTest, LinkEntriesOpenOnlyWhatTheyMayAndExplainTheRest) {
    startWithMods();
    // Until the end of the test, addresses that get opened are recorded in `opened`, where they
    // can be compared.
    FakePlatformScope platform;
    // A local copy: the version checker info set below does not reach the mod's files.
    ModVariant variant = modById(QStringLiteral("solo")).modVariants().first();
    VersionCheckerInfo info;
    info.masterVersionFile = QStringLiteral("https://ex.com/my mod.version?a=1&b=2");
    info.modThreadId = QStringLiteral("12345");
    variant.versionCheckerInfo = info;

    auto forum = buildMenuItemOpenForumPage(variant, window.get());
    EXPECT_EQ(forum->label, QStringLiteral("Open Forum Page"));
    forum->onSelected();
    EXPECT_EQ(platform->opened,
              QStringList{QStringLiteral(HALYX_FORUM_BASE_URL "/forum/index.php?topic=12345")});

    auto copy = buildMenuItemCopyInstallLink(variant, context());
    EXPECT_EQ(copy->label, QStringLiteral("Copy install link"));
    copy->onSelected();
    const QString link = QApplication::clipboard()->text();
    EXPECT_TRUE(link.startsWith(QStringLiteral("starsector-mod://install?mod=%7B%22url%22%3A"))) << link.toStdString();
    // The address sits percent-encoded in the link's own query: the space becomes %20, "?" %3F,
    // "=" %3D and "&" %26, so "&b=2" stays part of the address and is not read as a second
    // parameter of the link.
    EXPECT_TRUE(link.contains(QStringLiteral("my%20mod.version%3Fa%3D1%26b%3D2"))) << link.toStdString();
    EXPECT_EQ(snackText(), QStringLiteral("Install link copied to clipboard."));

    info.masterVersionFile = QString();
    info.directDownloadURL = QStringLiteral("https://ex.com/mod.zip");
    info.modThreadId = QStringLiteral("javascript:alert(1)");
    variant.versionCheckerInfo = info;
    auto none = buildMenuItemCopyInstallLink(variant, context());
    EXPECT_EQ(none->label, QStringLiteral("Copy install link (unavailable)"));
    EXPECT_EQ(none->iconOpacity, 0.5);
    // An unavailable entry is dimmed to half opacity but can still be chosen, and then answers
    // with a message in the snack bar.
    none->onSelected();
    EXPECT_EQ(snackText(),
              QStringLiteral("This mod has no Version Checker URL or direct download link to build an install link from."));
    auto noForum = buildMenuItemOpenForumPage(variant, window.get());
    EXPECT_EQ(noForum->label, QStringLiteral("Open Forum Page (unavailable)"));
    // This thread id is no number, so no topic address is opened and the count stays at the one
    // forum page from before.
    noForum->onSelected();
    EXPECT_EQ(platform->opened.size(), 1);

    // Folders open as file addresses of existing paths only.
    buildOpenSingleFolderMenuItem(mods + QStringLiteral("/Solo"), window.get())->onSelected();
    EXPECT_EQ(platform->opened.last(), QUrl::fromLocalFile(mods + QStringLiteral("/Solo")).toString());
    // The forum page and "Solo" make two; the missing folder adds nothing.
    buildOpenSingleFolderMenuItem(mods + QStringLiteral("/Gone"), window.get())->onSelected();
    EXPECT_EQ(platform->opened.size(), 2);
}
