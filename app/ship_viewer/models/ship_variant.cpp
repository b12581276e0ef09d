/*
 * Reads, writes, prints and hashes the module layout of a ship variant. JSON and text work from
 * one field table, in which both ids are required and the modules may be absent; equality and the
 * hash do not use the table.
 */
#include "ship_viewer/models/ship_variant.h"

#include "models/game_data_codecs.h"
#include "utils/json/record_mapping.h"

struct ShipVariantFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("variantId", &ShipVariant::variantId, RequiredTextCodec{});
        visit("hullId", &ShipVariant::hullId, RequiredTextCodec{});
        visit("modules", &ShipVariant::modules, Optional<TextMapCodec>{});
    }
};

ShipVariant ShipVariant::fromJson(const Json& json) {
    ShipVariant variant;
    readFields<ShipVariantFields>(JsonRecordReader(json, "ShipVariant"), variant);
    return variant;
}

Json toJson(const ShipVariant& variant) { return writeFields<ShipVariantFields>(variant); }

QString ShipVariant::toString() const {
    return QStringLiteral("ShipVariant(") + fieldsText<ShipVariantFields>(*this) + QLatin1Char(')');
}

// Each step feeds its result on as the next seed, so all fields count. Absent modules hash as a
// plain 0. A new member would have to be added here by hand.
size_t qHash(const ShipVariant& variant, size_t seed) {
    seed = qHash(variant.variantId, seed);
    seed = qHash(variant.hullId, seed);
    return variant.modules ? hashTextMap(*variant.modules, seed) : qHash(0, seed);
}
