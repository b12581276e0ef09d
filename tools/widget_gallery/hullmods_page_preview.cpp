// The hull mods page as the shell shows it, over the gallery's game folder: a core of a few
// hull mods with icons, and the mods copied from `modsFolder` (MagicLib enabled, the others
// not). With `openDialog` the details dialog opens on the first row once the list is known.

#include "gallery_sections.h"

#include "hullmod_viewer/ui/hullmods_page.h"
#include "utils/state/provider_container.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>

// Replaces a file that already exists. If the file can't be opened nothing is written and the
// caller isn't told.
void writeGalleryFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// `from` must not end in a slash: the rest of each path is cut at its length and has to keep the
// leading slash. From "/a/vic", the file "/a/vic/data/x.csv" leaves "/data/x.csv", which is
// appended to `to`. Folders without files aren't created.
void copyGalleryTree(const QString& from, const QString& to) {
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy doesn't overwrite, so a file already at the target stays as it is.
        QFile::copy(source, target);
    }
}

QByteArray galleryPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to infer it from.
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {

QByteArray hullmodsPreviewIcon(QColor colour) {
    QImage image(40, 40, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so they are cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(QPen(colour.lighter(150), 2));
    painter.drawRoundedRect(QRectF(4, 4, 32, 32), 6, 6);
    // Ends painting before the image is encoded.
    painter.end();
    return galleryPng(image);
}

}  // namespace

QWidget* buildHullmodsPagePreview(const GalleryOptions& options, const QString& modsFolder, bool openDialog) {
    // The parent of the mods folder is the game folder, which prepareGamePathsSection also sets as
    // the core folder.
    const QString game = QFileInfo(galleryModsFolder()).absolutePath();
    // The rows differ on purpose in what they leave empty: the targeting unit has no description,
    // and Safety Overrides lacks a capital cost, a description and a sprite.
    writeGalleryFile(
        game + QStringLiteral("/data/hullmods/hull_mods.csv"),
        "name,id,tier,tech/manufacturer,uiTags,cost_frigate,cost_dest,cost_cruiser,cost_capital,desc,short,sprite\n"
        "Heavy Armor,heavyarmor,1,Common,Armor,8,15,20,30,\"Increases armor by %s.\",More armor.,"
        "graphics/hullmods/heavy_armor.png\n"
        "Hardened Shields,hardenedshieldemitter,1,Common,Shields,6,12,18,30,\"Reduces shield damage by %s.\","
        "Tougher shields.,graphics/hullmods/hardened_shields.png\n"
        "Integrated Targeting Unit,targetingunit,2,Common,Weapons,4,8,16,30,,Longer range.,"
        "graphics/hullmods/integrated_targeting_unit.png\n"
        "Safety Overrides,safetyoverrides,2,Common,Engines,10,20,30,,,Faster; shorter range.,\n");
    writeGalleryFile(game + QStringLiteral("/graphics/hullmods/heavy_armor.png"),
                     hullmodsPreviewIcon(QColor(0x8A, 0x9B, 0xA8)));
    writeGalleryFile(game + QStringLiteral("/graphics/hullmods/hardened_shields.png"),
                     hullmodsPreviewIcon(QColor(0x3F, 0x8F, 0xD8)));
    writeGalleryFile(game + QStringLiteral("/graphics/hullmods/integrated_targeting_unit.png"),
                     hullmodsPreviewIcon(QColor(0xD8, 0x8A, 0x3F)));
    // The copies and the list of enabled mods are written before the page is created, so it finds
    // the complete folder.
    for (const QString& mod : QDir(modsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        copyGalleryTree(QDir(modsFolder).filePath(mod), galleryModsFolder() + QLatin1Char('/') + mod);
    }
    writeGalleryFile(galleryModsFolder() + QStringLiteral("/enabled_mods.json"),
                     R"({"enabledMods": ["MagicLib", "vic"]})");

    auto* page = new HullmodsPage(*options.container);
    // The search bar would take the first focus and open its suggestions over the grid.
    page->setFocusPolicy(Qt::StrongFocus);
    // The delay lets the page be shown first; the focus policy above is what allows the page
    // itself to take focus.
    QTimer::singleShot(100, page, [page] { page->setFocus(); });
    if (openDialog) {
        // Checks every 200 ms until the grid's controller exists and at least four hull mods are
        // listed, the number the core file supplies.
        auto* poll = new QTimer(page);
        QPointer<HullmodsPage> guard(page);
        QObject::connect(poll, &QTimer::timeout, page, [guard, poll, container = options.container] {
            if (!guard || !guard->topGridController()) return;
            const QList<Hullmod> shown = guard->hullmodsInDisplayedOrder();
            if (shown.size() < 4) return;
            // Stopped before the dialog opens, so a later tick can't open a second one.
            poll->stop();
            // Index 1 is the second row in displayed order; the whole list goes along with it.
            QDialog* dialog = showHullmodDetailsDialog(guard, *container, shown.at(1), shown);
            // Offsets by half of 600 by 640, which centres a dialog of that size on the window.
            dialog->move(guard->window()->geometry().center() - QPoint(300, 320));
        });
        poll->start(200);
    }
    return page;
}
