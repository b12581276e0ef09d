/*
 * Converts ship systems between records and objects, and gives their text and hash. One field
 * table drives all four operations through the record mapping helpers. The mod variant stands
 * outside that table, so each function deals with it separately: reading leaves it unassigned, and
 * the list has to assign it before modVariant() or the hash is used.
 */
#include "ship_systems_manager/ship_system.h"

#include "utils/json/record_mapping.h"

#include <stdexcept>

namespace {

// A field added here joins reading, writing, text and hashing together. Each line ties a record
// key to a member and a codec; the key must match the data, not the member's name, as
// "flux/second" does for fluxPerSecond.
struct ShipSystemFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using S = ShipSystem;
        using Number = Optional<DoubleCodec>;
        using Flag = Optional<BoolCodec>;
        visit("id", &S::id, RequiredTextCodec{});
        visit("name", &S::name, Optional<TextCodec>{});
        visit("flux/second", &S::fluxPerSecond, Number{});
        visit("f/s (base rate)", &S::fsBaseRate, Number{});
        visit("f/s (base cap)", &S::fsBaseCap, Number{});
        visit("flux/use", &S::fluxUse, Number{});
        visit("f/u (base rate)", &S::fuBaseRate, Number{});
        visit("f/u (base cap)", &S::fuBaseCap, Number{});
        visit("cr/u", &S::crUse, Number{});
        visit("max uses", &S::maxUses, Number{});
        visit("regen", &S::regen, Number{});
        visit("regen flat", &S::regenFlat, Number{});
        visit("down", &S::down, Number{});
        visit("cooldown", &S::cooldown, Number{});
        visit("toggle", &S::toggle, Flag{});
        visit("noDissipation", &S::noDissipation, Flag{});
        visit("noHardDissipation", &S::noHardDissipation, Flag{});
        visit("hardFlux", &S::hardFlux, Flag{});
        visit("noFiring", &S::noFiring, Flag{});
        visit("noTurning", &S::noTurning, Flag{});
        visit("noStrafing", &S::noStrafing, Flag{});
        visit("noAccel", &S::noAccel, Flag{});
        visit("noShield", &S::noShield, Flag{});
        visit("noVent", &S::noVent, Flag{});
        visit("isPhaseCloak", &S::isPhaseCloak, Flag{});
        visit("tags", &S::tags, Optional<TextCodec>{});
        visit("icon", &S::icon, Optional<TextCodec>{});
    }
};

}  // namespace

const std::optional<ModVariant>& ShipSystem::modVariant() const {
    // The outer optional tells whether a variant was assigned, the inner one whether there is a
    // mod. An assigned "no mod" is valid and doesn't throw.
    if (!modVariant_) throw std::logic_error("ShipSystem.modVariant was read before the list assigned it");
    return *modVariant_;
}

ShipSystem ShipSystem::fromMap(const Json& map) {
    ShipSystem system;
    readFields<ShipSystemFields>(JsonRecordReader(map, "ShipSystem"), system);
    return system;
}

Json ShipSystem::toMap() const {
    Json map = writeFields<ShipSystemFields>(*this);
    // The variant is not kept: the key is written as null even when one is assigned, and fromMap()
    // doesn't restore it.
    map["modVariant"] = nullptr;
    return map;
}

QString ShipSystem::toString() const {
    // Reads the member directly instead of modVariant(), so printing works before assignment.
    // Unassigned and "no mod" both print as null.
    const QString variant = modVariant_ && *modVariant_ ? (*modVariant_)->zuliId() : QStringLiteral("null");
    return QStringLiteral("ShipSystem(") + fieldsText<ShipSystemFields>(*this) + QStringLiteral(", modVariant: ") +
           variant + QLatin1Char(')');
}

size_t qHash(const ShipSystem& system, size_t seed) {
    seed = hashFields<ShipSystemFields>(system, seed);
    // Goes through the accessor, so hashing a system before its variant is assigned throws. Assign
    // it before using the system as a hash key.
    const auto& variant = system.modVariant();
    return qHash(variant ? variant->zuliId() : QString(), seed);
}
