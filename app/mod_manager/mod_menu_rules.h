#pragma once

// What the mod menus offer, decided without widgets: which entries a mod's menu lists, the
// addresses its entries open or copy, which versions a delete choice takes, what the mute
// entry does, which colour swatch is current, and which mods a bulk menu acts on. The menu
// builders in ui/ turn these answers into entries.

#include "halyx/state/mod_metadata.h"
#include "models/mod.h"
#include "models/version_checker_info.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

struct VersionCheckComparison;

// The variant a mod's menu speaks for: its first enabled, else its highest version.
std::optional<ModVariant> menuReferenceVariant(const Mod& mod);
// The reference variant's mod_info.json name, else its mod id, else the mod's id.
QString menuDisplayName(const Mod& mod);
// The mod's variants, highest version first.
QList<ModVariant> variantsHighestFirst(const Mod& mod);
// A variant's label in menus: its mod_info.json version text (empty without one).
QString variantVersionText(const ModVariant& variant);

// Only absolute http and https addresses (isWebAddress) are opened, downloaded or handed on.
// A local file or folder as an address for the system's handler, only while it exists.
std::optional<QUrl> existingLocalFileUrl(const QString& path);

// The forum thread or, without one, the Nexus Mods page a variant's version file names. Ids
// count only when they are digits, so a version file cannot point the entry anywhere else.
struct ForumPageTarget {
    enum class Kind { forumThread, nexusPage, none };
    Kind kind = Kind::none;
    QString url;
};
ForumPageTarget forumPageTarget(const ModVariant& variant);

// What the install link points at: masterVersionFile when the field is present (even empty),
// else the direct download address. Empty when there is nothing to link.
QString installLinkTarget(const ModVariant& variant);
// "starsector-mod://install?mod=" and the compact JSON {"url","id"}, percent-encoded as UTF-8
// except letters, digits and - _ . ! ~ * ' ( ).
QString buildInstallLink(const QString& target, const QString& modInfoId);

// The changelog a mod's update comparison points at: the remote file's when it parses as an
// address, else the local one's; none when neither has one.
std::optional<QString> changelogAddress(const std::optional<VersionCheckComparison>& comparison);

// Where a mod can be downloaded again: the highest variant whose version file has a direct
// download, else the highest variant whose metadata records where it came from. Web addresses
// only.
struct RedownloadSource {
    QString address;
    // The variant the address belongs to; its name labels the download.
    ModVariant variant;
};
std::optional<RedownloadSource> redownloadAddress(const Mod& mod, const ModsMetadata& metadata);

// The mute entry as it should read for the mod now.
struct MuteUpdatesChoice {
    enum class Kind { unmuteAll, muteAll, muteThisUpdate, unmuteThisUpdate };
    Kind kind = Kind::muteAll;
    // The remote version the entry names, for the two "this update" kinds.
    QString remoteVersion;
};
MuteUpdatesChoice muteUpdatesChoice(const std::optional<ModMetadata>& metadata,
                                    const std::optional<VersionCheckComparison>& comparison);

// The delete choices for one mod with several variants, in menu order: each variant alone,
// "All but <highest>" and "All versions".
struct DeleteChoice {
    enum class Kind { oneVariant, allButHighest, allVersions };
    Kind kind = Kind::oneVariant;
    // The variant's version text, or the highest's for allButHighest.
    QString versionText;
    QList<ModVariant> variants;
};
QList<DeleteChoice> deleteChoicesForMod(const Mod& mod);
// Every variant of every mod except each mod's reference variant.
QList<ModVariant> allButReferenceVariants(const QList<Mod>& mods);
// Every variant of every mod, each mod's highest first.
QList<ModVariant> allVariantsOf(const QList<Mod>& mods);

// The colour swatches of the colour submenus, in menu order.
struct ModColorPreset {
    const char* name;
    QRgb argb;
};
const QList<ModColorPreset>& modColorPresets();
// The colour all given mods share (none counting as a colour); unset when the list is empty or
// the colours differ. The outer optional is "shared", the inner the colour.
std::optional<std::optional<QRgb>> commonModColor(const QList<std::optional<QColor>>& colors);
// The preset to mark as current for a colour; none for no colour or a custom one.
std::optional<int> selectedPresetIndex(const std::optional<QRgb>& color);

// The entries of the single-mod menu, in order.
enum class ModMenuEntry {
    changeVersion,
    openFolder,
    openModInfo,
    openForumPage,
    viewChangelog,
    copyInstallLink,
    categories,
    modColor,
    forceGameVersion,
    deleteMod,
    halyxHeader,
    openInSidePanel,
    estimateVram,
    muteUpdates,
    viewInViewer,
    modSources,
    troubleshoot,
};
struct ModMenuConditions {
    bool isGameRunning = false;
    // The displayed variant was made for another game version than the known one.
    bool isGameVersionIncorrect = false;
    bool hasSidePanelCallback = false;
    bool showEstimateVram = true;
    bool isVramScanRunning = false;
};
QList<ModMenuEntry> modMenuEntries(const ModMenuConditions& conditions);

// The entries of the bulk menu, in order (the header first).
enum class BulkMenuEntry {
    header,
    enable,
    disable,
    checkVram,
    checkForUpdates,
    copyToClipboard,
    modColor,
    changeCategory,
    deleteMods,
    forceGameVersion,
};
// `gameVersion` is the game's known version; `isGameRunning` hides what changes mods.
QList<BulkMenuEntry> bulkMenuEntries(const QList<Mod>& mods, const std::optional<QString>& gameVersion,
                                     bool isGameRunning);

// The mods a bulk menu acts on: the checked ones among those displayed, in display order. A
// checked mod the search hides is not counted. With fewer than two the row's own menu opens.
QList<Mod> bulkMenuTargets(const QList<Mod>& displayedMods, const QSet<QString>& checkedModIds);
bool opensBulkMenu(const QList<Mod>& bulkTargets);
