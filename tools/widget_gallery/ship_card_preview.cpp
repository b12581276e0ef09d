// A ship's codex card over a game folder (a core with mods in its "mods" folder), built from the
// application's own lists once they hold the hull.

#include "gallery_sections.h"

#include "descriptions/descriptions_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "hullmod_viewer/hullmods_manager.h"
#include "ship_systems_manager/ship_systems_manager.h"
#include "ship_viewer/ship_manager.h"
#include "weapon_viewer/weapons_manager.h"
#include "widgets/game_data/ship_codex_card.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Returns an empty scroll area at once and fills it later from a timer, when the ships and the
// three lookup maps have data. The container is captured by reference and has to outlive the
// preview.
QWidget* buildShipCardPreview(const GalleryOptions& options, const QString& gameFolder, const QString& hullId) {
    ProviderContainer& container = *options.container;
    // The folder is set before the first list is listened to, so loading starts from the right
    // game.
    container.notifier(appSettings).update([gameFolder](const Settings& settings) {
        Settings changed = settings;
        changed.gameDir = gameFolder;
        return changed;
    });
    auto* preview = new QScrollArea;
    preview->setWidgetResizable(true);
    preview->setFrameShape(QFrame::NoFrame);
    // The lists stay loaded while the preview shows.
    container.listen(weaponsByIdProvider(true), preview, [](const auto&) {});
    container.listen(hullmodsByIdProvider, preview, [](const auto&) {});
    container.listen(shipSystemsByIdProvider, preview, [](const auto&) {});
    container.listen(descriptionsNotifierProvider, preview, [](const auto&) {});
    auto* poll = new QTimer(preview);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, preview, [&container, preview, poll, hullId] {
        const auto& ships = container.read(shipListNotifierProvider(true));
        // Data alone is not enough: a list that is still loading may not hold the wanted hull yet.
        if (container.read(isLoadingShipsList) || !ships.hasData()) return;
        const WeaponsById weapons = container.read(weaponsByIdProvider(true));
        const HullmodsById hullmods = container.read(hullmodsByIdProvider);
        const ShipSystemsById systems = container.read(shipSystemsByIdProvider);
        // An empty map is taken as not loaded yet, since the card is built once from these copies
        // and is not rebuilt here.
        if (weapons.isEmpty() || hullmods.isEmpty() || systems.isEmpty()) return;
        for (const Ship& ship : shipsOf(ships)) {
            // If no ship has this id, the timer keeps looking and the area stays empty.
            if (ship.id != hullId) continue;
            // Stopped before the card is built, so no later tick replaces it.
            poll->stop();
            ShipCodexCardOptions cardOptions;
            cardOptions.hullmodsMap = hullmods;
            auto* body = new QWidget;
            auto* layout = new QVBoxLayout(body);
            layout->setContentsMargins(16, 16, 16, 16);
            layout->addWidget(ShipCodexCard::create(container, ship, systems, weapons, cardOptions));
            // Takes up the spare height, which keeps the card at the top of a tall window.
            layout->addStretch(1);
            // The scroll area takes ownership of the body.
            preview->setWidget(body);
            return;
        }
    });
    // Holds the ship list in the same way as the four above; the timer does the reading, so the
    // callback is empty.
    container.listen(shipListNotifierProvider(true), preview, [](const auto&) {});
    poll->start();
    return preview;
}
