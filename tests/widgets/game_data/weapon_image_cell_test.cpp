/*
 * Tests the widget that draws a weapon's sprites, and the mount badge that contains one. The
 * fixture writes small single-colour images to a temporary folder, builds weapons that point at
 * them and waits for the cell to finish loading. Plain colours make each result exact: a pixel
 * read from the clipboard or from a rendered badge tells which layers were drawn and in which
 * order. Hovering, the context menu and a change of weapon are played on the live widget.
 */
#include "widgets/game_data/weapon_image_cell.h"

#include "support/test_support.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_widget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WeaponImageCellTest : public TempFolderTest {
protected:
    QString image(const QString& name, int width, int height, QColor color) {
        QImage picture(width, height, QImage::Format_ARGB32);
        picture.fill(color);
        const QString file = path(name);
        // The name may contain folders, and saving does not create them.
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_TRUE(picture.save(file));
        return file;
    }
    Weapon weaponWith(const Json& map) {
        Json full = map;
        // Id and name are written last and win over whatever the caller passed.
        full["id"] = "w";
        full["name"] = "Test Gun";
        Weapon weapon = Weapon::fromMap(full);
        weapon.setModVariant(std::nullopt);
        return weapon;
    }
    WeaponImageCell* shownCell(const Weapon& weapon) {
        // The window is the parent and deletes the cell, so tests hold a plain pointer and must
        // not free it.
        auto* cell = new WeaponImageCell(weapon, WeaponImageFit::scaleDown, 40, &window);
        cell->move(20, 20);
        window.resize(200, 200);
        window.show();
        // Loading ends later than construction; composite and menu are read only after this wait.
        EXPECT_TRUE(runUntil([&] { return cell->isLoaded(); }));
        return cell;
    }
    // A right click opens the cell's menu; its items' labels.
    QStringList openMenuLabels(WeaponImageCell* cell) {
        QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(10, 10));
        auto* region = cell->findChild<ContextMenuRegion*>();
        // Reported without stopping the test, so the next line has to check for null again.
        EXPECT_TRUE(region && region->openMenu());
        if (region && region->openMenu()) region->openMenu()->pop(std::nullopt);
        QStringList labels;
        // The labels come from the cell's own entries and not from the popup, which is already
        // dismissed. Entries that are not plain items, such as dividers, are skipped by the cast.
        for (const auto& entry : cell->contextMenu().entries) {
            if (const auto* item = dynamic_cast<const MenuItem*>(entry.get())) labels.append(item->label);
        }
        return labels;
    }
    // Runs the menu item with this label.
    void choose(WeaponImageCell* cell, const QString& label) {
        for (const auto& entry : cell->contextMenu().entries) {
            if (const auto* item = dynamic_cast<const MenuItem*>(entry.get()); item && item->label == label) {
                // Calls the item's action directly, so no popup needs to be open.
                item->onSelected();
                return;
            }
        }
        ADD_FAILURE() << "no item " << label.toStdString();
    }

    QWidget window;
};

TEST_F(WeaponImageCellTest, AGlowFadesInOnHoverAndTheMenuOffersBothCopies) {
    const Weapon weapon = weaponWith({{"turretsprite", toStd(image("base.png", 20, 30, Qt::blue))},
                                      {"turretglowsprite", toStd(image("glow.png", 20, 30, Qt::white))},
                                      {"glowcolor", {255, 0, 0}}});
    WeaponImageCell* cell = shownCell(weapon);
    EXPECT_EQ(cell->composite().size, QSizeF(20, 30));
    EXPECT_EQ(cell->glowIntensity(), 0);

    // The event is made by hand, so no real pointer is needed. The cell sits at (20, 20), which
    // turns the local point (5, 5) into (25, 25) in the window.
    QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
    QCoreApplication::sendEvent(cell, &enter);
    // The glow fades over time, so each change is waited for until it reaches its exact end value.
    EXPECT_TRUE(runUntil([&] { return cell->glowIntensity() == 1.0; }));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cell, &leave);
    EXPECT_TRUE(runUntil([&] { return cell->glowIntensity() == 0.0; }));
    // The pointer has left by now, so only this setting can bring the glow back.
    cell->setAlwaysShowGlow(true);
    EXPECT_TRUE(runUntil([&] { return cell->glowIntensity() == 1.0; }));

    const QStringList labels = openMenuLabels(cell);
    EXPECT_TRUE(labels.contains(QStringLiteral("Open sprite folder"))) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Copy sprite (no glow)")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Copy sprite (with glow)")));
    EXPECT_EQ(cell->spriteFile(), path("base.png"));

    choose(cell, QStringLiteral("Copy sprite (with glow)"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(QStringLiteral("image/png")));
    const QImage copied = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    // The copy has the sprite's own size, not that of the 40 pixel cell.
    EXPECT_EQ(copied.size(), QSize(20, 30));
    // The white glow is tinted red and added to the blue base: (0, 0, 255) plus (255, 0, 0) gives
    // (255, 0, 255).
    EXPECT_EQ(copied.pixel(10, 15), qRgb(255, 0, 255));
}

