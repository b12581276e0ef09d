/*
 * Reads, writes, compares, hashes and describes a ship from one table of fields, ShipFields, in
 * which every entry ties a member to its name, its map key and the codec that converts it. Adding
 * an entry there therefore changes all of those operations at once. The mod, sprite and file
 * sources stand outside the table and are handled by hand in each method. The mod variant must be
 * assigned after decoding, before a ship is hashed or found equal to another. Slot counts, sensor
 * values and parsed engines are worked out from the fields on first use and then kept.
 */
#include "ship_viewer/models/ship.h"

#include "models/game_data_codecs.h"
#include "models/msgpack_fields.h"
#include "utils/json/record_mapping.h"
#include "utils/string_utils.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace {

// minPieces and maxPieces: a value that is no number reads as none instead of failing.
struct ShipSafeNumberCodec {
    static std::optional<double> read(const JsonRecordReader& reader, const char* key) {
        return SafeDoubleHook::read(reader.value(key));
    }
    // Writing and text match those of an ordinary optional number. Being a codec type of its own,
    // it is not picked up by shipRecordMapping, which selects on ShipNumber.
    static Json write(const std::optional<double>& value) { return Optional<DoubleCodec>::write(value); }
    static QString text(const std::optional<double>& value) { return Optional<DoubleCodec>::text(value); }
};

// The raw engine entries, kept as read; a value that is no list fails.
struct ShipRawListCodec {
    // The result is dereferenced unchecked, so the key must hold a value; the field table wraps
    // this codec in Optional for ships without engine entries.
    static Json read(const JsonRecordReader& reader, const char* key) { return *reader.optionalList(key); }
    static Json write(const Json& value) { return value; }
    static QString text(const Json& value) { return jsonTextForm(value); }
};

// Alpha comes first: red 255 with alpha 128 is written "#80ff0000". Both the text form and the
// search map use this.
QString shipColorText(const QColor& color) { return color.name(QColor::HexArgb); }

// Unlike the lenient number codec above, a colour that cannot be read is an error. The dereference
// after the check relies on fail not returning.
struct ShipColorCodec {
    static QColor read(const JsonRecordReader& reader, const char* key) {
        const auto color = ColorHook::read(reader.value(key));
        if (!color) reader.fail(key, QStringLiteral("expected a colour, found ") + jsonTextForm(reader.value(key)));
        return *color;
    }
    static Json write(const QColor& value) { return ColorHook::write(value); }
    static QString text(const QColor& value) { return shipColorText(value); }
};

using ShipText = Optional<TextCodec>;

}  // namespace

template <>
struct msgpack_fields_detail::StraightRead<ShipSafeNumberCodec> {
    static constexpr bool supported = true;
    // As SafeDoubleHook: a number, or a text read as one (none when it is no number).
    static bool read(MsgpackReader& reader, std::optional<double>& out) {
        // Numbers are taken directly; a value that is neither a number nor a text returns false
        // and leaves the output untouched.
        if (reader.nextIsNumber()) {
            out = reader.number();
            return true;
        }
        if (!reader.nextIsString()) return false;
        const std::string_view text = reader.string();
        // The text is copied into a QString and trimmed before parsing, so " 4 " reads as 4. A
        // text such as "abc" stores none and still returns true, because the value has been
        // consumed.
        out = parseRealNumber(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed());
        return true;
    }
};

namespace {

using ShipNumber = Optional<DoubleCodec>;

}  // namespace

