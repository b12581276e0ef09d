#pragma once

#include "models/lazy_value.h"
#include "models/mod_variant.h"
#include "starsector_json/merge/item_mod_sources.h"
#include "starsector_json/string_pool.h"
#include "utils/json.h"
#include "weapon_viewer/models/weapon_derived_stats.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct RecordMapping;

// One merged weapon of the game or a mod: its weapon_data.csv row, the values of its ".wpn"
// file and, for missiles, a few values of the projectile it fires. Keyed in the grid by `id`.
// Built by the weapon list through fromMap, then given its source fields; nothing changes it
// afterwards, so the derived values are worked out on first use and kept.
class Weapon {
public:
    // A row with an empty name cell still gives a weapon: it is shown by its id.
    std::optional<QString> name;
    QString id;
    std::optional<qint64> tier;
    std::optional<double> rarity;
    std::optional<double> baseValue;
    std::optional<double> range;
    std::optional<double> damagePerSecond;
    std::optional<double> damagePerShot;
    std::optional<double> emp;
    std::optional<double> impact;
    std::optional<double> turnRate;
    std::optional<qint64> ops;
    std::optional<double> ammo;  // none: unlimited
    std::optional<double> ammoPerSec;
    std::optional<double> reloadSize;
    std::optional<QString> type;
    std::optional<double> energyPerShot;
    std::optional<double> energyPerSecond;
    std::optional<double> chargeup;
    std::optional<double> chargedown;
    std::optional<double> burstSize;
    std::optional<double> burstDelay;
    std::optional<double> minSpread;
    std::optional<double> maxSpread;
    std::optional<double> spreadPerShot;
    std::optional<double> spreadDecayPerSec;
    std::optional<double> beamSpeed;
    std::optional<double> projSpeed;
    std::optional<double> launchSpeed;
    std::optional<double> flightTime;
    std::optional<double> projHitpoints;
    std::optional<double> autofireAccBonus;
    std::optional<double> extraArcForAI;
    std::optional<QString> hints;
    std::optional<QString> tags;
    std::optional<QString> groupTag;
    std::optional<QString> techManufacturer;
    std::optional<QString> forWeaponTooltip;
    std::optional<QString> primaryRoleStr;
    std::optional<QString> speedStr;
    std::optional<QString> trackingStr;
    std::optional<QString> turnRateStr;
    std::optional<QString> accuracyStr;
    std::optional<QString> customPrimary;
    std::optional<QString> customPrimaryHL;
    std::optional<QString> customAncillary;
    std::optional<QString> customAncillaryHL;
    std::optional<bool> noDPSInTooltip;
    std::optional<QString> specClass;
    std::optional<QString> weaponType;  // the ".wpn" file's "type": the slot type
    std::optional<QString> size;
    std::optional<QString> damageType;
    std::optional<QString> turretSprite;
    std::optional<QString> turretGunSprite;
    std::optional<QString> hardpointSprite;
    std::optional<QString> hardpointGunSprite;
    std::optional<QString> turretUnderSprite;
    std::optional<QString> hardpointUnderSprite;
    std::optional<QString> turretGlowSprite;
    std::optional<QString> hardpointGlowSprite;
    PackedNumbers glowColor;
    SharedStringList renderHints;
    std::optional<QString> projectileSpecId;
    std::optional<QString> barrelMode;
    std::optional<bool> interruptibleBurst;
    std::optional<bool> beamFireOnlyOnFullCharge;
    std::optional<bool> skipIdleFrameIfZeroBurstDelay;
    PackedNumbers turretOffsets;
    PackedNumbers hardpointOffsets;
    PackedNumbers turretAngleOffsets;
    PackedNumbers hardpointAngleOffsets;
    std::optional<QString> loadedMissileSprite;
    PackedNumbers loadedMissileSize;
    PackedNumbers loadedMissileCenter;
    std::optional<QString> missileType;
    std::optional<double> mirvDamage;
    std::optional<double> mirvEmp;
    std::optional<qint64> mirvNumShots;
    std::optional<double> mirvHitpoints;
    std::optional<double> missileAcceleration;
    std::optional<double> missileMaxTurnRate;
    std::optional<QString> mountTypeOverride;

    // Source fields: set by the list right after construction, never encoded with a value.
    std::optional<ModVariant> spriteModVariant;
    std::shared_ptr<const ItemModSources> modSources;
    // Field name to why its cell was dropped.
    QMap<QString, QString> fieldErrors;
    std::optional<QString> csvFile;
    std::optional<QString> wpnFile;
    QList<ModDataFile> wpnFiles;
    QList<ModDataFile> csvFiles;

    // The mod whose row won; none for the game core. Reading it unassigned throws
    // std::logic_error.
    const std::optional<ModVariant>& modVariant() const;
    void setModVariant(std::optional<ModVariant> variant) { modVariant_ = std::move(variant); }

