// The factions page as the shell shows it, over the gallery's game folder: a small core of its
// own (the player and the pirates) and the mods copied from `modsFolder`, all enabled. `view`
// picks what shows: "gallery", "grid", "spawn" (the spawn weights of VIC's faction) or
// "profile" (the gallery with VIC's profile dialog open).

#include "gallery_sections.h"

#include "faction_viewer/faction_viewer_controller.h"
#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"
#include "faction_viewer/ui/faction_viewer_page.h"
#include "utils/state/provider_container.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QTimer>

namespace {

// QFile doesn't create missing folders, so the path is made first. An existing file is replaced,
// and one that can't be opened is passed over without a message.
void writeFactionsPreviewFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// Copies files only, so an empty folder leaves no trace in the target.
void copyFactionsPreviewTree(const QString& from, const QString& to) {
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        // Cutting off the source prefix keeps the leading slash: from "/m/vic", the file
        // "/m/vic/data/a.csv" becomes the target plus "/data/a.csv". This needs a source path
        // without a slash at its end.
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy never overwrites, so a file already in the target stays as it is.
        QFile::copy(source, target);
    }
}

}  // namespace

QWidget* buildFactionsPagePreview(const GalleryOptions& options, const QString& modsFolder, const QString& view) {
    // The game folder is the parent of the mods folder. All files are written before the
    // controller and the page are asked for, so whatever those load finds the folder complete.
    const QString game = QFileInfo(galleryModsFolder()).absolutePath();
    // The list names the two faction files written next; a further core faction needs both a line
    // here and its own file.
    writeFactionsPreviewFile(game + QStringLiteral("/data/world/factions/factions.csv"),
                             "faction\ndata/world/factions/player.faction\ndata/world/factions/pirates.faction\n");
    writeFactionsPreviewFile(game + QStringLiteral("/data/world/factions/player.faction"),
                             R"({"id": "player", "displayName": "Player", "color": [170, 222, 255],
                                 "factionDoctrine": {"warships": 3, "carriers": 2, "phaseShips": 2,
                                     "officerQuality": 2, "shipQuality": 2, "numShips": 3, "shipSize": 3,
                                     "aggression": 3}})");
    writeFactionsPreviewFile(game + QStringLiteral("/data/world/factions/pirates.faction"),
                             R"({"id": "pirates", "displayName": "Pirates", "color": [200, 60, 40],
                                 "shipNamePrefix": "", "knownShips": {"hulls": ["kite"]},
                                 "factionDoctrine": {"warships": 4, "carriers": 1, "phaseShips": 1,
                                     "officerQuality": 1, "shipQuality": 1, "numShips": 4, "shipSize": 2,
                                     "aggression": 5}})");
    // Each mod keeps its folder name. If the source folder doesn't exist the list is empty, and
    // only the core factions are there.
    for (const QString& mod : QDir(modsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        copyFactionsPreviewTree(QDir(modsFolder).filePath(mod), galleryModsFolder() + QLatin1Char('/') + mod);
    }
    // The ids are fixed here and not taken from the copied folders, so another mod put in the
    // source folder needs its id added.
    writeFactionsPreviewFile(galleryModsFolder() + QStringLiteral("/enabled_mods.json"),
                             R"({"enabledMods": ["MagicLib", "vic", "nexerelin", "lw_lazylib"]})");

    ProviderContainer& container = *options.container;
    FactionViewerController& controller = container.notifier(factionViewerControllerProvider);
    if (view == QLatin1String("grid")) {
        controller.setViewMode(FactionViewMode::grid);
    } else if (view == QLatin1String("spawn")) {
        controller.setSpawnRole(QStringLiteral("combatSmall"));
        controller.showSpawnWeightsFor(QStringLiteral("vic"));
    } else {
        // "profile" and unknown views end up here too, which gives the profile dialog the gallery
        // behind it.
        controller.setViewMode(FactionViewMode::gallery);
    }
    auto* page = new FactionViewerPage(container);
    // The search bar would take the first focus and open its suggestions over the view.
    page->setFocusPolicy(Qt::StrongFocus);
    // The delay lets the caller show the page first. With the page as context, the call is dropped
    // if the page is gone by then.
    QTimer::singleShot(100, page, [page] { page->setFocus(); });
    if (view == QLatin1String("profile")) {
        auto* poll = new QTimer(page);
        QPointer<FactionViewerPage> guard(page);
        QObject::connect(poll, &QTimer::timeout, page, [guard, poll, &container] {
            // The dialog can't be opened right away, so the timer asks every 200 ms until the
            // spawn weights are ready and the faction list is there.
            if (!guard || !container.read(spawnWeightsReadyProvider(false))) return;
            const FactionList all = container.read(factionViewerControllerProvider).allFactions;
            if (!all) return;
            for (const Faction& faction : *all) {
                // If no faction has this key, the timer keeps running and looks again at the next
                // tick.
                if (faction.mergeKey != QLatin1String("vic")) continue;
                // Stopped before the dialog opens, so that no later tick can open a second one.
                poll->stop();
                guard->openProfile(faction);
                if (QDialog* dialog = guard->openDialog()) dialog->resize(680, 820);
                return;
            }
        });
        poll->start(200);
    }
    return page;
}
