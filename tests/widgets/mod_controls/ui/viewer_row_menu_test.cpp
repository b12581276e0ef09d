/*
 * Checks the context menu of a viewer row by building it from its parts and reading back the
 * labels in order. The same parts are used first without a mod and then with one, so the extra
 * entries can be put down to the mod variant.
 */
#include "widgets/mod_controls/ui/viewer_row_menu.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

namespace {

// Entries that are not a MenuItem are skipped, so the positions in this list can differ from those
// in menu.entries.
QStringList viewerRowMenuLabels(const ContextMenu& menu) {
    QStringList labels;
    for (const auto& entry : menu.entries) {
        if (const auto* item = dynamic_cast<const MenuItem*>(entry.get())) labels.append(item->label);
    }
    return labels;
}

}  // namespace

TEST(ViewerRowMenu, CopyIdComesFirstThenThePagesEntriesAndTheModsPlacesOnlyForAModsItem) {
    QWidget host;
    ViewerRowMenuParts core;
    core.id = QStringLiteral("heavyarmor");
    core.itemEntries = {std::make_shared<MenuItem>(QStringLiteral("Open hullmod data folder"))};
    core.host = &host;
    const ContextMenu coreMenu = viewerRowMenu(core);
    EXPECT_EQ(viewerRowMenuLabels(coreMenu), (QStringList{"Copy ID", "Open hullmod data folder"}));

    // Emptied first, so that the text found afterwards must come from the entry's action.
    QApplication::clipboard()->clear();
    coreMenu.entries.first()->asItem()->onSelected();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("heavyarmor"));

    ViewerRowMenuParts fromMod = core;
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("vic");
    variant.modInfo.name = QStringLiteral("VIC");
    variant.modFolder = QStringLiteral("/mods/VIC");
    variant.versionCheckerInfo = std::nullopt;
    fromMod.modVariant = variant;
    const QStringList labels = viewerRowMenuLabels(viewerRowMenu(fromMod));
    // The checks below index up to 3, so a shorter list must end the test here.
    ASSERT_EQ(labels.size(), 4);
    EXPECT_EQ(labels.mid(0, 3), (QStringList{"Copy ID", "Open hullmod data folder", "Open Mod Folder"}));
    // A mod without a forum thread lists the entry as unavailable.
    EXPECT_TRUE(labels.at(3).contains(QStringLiteral("Forum")));
}
