/*
 * Maps mod descriptors between JSON and records. Each record has one field list that ties a key to
 * a member and a codec, and reading and writing walk that list; so do hashing, text output and
 * copying where a record offers them. A descriptor goes from JSON to ModInfoJson under the game's
 * keys and is then copied into ModInfo, which has its own keys for being stored. A new descriptor
 * field therefore needs an entry in both lists, a line in the copy step and a member in Changes.
 */
#include "models/mod_info.h"

#include "models/mod_variant.h"
#include "models/record_hooks.h"
#include "utils/json/record_mapping.h"

namespace {

using VersionCodec = HookCodec<VersionHook, std::optional<Version>>;
using FlagHookCodec = HookCodec<BoolHook, bool>;

// Neither id nor name is required, so a dependency entry with neither is still read; the
// formatting methods have a text for that case.
struct DependencyFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using D = Dependency;
        visit("id", &D::id, Optional<TextCodec>{});
        visit("name", &D::name, Optional<TextCodec>{});
        visit("version", &D::version, VersionCodec{});
    }
};

// mod_info.json under the game's own keys.
struct ModInfoJsonFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using M = ModInfoJson;
        // The one required field: without an id the whole descriptor fails, and the folder readers
        // then return none.
        visit("id", &M::id, RequiredTextCodec{});
        visit("name", &M::name, Optional<TextCodec>{});
        visit("version", &M::version, VersionCodec{});
        visit("author", &M::author, Optional<TextCodec>{});
        visit("gameVersion", &M::gameVersion, Optional<TextCodec>{});
        visit("dependencies", &M::dependencies, RecordListCodec<Dependency>{});
        visit("description", &M::description, Optional<TextCodec>{});
        visit("originalGameVersion", &M::originalGameVersion, Optional<TextCodec>{});
        // The game's keys for the flags have no "is", and their values go through BoolHook, unlike
        // the plain BoolCodec used for ModInfo.
        visit("utility", &M::utility, FlagHookCodec{});
        visit("totalConversion", &M::totalConversion, FlagHookCodec{});
        visit("sortString", &M::sortString, Optional<TextCodec>{});
    }
};

struct ModInfoFields {
    // M is a parameter so that the same list can be walked for another type with equal member
    // names, which ModInfo::Changes has.
    template <class M = ModInfo, class Visit>
    static void forEach(Visit&& visit) {
        visit("id", &M::id, RequiredTextCodec{});
        visit("name", &M::name, Optional<TextCodec>{});
        visit("version", &M::version, VersionCodec{});
        visit("description", &M::description, Optional<TextCodec>{});
        visit("gameVersion", &M::gameVersion, Optional<TextCodec>{});
        visit("author", &M::author, Optional<TextCodec>{});
        visit("dependencies", &M::dependencies, RecordListCodec<Dependency>{});
        visit("originalGameVersion", &M::originalGameVersion, Optional<TextCodec>{});
        visit("isUtility", &M::isUtility, BoolCodec{});
        visit("isTotalConversion", &M::isTotalConversion, BoolCodec{});
        visit("sortString", &M::sortString, Optional<TextCodec>{});
    }
};

}  // namespace

QString toString(ModType type) {
    switch (type) {
    case ModType::utility: return QStringLiteral("ModType.utility");
    case ModType::totalConversion: return QStringLiteral("ModType.totalConversion");
    }
    // Reached only by a value outside the enumerators, which gives an empty string.
    return {};
}

// ---- Dependency ----

QString Dependency::formattedNameVersion() const {
    // A name that is set but empty still counts as the name; only an unset one falls back to the
    // id. An id "lib" with version 1.2 and no name gives "lib 1.2".
    QString text = name ? *name : id ? *id : QStringLiteral("(no name or id!)");
    if (version) text += QLatin1Char(' ') + version->toString();
    return text;
}

