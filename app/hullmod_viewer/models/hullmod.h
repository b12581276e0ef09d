#pragma once

// One row of a source's data/hullmods/hull_mods.csv with the mod that supplied it. Keyed in
// the grid by `id`; its map keys are the file's lower-cased column names.

#include "models/mod_variant.h"
#include "utils/json.h"

#include <QSet>
#include <QString>

#include <optional>

class Hullmod {
public:
    QString id;
    std::optional<QString> name;
    std::optional<qint64> tier;
    std::optional<double> rarity;
    std::optional<QString> techManufacturer;
    std::optional<QString> tags;
    std::optional<QString> uiTags;
    std::optional<double> baseValue;
    std::optional<bool> unlocked;
    std::optional<bool> hidden;
    std::optional<bool> hiddenEverywhere;
    std::optional<qint64> costFrigate;
    std::optional<qint64> costDest;
    std::optional<qint64> costCruiser;
    std::optional<qint64> costCapital;
    std::optional<QString> script;
    std::optional<QString> desc;
    std::optional<QString> shortDescription;
    std::optional<QString> sModDesc;
    std::optional<QString> sprite;

    // Source field: the hull_mods.csv the row came from.
    std::optional<QString> csvFile;

    // The mod whose row won; none for the game core. Assigned by the list right after
    // decoding: reading it unassigned throws std::logic_error.
    const std::optional<ModVariant>& modVariant() const;
    void setModVariant(std::optional<ModVariant> variant) { modVariant_ = std::move(variant); }

    // `tags` and `uiTags` split at commas, each piece trimmed and lower-cased (an empty piece
    // stays); empty without the text.
    const QSet<QString>& tagsAsSet() const;
    const QSet<QString>& uiTagsAsSet() const;

    // Reads the fields from a map with lower-cased keys; other keys are ignored. Throws
    // RecordMappingException naming the field that does not convert.
    static Hullmod fromMap(const Json& map);
    // Every field under its key, in table order; "modvariant" without a value, "csvfile" as
    // the path.
    Json toMap() const;
    // toMap with "tagsasset" and "uitagsasset" as sorted lists, as the cache and the CSV
    // export keep them.
    Json toMapWithTagSets() const;
    QString toString() const;

    bool operator==(const Hullmod& other) const;

private:
    std::optional<std::optional<ModVariant>> modVariant_;
    QSet<QString> tagsAsSet_;
    QSet<QString> uiTagsAsSet_;

    friend struct HullmodFields;
};

inline QString gridKey(const Hullmod& hullmod) { return hullmod.id; }
size_t qHash(const Hullmod& hullmod, size_t seed = 0);

// The comma-separated tags as a set of trimmed, lower-cased pieces.
QSet<QString> hullmodTagSet(const std::optional<QString>& tags);
