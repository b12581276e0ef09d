#pragma once

#include "utils/json.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// A number of a skin as the file has it: a whole number stays whole, a fraction a fraction.
using SkinNumber = std::variant<qint64, double>;
double skinNumberValue(const SkinNumber& number);

// The content of one ".skin" file (merged over the sources that share its path): a variation
// of a base hull with its own id, some replaced values and equipment, hints, slots and engines
// added or removed. Only the two ids are required.
struct ShipSkin {
    QString baseHullId;
    QString skinHullId;
    std::optional<QString> hullName;
    std::optional<QString> hullDesignation;
    std::optional<QString> manufacturer;
    std::optional<QString> tech;
    std::optional<QString> spriteName;
    std::optional<QString> systemId;
    std::optional<QString> descriptionId;
    std::optional<QString> descriptionPrefix;
    std::optional<SkinNumber> fleetPoints;
    std::optional<SkinNumber> ordnancePoints;
    std::optional<SkinNumber> suppliesToRecover;
    std::optional<SkinNumber> suppliesPerMonth;
    std::optional<SkinNumber> maxSpeed;
    std::optional<SkinNumber> shieldEfficiency;
    std::optional<SkinNumber> baseValue;
    std::optional<double> baseValueMult;
    std::optional<SkinNumber> fighterBays;
    std::optional<SkinNumber> fpMod;
    std::optional<bool> restoreToBaseHull;
    std::optional<QStringList> builtInMods;
    std::optional<QStringList> removeBuiltInMods;
    std::optional<QMap<QString, QString>> builtInWeapons;
    std::optional<QStringList> removeBuiltInWeapons;
    std::optional<QStringList> removeWeaponSlots;
    // Per slot id, the slot's new angle, arc, mount, size or type.
    std::optional<QMap<QString, Json>> weaponSlotChanges;
    std::optional<QStringList> removeHints;
    std::optional<QStringList> addHints;
    std::optional<QStringList> tags;
    std::optional<QStringList> builtInWings;
    std::optional<QList<qint64>> removeEngineSlots;
    // Per engine position (from 0, as text), entries merged into that engine entry.
    std::optional<QMap<QString, Json>> engineSlotChanges;
    std::optional<QList<qint64>> coversColor;

    // Keys are the field names; others are ignored. Throws RecordMappingException when an id
    // is missing or a value cannot be converted.
    static ShipSkin fromJson(const Json& json);
    QString toString() const;

    bool operator==(const ShipSkin&) const = default;
};

Json toJson(const ShipSkin& skin);
size_t qHash(const ShipSkin& skin, size_t seed = 0);
