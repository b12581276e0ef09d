#pragma once

#include "models/mod_info.h"
#include "models/version_checker_info.h"
#include "utils/json.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>
#include <type_traits>

class Mod;

// The id of one installed variant of a mod, used as the key of every per-variant result:
// up to 6 allowed characters of the mod id, "-", up to 9 of the version text ("null" without
// a version), "-", and a number made from both texts' hashes. Only ASCII letters, digits,
// "\", ".", "-" and "_" are allowed. Memoised: equal inputs give the same text.
QString createZuliId(const QString& modId, const std::optional<Version>& version);

// Entries of createZuliId's memo, for tests. The memo starts over once it passes 10,000.
qsizetype zuliIdCacheSize();

// Icon paths by mod id, shared by all variants. A null path records that the mod has none.
// A full rescan of the mods folder clears it; a partial one removes the reloaded mods.
class IconPathCache {
public:
    // The stored entry, or none when the id was never looked up.
    std::optional<std::optional<QString>> find(const QString& modId) const;
    void insert(const QString& modId, const std::optional<QString>& path);
    void remove(const QString& modId);
    void clear();
    qsizetype size() const;

private:
    mutable QMutex mutex_;
    QHash<QString, std::optional<QString>> paths_;
};

// One installed folder of a mod. Two variants are equal when their zuliIds are: the same mod
// id and version text, wherever their folders are.
struct ModVariant {
    ModInfo modInfo;
    std::optional<VersionCheckerInfo> versionCheckerInfo;
    QString modFolder;
    // The folder's descriptor is under its plain name "mod_info.json", not a disabled one.
    bool hasNonBrickedModInfo = true;
    // The game's core folder when the variant was read.
    QString gameCoreFolder;

    static IconPathCache& iconCache();

    QString zuliId() const { return modInfo.zuliId(); }
    // The version-checker file's version, parsed without sanitizing; none without one.
    std::optional<Version> versionCheckerVersion() const;
    // The folder's descriptor file, active or disabled (getModInfoFile).
    std::optional<QString> modInfoFile() const;
    // The icon image: "icon.ico", "icon.png", "icon.jpg", "icon.jpeg", "icon.webp" or
    // "icon.gif" in the folder, else the one LunaSettingsConfig.json names. Looked up once per
    // mod id (iconCache).
    std::optional<QString> iconFilePath() const;
    // The mod of the list with this variant's mod id.
    std::optional<Mod> mod(const QList<Mod>& mods) const;
    // Its mod is enabled in the game and this variant's descriptor is in place.
    bool isEnabled(const QList<Mod>& mods) const;
    // Negative, zero or positive. By version-checker versions when both have one, else (or on
    // a tie) by mod_info.json versions, then by the two version texts. A missing other variant
    // sorts after this one.
    int compareTo(const std::optional<ModVariant>& other) const;
    int compareTo(const ModVariant& other) const;
    QString toString() const;

    // A folder name for a new variant of the mod: its name (the id when it has none) cut to
    // 100 characters, "-", and its version text ("unknown" without a version), all made safe
    // for the file system, so no name or version can reach outside the mods folder.
    static QString generateUniqueVariantFolderName(const ModInfo& modInfo);

    // Keys "modInfo", "versionCheckerInfo", "modFolder", "hasNonBrickedModInfo",
    // "gameCoreFolder"; folders as path texts. Throws RecordMappingException.
    static ModVariant fromJson(const Json& json);

    bool operator==(const ModVariant& other) const { return zuliId() == other.zuliId(); }
};

// Lists of thousands of variants grow by moving them, never by copying.
static_assert(std::is_nothrow_move_constructible_v<ModVariant> && std::is_nothrow_move_assignable_v<ModVariant>);

Json toJson(const ModVariant& variant);

inline size_t qHash(const ModVariant& variant, size_t seed = 0) { return qHash(variant.zuliId(), seed); }

// The greatest variant by ModVariant::compareTo; the earliest of equal ones; none when empty.
std::optional<ModVariant> findHighestVersion(const QList<ModVariant>& variants);

// The variants in the order the game loads them: by ModInfo::loadOrderKey, then by mod id,
// both as plain texts.
QList<ModVariant> sortedByGameLoadOrder(const QList<ModVariant>& variants);

// The first variant whose zuliId is that of the mod info: the installed variant that a mod
// of an archive would replace.
std::optional<ModVariant> getModVariantForModInfo(const ModInfo& modInfo, const QList<ModVariant>& variants);
