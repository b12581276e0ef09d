/*
 * Reads, writes, compares and hashes weapons by walking one table of fields, and works out the
 * values that follow from them. A weapon starts in fromMap or fromMsgpackRow, may take further
 * values through overrideFromMap, and is then given its mod variant, which modVariant() and qHash
 * need. The first read of a derived value fills a cache that copies of the weapon share, so the
 * stored fields must be final by then. Words, barrels and sprite layers are cached apart from the
 * damage and flux figures.
 */
#include "weapon_viewer/models/weapon.h"

#include "models/game_data_codecs.h"
#include "models/msgpack_fields.h"
#include "models/record_hooks.h"
#include "utils/json/record_mapping.h"

#include <stdexcept>
#include <type_traits>

namespace {

using WeaponText = Optional<TextCodec>;
using WeaponNumber = Optional<DoubleCodec>;
using WeaponWhole = Optional<IntCodec>;
using WeaponFlag = Optional<BoolCodec>;

}  // namespace

// The stored fields, each once: name, key and codec. Decoding, encoding, the text form,
// equality, hashing and the list of number fields all walk this list.
struct WeaponFields {
    // Hands each row to `visit` as name, key, member pointer and an empty codec object whose type
    // alone carries the choice of codec. The order of the rows is also the order in which the hash
    // is chained. A field of Weapon left out of this table would be neither decoded nor written,
    // and neither equality nor the hash would notice it.
    template <class Visit>
    static void forEachNamed(Visit&& visit) {
        visit("name", "name", &Weapon::name, WeaponText{});
        // The one field with a required codec: a null `id` is treated as a failure where other
        // fields would be emptied.
        visit("id", "id", &Weapon::id, RequiredTextCodec{});
        visit("tier", "tier", &Weapon::tier, WeaponWhole{});
        visit("rarity", "rarity", &Weapon::rarity, WeaponNumber{});
        visit("baseValue", "base value", &Weapon::baseValue, WeaponNumber{});
        visit("range", "range", &Weapon::range, WeaponNumber{});
        visit("damagePerSecond", "damage/second", &Weapon::damagePerSecond, WeaponNumber{});
        visit("damagePerShot", "damage/shot", &Weapon::damagePerShot, WeaponNumber{});
        visit("emp", "emp", &Weapon::emp, WeaponNumber{});
        visit("impact", "impact", &Weapon::impact, WeaponNumber{});
        visit("turnRate", "turn rate", &Weapon::turnRate, WeaponNumber{});
        visit("ops", "ops", &Weapon::ops, WeaponWhole{});
        visit("ammo", "ammo", &Weapon::ammo, WeaponNumber{});
        visit("ammoPerSec", "ammo/sec", &Weapon::ammoPerSec, WeaponNumber{});
        visit("reloadSize", "reload size", &Weapon::reloadSize, WeaponNumber{});
        visit("type", "type", &Weapon::type, WeaponText{});
        visit("energyPerShot", "energy/shot", &Weapon::energyPerShot, WeaponNumber{});
        visit("energyPerSecond", "energy/second", &Weapon::energyPerSecond, WeaponNumber{});
        visit("chargeup", "chargeup", &Weapon::chargeup, WeaponNumber{});
        visit("chargedown", "chargedown", &Weapon::chargedown, WeaponNumber{});
        visit("burstSize", "burst size", &Weapon::burstSize, WeaponNumber{});
        visit("burstDelay", "burst delay", &Weapon::burstDelay, WeaponNumber{});
        visit("minSpread", "min spread", &Weapon::minSpread, WeaponNumber{});
        visit("maxSpread", "max spread", &Weapon::maxSpread, WeaponNumber{});
        visit("spreadPerShot", "spread/shot", &Weapon::spreadPerShot, WeaponNumber{});
        visit("spreadDecayPerSec", "spread decay/sec", &Weapon::spreadDecayPerSec, WeaponNumber{});
        visit("beamSpeed", "beam speed", &Weapon::beamSpeed, WeaponNumber{});
        visit("projSpeed", "proj speed", &Weapon::projSpeed, WeaponNumber{});
        visit("launchSpeed", "launch speed", &Weapon::launchSpeed, WeaponNumber{});
        visit("flightTime", "flight time", &Weapon::flightTime, WeaponNumber{});
        visit("projHitpoints", "proj hitpoints", &Weapon::projHitpoints, WeaponNumber{});
        visit("autofireAccBonus", "autofireaccbonus", &Weapon::autofireAccBonus, WeaponNumber{});
        visit("extraArcForAI", "extraarcforai", &Weapon::extraArcForAI, WeaponNumber{});
        visit("hints", "hints", &Weapon::hints, WeaponText{});
        visit("tags", "tags", &Weapon::tags, WeaponText{});
        visit("groupTag", "grouptag", &Weapon::groupTag, WeaponText{});
        visit("techManufacturer", "tech/manufacturer", &Weapon::techManufacturer, WeaponText{});
        visit("forWeaponTooltip", "for weapon tooltip>>", &Weapon::forWeaponTooltip, WeaponText{});
        visit("primaryRoleStr", "primaryrolestr", &Weapon::primaryRoleStr, WeaponText{});
        visit("speedStr", "speedstr", &Weapon::speedStr, WeaponText{});
        visit("trackingStr", "trackingstr", &Weapon::trackingStr, WeaponText{});
        visit("turnRateStr", "turnratestr", &Weapon::turnRateStr, WeaponText{});
        visit("accuracyStr", "accuracystr", &Weapon::accuracyStr, WeaponText{});
        visit("customPrimary", "customprimary", &Weapon::customPrimary, WeaponText{});
        visit("customPrimaryHL", "customprimaryhl", &Weapon::customPrimaryHL, WeaponText{});
        visit("customAncillary", "customancillary", &Weapon::customAncillary, WeaponText{});
        visit("customAncillaryHL", "customancillaryhl", &Weapon::customAncillaryHL, WeaponText{});
        visit("noDPSInTooltip", "nodpsintooltip", &Weapon::noDPSInTooltip, WeaponFlag{});
        visit("specClass", "specclass", &Weapon::specClass, WeaponText{});
        // Member and key differ here because the key "type" already belongs to Weapon::type above;
        // sharing it would make both members read the same value.
        visit("weaponType", "mounttype", &Weapon::weaponType, WeaponText{});
        visit("size", "size", &Weapon::size, WeaponText{});
        visit("damageType", "damagetype", &Weapon::damageType, WeaponText{});
        visit("turretSprite", "turretsprite", &Weapon::turretSprite, WeaponText{});
        visit("turretGunSprite", "turretgunsprite", &Weapon::turretGunSprite, WeaponText{});
        visit("hardpointSprite", "hardpointsprite", &Weapon::hardpointSprite, WeaponText{});
        visit("hardpointGunSprite", "hardpointgunsprite", &Weapon::hardpointGunSprite, WeaponText{});
        visit("turretUnderSprite", "turretundersprite", &Weapon::turretUnderSprite, WeaponText{});
        visit("hardpointUnderSprite", "hardpointundersprite", &Weapon::hardpointUnderSprite, WeaponText{});
        visit("turretGlowSprite", "turretglowsprite", &Weapon::turretGlowSprite, WeaponText{});
        visit("hardpointGlowSprite", "hardpointglowsprite", &Weapon::hardpointGlowSprite, WeaponText{});
        visit("glowColor", "glowcolor", &Weapon::glowColor, PackedNumbersCodec{});
        visit("renderHints", "renderhints", &Weapon::renderHints, SharedTextListCodec{});
        visit("projectileSpecId", "projectilespecid", &Weapon::projectileSpecId, WeaponText{});
        visit("barrelMode", "barrelmode", &Weapon::barrelMode, WeaponText{});
        visit("interruptibleBurst", "interruptibleburst", &Weapon::interruptibleBurst, WeaponFlag{});
        visit("beamFireOnlyOnFullCharge", "beamfireonlyonfullcharge", &Weapon::beamFireOnlyOnFullCharge, WeaponFlag{});
        visit("skipIdleFrameIfZeroBurstDelay", "skipidleframeifzeroburstdelay", &Weapon::skipIdleFrameIfZeroBurstDelay,
              WeaponFlag{});
        visit("turretOffsets", "turretoffsets", &Weapon::turretOffsets, PackedNumbersCodec{});
        visit("hardpointOffsets", "hardpointoffsets", &Weapon::hardpointOffsets, PackedNumbersCodec{});
        visit("turretAngleOffsets", "turretangleoffsets", &Weapon::turretAngleOffsets, PackedNumbersCodec{});
        visit("hardpointAngleOffsets", "hardpointangleoffsets", &Weapon::hardpointAngleOffsets, PackedNumbersCodec{});
        visit("loadedMissileSprite", "loadedmissilesprite", &Weapon::loadedMissileSprite, WeaponText{});
        visit("loadedMissileSize", "loadedmissilesize", &Weapon::loadedMissileSize, PackedNumbersCodec{});
        visit("loadedMissileCenter", "loadedmissilecenter", &Weapon::loadedMissileCenter, PackedNumbersCodec{});
        visit("missileType", "missiletype", &Weapon::missileType, WeaponText{});
        visit("mirvDamage", "mirvdamage", &Weapon::mirvDamage, WeaponNumber{});
        visit("mirvEmp", "mirvemp", &Weapon::mirvEmp, WeaponNumber{});
        visit("mirvNumShots", "mirvnumshots", &Weapon::mirvNumShots, WeaponWhole{});
        visit("mirvHitpoints", "mirvhitpoints", &Weapon::mirvHitpoints, WeaponNumber{});
        visit("missileAcceleration", "missileacceleration", &Weapon::missileAcceleration, WeaponNumber{});
        visit("missileMaxTurnRate", "missilemaxturnrate", &Weapon::missileMaxTurnRate, WeaponNumber{});
        visit("mountTypeOverride", "mounttypeoverride", &Weapon::mountTypeOverride, WeaponText{});
    }

