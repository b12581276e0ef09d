#pragma once

#include "models/version.h"
#include "utils/json.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// The records of a mod's mod_info.json: ModInfoJson is the file as the game writes it,
// ModInfo the record the rest of Halyx uses (also kept in the mod list cache).

// The kinds of a mod.
enum class ModType { utility, totalConversion };

// "ModType." and the member's name.
QString toString(ModType type);

// One entry of a mod's dependency list.
struct Dependency {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<Version> version;

    // The name, else the id, else "(no name or id!)"; then " " and the version when set.
    QString formattedNameVersion() const;
    // The name, then " " and the version when set, then " (<id>)" when the id is set, for log
    // lines, tooltips and web searches. Without a name the id stands in its place once (no
    // "(<id>)" after it); with neither it is "(no name or id!)".
    QString formattedNameVersionId() const;
    QString toString() const;

    // Keys "id", "name", "version"; texts take the text form of any value, the version goes
    // through VersionHook. Throws RecordMappingException when the value is not an object.
    static Dependency fromJson(const Json& json);

    bool operator==(const Dependency&) const = default;
};

Json toJson(const Dependency& dependency);
size_t qHash(const Dependency& dependency, size_t seed = 0);

// mod_info.json as read, under the game's own keys. Every other key of the file is ignored.
struct ModInfoJson {
    QString id;
    std::optional<QString> name;
    std::optional<Version> version;
    std::optional<QString> author;
    std::optional<QString> gameVersion;
    QList<Dependency> dependencies;
    std::optional<QString> description;
    // The game version the file declared before Halyx forced another one.
    std::optional<QString> originalGameVersion;
    bool utility = false;
    bool totalConversion = false;
    std::optional<QString> sortString;

    // Throws MissingParameterException for an absent or null "id", RecordMappingException
    // when "dependencies" is not a list or one of its elements is not an object. An unreadable
    // version is no version.
    static ModInfoJson fromJson(const Json& json);

    bool operator==(const ModInfoJson&) const = default;
};

Json toJson(const ModInfoJson& modInfoJson);

// A mod's descriptor as Halyx uses it. JSON keys are the field names.
struct ModInfo {
    QString id;
    std::optional<QString> name;
    std::optional<Version> version;
    std::optional<QString> description;
    std::optional<QString> gameVersion;
    std::optional<QString> author;
    QList<Dependency> dependencies;
    std::optional<QString> originalGameVersion;
    bool isUtility = false;
    bool isTotalConversion = false;
    std::optional<QString> sortString;

    static ModInfo fromJsonModel(const ModInfoJson& model);
    // Throws MissingParameterException ("Parameter id is missing.") or RecordMappingException.
    static ModInfo fromJson(const Json& json);

    // utility, then totalConversion, for the flags that are set. Not written to JSON.
    QList<ModType> modTypes() const;
    // The name (the id when there is none), then " " and the version when set.
    QString formattedNameVersion() const;
    // The variant id made of the mod id and the version (createZuliId, models/mod_variant.h).
    QString zuliId() const;
    // What the game sorts mods by when it loads them: a non-empty sortString, else the name
    // (even an empty one), else the id.
    QString loadOrderKey() const;
    QString toString() const;

    // A copy with the given fields replaced; a nullable field is cleared by giving an empty
    // inner value.
    struct Changes {
        std::optional<QString> id = {};
        std::optional<std::optional<QString>> name = {};
        std::optional<std::optional<Version>> version = {};
        std::optional<std::optional<QString>> description = {};
        std::optional<std::optional<QString>> gameVersion = {};
        std::optional<std::optional<QString>> author = {};
        std::optional<QList<Dependency>> dependencies = {};
        std::optional<std::optional<QString>> originalGameVersion = {};
        std::optional<bool> isUtility = {};
        std::optional<bool> isTotalConversion = {};
        std::optional<std::optional<QString>> sortString = {};
    };
    ModInfo copyWith(const Changes& changes) const;

    bool operator==(const ModInfo&) const = default;
};

Json toJson(const ModInfo& modInfo);
size_t qHash(const ModInfo& modInfo, size_t seed = 0);

// Reads a mod_info.json object, as the game's lenient reader produced it, into a ModInfo.
// Throws like ModInfoJson::fromJson.
ModInfo modInfoFromDescriptor(const Json& descriptor);
