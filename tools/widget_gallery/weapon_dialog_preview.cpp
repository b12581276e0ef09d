// A weapon's details dialog over a weapon read from a mod folder, as the weapon list builds it.

#include "gallery_sections.h"

#include "viewer_cache/graphics_index.h"
#include "weapon_viewer/weapon_list_building.h"
#include "weapon_viewer/weapon_source_parsing.h"
#include "widgets/game_data/weapon_details_dialog.h"

#include <QDir>
#include <QLabel>

bool showWeaponDialogPreview(ProviderContainer& container, QWidget* window, const QString& modFolder,
                             const QString& weaponId) {
    ModVariant variant;
    variant.modInfo.id = QDir(modFolder).dirName();
    variant.modInfo.name = QDir(modFolder).dirName();
    variant.modFolder = modFolder;
    const MergeSource source{variant.zuliId(), variant.modInfo.id, variant, false};
    ParseRecorder recorder(modFolder);
    const WeaponScanResult scanned = scanWeaponsFolder(modFolder, source.key, source.name, recorder);
    if (!scanned.payload) return false;
    const auto images = indexGraphicsFolder(modFolder, source.key);
    GameFileResolver resolver(
        {GameFileSource::withImageFiles(modFolder, images ? images->imageFiles() : QStringList())});
    const QList<Weapon> weapons = buildWeapons({*scanned.payload}, {source}, resolver);
    for (const Weapon& weapon : weapons) {
        if (weapon.id == weaponId) {
            showWeaponDetailsDialog(window, container, weapon, weapons);
            return true;
        }
    }
    return false;
}