// The 69 constructor fields, each once: name, key and codec. Decoding, encoding, the text
// form, equality, hashing and the search map all walk this list.
struct ShipFields {
    // Calls visit with the member name, the map key, the member pointer and an empty codec object
    // whose type selects the conversion. The order of the entries is the order in which hashing
    // mixes the fields and in which shipRecordMapping lists them.
    template <class Visit>
    static void forEachNamed(Visit&& visit) {
        // The id uses the required text codec, while the other texts are optional.
        visit("id", "id", &Ship::id, RequiredTextCodec{});
        visit("name", "name", &Ship::name, ShipText{});
        visit("designation", "designation", &Ship::designation, ShipText{});
        visit("techManufacturer", "tech/manufacturer", &Ship::techManufacturer, ShipText{});
        visit("systemId", "system id", &Ship::systemId, ShipText{});
        visit("fleetPts", "fleet pts", &Ship::fleetPts, ShipNumber{});
        visit("hitpoints", "hitpoints", &Ship::hitpoints, ShipNumber{});
        visit("armorRating", "armor rating", &Ship::armorRating, ShipNumber{});
        visit("maxFlux", "max flux", &Ship::maxFlux, ShipNumber{});
        visit("fluxDissipation", "flux dissipation", &Ship::fluxDissipation, ShipNumber{});
        visit("ordnancePoints", "ordnance points", &Ship::ordnancePoints, ShipNumber{});
        visit("fighterBays", "fighter bays", &Ship::fighterBays, ShipNumber{});
        visit("maxSpeed", "max speed", &Ship::maxSpeed, ShipNumber{});
        visit("acceleration", "acceleration", &Ship::acceleration, ShipNumber{});
        visit("deceleration", "deceleration", &Ship::deceleration, ShipNumber{});
        visit("maxTurnRate", "max turn rate", &Ship::maxTurnRate, ShipNumber{});
        visit("turnAcceleration", "turn acceleration", &Ship::turnAcceleration, ShipNumber{});
        visit("mass", "mass", &Ship::mass, ShipNumber{});
        visit("shieldType", "shield type", &Ship::shieldType, ShipText{});
        visit("defenseId", "defense id", &Ship::defenseId, ShipText{});
        visit("shieldArc", "shield arc", &Ship::shieldArc, ShipNumber{});
        visit("shieldUpkeep", "shield upkeep", &Ship::shieldUpkeep, ShipNumber{});
        visit("shieldEfficiency", "shield efficiency", &Ship::shieldEfficiency, ShipNumber{});
        visit("phaseCost", "phase cost", &Ship::phaseCost, ShipNumber{});
        visit("phaseUpkeep", "phase upkeep", &Ship::phaseUpkeep, ShipNumber{});
        visit("minCrew", "min crew", &Ship::minCrew, ShipNumber{});
        visit("maxCrew", "max crew", &Ship::maxCrew, ShipNumber{});
        visit("cargo", "cargo", &Ship::cargo, ShipNumber{});
        visit("fuel", "fuel", &Ship::fuel, ShipNumber{});
        visit("fuelPerLY", "fuel/ly", &Ship::fuelPerLY, ShipNumber{});
        visit("range", "range", &Ship::range, ShipNumber{});
        visit("maxBurn", "max burn", &Ship::maxBurn, ShipNumber{});
        visit("baseValue", "base value", &Ship::baseValue, ShipNumber{});
        visit("crPercentPerDay", "cr %/day", &Ship::crPercentPerDay, ShipNumber{});
        visit("crToDeploy", "cr to deploy", &Ship::crToDeploy, ShipNumber{});
        visit("peakCrSec", "peak cr sec", &Ship::peakCrSec, ShipNumber{});
        visit("crLossPerSec", "cr loss/sec", &Ship::crLossPerSec, ShipNumber{});
        visit("suppliesRec", "supplies/rec", &Ship::suppliesRec, ShipNumber{});
        visit("suppliesMo", "supplies/mo", &Ship::suppliesMo, ShipNumber{});
        visit("hints", "hints", &Ship::hints, SharedStringArrayCodec{});
        visit("tags", "tags", &Ship::tags, SharedStringArrayCodec{});
        visit("rarity", "rarity", &Ship::rarity, ShipText{});
        visit("breakProb", "breakprob", &Ship::breakProb, ShipText{});
        // These two use the lenient codec, so an odd text in them does not make the whole ship
        // fail to read.
        visit("minPieces", "minpieces", &Ship::minPieces, ShipSafeNumberCodec{});
        visit("maxPieces", "maxpieces", &Ship::maxPieces, ShipSafeNumberCodec{});
        visit("travelDrive", "travel drive", &Ship::travelDrive, ShipText{});
        visit("bounds", "bounds", &Ship::bounds, PackedNumbersCodec{});
        visit("center", "center", &Ship::center, PackedNumbersCodec{});
        visit("collisionRadius", "collisionradius", &Ship::collisionRadius, ShipNumber{});
        visit("height", "height", &Ship::height, ShipNumber{});
        visit("width", "width", &Ship::width, ShipNumber{});
        visit("hullSize", "hullsize", &Ship::hullSize, ShipText{});
        visit("shieldCenter", "shieldcenter", &Ship::shieldCenter, PackedNumbersCodec{});
        visit("shieldRadius", "shieldradius", &Ship::shieldRadius, ShipNumber{});
        visit("spriteName", "spritename", &Ship::spriteName, ShipText{});
        visit("spriteFile", "spritefile", &Ship::spriteFile, ShipText{});
        visit("style", "style", &Ship::style, ShipText{});
        visit("viewOffset", "viewoffset", &Ship::viewOffset, ShipNumber{});
        // Engine entries stay raw JSON, so toMap can write them back as read; engineSlotsParsed
        // makes typed slots from them on demand.
        visit("engineSlots", "engineslots", &Ship::engineSlots, Optional<ShipRawListCodec>{});
        visit("weaponSlots", "weaponslots", &Ship::weaponSlots, Optional<RecordListCodec<ShipWeaponSlot>>{});
        visit("builtInWeapons", "builtinweapons", &Ship::builtInWeapons, Optional<TextMapCodec>{});
        visit("builtInMods", "builtinmods", &Ship::builtInMods, SharedTextListCodec{});
        visit("builtInWings", "builtinwings", &Ship::builtInWings, SharedTextListCodec{});
        visit("moduleAnchor", "moduleanchor", &Ship::moduleAnchor, PackedNumbersCodec{});
        visit("modId", "modid", &Ship::modId, ShipText{});
        visit("modName", "modname", &Ship::modName, ShipText{});
        visit("isSkin", "isskin", &Ship::isSkin, BoolCodec{});
        visit("baseHullId", "basehullid", &Ship::baseHullId, ShipText{});
        visit("color", "color", &Ship::color, Optional<ShipColorCodec>{});
    }