    // The same walk without the member's name, for the callers that need just the key, the member
    // and the codec.
    template <class Visit>
    static void forEach(Visit&& visit) {
        forEachNamed([&](const char*, const char* key, auto member, auto codec) { visit(key, member, codec); });
    }
};

namespace {

// Each file's hash seeds the next, so the order of the list counts. An empty list gives the seed
// back unchanged.
size_t hashWeaponFiles(const QList<ModDataFile>& files, size_t seed) {
    for (const ModDataFile& file : files) seed = qHash(file.file, qHash(file.sourceName, seed));
    return seed;
}

// Only the hint is upper-cased, so `word` must be passed in upper case. It may match any part of a
// hint, unlike the whole words of weaponWordSet.
bool anyHintContains(const SharedStringList& hints, QLatin1StringView word) {
    if (!hints) return false;
    for (const QString& hint : *hints) {
        if (hint.toUpper().contains(word)) return true;
    }
    return false;
}

}  // namespace

// For example "System, ,SYSTEM" splits into three pieces and gives two entries, "system" and the
// empty text, since trimming and lower-casing come before the set drops duplicates.
QSet<QString> weaponWordSet(const std::optional<QString>& text) {
    QSet<QString> set;
    if (!text) return set;
    for (const QString& piece : text->split(QLatin1Char(','))) set.insert(piece.trimmed().toLower());
    return set;
}

