/*
 * Opens the weapon details dialog over a real window and reads it back through object names. The
 * fixture shows the window, passes the provider container to the dialog and waits until the dialog
 * is visible; tests then look up titles, chips and buttons among its children. Paging, closing and
 * the button that opens the data folders are driven by key and mouse events. A separate test
 * covers the number format the chips use.
 */
#include "widgets/game_data/weapon_details_dialog.h"

#include "support/test_support.h"
#include "widgets/game_data/details_dialog_parts.h"
#include "widgets/layout/dialog_pager.h"
#include "widgets/mod_sources/ui/mod_data_file_menu.h"

#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

Weapon dialogWeapon(const Json& fields) {
    Json map = fields;
    Weapon weapon = Weapon::fromMap(map);
    weapon.setModVariant(std::nullopt);
    return weapon;
}

// Collects the chips' accessible names, not their visible text, so a chip without one would show
// up as an empty string.
QStringList chipTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>(QStringLiteral("detailsChip"))) {
        texts.append(label->accessibleName());
    }
    return texts;
}

class WeaponDetailsDialogTest : public TempFolderTest {
protected:
    void TearDown() override {
        // An opener set by a test captures that test's local list by reference. The list is gone
        // once the test body ends, so the opener must be cleared here.
        setModDataFileOpener({});
        // The container is handed over while the window still exists, since members are destroyed
        // only after TearDown.
        retireDrained(std::move(container));
    }
    QDialog* open(const Weapon& weapon, const QList<Weapon>& list) {
        window.resize(900, 800);
        window.show();
        QDialog* dialog = showWeaponDetailsDialog(&window, *container, weapon, list);
        // The dialog may not be visible when the call returns, so the wait comes before any lookup
        // or click.
        EXPECT_TRUE(runUntil([&] { return dialog->isVisible(); }));
        return dialog;
    }
    static QString titleOf(QDialog* dialog) {
        return dialog->findChild<QLabel*>(QStringLiteral("weaponDialogTitle"))->text();
    }

    QWidget window;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

// A fraction is padded to two decimals, so 0.1 becomes 0.10, while 150.0 loses its decimals
// altogether. An empty optional gives a dash, and integers go through the same name.
TEST(DetailsFmtNumTest, WholeNumbersWithoutDecimalsOthersWithTwo) {
    EXPECT_EQ(detailsFmtNum(std::optional<double>(150.0)), "150");
    EXPECT_EQ(detailsFmtNum(std::optional<double>(1.25)), "1.25");
    EXPECT_EQ(detailsFmtNum(std::optional<double>(0.1)), "0.10");
    EXPECT_EQ(detailsFmtNum(std::optional<double>(-2.5)), "-2.50");
    EXPECT_EQ(detailsFmtNum(std::optional<qint64>(10)), "10");
    EXPECT_EQ(detailsFmtNum(std::optional<double>()), "-");
}

TEST_F(WeaponDetailsDialogTest, PagesInTheGivenOrderAndShowsTheFigures) {
    const QString sprite = writeFile("w/graphics/gun.png", "");
    // Overwrites the empty file with a real 8 by 8 picture. Its pixels are never set, as the test
    // only counts the sprite tiles.
    QImage(8, 8, QImage::Format_ARGB32).save(sprite);
    const Weapon first = dialogWeapon({{"id", "gun_a"},
                                       {"name", "Gun A"},
                                       {"ops", 10},
                                       {"damage/shot", 150.0},
                                       {"flight time", 1.25},
                                       {"burst delay", 0.1},
                                       {"extraarcforai", 15},
                                       {"turretsprite", toStd(sprite)}});
    // An extra arc of 0 must leave its chip out, whereas the first weapon's 15 must show it.
    const Weapon second = dialogWeapon({{"id", "gun_b"}, {"extraarcforai", 0}});
    QDialog* dialog = open(second, {first, second});
    // Opened at the weapon asked for; a weapon without a name shows its id twice.
    EXPECT_EQ(titleOf(dialog), "gun_b");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("weaponDialogId"))->text(), "gun_b");
    EXPECT_FALSE(chipTexts(*dialog).join('|').contains(QStringLiteral("Extra Arc (AI)")));
    // No sprite: no folder button and an empty strip.
    EXPECT_EQ(dialog->findChild<QToolButton*>(QStringLiteral("weaponDataFolders")), nullptr);

    auto* pager = dialog->findChild<DialogPager*>();
    ASSERT_TRUE(pager);
    // The dialog opened on the second of two weapons, so one step left has to land on index 0.
    QTest::keyClick(pager, Qt::Key_Left);
    ASSERT_TRUE(runUntil([&] { return pager->currentIndex() == 0; }));
    // From here on lookups start at the current page: findChild on the dialog returns the first
    // match, which could belong to another page.
    QWidget* page = pager->currentPage();
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("weaponDialogTitle"))->text(), "Gun A");
    const QStringList chips = chipTexts(*page);
    // A missing number still gets a chip: the first weapon has no EMP value and reads "EMP: -".
    for (const char* chip :
         {"OP: 10", "Dmg/Shot: 150", "Flight Time: 1.25", "Burst Delay: 0.10", "Extra Arc (AI): 15", "EMP: -"}) {
        EXPECT_TRUE(chips.contains(QLatin1String(chip))) << chip << "\n" << chips.join('\n').toStdString();
    }
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("weaponSpriteTile")).size(), 1);

    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("weaponDialogClose")), Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return !dialog->isVisible(); }));
}

TEST_F(WeaponDetailsDialogTest, AWeaponOutsideTheListIsShownAloneAndFoldersOpenOnce) {
    QStringList opened;
    // Records the paths in order instead of opening them on the desktop.
    setModDataFileOpener([&](const QString& file) { opened.append(file); });
    Weapon alone = dialogWeapon({{"id", "alone"}, {"name", "Alone"}, {"turretsprite", "/data/x.png"}});
    alone.csvFile = path("mod/data/weapons/weapon_data.csv");
    alone.wpnFile = path("mod/data/weapons/alone.wpn");
    // The list holds only another weapon, so the dialog cannot find the one asked for in it and
    // must still show it.
    QDialog* dialog = open(alone, {dialogWeapon({{"id", "other"}})});
    EXPECT_EQ(titleOf(dialog), "Alone");
    auto* folders = dialog->findChild<QToolButton*>(QStringLiteral("weaponDataFolders"));
    ASSERT_TRUE(folders);
    QTest::mouseClick(folders, Qt::LeftButton);
    // Both data files lie in the same folder, which must be opened once and not twice.
    EXPECT_EQ(opened, QStringList{path("mod/data/weapons")});

    opened.clear();
    dialog->reject();
    // Moving only the .wpn path gives two different folders. Both are then opened, the one with
    // the CSV file first.
    alone.wpnFile = path("mod/data/shipsystems/wpn/alone.wpn");
    dialog = open(alone, {alone});
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("weaponDataFolders")), Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{path("mod/data/weapons"), path("mod/data/shipsystems/wpn")}));
    dialog->reject();
}

}  // namespace