    // The same walk without the member name, for the callers that need just the key, the member
    // and the codec.
    template <class Visit>
    static void forEach(Visit&& visit) {
        forEachNamed([&](const char*, const char* key, auto member, auto codec) { visit(key, member, codec); });
    }
};

namespace {

// Handles the optional JSON, colour, slot list and text map here and leaves other types to the
// shared helper. The result becomes the seed of the next field, so position counts as well as
// value.
template <class T>
size_t hashShipValue(const T& value, size_t seed) {
    if constexpr (std::is_same_v<T, std::optional<Json>>) {
        return value ? qHash(fromStd(value->dump()), seed) : qHash(0, seed);
    } else if constexpr (std::is_same_v<T, std::optional<QColor>>) {
        return value ? qHash(value->rgba(), seed) : qHash(0, seed);
    } else if constexpr (std::is_same_v<T, std::optional<QList<ShipWeaponSlot>>>) {
        // None mixes in a 0 while an empty list returns the seed unchanged, which keeps the two
        // apart.
        if (!value) return qHash(0, seed);
        for (const ShipWeaponSlot& slot : *value) seed = qHash(slot, seed);
        return seed;
    } else if constexpr (std::is_same_v<T, std::optional<QMap<QString, QString>>>) {
        return value ? hashTextMap(*value, seed) : qHash(0, seed);
    } else {
        return hashGameDataValue(value, seed);
    }
}

// Chains source name, then file, for each entry, so the order of the list affects the hash. An
// empty list returns the seed as it was.
size_t hashShipDataFiles(const QList<ModDataFile>& files, size_t seed) {
    for (const ModDataFile& file : files) seed = qHash(file.file, qHash(file.sourceName, seed));
    return seed;
}

// The size is matched without regard to case, so "FRIGATE" gives 30. An absent or unlisted size
// gives none, and the ship then has no sensor values at all.
std::optional<int> baseSensorValueOf(const std::optional<QString>& hullSize) {
    if (!hullSize) return std::nullopt;
    const QString size = hullSize->toLower();
    if (size == QLatin1String("frigate")) return 30;
    if (size == QLatin1String("destroyer")) return 60;
    if (size == QLatin1String("cruiser")) return 90;
    if (size == QLatin1String("capital_ship")) return 150;
    return std::nullopt;
}

}  // namespace

