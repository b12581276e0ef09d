#include "models/mod_info.h"

#include "models/mod_variant.h"
#include "models/record_hooks.h"
#include "models/record_mapping.h"

namespace {

template <typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed) {
    return value ? qHash(*value, seed) : qHash(0, seed);
}

QString optionalText(const std::optional<QString>& text) { return text.value_or(QStringLiteral("null")); }

QString versionText(const std::optional<Version>& version) {
    return version ? version->toString() : QStringLiteral("null");
}

QList<Dependency> readDependencies(const JsonRecordReader& reader) {
    return reader.list<Dependency>("dependencies", [](const Json& element) { return Dependency::fromJson(element); });
}

Json dependenciesToJson(const QList<Dependency>& dependencies) {
    Json list = Json::array();
    for (const Dependency& dependency : dependencies) list.push_back(toJson(dependency));
    return list;
}

}  // namespace

QString toString(ModType type) {
    switch (type) {
    case ModType::utility:
        return QStringLiteral("ModType.utility");
    case ModType::totalConversion:
        return QStringLiteral("ModType.totalConversion");
    }
    return {};
}

// ---- Dependency ----

QString Dependency::formattedNameVersion() const {
    QString text = name ? *name : id ? *id : QStringLiteral("(no name or id!)");
    if (version) text += QLatin1Char(' ') + version->toString();
    return text;
}

QString Dependency::formattedNameVersionId() const {
    QString text = name ? *name : id ? *id : QStringLiteral("(no name or id!)");
    if (version) text += QLatin1Char(' ') + version->toString();
    if (name && id) text += QStringLiteral(" (") + *id + QLatin1Char(')');
    return text;
}

QString Dependency::toString() const {
    return QStringLiteral("Dependency(id: ") + optionalText(id) + QStringLiteral(", name: ") + optionalText(name) +
           QStringLiteral(", version: ") + versionText(version) + QLatin1Char(')');
}

Dependency Dependency::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "dependency");
    Dependency dependency;
    dependency.id = reader.optionalText("id");
    dependency.name = reader.optionalText("name");
    dependency.version = VersionHook::read(reader.value("version"));
    return dependency;
}

Json toJson(const Dependency& dependency) {
    return Json{{"id", optionalTextToJson(dependency.id)},
                {"name", optionalTextToJson(dependency.name)},
                {"version", VersionHook::write(dependency.version)}};
}

size_t qHash(const Dependency& dependency, size_t seed) {
    seed = hashOptional(dependency.id, seed);
    seed = hashOptional(dependency.name, seed);
    return hashOptional(dependency.version, seed);
}

// ---- ModInfoJson ----

ModInfoJson ModInfoJson::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "mod_info.json");
    ModInfoJson model;
    model.id = reader.requiredText("id");
    model.name = reader.optionalText("name");
    model.version = VersionHook::read(reader.value("version"));
    model.author = reader.optionalText("author");
    model.gameVersion = reader.optionalText("gameVersion");
    model.dependencies = readDependencies(reader);
    model.description = reader.optionalText("description");
    model.originalGameVersion = reader.optionalText("originalGameVersion");
    model.utility = BoolHook::read(reader.value("utility"));
    model.totalConversion = BoolHook::read(reader.value("totalConversion"));
    model.sortString = reader.optionalText("sortString");
    return model;
}

Json toJson(const ModInfoJson& model) {
    return Json{{"id", toStd(model.id)},
                {"name", optionalTextToJson(model.name)},
                {"version", VersionHook::write(model.version)},
                {"author", optionalTextToJson(model.author)},
                {"gameVersion", optionalTextToJson(model.gameVersion)},
                {"dependencies", dependenciesToJson(model.dependencies)},
                {"description", optionalTextToJson(model.description)},
                {"originalGameVersion", optionalTextToJson(model.originalGameVersion)},
                {"utility", BoolHook::write(model.utility)},
                {"totalConversion", BoolHook::write(model.totalConversion)},
                {"sortString", optionalTextToJson(model.sortString)}};
}

// ---- ModInfo ----