// The outer optional tells whether setModVariant was called, the inner one whether there is a mod.
// A core weapon therefore needs an explicit setModVariant(std::nullopt) before this is read.
const std::optional<ModVariant>& Weapon::modVariant() const {
    if (!modVariant_) throw std::logic_error("Weapon.modVariant was read before the list assigned it");
    return *modVariant_;
}

// Fills only the fields of the table. The mod variant is still unassigned afterwards, so
// modVariant() throws until the caller sets it.
Weapon Weapon::fromMap(const Json& map) {
    Weapon weapon;
    readFields<WeaponFields>(JsonRecordReader(map, "Weapon"), weapon);
    return weapon;
}

std::optional<Weapon> Weapon::fromMsgpackRow(const QByteArray& row) {
    Weapon weapon;
    try {
        MsgpackReader reader(row);
        // Bytes left over after the map also reject the row. The weapon may be half filled at this
        // point, but it is local and is dropped with the return.
        if (!readFieldsFromMsgpack<WeaponFields>(reader, weapon) || !reader.atEnd()) return std::nullopt;
    } catch (const MsgpackException&) {
        // Malformed MessagePack ends like an unsupported form, so the caller has a single
        // fallback. Exceptions of other types pass through.
        return std::nullopt;
    }
    return weapon;
}