// There are two levels of optional: the outer one tells whether a variant was assigned, the inner
// one whether there is one. An assigned none is returned normally; only the unassigned state
// throws.
const std::optional<ModVariant>& Ship::modVariant() const {
    if (!modVariant_) throw std::logic_error("Ship.modVariant was read before the list builder assigned it");
    return *modVariant_;
}

// Fills the table fields alone. The mod variant stays unassigned, so the caller has to set it
// before the ship is hashed or its modVariant is read.
Ship Ship::fromMap(const Json& map) {
    Ship ship;
    readFields<ShipFields>(JsonRecordReader(map, "Ship"), ship);
    return ship;
}

bool Ship::readMapFromMsgpack(MsgpackReader& reader, Ship& ship) {
    return readFieldsFromMsgpack<ShipFields>(reader, ship);
}

// Lays a partial map over a ship that is already filled: with hitpoints at 5000, a map that holds
// just "name" changes the name and leaves 5000. Apply it before derived values or parsed engines
// are first read, since it does not touch what those keep.
void Ship::readMapOver(const Json& map) {
    const JsonRecordReader reader(map, "Ship");
    // As readFields, except that a required field absent here keeps the value it has.
    ShipFields::forEach([&](const char* key, auto member, auto codec) {
        using Codec = decltype(codec);
        if (!record_fields_detail::hasValue<Codec>(reader, key)) return;
        this->*member = Codec::read(reader, key);
    });
}

// The source keys are written by hand because the field table does not hold them. For the same
// reason fromMap does not read them back, so a round trip through a map loses the two file paths.
Json Ship::toMap() const {
    Json map = writeFields<ShipFields>(*this);
    // Source fields live in memory only; the two files are written as their paths.
    map["modvariant"] = nullptr;
    map["spritemodvariant"] = nullptr;
    map["modsources"] = nullptr;
    map["csvfile"] = FileHook::write(csvFile);
    map["datafile"] = FileHook::write(dataFile);
    map["datafiles"] = nullptr;
    map["csvfiles"] = nullptr;
    return map;
}

