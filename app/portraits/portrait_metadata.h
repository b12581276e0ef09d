#pragma once

// What the game data of the core and the mods says of portrait images: which factions use an
// image and for which gender (their ".faction" files), and which images are named characters'
// (the "characters" block of "data/config/settings.json"). Keyed by the image's path relative
// to its source, with "/" and no leading slash.

#include "utils/enum_table.h"
#include "utils/insertion_ordered_map.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

enum class PortraitGender { male, female, any };
HALYX_ENUM_TABLE(PortraitGender, any, false, {PortraitGender::male, "male", "male"},
                 {PortraitGender::female, "female", "female"}, {PortraitGender::any, "any", "any"});

// "Male", "Female", "Unknown".
QString portraitGenderText(PortraitGender gender);

struct FactionInfo {
    QString id;
    std::optional<QString> displayName;

    // A set of factions holds one per id.
    bool operator==(const FactionInfo& other) const { return id == other.id; }
    // "Player" for the player's faction, else the display name (or the id) in title case.
    QString toString() const;
};

struct PortraitMetadata {
    QString relativePath;
    // None for characters' portraits, which no faction gives a gender.
    std::optional<PortraitGender> gender;
    // One per faction id, in the order first listed.
    QList<FactionInfo> factions;
    std::optional<QString> portraitId;

    // An image the data does not mention.
    static PortraitMetadata unknown(const QString& relativePath);
    // The union with another record of the same path: this one's gender unless it is `any`,
    // this one's id unless it has none, this one's factions followed by the other's new ones.
    // Throws HalyxException for a record of another path.
    PortraitMetadata mergeWith(const PortraitMetadata& other) const;

    bool operator==(const PortraitMetadata&) const = default;
    QString toString() const;
};

Json toJson(const PortraitMetadata& metadata);

// By normalised relative path, in the order the paths were first found.
using PortraitMetadataMap = InsertionOrderedMap<PortraitMetadata>;

// A path as the game data writes it, in the map's form: "\" as "/", one leading "/" dropped.
QString normalizePortraitPath(const QString& path);

// The record of a path in any of its written forms, or the unknown record of the path as given.
PortraitMetadata getMetadataFor(const PortraitMetadataMap& metadata, const QString& path);

// Puts `record` into `map`: a new path is added, a known one merged with the known record first.
void mergePortraitMetadata(PortraitMetadataMap& map, const PortraitMetadata& record);
