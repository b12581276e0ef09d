#pragma once

// The factions of the game core and the mods: one file of one source as read
// (FactionFileData), and one faction merged over every source that ships its file (Faction),
// with who contributed what.

#include "models/mod_variant.h"
#include "utils/json.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One ".faction" file of one source, as its JSON was parsed.
struct FactionFileData {
    // The path below the source's data/world/factions without the extension, "/" separated.
    QString mergeKey;
    // The mod's name (else its id); "Vanilla" for the game core.
    QString sourceName;
    // None for the game core.
    std::optional<QString> sourceZuliId;
    // The source's factions.csv lists this file.
    bool registersFaction = false;
    Json json = Json::object();

    static FactionFileData fromMap(const Json& map);
    Json toMap() const;
    // The viewer cache's item id: the source key, "|", the merge key.
    QString itemId() const;

    bool operator==(const FactionFileData&) const = default;
};

struct FactionSource {
    QString name;
    std::optional<ModVariant> modVariant;  // none for the game core
    bool registersFaction = false;

    static FactionSource fromJson(const Json& json);
    QString toString() const;
    bool operator==(const FactionSource&) const = default;
};
Json toJson(const FactionSource& source);

struct FactionDoctrine {
    qint64 warships = 0;
    qint64 carriers = 0;
    qint64 phaseShips = 0;
    qint64 officerQuality = 0;
    qint64 shipQuality = 0;
    qint64 numShips = 0;
    qint64 shipSize = 0;
    qint64 aggression = 0;
    std::optional<double> combatFreighterProbability;
    std::optional<double> autofitRandomizeProbability;

    static FactionDoctrine fromJson(const Json& json);
    QString toString() const;
    bool operator==(const FactionDoctrine&) const = default;
};
Json toJson(const FactionDoctrine& doctrine);

// How many list items one source appended under one path.
struct SourceContribution {
    QString source;
    int count = 0;

    bool operator==(const SourceContribution&) const = default;
};

class Faction {
public:
    QString mergeKey;
    QString id;
    QString displayName;
    std::optional<QString> displayNameWithArticle;
    std::optional<QString> displayNameLong;
    std::optional<QString> displayNameLongWithArticle;
    QList<qint64> color{255, 255, 255, 255};
    std::optional<QList<qint64>> baseUIColor;
    std::optional<QList<qint64>> darkUIColor;
    std::optional<QList<qint64>> gridUIColor;
    std::optional<QList<qint64>> brightUIColor;
    std::optional<QString> logo;
    std::optional<QString> crest;
    bool showInIntelTab = true;
    std::optional<QString> shipNamePrefix;
    std::optional<Json> shipNameSources;
    std::optional<FactionDoctrine> doctrine;
    QStringList knownShipIds;
    QStringList priorityShipIds;
    QStringList knownWeaponIds;
    QStringList priorityWeaponIds;
    QStringList knownFighterIds;
    QStringList priorityFighterIds;
    QStringList knownHullModIds;
    QStringList knownShipTags;
    QStringList knownWeaponTags;
    QStringList knownFighterTags;
    QStringList knownHullModTags;
    QStringList priorityShipTags;
    QStringList malePortraits;
    QStringList femalePortraits;
    QStringList illegalCommodities;
    Json customFlags = Json::object();
    std::optional<QMap<QString, QString>> music;
    std::optional<Json> shipRoles;
    std::optional<Json> hullFrequency;
    std::optional<Json> variantOverrides;
    // Left out of the JSON mapping.
    QList<FactionSource> sources;
    QHash<QString, QList<SourceContribution>> sectionAttributions;
    QHash<QString, QHash<QString, QString>> itemAttributions;

    // The grid key.
    const QString& key() const { return mergeKey; }

    // Throws RecordMappingException naming the field that does not convert.
    static Faction fromMap(const Json& map);
    Json toMap() const;
    QString toString() const;

    QString displayNameBest() const;
    // The first source whose factions.csv lists the faction.
    std::optional<FactionSource> addedBy() const;
    QList<FactionSource> modifiedBy() const;
    QString sourceNames() const;
    bool isModOnly() const;
    // "Added by: …" and, when others changed it, "Modified by: …".
    QString attributionTooltip() const;
    // Grey when the colour has fewer than three parts.
    QColor factionColor() const;

    // The image file (logo, crest) that a source ships at `relativePath`, the newest source
    // first, the game core last. The path is looked up only inside each source's folder, in
    // any letter case; an absolute path, a ".." segment or a link leading out finds nothing.
    std::optional<QString> resolveImageFile(const std::optional<QString>& relativePath,
                                            const std::optional<QString>& gameCoreFolder) const;
    // Each source's own copy of the faction file: the last source, the other mods in order,
    // then the game core; only files that exist. The path with the source's name.
    struct SourceFile {
        QString sourceName;
        QString file;
    };
    QList<SourceFile> factionFiles(const std::optional<QString>& gameCoreFolder) const;
    // The folder the source's files lie in.
    static std::optional<QString> sourceFolder(const FactionSource& source,
                                               const std::optional<QString>& gameCoreFolder);

    bool operator==(const Faction&) const = default;
};

// The grid key.
inline QString gridKey(const Faction& faction) { return faction.mergeKey; }

// Readers of merged faction values, lenient as the game is.
namespace faction_values {
// A number or a numeric text (with a trailing f, F, d or D) to the nearest integer, halves
// away from zero; anything else 0.
qint64 toInt(const Json& value);
std::optional<double> toDouble(const Json& value);
std::optional<QList<qint64>> toIntList(const Json& value);
// The text elements of a list; an empty list for anything else.
QStringList stringList(const Json& value);
// A boolean, or a text that trims and lower-cases to "true" or "false".
std::optional<bool> gameBoolean(const Json& value);
}  // namespace faction_values

// The faction of a merged ".faction" JSON; throws HalyxException when a text key holds no
// text or an object key no object.
Faction buildFactionFromJson(const QString& mergeKey, const Json& json, QList<FactionSource> sources,
                             QHash<QString, QList<SourceContribution>> sectionAttributions,
                             QHash<QString, QHash<QString, QString>> itemAttributions);