ModInfo ModInfo::fromJsonModel(const ModInfoJson& model) {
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
    const JsonRecordReader reader(json, "mod info");
    ModInfo info;
    info.id = reader.requiredText("id");
    info.name = reader.optionalText("name");
    info.version = VersionHook::read(reader.value("version"));
    info.description = reader.optionalText("description");
    info.gameVersion = reader.optionalText("gameVersion");
    info.author = reader.optionalText("author");
    info.dependencies = readDependencies(reader);
    info.originalGameVersion = reader.optionalText("originalGameVersion");
    info.isUtility = reader.boolean("isUtility");
    info.isTotalConversion = reader.boolean("isTotalConversion");
    info.sortString = reader.optionalText("sortString");
    return info;
}

QList<ModType> ModInfo::modTypes() const {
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
    if (sortString && !sortString->isEmpty()) return *sortString;
    if (name) return *name;
    return id;
}

QString ModInfo::toString() const {
    QStringList dependencyTexts;
    for (const Dependency& dependency : dependencies) dependencyTexts.append(dependency.toString());
    QStringList typeTexts;
    for (const ModType type : modTypes()) typeTexts.append(::toString(type));
    return QStringLiteral("ModInfo(id: ") + id + QStringLiteral(", name: ") + optionalText(name) +
           QStringLiteral(", version: ") + versionText(version) + QStringLiteral(", description: ") +
           optionalText(description) + QStringLiteral(", gameVersion: ") + optionalText(gameVersion) +
           QStringLiteral(", author: ") + optionalText(author) + QStringLiteral(", dependencies: [") +
           dependencyTexts.join(QStringLiteral(", ")) + QStringLiteral("], originalGameVersion: ") +
           optionalText(originalGameVersion) + QStringLiteral(", isUtility: ") +
           (isUtility ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", isTotalConversion: ") +
           (isTotalConversion ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", sortString: ") +
           optionalText(sortString) + QStringLiteral(", modTypes: [") + typeTexts.join(QStringLiteral(", ")) +
           QStringLiteral("])");
}

ModInfo ModInfo::copyWith(const Changes& changes) const {
    ModInfo copy = *this;
    if (changes.id) copy.id = *changes.id;
    if (changes.name) copy.name = *changes.name;
    if (changes.version) copy.version = *changes.version;
    if (changes.description) copy.description = *changes.description;
    if (changes.gameVersion) copy.gameVersion = *changes.gameVersion;
    if (changes.author) copy.author = *changes.author;
    if (changes.dependencies) copy.dependencies = *changes.dependencies;
    if (changes.originalGameVersion) copy.originalGameVersion = *changes.originalGameVersion;
    if (changes.isUtility) copy.isUtility = *changes.isUtility;
    if (changes.isTotalConversion) copy.isTotalConversion = *changes.isTotalConversion;
    if (changes.sortString) copy.sortString = *changes.sortString;
    return copy;
}

Json toJson(const ModInfo& info) {
    return Json{{"id", toStd(info.id)},
                {"name", optionalTextToJson(info.name)},
                {"version", VersionHook::write(info.version)},
                {"description", optionalTextToJson(info.description)},
                {"gameVersion", optionalTextToJson(info.gameVersion)},
                {"author", optionalTextToJson(info.author)},
                {"dependencies", dependenciesToJson(info.dependencies)},
                {"originalGameVersion", optionalTextToJson(info.originalGameVersion)},
                {"isUtility", info.isUtility},
                {"isTotalConversion", info.isTotalConversion},
                {"sortString", optionalTextToJson(info.sortString)}};
}

size_t qHash(const ModInfo& info, size_t seed) {
    seed = qHash(info.id, seed);
    seed = hashOptional(info.name, seed);
    seed = hashOptional(info.version, seed);
    seed = hashOptional(info.description, seed);
    seed = hashOptional(info.gameVersion, seed);
    seed = hashOptional(info.author, seed);
    for (const Dependency& dependency : info.dependencies) seed = qHash(dependency, seed);
    seed = hashOptional(info.originalGameVersion, seed);
    seed = qHash(info.isUtility, seed);
    seed = qHash(info.isTotalConversion, seed);
    return hashOptional(info.sortString, seed);
}

ModInfo modInfoFromDescriptor(const Json& descriptor) {
    return ModInfo::fromJsonModel(ModInfoJson::fromJson(descriptor));
}