QString Dependency::formattedNameVersionId() const {
    QString text = name ? *name : id ? *id : QStringLiteral("(no name or id!)");
    if (version) text += QLatin1Char(' ') + version->toString();
    // Needs both, since without a name the id already opens the text: "Lib 1.2 (lib)" with a name,
    // "lib 1.2" without.
    if (name && id) text += QStringLiteral(" (") + *id + QLatin1Char(')');
    return text;
}

QString Dependency::toString() const {
    return QStringLiteral("Dependency(") + fieldsText<DependencyFields>(*this) + QLatin1Char(')');
}

Dependency Dependency::fromJson(const Json& json) {
    Dependency dependency;
    readFields<DependencyFields>(JsonRecordReader(json, "dependency"), dependency);
    return dependency;
}

Json toJson(const Dependency& dependency) { return writeFields<DependencyFields>(dependency); }

size_t qHash(const Dependency& dependency, size_t seed) { return hashFields<DependencyFields>(dependency, seed); }

// ---- ModInfoJson ----

ModInfoJson ModInfoJson::fromJson(const Json& json) {
    ModInfoJson model;
    readFields<ModInfoJsonFields>(JsonRecordReader(json, "mod_info.json"), model);
    return model;
}

Json toJson(const ModInfoJson& model) { return writeFields<ModInfoJsonFields>(model); }

// ---- ModInfo ----

ModInfo ModInfo::fromJsonModel(const ModInfoJson& model) {
    // Copied by hand because the flags change their names on the way. A field left out here would
    // keep its default without any error.
    ModInfo info;
    info.id = model.id;
    info.name = model.name;
    info.version = model.version;
    info.description = model.description;
    info.gameVersion = model.gameVersion;
    info.author = model.author;
    info.dependencies = model.dependencies;
    info.originalGameVersion = model.originalGameVersion;
    info.isUtility = model.utility;
    info.isTotalConversion = model.totalConversion;
    info.sortString = model.sortString;
    return info;
}

ModInfo ModInfo::fromJson(const Json& json) {
    // Expects the keys that toJson writes for ModInfo. A mod_info.json object belongs in
    // modInfoFromDescriptor, because its "utility" and "totalConversion" are not keys of this
    // list.
    ModInfo info;
    readFields<ModInfoFields>(JsonRecordReader(json, "mod info"), info);
    return info;
}

QList<ModType> ModInfo::modTypes() const {
    // The flags are independent, so the list can hold both kinds or be empty.
    QList<ModType> types;
    if (isUtility) types.append(ModType::utility);
    if (isTotalConversion) types.append(ModType::totalConversion);
    return types;
}

QString ModInfo::formattedNameVersion() const {
    QString text = name ? *name : id;
    if (version) text += QLatin1Char(' ') + version->toString();
    return text;
}

QString ModInfo::zuliId() const { return createZuliId(id, version); }

QString ModInfo::loadOrderKey() const {
    // Only the sort string is tested for being empty: with sortString "", name "Zeta" and id "aa"
    // the key is "Zeta".
    if (sortString && !sortString->isEmpty()) return *sortString;
    if (name) return *name;
    return id;
}

QString ModInfo::toString() const {
    QStringList typeTexts;
    // The "::" is needed because the member toString() hides the free function of that name.
    for (const ModType type : modTypes()) typeTexts.append(::toString(type));
    return QStringLiteral("ModInfo(") + fieldsText<ModInfoFields>(*this) + QStringLiteral(", modTypes: [") +
           typeTexts.join(QStringLiteral(", ")) + QStringLiteral("])");
}

ModInfo ModInfo::copyWith(const Changes& changes) const { return copyWithFields<ModInfoFields>(*this, changes); }

Json toJson(const ModInfo& info) { return writeFields<ModInfoFields>(info); }

// The list names every member that the defaulted == compares. A hashed field outside that
// comparison could give equal records different hashes.
size_t qHash(const ModInfo& info, size_t seed) { return hashFields<ModInfoFields>(info, seed); }

ModInfo modInfoFromDescriptor(const Json& descriptor) {
    // Exceptions from the first step pass through to the caller; the copy that follows checks
    // nothing.
    return ModInfo::fromJsonModel(ModInfoJson::fromJson(descriptor));
}
