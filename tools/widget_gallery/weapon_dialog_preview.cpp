// A weapon's details dialog over a weapon read from a mod folder, as the weapon list builds it.

#include "gallery_sections.h"

#include "viewer_cache/graphics_index.h"
#include "weapon_viewer/weapon_list_building.h"
#include "weapon_viewer/weapon_source_parsing.h"
#include "widgets/game_data/weapon_details_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QTimer>

// Returns true once the dialog has been opened, and false if the scan yields no payload or no
// weapon has exactly this id.
bool showWeaponDialogPreview(ProviderContainer& container, QWidget* window, const QString& modFolder,
                             const QString& weaponId) {
    ModVariant variant;
    variant.modInfo.id = QDir(modFolder).dirName();
    variant.modInfo.name = QDir(modFolder).dirName();
    variant.modFolder = modFolder;
    // The same key goes to the scan and the graphics index, and the source itself to the weapon
    // building.
    const MergeSource source{variant.zuliId(), variant.modInfo.id, variant, false};
    ParseRecorder recorder(modFolder);
    const WeaponScanResult scanned = scanWeaponsFolder(modFolder, source.key, source.name, recorder);
    if (!scanned.payload) return false;
    const auto images = indexGraphicsFolder(modFolder, source.key);
    // A missing index counts as an empty image list, so the weapons are still built.
    GameFileResolver resolver(
        {GameFileSource::withImageFiles(modFolder, images ? images->imageFiles() : QStringList())});
    // All weapons of the folder are built, because the dialog takes the whole list besides the
    // chosen one.
    const QList<Weapon> weapons = buildWeapons({*scanned.payload}, {source}, resolver);
    for (const Weapon& weapon : weapons) {
        if (weapon.id == weaponId) {
            QDialog* dialog = showWeaponDetailsDialog(window, container, weapon, weapons);
            // For the screenshots without a display: the dialog alone into this file, then quit.
            const QString shot = qEnvironmentVariable("HALYX_GALLERY_GRAB");
            if (!shot.isEmpty()) {
                // With the dialog as context, the timer's call is dropped if the dialog is
                // destroyed within the 2.5 seconds.
                QTimer::singleShot(2500, dialog, [dialog, shot] {
                    dialog->grab().save(shot);
                    QApplication::quit();
                });
            }
            return true;
        }
    }
    return false;
}
