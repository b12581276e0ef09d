#pragma once

// One row of a source's data/shipsystems/ship_systems.csv, its icon resolved to a file, with
// the mod that supplied it. Its keys are the file's column names exactly as spelt.

#include "models/mod_variant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

class ShipSystem {
public:
    QString id;
    std::optional<QString> name;
    std::optional<double> fluxPerSecond;
    std::optional<double> fsBaseRate;
    std::optional<double> fsBaseCap;
    std::optional<double> fluxUse;
    std::optional<double> fuBaseRate;
    std::optional<double> fuBaseCap;
    std::optional<double> crUse;
    std::optional<double> maxUses;
    std::optional<double> regen;
    std::optional<double> regenFlat;
    std::optional<double> down;
    std::optional<double> cooldown;
    std::optional<bool> toggle;
    std::optional<bool> noDissipation;
    std::optional<bool> noHardDissipation;
    std::optional<bool> hardFlux;
    std::optional<bool> noFiring;
    std::optional<bool> noTurning;
    std::optional<bool> noStrafing;
    std::optional<bool> noAccel;
    std::optional<bool> noShield;
    std::optional<bool> noVent;
    std::optional<bool> isPhaseCloak;
    std::optional<QString> tags;
    std::optional<QString> icon;

    // The mod whose row won; none for the game core. Assigned right after decoding: reading
    // it unassigned throws std::logic_error.
    const std::optional<ModVariant>& modVariant() const;
    void setModVariant(std::optional<ModVariant> variant) { modVariant_ = std::move(variant); }

    // Throws RecordMappingException naming the field that does not convert.
    static ShipSystem fromMap(const Json& map);
    // Every field under its key, then "modVariant" without a value.
    Json toMap() const;
    QString toString() const;

    bool operator==(const ShipSystem&) const = default;

private:
    std::optional<std::optional<ModVariant>> modVariant_;
};

size_t qHash(const ShipSystem& system, size_t seed = 0);