    // Reads the stored fields from a map with lower-cased keys; other keys are ignored. Throws
    // RecordMappingException naming the field that does not convert.
    static Weapon fromMap(const Json& map);
    // The stored fields read straight from a weapon_data.csv row's MessagePack map (keys in
    // lower case), as fromMap reads the decoded row; none when the row holds a form only
    // fromMap reads (readFieldsFromMsgpack), and the caller decodes it then.
    static std::optional<Weapon> fromMsgpackRow(const QByteArray& row);
    // The fields whose keys `map` (lower-cased keys) holds, replaced by its values, a null one
    // by none: fromMap over the row with these keys laid over it. Throws as fromMap does.
    void overrideFromMap(const Json& map);
    // Every stored and source field under its key, in table order; the files as paths, the
    // other source fields without a value.
    Json toMap() const;
    QString toString() const;

    // The name, else the id.
    QString displayName() const { return name && !name->isEmpty() ? *name : id; }

    const QSet<QString>& hintsAsSet() const { return basics().hintsAsSet; }
    const QSet<QString>& tagsAsSet() const { return basics().tagsAsSet; }
    bool isBeam() const { return basics().isBeam; }
    bool isBurstBeam() const { return basics().isBurstBeam; }
    bool isMirv() const { return basics().isMirv; }
    int barrelCount() const { return basics().barrelCount; }
    const QStringList& allSpriteFiles() const { return basics().allSpriteFiles; }
    // Bottom first: the under image, the gun when drawn below, the main image, else the gun.
    const QStringList& spriteLayers() const { return basics().spriteLayers; }

    // The turret images whenever there is a turret sprite, else the hardpoint ones.
    bool useTurret() const { return turretSprite.has_value(); }
    const std::optional<QString>& mainSprite() const { return useTurret() ? turretSprite : hardpointSprite; }
    const std::optional<QString>& gunSprite() const { return useTurret() ? turretGunSprite : hardpointGunSprite; }
    const std::optional<QString>& underSprite() const { return useTurret() ? turretUnderSprite : hardpointUnderSprite; }
    const std::optional<QString>& glowSprite() const { return useTurret() ? turretGlowSprite : hardpointGlowSprite; }
    const PackedNumbers& mountOffsets() const { return useTurret() ? turretOffsets : hardpointOffsets; }
    const PackedNumbers& mountAngleOffsets() const { return useTurret() ? turretAngleOffsets : hardpointAngleOffsets; }
    bool renderBarrelBelow() const { return basics().renderBarrelBelow; }
    bool renderLoadedMissiles() const { return basics().renderLoadedMissiles; }

    const WeaponDerivedStats& derivedStats() const { return stats().derived; }
    const WeaponTooltipDisplay& tooltipDisplay() const { return stats().display; }

    // A MIRV's damage of all its submunitions; none otherwise.
    std::optional<double> mirvTotalDamage() const;
    std::optional<double> burstDamage() const { return derivedStats().burstDamage; }
    std::optional<double> refireDelay() const { return derivedStats().refireDelay; }
    std::optional<double> effectiveDps() const { return derivedStats().effectiveDps; }
    std::optional<double> sustainedDps() const { return derivedStats().sustainedDps; }
    std::optional<double> fluxPerDamage() const { return derivedStats().fluxPerDamage; }
    std::optional<double> fluxPerSecond() const { return derivedStats().fluxPerSecond; }
    std::optional<double> sustainedFluxPerSecond() const { return derivedStats().sustainedFluxPerSecond; }
    std::optional<double> empPerActivation() const { return derivedStats().empPerActivation; }
    bool hasSustainedDps() const { return sustainedDps().has_value(); }
    // Decorative weapons, and system weapons not marked for the codex.
    bool isHidden() const;

    // Stored and source fields; the derived values follow from them.
    bool operator==(const Weapon& other) const;

private:
    struct Basics {
        QSet<QString> hintsAsSet;
        QSet<QString> tagsAsSet;
        bool isBeam = false;
        bool isBurstBeam = false;
        bool isMirv = false;
        int barrelCount = 1;
        bool renderBarrelBelow = false;
        bool renderLoadedMissiles = false;
        QStringList allSpriteFiles;
        QStringList spriteLayers;
    };
    struct Stats {
        WeaponDerivedStats derived;
        WeaponTooltipDisplay display;
    };
    const Basics& basics() const;
    const Stats& stats() const;

    // Copies share what was worked out: a weapon does not change once the list has built it,
    // and the pages copy each weapon through every filter pass.
    struct Lazy {
        LazyValue<Basics> basics;
        LazyValue<Stats> stats;
    };

    std::optional<std::optional<ModVariant>> modVariant_;
    std::shared_ptr<Lazy> lazy_ = std::make_shared<Lazy>();

    friend struct WeaponFields;
};

inline QString gridKey(const Weapon& weapon) { return weapon.id; }
size_t qHash(const Weapon& weapon, size_t seed = 0);

// The number fields with their keys, for clearing unusable cells before a row is decoded.
const RecordMapping& weaponRecordMapping();

// The comma-separated words as a set of trimmed, lower-cased pieces (an empty text gives one
// empty piece); empty without the text.
QSet<QString> weaponWordSet(const std::optional<QString>& text);
