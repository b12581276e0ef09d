// The ships page as the shell shows it, filters open, over the gallery's game folder: a core of
// a few ships with generated sprites, and the mods copied from `modsFolder` (VIC enabled). With
// `openDialog` the details dialog opens on VIC's Kobal once the list is known.

#include "gallery_sections.h"

#include "ship_viewer/ui/ships_page.h"
#include "utils/state/provider_container.h"
#include "widgets/game_data/ship_details_dialog.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// A hull seen from above: a pointed body in `colour`, bow up.
QByteArray shipsPreviewSprite(int width, int height, QColor colour) {
    // ARGB32 with a transparent fill leaves only the hull visible; a new QImage has undefined
    // pixels until it is filled.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(QPen(colour.lighter(140), 2));
    // For the 48 by 64 Wolf the bow is at (24, 2), the widest points are at x 44 and 4 on y 35.2,
    // and the stern runs from x 33.6 to 14.4 on y 61. The small insets keep the 2 pixel outline
    // inside the image.
    const QPolygonF hull{QPointF(width / 2.0, 2), QPointF(width - 4.0, height * 0.55),
                         QPointF(width * 0.7, height - 3.0), QPointF(width * 0.3, height - 3.0),
                         QPointF(4, height * 0.55)};
    painter.drawPolygon(hull);
    painter.end();
    QByteArray bytes;
    // Encodes into memory, as the file helper takes bytes. The format has to be named in save(),
    // since a buffer has no file extension to derive it from.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// Writes the core game and the mods first, then opens the filters and creates the page, so that
// the page starts from a finished game folder. Focus and the dialog follow from timers, because
// they need a page that is already up.
QWidget* buildShipsPagePreview(const GalleryOptions& options, const QString& modsFolder, bool openDialog) {
    // The game folder is the parent of the mods folder, so the core's data and graphics go beside
    // "mods".
    const QString game = QFileInfo(galleryModsFolder()).absolutePath();
    // The id column ties each row to the .ship file of the same id written below, so a new ship
    // needs both a row here and an entry in `hulls`. An empty field, such as the system id, still
    // needs its comma to keep the later columns in place.
    writeGalleryFile(game + QStringLiteral("/data/hulls/ship_data.csv"),
                     "name,id,designation,tech/manufacturer,system id,fleet pts,hitpoints,armor rating,max flux,"
                     "flux dissipation,ordnance points,max speed,shield type,base value\n"
                     "Wolf,wolf,Frigate,High Tech,,5,1500,150,2000,160,35,160,FRONT,12000\n"
                     "Eagle,eagle,Cruiser,Midline,,14,7000,800,9000,500,150,60,FRONT,120000\n"
                     "Onslaught,onslaught,Battleship,Low Tech,,40,20000,1750,20000,1000,360,30,FRONT,500000\n");
    const struct {
        const char* id;
        const char* size;
        int width;
        int height;
        QColor colour;
    } hulls[] = {{"wolf", "FRIGATE", 48, 64, QColor(0x6F, 0x9F, 0xD8)},
                 {"eagle", "CRUISER", 80, 120, QColor(0xA8, 0xA8, 0x8A)},
                 {"onslaught", "CAPITAL_SHIP", 140, 190, QColor(0xB0, 0x8A, 0x5C)}};
    for (const auto& hull : hulls) {
        const QString id = QString::fromLatin1(hull.id);
        // The first arg() call fills %1, which occurs twice, and %2; each later call fills the
        // lowest number left, so the order of the calls matters. For the Wolf that gives width 48,
        // height 64 and center [24, 32].
        writeGalleryFile(game + QStringLiteral("/data/hulls/") + id + QStringLiteral(".ship"),
                         QStringLiteral(R"({"hullId": "%1", "hullSize": "%2", "spriteName": "graphics/ships/%1.png",
                             "width": %3, "height": %4, "center": [%5, %6], "style": "LOW_TECH"})")
                             .arg(id, QString::fromLatin1(hull.size))
                             .arg(hull.width)
                             .arg(hull.height)
                             .arg(hull.width / 2)
                             .arg(hull.height / 2)
                             .toUtf8());
        // The path has to match the spriteName given in the .ship file.
        writeGalleryFile(game + QStringLiteral("/graphics/ships/") + id + QStringLiteral(".png"),
                         shipsPreviewSprite(hull.width, hull.height, hull.colour));
    }
    for (const QString& mod : QDir(modsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        copyGalleryTree(QDir(modsFolder).filePath(mod), galleryModsFolder() + QLatin1Char('/') + mod);
    }
    writeGalleryFile(galleryModsFolder() + QStringLiteral("/enabled_mods.json"), R"({"enabledMods": ["vic"]})");

    ProviderContainer& container = *options.container;
    // The controller offers a toggle here, not a setter, and the flag belongs to persisted state;
    // without the check, filters that were already open would be closed.
    if (!container.read(shipsPageControllerProvider).persisted.showFilters) {
        container.notifier(shipsPageControllerProvider).toggleShowFilters();
    }
    auto* page = new ShipsPage(container);
    // The search bar would take the first focus and open its suggestions over the grid.
    page->setFocusPolicy(Qt::StrongFocus);
    QTimer::singleShot(100, page, [page] { page->setFocus(); });
    if (openDialog) {
        auto* poll = new QTimer(page);
        QPointer<ShipsPage> guard(page);
        QObject::connect(poll, &QTimer::timeout, page, [guard, poll, &container] {
            // The grid controller can still be null on early ticks, before there is a displayed
            // order to ask for.
            if (!guard || !guard->topGridController()) return;
            const QList<Ship> shown = guard->shipsInDisplayedOrder();
            // The iterator points into `shown`, so that list has to stay in scope until the dialog
            // call below has its arguments.
            const auto kobal = std::find_if(shown.begin(), shown.end(),
                                            [](const Ship& ship) { return ship.id == QLatin1String("vic_kobal"); });
            // Also waits for the hullmods, so the dialog doesn't open before they are known.
            if (kobal == shown.end() || container.read(shipsPageControllerProvider).hullmodsMap.isEmpty()) return;
            // Stopped first, so that a later tick can't open a second dialog, even if the call
            // below runs an event loop of its own.
            poll->stop();
            showShipDetailsDialog(guard, container, *kobal, shown);
        });
        poll->start(200);
    }
    return page;
}
