// A ship's blueprint alone: the interactive form over a hull read from a mod folder, and the
// compact form of the same hull below it, lit as under the pointer.

#include "gallery_sections.h"

#include "ship_viewer/models/ship.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"
#include "widgets/game_data/ship_blueprint_view.h"

#include <QDir>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

QWidget* buildBlueprintPreview(const GalleryOptions& options, const QString& modFolder, const QString& hullId) {
    auto* preview = new QWidget;
    auto* layout = new QVBoxLayout(preview);
    Json hull;
    try {
        hull = parseStarsectorJson(
            readAsStringUtf8OrLatin1(QDir(modFolder).filePath(QStringLiteral("data/hulls/") + hullId + ".ship")));
    } catch (const std::exception& error) {
        layout->addWidget(new QLabel(QString::fromUtf8(error.what())));
        return preview;
    }
    // The keys as the ship list hands them over: lower case, with the sprite resolved.
    Json map = Json::object();
    for (auto entry = hull.begin(); entry != hull.end(); ++entry) map[toStd(fromStd(entry.key()).toLower())] = entry.value();
    map["id"] = toStd(hullId);
    map["spritefile"] = toStd(QDir(modFolder).filePath(fromStd(hull.value("spriteName", std::string()))));
    map["shield type"] = "FRONT";
    map["shield arc"] = 120;
    map["max speed"] = 120;
    Ship ship = Ship::fromMap(map);
    ship.setModVariant(std::nullopt);

    auto* interactive = new ShipBlueprintView(*options.container, ship);
    interactive->setMinimumHeight(320);
    layout->addWidget(interactive, 1);
    auto* compact = ShipBlueprintView::minimal(*options.container, ship, 200, true, true);
    compact->setFixedSize(200, 110);
    layout->addWidget(compact, 0, Qt::AlignLeft);
    return preview;
}
