/*
 * Runs the entry builders and confirm dialogs of the mods toolbar against a real window and
 * container, and judges them by the settings and mod state they leave behind. A test puts mods on
 * disk, starts the window, builds entries or a dialog, triggers them as a click would, and polls
 * until the container shows the change. Effects arrive asynchronously, so checks that depend on
 * them come after a wait.
 */
#include "mod_manager/ui/mods_toolbar_menus.h"

#include "halyx/state/mod_state.h"
#include "mod_manager/ui/mod_menus_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>

namespace {

class ModsToolbarMenusTest : public ModManagerWindowFixture {
protected:
    // "on" enabled at 1.0, "off" disabled with 1.0 and 2.0.
    void startWithMods() {
        // Three variants but two mods: both "off" folders carry the same mod id, which is why the
        // dialog below speaks of 2 mods.
        addVariant(QStringLiteral("On"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("on"), QStringLiteral("1.0")));
        addVariant(QStringLiteral("Off-1"), QStringLiteral("mod_info.json.disabled"),
                   modInfo(QStringLiteral("off"), QStringLiteral("1.0")));
        addVariant(QStringLiteral("Off-2"), QStringLiteral("mod_info.json.disabled"),
                   modInfo(QStringLiteral("off"), QStringLiteral("2.0")));
        // The enabled list and the mod folders are on disk before start(), so the window comes up
        // with them.
        writeEnabledMods({QStringLiteral("on")});
        start();
    }
    const Settings& settings() { return container->read(appSettings); }
    // Replaces the whole grouping setting, so a second level stored earlier does not survive. It
    // waits for the update to finish, so that entries built right after it see the new key.
    void groupBy(const QString& key) {
        waitForTask(container->notifier(appSettings).update([key](const Settings& current) {
            Settings changed = current;
            GroupingSetting grouping;
            grouping.currentGroupedByKey = key;
            changed.modsGridState.groupingSetting = grouping;
            return changed;
        }));
    }
};

// Compares the full text and returns null when no button has it, so callers assert the result
// before clicking.
QAbstractButton* buttonLabelled(QDialog* dialog, const QString& text) {
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

}  // namespace

TEST_F(ModsToolbarMenusTest, OverflowTogglesSettingsAndListsRepeatOnlyForCategories) {
    startWithMods();
    groupBy(QStringLiteral("author"));
    const ContextMenuEntries byAuthor = buildModsOverflowEntries(*container, window.get(), {});
    groupBy(QStringLiteral("category"));
    const ContextMenuEntries byCategory = buildModsOverflowEntries(*container, window.get(), {});
    // The extra entry is the one that repeats a mod in all its categories. It sits at index 4 and
    // is used below.
    EXPECT_EQ(byCategory.size(), byAuthor.size() + 1);

    // The old value is taken first and the wait is for a difference, so the test holds whatever
    // the default is.
    const bool pinned = settings().pinFavorites;
    byCategory.first()->asItem()->onSelected();
    ASSERT_TRUE(runUntil([&] { return settings().pinFavorites != pinned; }));
    const bool repeat = settings().modsGridShowModInAllCategories;
    byCategory[4]->asItem()->onSelected();
    ASSERT_TRUE(runUntil([&] { return settings().modsGridShowModInAllCategories != repeat; }));

    // The update header's entries: the visibility choices store their value.
    const ContextMenuEntries header = buildUpdatesGroupHeaderEntries(*container, window.get());
    // The sizes are asserted before indexing, because a shorter list would be read out of bounds.
    ASSERT_EQ(header.size(), 3);
    auto* visibility = dynamic_cast<MenuItem*>(header[0].get());
    ASSERT_NE(visibility, nullptr);
    ASSERT_EQ(visibility->items->size(), 3);
    (*visibility->items)[1]->asItem()->onSelected();
    ASSERT_TRUE(runUntil([&] { return settings().modsGridUpdateVisibility == ModsGridUpdateVisibility::showAll; }));
    const bool showDisabled = settings().modsGridUpdatesShowDisabledMods;
    header[1]->asItem()->onSelected();
    ASSERT_TRUE(runUntil([&] { return settings().modsGridUpdatesShowDisabledMods != showDisabled; }));
}

TEST_F(ModsToolbarMenusTest, EnableAllAsksAboutEveryModAndKeepsEnabledVersions) {
    startWithMods();
    std::unique_ptr<QDialog> dialog(createEnableAllModsDialog(*container, window.get()));
    bool asked = false;
    for (auto* label : dialog->findChildren<QLabel*>()) {
        // One matching label among all of the dialog's labels is enough.
        asked = asked || label->text() == QStringLiteral("Are you sure you want to enable all 2 mods?");
    }
    EXPECT_TRUE(asked);
    QAbstractButton* confirm = buttonLabelled(dialog.get(), QStringLiteral("Enable All"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(runUntil([&] {
        const QList<Mod> mods = container->read(ModState::mods);
        return std::all_of(mods.begin(), mods.end(), [](const Mod& mod) { return mod.isEnabledOnUi(); });
    }));
    for (const Mod& mod : container->read(ModState::mods)) {
        // "on" stays at its enabled 1.0, while "off" had nothing enabled and gets 2.0, the higher
        // of its two variants.
        const QString expected = mod.id() == u"on" ? QStringLiteral("1.0") : QStringLiteral("2.0");
        EXPECT_EQ(mod.findFirstEnabled()->modInfo.version->toString(), expected) << mod.id().toStdString();
    }

    // Built only once both mods are enabled, so that the wait below sees a real change from all
    // enabled to none.
    std::unique_ptr<QDialog> disable(createDisableAllModsDialog(*container, window.get()));
    QAbstractButton* disableButton = buttonLabelled(disable.get(), QStringLiteral("Disable All"));
    ASSERT_NE(disableButton, nullptr);
    disableButton->click();
    ASSERT_TRUE(runUntil([&] {
        const QList<Mod> mods = container->read(ModState::mods);
        return std::none_of(mods.begin(), mods.end(), [](const Mod& mod) { return mod.isEnabledOnUi(); });
    }));
}