QString Ship::toString() const {
    const auto variantText = [](const std::optional<ModVariant>& variant) {
        return variant ? variant->zuliId() : QStringLiteral("null");
    };
    QStringList derivedTexts;
    QStringList engines;
    // Engines appear by location alone; this and the values below trigger the lazy calculations if
    // they have not run yet.
    for (const ShipEngineSlot& engine : engineSlotsParsed()) {
        engines.append(QStringLiteral("(%1, %2)").arg(engine.location[0]).arg(engine.location[1]));
    }
    derivedTexts << QStringLiteral("engineSlotsParsed: [") + engines.join(QStringLiteral(", ")) + QLatin1Char(']')
                 << QStringLiteral("mountableWeaponSlotCount: ") + QString::number(mountableWeaponSlotCount())
                 << QStringLiteral("isStation: ") + BoolCodec::text(isStation())
                 << QStringLiteral("hasStationSlots: ") + BoolCodec::text(hasStationSlots())
                 << QStringLiteral("sensorProfile: ") + Optional<DoubleCodec>::text(sensorProfile())
                 << QStringLiteral("sensorStrength: ") + Optional<DoubleCodec>::text(sensorStrength());
    // The member is tested directly instead of through modVariant(), so a ship can be printed
    // before its variant is assigned.
    return QStringLiteral("Ship(") + fieldsText<ShipFields>(*this) + QStringLiteral(", modvariant: ") +
           (modVariant_ ? variantText(*modVariant_) : QStringLiteral("(unassigned)")) +
           QStringLiteral(", spritemodvariant: ") + variantText(spriteModVariant) + QStringLiteral(", csvfile: ") +
           csvFile.value_or(QStringLiteral("null")) + QStringLiteral(", datafile: ") +
           dataFile.value_or(QStringLiteral("null")) + QStringLiteral(", ") + derivedTexts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

bool Ship::operator==(const Ship& other) const {
    bool same = true;
    ShipFields::forEach([&](const char*, auto member, auto) {
        // The walk cannot be stopped early, so the flag skips the remaining comparisons. Two ships
        // that differ in a table field compare as unequal without modVariant() being read, so an
        // unassigned variant throws only when all of these fields match.
        if (same) same = sameGameDataValue(this->*member, other.*member);
    });
    // Reading modVariant unassigned is an error in comparisons too.
    return same && modVariant() == other.modVariant() && spriteModVariant == other.spriteModVariant &&
           (modSources == other.modSources || (modSources && other.modSources && *modSources == *other.modSources)) &&
           csvFile == other.csvFile && dataFile == other.dataFile && dataFiles == other.dataFiles &&
           csvFiles == other.csvFiles;
}

// Throws while the mod variant is unassigned. The mod sources take part in equality but not in the
// hash; equal ships still hash alike, and ships that differ just there collide.
size_t qHash(const Ship& ship, size_t seed) {
    ShipFields::forEach([&](const char*, auto member, auto) { seed = hashShipValue(ship.*member, seed); });
    const auto& variant = ship.modVariant();
    seed = variant ? qHash(*variant, seed) : qHash(0, seed);
    seed = ship.spriteModVariant ? qHash(*ship.spriteModVariant, seed) : qHash(0, seed);
    // A missing path and an empty one hash the same, although equality tells them apart.
    seed = qHash(ship.csvFile.value_or(QString()), seed);
    seed = qHash(ship.dataFile.value_or(QString()), seed);
    seed = hashShipDataFiles(ship.dataFiles, seed);
    return hashShipDataFiles(ship.csvFiles, seed);
}

QString Ship::hullSizeForDisplay() const {
    if (!hullSize) return QStringLiteral("(unknown)");
    const QString size = hullSize->toLower();
    if (size == QLatin1String("frigate")) return QStringLiteral("Frigate");
    if (size == QLatin1String("destroyer")) return QStringLiteral("Destroyer");
    if (size == QLatin1String("cruiser")) return QStringLiteral("Cruiser");
    if (size == QLatin1String("capital_ship")) return QStringLiteral("Capital");
    // An unlisted size is title-cased from the original text, not from the lower-cased copy used
    // for matching.
    return toTitleCase(*hullSize);
}

// Keys are the member names rather than the map keys, so a search uses "fleetPts" where toMap
// writes "fleet pts". Fields without a value stay in the map.
Json Ship::toSearchMap() const {
    Json map = Json::object();
    ShipFields::forEachNamed([&](const char* name, const char*, auto member, auto codec) {
        using Field = std::remove_cvref_t<decltype(this->*member)>;
        const Field& value = this->*member;
        if constexpr (std::is_same_v<Field, PackedNumbers>) {
            // Leaves the outline points out of the search. The return ends the visitor for this
            // one field, and the walk goes on with the next.
            if (std::strcmp(name, "bounds") == 0) return;
        }
        if constexpr (std::is_same_v<Field, std::optional<QList<ShipWeaponSlot>>>) {
            if (!value) {
                map[name] = nullptr;
            } else {
                // Each slot is reduced to its search text, so slots are searched as a list of
                // texts rather than as nested records.
                Json slotTexts = Json::array();
                for (const ShipWeaponSlot& slot : *value) slotTexts.push_back(toStd(slot.searchText()));
                map[name] = std::move(slotTexts);
            }
        } else if constexpr (std::is_same_v<Field, std::optional<QColor>>) {
            map[name] = value ? Json(toStd(shipColorText(*value))) : Json(nullptr);
        } else if constexpr (std::is_same_v<Field, SharedStringList>) {
            // Lists are searched by their entries, whatever their hook writes.
            map[name] = SharedTextListCodec::write(value);
        } else {
            map[name] = decltype(codec)::write(value);
        }
    });
    map["csvFile"] = FileHook::write(csvFile);
    map["dataFile"] = FileHook::write(dataFile);
    return map;
}

const Ship::Derived& Ship::derived() const {
    // The lambda runs when the values are first asked for; later calls return a reference to the
    // stored result. Changes made to the fields afterwards do not show in it.
    return derived_.get([this] {
        Derived values;
        if (weaponSlots) {
            for (const ShipWeaponSlot& slot : *weaponSlots) {
                // This check must stay ahead of the mountable test, or a station module that is
                // not mountable would be skipped before it sets the flag.
                if (slot.isStationModule()) values.hasStationSlots = true;
                if (!slot.isMountable()) continue;
                ++values.mountableWeaponSlotCount;
                const std::pair<QString, QString> pair(slot.typeUppercase(), slot.sizeUppercase());
                // One entry is kept per pair of type and size, in order of first appearance. Two
                // small ballistic slots and one medium energy slot give two entries, with counts 2
                // and 1, and a total of 3.
                auto found = std::find_if(values.mountableSlotCounts.begin(), values.mountableSlotCounts.end(),
                                          [&](const auto& entry) { return entry.first == pair; });
                if (found == values.mountableSlotCounts.end()) {
                    values.mountableSlotCounts.append({pair, 1});
                } else {
                    ++found->second;
                }
            }
        }
        // The hint is matched exactly, in upper case; a ship without hints is no station.
        values.isStation = hints && hints->contains(QStringLiteral("STATION"));
        values.baseSensorValue = baseSensorValueOf(hullSize);
        // Without a base value both sensor figures stay none instead of becoming zero.
        if (values.baseSensorValue) {
            const auto has = [this](const char* mod) {
                return builtInMods && builtInMods->contains(QString::fromLatin1(mod));
            };
            // Factors multiply, so several mods stack: a cruiser with both civgrade and
            // glitched_sensors has 90 * 0.5 * 0.5 = 22.5.
            double strength = *values.baseSensorValue;
            if (has("civgrade")) strength *= 0.5;
            if (has("glitched_sensors")) strength *= 0.5;
            // Starts again from the base, not from the strength. A destroyer with civgrade and
            // degraded_engines has a profile of 60 * 2.0 * 1.5 = 180, while its strength is 30.
            double profile = *values.baseSensorValue;
            if (has("civgrade")) profile *= 2.0;
            if (has("degraded_engines")) profile *= 1.5;
            if (has("faulty_grid")) profile *= 1.5;
            if (has("insulatedengine")) profile *= 0.5;
            values.sensorStrength = strength;
            values.sensorProfile = profile;
        }
        return values;
    });
}

const std::vector<ShipEngineSlot>& Ship::engineSlotsParsed() const {
    return engineSlotsParsed_.get([this] {
        std::vector<ShipEngineSlot> engines;
        if (engineSlots && engineSlots->is_array()) {
            for (const Json& raw : *engineSlots) {
                // Entries that cannot be turned into a slot are dropped, so an index into this
                // list need not match the same index in the raw engineSlots.
                if (auto engine = ShipEngineSlot::fromRaw(raw)) engines.push_back(std::move(*engine));
            }
        }
        return engines;
    });
}

// A filter that is none matches everything, so with neither the result is the total of mountable
// slots. Type and size must be given in upper case, because the stored pairs are upper case and
// compared exactly.
int Ship::countMountableSlots(const std::optional<QString>& type, const std::optional<QString>& size) const {
    int count = 0;
    for (const auto& [pair, pairCount] : derived().mountableSlotCounts) {
        if (type && pair.first != *type) continue;
        if (size && pair.second != *size) continue;
        count += pairCount;
    }
    return count;
}

const RecordMapping& shipRecordMapping() {
    // Built once, on the first call, and shared after that; the initialisation of a static local
    // is thread-safe.
    static const RecordMapping mapping = [] {
        RecordMapping fields;
        ShipFields::forEachNamed([&](const char* name, const char* key, auto, auto codec) {
            // The codec type decides which fields are listed: optional plain numbers are, such as
            // "fleetPts" with the key "fleet pts", while texts, lists and the lenient minPieces
            // and maxPieces are not.
            if constexpr (std::is_same_v<decltype(codec), ShipNumber>) {
                fields.fields.append({QString::fromLatin1(name), QString::fromLatin1(key), MappedFieldType::real});
            }
        });
        return fields;
    }();
    return mapping;
}
