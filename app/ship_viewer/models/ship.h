#pragma once

#include "models/lazy_value.h"
#include "models/mod_variant.h"
#include "ship_viewer/models/ship_engine_slot.h"
#include "ship_viewer/models/ship_weapon_slot.h"
#include "starsector_json/merge/item_mod_sources.h"
#include "starsector_json/string_pool.h"
#include "utils/json.h"

class MsgpackReader;

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// One hull as the viewers see it after the merge: a row of "ship_data.csv" joined with its
// ".ship" file, or a hull made from a ".skin" over its base hull. Keyed in the grid by `id`.
class Ship {
public:
    QString id;
    std::optional<QString> name;
    std::optional<QString> designation;
    std::optional<QString> techManufacturer;
    std::optional<QString> systemId;
    std::optional<double> fleetPts;
    std::optional<double> hitpoints;
    std::optional<double> armorRating;
    std::optional<double> maxFlux;
    std::optional<double> fluxDissipation;
    std::optional<double> ordnancePoints;
    std::optional<double> fighterBays;
    std::optional<double> maxSpeed;
    std::optional<double> acceleration;
    std::optional<double> deceleration;
    std::optional<double> maxTurnRate;
    std::optional<double> turnAcceleration;
    std::optional<double> mass;
    std::optional<QString> shieldType;
    std::optional<QString> defenseId;
    std::optional<double> shieldArc;
    std::optional<double> shieldUpkeep;
    std::optional<double> shieldEfficiency;
    std::optional<double> phaseCost;
    std::optional<double> phaseUpkeep;
    std::optional<double> minCrew;
    std::optional<double> maxCrew;
    std::optional<double> cargo;
    std::optional<double> fuel;
    std::optional<double> fuelPerLY;
    std::optional<double> range;
    std::optional<double> maxBurn;
    std::optional<double> baseValue;
    std::optional<double> crPercentPerDay;
    std::optional<double> crToDeploy;
    std::optional<double> peakCrSec;
    std::optional<double> crLossPerSec;
    std::optional<double> suppliesRec;
    std::optional<double> suppliesMo;
    SharedStringList hints;
    SharedStringList tags;
    std::optional<QString> rarity;
    std::optional<QString> breakProb;
    std::optional<double> minPieces;
    std::optional<double> maxPieces;
    std::optional<QString> travelDrive;
    PackedNumbers bounds;
    PackedNumbers center;
    std::optional<double> collisionRadius;
    std::optional<double> height;
    std::optional<double> width;
    std::optional<QString> hullSize;
    PackedNumbers shieldCenter;
    std::optional<double> shieldRadius;
    std::optional<QString> spriteName;
    std::optional<QString> spriteFile;
    std::optional<QString> style;
    std::optional<double> viewOffset;
    std::optional<Json> engineSlots;
    std::optional<QList<ShipWeaponSlot>> weaponSlots;
    std::optional<QMap<QString, QString>> builtInWeapons;
    SharedStringList builtInMods;
    SharedStringList builtInWings;
    PackedNumbers moduleAnchor;
    std::optional<QString> modId;
    std::optional<QString> modName;
    bool isSkin = false;
    std::optional<QString> baseHullId;
    std::optional<QColor> color;

    // Source fields: set by the list builder right after construction, never encoded.
    std::optional<ModVariant> spriteModVariant;
    std::shared_ptr<const ItemModSources> modSources;
    std::optional<QString> csvFile;
    std::optional<QString> dataFile;
    QList<ModDataFile> dataFiles;
    QList<ModDataFile> csvFiles;

    // The mod whose data defined the hull; none for the game core. Must be assigned before
    // anything reads it: reading it unassigned throws std::logic_error.
    const std::optional<ModVariant>& modVariant() const;
    void setModVariant(std::optional<ModVariant> variant) { modVariant_ = std::move(variant); }

    // Reads the constructor fields from a map with lower-cased keys (as the list builder
    // hands in); other keys are ignored. Throws RecordMappingException naming the field.
    static Ship fromMap(const Json& map);
    // The fields of a MessagePack map with lower-cased keys (a "ship_data.csv" row) read
    // straight into `ship` (default-built), as fromMap would read the decoded map. False when
    // the map holds a form left to fromMap; `ship` and the reader are then of no use.
    static bool readMapFromMsgpack(MsgpackReader& reader, Ship& ship);
    // The fields `map` holds a value for read over this ship's, the others kept: fromMap over
    // this ship's map with `map`'s entries put in. Throws as fromMap does.
    void readMapOver(const Json& map);
    // Every field and source field under its key, in table order.
    Json toMap() const;
    QString toString() const;

    // "Frigate", "Destroyer", "Cruiser", "Capital", any other size in title case, and
    // "(unknown)" without one.
    QString hullSizeForDisplay() const;
    // The field values by field name for free-text search.
    Json toSearchMap() const;
    // Mountable slots of this type and size (upper-case words); none given counts all.
    int countMountableSlots(const std::optional<QString>& type = std::nullopt,
                            const std::optional<QString>& size = std::nullopt) const;

    const std::vector<ShipEngineSlot>& engineSlotsParsed() const;
    int mountableWeaponSlotCount() const { return derived().mountableWeaponSlotCount; }
    bool isStation() const { return derived().isStation; }
    bool hasStationSlots() const { return derived().hasStationSlots; }
    std::optional<double> sensorStrength() const { return derived().sensorStrength; }
    std::optional<double> sensorProfile() const { return derived().sensorProfile; }

    bool operator==(const Ship& other) const;

private:
    struct Derived {
        int mountableWeaponSlotCount = 0;
        QList<std::pair<std::pair<QString, QString>, int>> mountableSlotCounts;
        bool isStation = false;
        bool hasStationSlots = false;
        std::optional<int> baseSensorValue;
        std::optional<double> sensorStrength;
        std::optional<double> sensorProfile;
    };
    const Derived& derived() const;

    std::optional<std::optional<ModVariant>> modVariant_;
    LazyValue<Derived> derived_;
    LazyValue<std::vector<ShipEngineSlot>> engineSlotsParsed_;
};

inline QString gridKey(const Ship& ship) { return ship.id; }
size_t qHash(const Ship& ship, size_t seed = 0);

struct RecordMapping;
// The number fields of the record with their keys, for clearing unusable numbers of a merged
// row before it is decoded.
const RecordMapping& shipRecordMapping();