// Call this before any derived value is read, on this weapon or on a copy sharing its cache,
// because lazy_ is not reset here. Fields are replaced one by one in table order: when one throws,
// those before it already hold their new values.
void Weapon::overrideFromMap(const Json& map) {
    const JsonRecordReader reader(map, "Weapon");
    WeaponFields::forEach([&](const char* key, auto member, auto codec) {
        using Codec = decltype(codec);
        // A missing key and a null value differ: without the key the field keeps what it had, with
        // a null it is emptied below.
        if (!reader.has(key)) return;
        if (!record_fields_detail::hasValue<Codec>(reader, key)) {
            // Decided at compile time for each codec, so only the required field gets this call;
            // the optional ones go straight on to being emptied.
            if constexpr (record_fields_detail::isRequired<Codec>()) record_fields_detail::failMissing<Codec>(key);
            this->*member = {};
            return;
        }
        this->*member = Codec::read(reader, key);
    });
}

Json Weapon::toMap() const {
    Json map = writeFields<WeaponFields>(*this);
    // Written as null whatever the weapon holds, and without calling modVariant(), so a weapon
    // whose variant is not assigned yet can be written too.
    map["modvariant"] = nullptr;
    map["spritemodvariant"] = nullptr;
    map["modsources"] = nullptr;
    map["fielderrors"] = nullptr;
    map["csvfile"] = FileHook::write(csvFile);
    map["wpnfile"] = FileHook::write(wpnFile);
    map["wpnfiles"] = nullptr;
    map["csvfiles"] = nullptr;
    return map;
}