TEST_F(WeaponImageCellTest, WithoutAGlowOneCopyAndWithoutImagesTheCrossedPicture) {
    // With no turret sprite given, the hardpoint sprite is the one shown and copied.
    WeaponImageCell* cell = shownCell(weaponWith({{"hardpointsprite", toStd(image("hp.png", 8, 8, Qt::green))}}));
    const QStringList labels = openMenuLabels(cell);
    EXPECT_TRUE(labels.contains(QStringLiteral("Copy sprite to clipboard")));
    EXPECT_FALSE(labels.contains(QStringLiteral("Copy sprite (with glow)")));
    choose(cell, QStringLiteral("Copy sprite to clipboard"));
    const QImage copied =
        QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(copied.pixel(4, 4), qRgb(0, 255, 0));

    // A missing file still ends in the loaded state, otherwise the wait inside shownCell would
    // fail. Only isDrawable tells the two outcomes apart.
    WeaponImageCell* missing = shownCell(weaponWith({{"turretsprite", toStd(path("none.png"))}}));
    EXPECT_FALSE(missing->composite().isDrawable());
    // Nothing to copy, nothing on the clipboard changes.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    missing->copySpriteToClipboard(false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(WeaponImageCellTest, AnotherWeaponsSpritesReplaceTheComposite) {
    WeaponImageCell* cell = shownCell(weaponWith({{"turretsprite", toStd(image("a.png", 10, 10, Qt::red))}}));
    Json next = {{"turretsprite", toStd(image("b.png", 16, 12, Qt::red))}};
    cell->setWeapon(weaponWith(next));
    // Loaded alone would not do, since the cell was loaded before the change; the new 16 by 12
    // size proves the swap.
    EXPECT_TRUE(runUntil([&] { return cell->isLoaded() && cell->composite().size == QSizeF(16, 12); }));
}

TEST_F(WeaponImageCellTest, TheMountBadgeDrawsTheTurnedSprite) {
    const Weapon weapon = weaponWith(
        {{"turretsprite", toStd(image("base.png", 20, 20, Qt::red))}, {"mounttype", "ENERGY"}, {"size", "LARGE"}});
    auto* badge = new WeaponMountIndicator(weapon, &window);
    window.show();
    ASSERT_TRUE(badge->imageCell());
    EXPECT_TRUE(runUntil([&] { return badge->imageCell()->isLoaded(); }));
    QImage shot(80, 80, QImage::Format_ARGB32);
    // Painted black first, so any colour found later comes from the badge.
    shot.fill(Qt::black);
    badge->render(&shot);
    // The sprite turned by 45 degrees covers the centre; the corner stays clear of it.
    EXPECT_EQ(QColor(shot.pixel(40, 40)).red(), 255);
    // No green at the centre means nothing of the mount's colour was blended over the red sprite.
    EXPECT_EQ(QColor(shot.pixel(40, 40)).green(), 0);
    // The large energy mount's outer circle, on the badge's edge.
    EXPECT_GT(QColor(shot.pixel(66, 14)).blue(), 0);
    // This point is 26 pixels right of and 26 above the centre, about 37 away. The energy colour
    // has more blue than red, and blending it over black keeps that order, while the sprite would
    // bring only red.
    EXPECT_LT(QColor(shot.pixel(66, 14)).red(), QColor(shot.pixel(66, 14)).blue())
        << QColor(shot.pixel(66, 14)).name().toStdString();
}

}  // namespace
