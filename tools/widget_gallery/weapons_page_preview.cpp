// The weapons page as the shell shows it, over the gallery's game folder: a core of a few
// weapons with sprites of their own, and the mods copied from `modsFolder` (VIC enabled, the
// others not), with the filter panel open.

#include "gallery_sections.h"

#include "utils/state/provider_container.h"
#include "weapon_viewer/ui/weapons_page.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {

// A turret seen from above: a round base and one barrel pointing up.
QByteArray weaponsPreviewSprite(QColor colour, int barrelLength) {
    QImage image(24, 48, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(160), 1.5));
    painter.setBrush(colour.darker(120));
    // The barrel's lower end stays at y 40 and its length grows upwards: 22 starts at y 18, 38 at
    // y 2. The base is painted afterwards from y 30 down and covers the lower end.
    painter.drawRect(QRectF(9, 40 - barrelLength, 6, barrelLength));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(3, 30, 18, 16));
    // The painter has to let go of the image before it is encoded.
    painter.end();
    return galleryPng(image);
}

}  // namespace

// Writes the game files and mods first and creates the page last. The options must carry a
// container, as it is dereferenced unconditionally.
QWidget* buildWeaponsPagePreview(const GalleryOptions& options, const QString& modsFolder) {
    const QString game = QFileInfo(galleryModsFolder()).absolutePath();
    // The second column holds the ids that the .wpn files below repeat. Blank cells are deliberate
    // gaps in the data: the harpoon has damage per shot but none per second, the lance the
    // reverse.
    writeGalleryFile(game + QStringLiteral("/data/weapons/weapon_data.csv"),
                     "name,id,tier,rarity,base value,range,damage/shot,damage/second,emp,impact,turn rate,OPs,ammo,"
                     "energy/shot,energy/second,hints,tags,tech/manufacturer,primaryRoleStr\n"
                     "Light Autocannon,lightac,0,,300,600,50,166.67,0,5,60,4,,0,40,,,Common,Anti Armor\n"
                     "Heavy Mauler,heavymauler,1,,1200,1000,200,100,0,15,20,12,,220,110,,,Low Tech,Anti Armor\n"
                     "Pulse Laser,pulselaser,1,,1000,600,50,300,0,0,50,10,,33.33,200,,,Common,General\n"
                     "Harpoon MRM,harpoon,1,0.8,700,1250,750,,0,0,,5,4,0,0,,,Common,Missile\n"
                     "Tachyon Lance,tachyonlance,3,,5000,1000,,750,1500,0,5,25,,0,850,,,High Tech,Strike\n");
    // Holds what the table above lacks: type, size and damage type for the .wpn file, colour and
    // barrel length for the sprite. An entry here needs a row with the same id there.
    const struct {
        const char* id;
        const char* type;
        const char* size;
        const char* damage;
        QColor colour;
        int barrel;
    } cores[] = {{"lightac", "BALLISTIC", "SMALL", "KINETIC", QColor(0xB8, 0x9B, 0x5A), 22},
                 {"heavymauler", "BALLISTIC", "MEDIUM", "HIGH_EXPLOSIVE", QColor(0xC8, 0x82, 0x3C), 34},
                 {"pulselaser", "ENERGY", "MEDIUM", "ENERGY", QColor(0x4F, 0x9F, 0xE8), 26},
                 {"harpoon", "MISSILE", "SMALL", "HIGH_EXPLOSIVE", QColor(0x8C, 0xB8, 0x5A), 14},
                 {"tachyonlance", "ENERGY", "LARGE", "ENERGY", QColor(0x9A, 0x6F, 0xE0), 38}};
    for (const auto& core : cores) {
        const QString id = QString::fromLatin1(core.id);
        // The four values are filled in together, and %1 occurs three times, so "lightac" becomes
        // both the id and the two sprite paths.
        writeGalleryFile(game + QStringLiteral("/data/weapons/") + id + QStringLiteral(".wpn"),
                         QStringLiteral(R"({"id": "%1", "type": "%2", "size": "%3", "damageType": "%4",
                             "turretSprite": "graphics/weapons/%1.png", "hardpointSprite": "graphics/weapons/%1.png"})")
                             .arg(id, QString::fromLatin1(core.type), QString::fromLatin1(core.size),
                                  QString::fromLatin1(core.damage))
                             .toUtf8());
        // The path must equal the one written into the .wpn file, taken from the game folder:
        // graphics/weapons/lightac.png.
        writeGalleryFile(game + QStringLiteral("/graphics/weapons/") + id + QStringLiteral(".png"),
                         weaponsPreviewSprite(core.colour, core.barrel));
    }
    for (const QString& mod : QDir(modsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        copyGalleryTree(QDir(modsFolder).filePath(mod), galleryModsFolder() + QLatin1Char('/') + mod);
    }
    writeGalleryFile(galleryModsFolder() + QStringLiteral("/enabled_mods.json"), R"({"enabledMods": ["vic"]})");

    ProviderContainer& container = *options.container;
    // The notifier is asked to toggle, not to open, so the state is read first; toggling a panel
    // that is already shown would close it.
    if (!container.read(weaponsPageControllerProvider).persisted.showFilters) {
        container.notifier(weaponsPageControllerProvider).toggleShowFilters();
    }
    auto* page = new WeaponsPage(container);
    // The search bar would take the first focus and open its suggestions over the grid.
    page->setFocusPolicy(Qt::StrongFocus);
    // Runs from the event loop 100 ms later, after the caller has received the page, and is
    // dropped if the page is gone by then.
    QTimer::singleShot(100, page, [page] { page->setFocus(); });
    return page;
}
