#pragma once

#include "utils/json.h"

#include <QMap>
#include <QString>

#include <optional>

// The station-module part of one ".variant" file: which module variant sits in which slot.
struct ShipVariant {
    QString variantId;
    QString hullId;
    // Station module slot id to the variant id of the module mounted there.
    std::optional<QMap<QString, QString>> modules;

    // From a variant map whose "modules" the parser has already made a map of slot id to
    // variant id; other keys are ignored. Throws RecordMappingException.
    static ShipVariant fromJson(const Json& json);
    QString toString() const;

    bool operator==(const ShipVariant&) const = default;
};

Json toJson(const ShipVariant& variant);
size_t qHash(const ShipVariant& variant, size_t seed = 0);
