#pragma once

// One row of a source's data/hulls/wing_data.csv, with the hull its variant flies and the mod
// that supplied it. Its keys are the file's column headers as written, blanks included.

#include "models/mod_variant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

class Wing {
public:
    QString id;
    std::optional<QString> variant;
    std::optional<QString> tags;
    std::optional<qint64> tier;
    std::optional<double> rarity;
    std::optional<qint64> fleetPts;
    std::optional<qint64> opCost;
    std::optional<QString> formation;
    std::optional<double> range;
    std::optional<qint64> numCraft;
    std::optional<QString> role;
    std::optional<QString> roleDesc;
    std::optional<qint64> refit;
    std::optional<double> baseValue;

    // Not mapped: set once right after decoding. The hull of `variant` in the wing's own
    // source; the mod variant of that source (none for the game core).
    std::optional<QString> hullId;
    std::optional<ModVariant> modVariant;

    // Throws RecordMappingException naming the field that does not convert.
    static Wing fromMap(const Json& map);
    Json toMap() const;
    QString toString() const;

    bool operator==(const Wing&) const = default;
};

size_t qHash(const Wing& wing, size_t seed = 0);
