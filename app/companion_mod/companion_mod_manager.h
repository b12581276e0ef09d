#pragma once

// The companion mod: Halyx's own small mod, the one folder of the mods folder that Halyx fills
// itself ("Halyx-Mod"). It carries the portrait replacements and the imported portraits into
// the game. Only the variant in that folder is the companion mod here: a copy of the same id
// elsewhere is the user's and is never enabled or written.
//
// The manager is shared by every container, so each operation is given the container it
// works in.

#include "models/mod.h"
#include "portraits/portrait_replacements.h"
#include "utils/state/provider_container.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class CompanionModManager {
public:
    static constexpr const char* modId = "oxle_halyx_companion";
    // The version this build carries.
    static constexpr const char* bundledVersion = "1.0.4";
    static constexpr const char* folderName = "Halyx-Mod";

    virtual ~CompanionModManager() = default;

    // Whether this build carries a copy of the companion mod to put in place.
    virtual bool carriesCompanionMod() const;

    // The folder the mod's files are copied from.
    virtual QString sourceFolder() const;

    // "<mods folder>/Halyx-Mod".
    static QString installedFolder(const QString& modsFolder);
    // "<installed folder>/data/config/halyx_image_replacements.json".
    static QString replacementsFile(const QString& installedFolder);

    // Installs or refreshes the mod's files in the mods folder (files the build does not carry,
    // such as imported portraits, stay) and stamps its mod_info.json with the game's version,
    // the id and the bundled version. Every write is a temporary file renamed into place.
    virtual QCoro::Task<> copyModToModsFolder(ProviderContainer& container);

    // Copies the mod in, makes the variant in "Halyx-Mod" the enabled one (reading that folder
    // first when it is new), then writes the portrait replacements into it; the last step's
    // failure is only a warning. Throws when either of the first two steps fails.
    virtual QCoro::Task<> fullySetUpCompanionMod(ProviderContainer& container);

    // Writes the replacement list from the stored replacements. Does nothing, with a note in
    // the log, while the mods folder is unknown; throws when the game core folder is unknown or
    // the companion mod is not installed.
    virtual QCoro::Task<> updateImageReplacementsConfig(ProviderContainer& container,
                                                        PortraitReplacements replacements);

    // Throws FileSystemException when `target`, once links are followed, would lie outside the
    // installed folder: the folder is the user's to change, and a link in it must not turn a
    // write into one elsewhere.
    static void requireInsideCompanionMod(const QString& installedFolder, const QString& target);

    // Original path to replacement path, with "/" for "\", one entry per original path at its
    // first place, the later pair winning.
    static QList<std::pair<QString, QString>> replacementPaths(const PortraitReplacements& replacements);
};

// The companion mod as the mods page knows it: the mod of that id whose variant lies in the
// mods folder's "Halyx-Mod", with that variant. None when that folder holds no variant of it.
struct LoadedCompanionMod {
    Mod mod;
    ModVariant variant;
};
std::optional<LoadedCompanionMod> findLoadedCompanionMod(const QList<Mod>& mods, const QString& modsFolder);
std::optional<LoadedCompanionMod> getLoadedCompanionMod(ProviderContainer& container);

// The application's companion-mod manager.
extern const StateProvider<std::shared_ptr<CompanionModManager>> companionModManagerProvider;