QString Weapon::toString() const {
    // Reads the member directly, since modVariant() would throw on an unassigned weapon.
    // Unassigned and core weapons both show "null".
    const QString variant = modVariant_ && *modVariant_ ? (*modVariant_)->zuliId() : QStringLiteral("null");
    return QStringLiteral("Weapon(") + fieldsText<WeaponFields>(*this) + QStringLiteral(", modvariant: ") + variant +
           QStringLiteral(", csvfile: ") + csvFile.value_or(QStringLiteral("null")) + QStringLiteral(", wpnfile: ") +
           wpnFile.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

// With mirvDamage 500 and mirvNumShots 4 the result is 2000. A MIRV lacking either number gives
// none, not 0.
std::optional<double> Weapon::mirvTotalDamage() const {
    if (!isMirv() || !mirvDamage || !mirvNumShots) return std::nullopt;
    return *mirvDamage * static_cast<double>(*mirvNumShots);
}

// The hints "SYSTEM" hide a weapon, while "SYSTEM, SHOW_IN_CODEX" leave it visible. Whole words
// are compared, and a weapon without hints has an empty set, so only its weaponType can hide it.
bool Weapon::isHidden() const {
    if (weaponType && weaponType->toLower() == QLatin1String("decorative")) return true;
    const QSet<QString>& words = hintsAsSet();
    return words.contains(QStringLiteral("system")) && !words.contains(QStringLiteral("show_in_codex"));
}

// Inside the lambda use `values` or the stored fields, not getters such as isBeam() or
// hintsAsSet(): those come back to basics() while its value is still being made. The sprite
// getters used below read stored fields only.
const Weapon::Basics& Weapon::basics() const {
    return lazy_->basics.get([this] {
        Basics values;
        values.hintsAsSet = weaponWordSet(hints);
        values.tagsAsSet = weaponWordSet(tags);
        values.isBeam = specClass && specClass->toLower().contains(QLatin1String("beam"));
        // A beam with no burst size, or with 0, is not a burst beam.
        values.isBurstBeam = values.isBeam && burstSize.value_or(0.0) > 0;
        values.isMirv = missileType && missileType->trimmed().toUpper() == QLatin1String("MIRV");
        const QString mode = barrelMode ? barrelMode->trimmed().toUpper() : QString();
        // Beams are tested first, so a beam counts one barrel even when its mode is LINKED. A
        // missing or different mode keeps the default of 1.
        if (values.isBeam) {
            values.barrelCount = 1;
        } else if (mode == QLatin1String("LINKED")) {
            // The list is flat, with two numbers for each barrel: 8 numbers give 4 barrels.
            // Missing offsets give 0 and a single number gives 1 / 2 = 0, both raised to 1 by the
            // max.
            const int offsets = turretOffsets ? static_cast<int>(turretOffsets->size()) : 0;
            values.barrelCount = std::max(1, offsets / 2);
        } else if (mode == QLatin1String("DUAL_LINKED")) {
            values.barrelCount = 2;
        }
        values.renderBarrelBelow = anyHintContains(renderHints, QLatin1StringView("RENDER_BARREL_BELOW"));
        values.renderLoadedMissiles = anyHintContains(renderHints, QLatin1StringView("RENDER_LOADED_MISSILES"));
        // Collects the sprites of both mounts, whichever one is drawn, and keeps duplicates; the
        // two loadedMissile and projectile fields are not part of it.
        for (const auto* sprite :
             {&turretUnderSprite, &turretSprite, &turretGunSprite, &turretGlowSprite, &hardpointUnderSprite,
              &hardpointSprite, &hardpointGunSprite, &hardpointGlowSprite}) {
            if (*sprite) values.allSpriteFiles.append(**sprite);
        }
        // All layers come from the mount that mainSprite() uses: a weapon with a turret sprite but
        // no turret gun gets no gun layer, even if it has a hardpoint gun. With all three images
        // present the order is under, gun, main when the barrel is below, else under, main, gun.
        const std::optional<QString>& gun = gunSprite();
        if (const auto& under = underSprite()) values.spriteLayers.append(*under);
        if (gun && values.renderBarrelBelow) values.spriteLayers.append(*gun);
        if (const auto& main = mainSprite()) values.spriteLayers.append(*main);
        if (gun && !values.renderBarrelBelow) values.spriteLayers.append(*gun);
        return values;
    });
}

// Cached separately from basics(), so asking for sprites or words does not work out the figures.
// Both `of` calls receive this weapon while the pair is still being made, so they must not read
// derivedStats() or tooltipDisplay() from it.
const Weapon::Stats& Weapon::stats() const {
    return lazy_->stats.get([this] { return Stats{WeaponDerivedStats::of(*this), WeaponTooltipDisplay::of(*this)}; });
}

bool Weapon::operator==(const Weapon& other) const {
    bool same = true;
    WeaponFields::forEach([&](const char*, auto member, auto) {
        // The walk cannot stop early; once a field differs, the flag skips the remaining
        // comparisons.
        if (same) same = sameGameDataValue(this->*member, other.*member);
    });
    // Compares modVariant_ itself, so unassigned weapons do not throw, and unassigned is not equal
    // to assigned without a mod. Sources are equal when they are the same object or, both being
    // present, have equal contents.
    return same && modVariant_ == other.modVariant_ && spriteModVariant == other.spriteModVariant &&
           (modSources == other.modSources || (modSources && other.modSources && *modSources == *other.modSources)) &&
           fieldErrors == other.fieldErrors && csvFile == other.csvFile && wpnFile == other.wpnFile &&
           wpnFiles == other.wpnFiles && csvFiles == other.csvFiles;
}

// Throws std::logic_error while the mod variant is unassigned, unlike operator==, so assign it
// before putting a weapon in a hash container. modSources and fieldErrors are left out: weapons
// differing only there share a hash, and equality tells them apart.
size_t qHash(const Weapon& weapon, size_t seed) {
    WeaponFields::forEach([&](const char*, auto member, auto) { seed = hashGameDataValue(weapon.*member, seed); });
    const auto& variant = weapon.modVariant();
    seed = variant ? qHash(*variant, seed) : qHash(0, seed);
    seed = weapon.spriteModVariant ? qHash(*weapon.spriteModVariant, seed) : qHash(0, seed);
    // No path and an empty path hash alike though they compare unequal, which a hash may do.
    seed = qHash(weapon.csvFile.value_or(QString()), seed);
    seed = qHash(weapon.wpnFile.value_or(QString()), seed);
    seed = hashWeaponFiles(weapon.wpnFiles, seed);
    return hashWeaponFiles(weapon.csvFiles, seed);
}

// Built on the first call and kept for the whole run; the language makes that first call safe from
// several threads.
const RecordMapping& weaponRecordMapping() {
    static const RecordMapping mapping = [] {
        RecordMapping fields;
        WeaponFields::forEachNamed([&](const char* name, const char* key, auto, auto codec) {
            using Codec = decltype(codec);
            MappedFieldType type = MappedFieldType::other;
            // The exact codec type decides: baseValue is listed as real under "base value" and ops
            // as integer, while texts, flags and packed number lists stay `other` and are left
            // out. A new number field is listed only if it uses one of these two codecs.
            if constexpr (std::is_same_v<Codec, WeaponNumber>) type = MappedFieldType::real;
            if constexpr (std::is_same_v<Codec, WeaponWhole>) type = MappedFieldType::integer;
            if (type != MappedFieldType::other) {
                fields.fields.append({QString::fromLatin1(name), QString::fromLatin1(key), type});
            }
        });
        return fields;
    }();
    return mapping;
}
