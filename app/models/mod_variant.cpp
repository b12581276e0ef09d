/*
 * Builds the id text that stands for a mod id and version, and does the work on installed
 * variants: finding icons, ordering by version or load order, naming folders, and converting to
 * and from JSON. Two process-wide caches, one of ids and one of icon paths, each sit behind a
 * mutex that is not held while a missing value is worked out. An icon search tries fixed file
 * names in the mod folder before it reads a settings file. One field table drives JSON reading,
 * JSON writing and the text form, so a field is declared once for all three.
 */
#include "models/mod_variant.h"

#include "models/mod.h"
#include "models/mod_file_lookup.h"
#include "models/mod_folder_reader.h"
#include "models/record_hooks.h"
#include "utils/json/record_mapping.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/collection_utils.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"
#include "utils/string_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <array>
#include <cstdint>
#include <utility>

namespace {

constexpr qsizetype zuliIdCacheLimit = 10000;

struct ZuliIdCache {
    QMutex mutex;
    QHash<std::pair<QString, QString>, QString> ids;
};

// The function-local static is built on first use, and the language guarantees that concurrent
// first calls build it once.
ZuliIdCache& zuliIdCache() {
    static ZuliIdCache cache;
    return cache;
}

bool isZuliIdChar(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\\' || c == '.' ||
           c == '-' || c == '_';
}

// The first `count` allowed characters of the text.
QString allowedPrefix(const QString& text, qsizetype count) {
    // Characters that are not allowed are skipped and do not end the scan: "My Mod!" with a count
    // of 6 gives "MyMod". A short result is not padded.
    QString prefix;
    prefix.reserve(count);
    for (const QChar c : text) {
        if (prefix.size() == count) break;
        if (isZuliIdChar(c.unicode())) prefix += c;
    }
    return prefix;
}

// The text "null" for a missing version serves as the id's middle part, as part of the memo key
// and in the last step of compareTo.
QString versionText(const std::optional<Version>& version) {
    return version ? version->toString() : QStringLiteral("null");
}

int sign(int value) { return (value > 0) - (value < 0); }

// The array order is the priority: a folder with both icon.ico and icon.png gives icon.ico.
constexpr std::array<const char*, 6> iconFileNames = {"icon.ico",  "icon.png",  "icon.jpg",
                                                      "icon.jpeg", "icon.webp", "icon.gif"};

// The icon LunaLib's settings name: the first entry of the first top-level object whose key
// contains "iconPath", found in the mod folder or else in the game's core folder.
std::optional<QString> lunaSettingsIconPath(const QString& modFolder, const QString& gameCoreFolder) {
    const QString configFile = modFolder + QStringLiteral("/data/config/LunaSettingsConfig.json");
    // A mod without the file leaves here, so it costs no parsing and logs no error.
    if (!QFileInfo::exists(configFile)) return std::nullopt;
    try {
        const Json config = parseStarsectorJson(readAsStringSyncAllowingMalformed(configFile));
        // begin() of an empty object refers to no entry, so this check must come before the value
        // is taken below.
        if (config.empty()) throw HalyxException(QStringLiteral("LunaSettingsConfig.json holds no settings."));
        const Json& settings = config.begin().value();
        if (!settings.is_object()) {
            throw HalyxException(QStringLiteral("The first entry of LunaSettingsConfig.json is not an object."));
        }
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            if (!fromStd(it.key()).contains(QStringLiteral("iconPath"), Qt::CaseInsensitive)) continue;
            // The first matching key decides. If its value is not a text the search ends without
            // an icon, and later matching keys are not tried.
            if (!it.value().is_string()) return std::nullopt;
            const QString iconPath = fromStd(it.value().get_ref<const std::string&>());
            if (auto inMod = findExistingInsideFolder(modFolder, iconPath)) return inMod;
            return findExistingInsideFolder(gameCoreFolder, iconPath);
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        Fimber::d(QStringLiteral("Error reading LunaSettingsConfig.json: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// A folder the variant cannot do without, by DirectoryHook: a value that names no folder is
// as good as none.
struct RequiredFolderCodec {
    static constexpr bool required = true;
    static QString read(const JsonRecordReader& reader, const char* key) {
        std::optional<QString> folder = DirectoryHook::read(reader.value(key));
        // Throwing here makes an unusable folder value fail the whole record, just as an absent
        // key does.
        if (!folder) throw MissingParameterException(QString::fromLatin1(key));
        return *folder;
    }
    static Json write(const QString& folder) { return DirectoryHook::write(folder); }
    static QString text(const QString& folder) { return folder; }
};

// Each row ties a JSON key to a member and to the codec that converts it. Renaming a key changes
// both what toJson writes and what fromJson looks for, so records saved under the old key no
// longer match.
struct ModVariantFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using V = ModVariant;
        visit("modInfo", &V::modInfo, Required<RecordCodec<ModInfo>>{});
        visit("versionCheckerInfo", &V::versionCheckerInfo, Optional<RecordCodec<VersionCheckerInfo>>{});
        visit("modFolder", &V::modFolder, RequiredFolderCodec{});
        visit("hasNonBrickedModInfo", &V::hasNonBrickedModInfo, Required<BoolCodec>{});
        visit("gameCoreFolder", &V::gameCoreFolder, RequiredFolderCodec{});
    }
};

std::optional<QString> calculateIconPath(const QString& modFolder, const QString& gameCoreFolder) {
    // The folder is made absolute first, so a cached path stays valid if the working directory
    // changes later.
    const QString folder = QDir(modFolder).absolutePath();
    for (const char* name : iconFileNames) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(path)) return path;
    }
    return lunaSettingsIconPath(folder, gameCoreFolder);
}

}  // namespace

QString createZuliId(const QString& modId, const std::optional<Version>& version) {
    const QString text = versionText(version);
    ZuliIdCache& cache = zuliIdCache();
    std::pair<QString, QString> key(modId, text);
    {
        // The inner scope releases the lock before the hashing. Two threads may then build the
        // same id at once; the second insert merely replaces an equal text.
        const QMutexLocker lock(&cache.mutex);
        const auto found = cache.ids.constFind(key);
        if (found != cache.ids.cend()) return found.value();
    }
    const std::uint32_t versionHash = version ? stringHash(text) : 2011u;
    // The first operand is widened before the addition, so the sum does not wrap at 32 bits:
    // hashes of 4,000,000,000 and 1,000,000,000 give 5,000,000,000, not 705,032,704.
    const std::uint64_t number = std::uint64_t(stringHash(modId)) + versionHash;
    // For mod id "my_cool_mod" and version "1.2.0" the text starts with "my_coo-1.2.0-". The
    // number is made from the full texts, so it can tell apart ids whose shortened parts are the
    // same.
    const QString id = allowedPrefix(modId, 6) + QLatin1Char('-') + allowedPrefix(text, 9) + QLatin1Char('-') +
                       QString::number(number);
    const QMutexLocker lock(&cache.mutex);
    cache.ids.insert(std::move(key), id);
    // The size is tested after the insert, so the entry that passes the limit is dropped with all
    // the others. The caller still gets its id from the local copy.
    if (cache.ids.size() > zuliIdCacheLimit) cache.ids.clear();
    return id;
}

qsizetype zuliIdCacheSize() {
    ZuliIdCache& cache = zuliIdCache();
    const QMutexLocker lock(&cache.mutex);
    return cache.ids.size();
}

// ---- IconPathCache ----

std::optional<std::optional<QString>> IconPathCache::find(const QString& modId) const {
    const QMutexLocker lock(&mutex_);
    const auto found = paths_.constFind(modId);
    if (found == paths_.cend()) return std::nullopt;
    // A null path still fills the outer optional, so the caller can tell "known to have no icon"
    // from "not looked up yet".
    return found.value();
}

void IconPathCache::insert(const QString& modId, const std::optional<QString>& path) {
    const QMutexLocker lock(&mutex_);
    paths_.insert(modId, path);
}

void IconPathCache::remove(const QString& modId) {
    const QMutexLocker lock(&mutex_);
    paths_.remove(modId);
}

void IconPathCache::clear() {
    const QMutexLocker lock(&mutex_);
    paths_.clear();
}

qsizetype IconPathCache::size() const {
    const QMutexLocker lock(&mutex_);
    return paths_.size();
}

// ---- ModVariant ----

IconPathCache& ModVariant::iconCache() {
    static IconPathCache cache;
    return cache;
}

std::optional<Version> ModVariant::versionCheckerVersion() const {
    if (!versionCheckerInfo || !versionCheckerInfo->modVersion) return std::nullopt;
    return Version::parse(versionCheckerInfo->modVersion->toString(), false);
}

std::optional<QString> ModVariant::modInfoFile() const { return getModInfoFile(modFolder); }

std::optional<QString> ModVariant::iconFilePath() const {
    IconPathCache& cache = iconCache();
    // The outer optional is unwrapped here, so a stored null is returned as the answer and the
    // folder is not searched again. Variants of one mod share the entry, whichever of their
    // folders was searched first.
    if (auto cached = cache.find(modInfo.id)) return *cached;
    std::optional<QString> path = calculateIconPath(modFolder, gameCoreFolder);
    cache.insert(modInfo.id, path);
    return path;
}

std::optional<Mod> ModVariant::mod(const QList<Mod>& mods) const {
    for (const Mod& candidate : mods) {
        if (candidate.id() == modInfo.id) return candidate;
    }
    return std::nullopt;
}

bool ModVariant::isEnabled(const QList<Mod>& mods) const {
    for (const Mod& candidate : mods) {
        // The first mod with this id settles the answer; later entries with the same id are not
        // asked.
        if (candidate.id() == modInfo.id) return candidate.isEnabled(*this);
    }
    return false;
}

int ModVariant::compareTo(const std::optional<ModVariant>& other) const { return other ? compareTo(*other) : -1; }

int ModVariant::compareTo(const ModVariant& other) const {
    // Each step returns only on a nonzero result. Checker versions 1.2 and 1.3 decide at once,
    // whatever mod_info.json says, while 1.2 on both sides passes the choice on to the next step.
    const std::optional<Version> checkerVersion = versionCheckerVersion();
    if (checkerVersion) {
        if (const std::optional<Version> otherCheckerVersion = other.versionCheckerVersion()) {
            if (const int result = checkerVersion->compareTo(*otherCheckerVersion)) return result;
        }
    }
    if (modInfo.version) {
        if (const int result = modInfo.version->compareTo(other.modInfo.version)) return result;
    }
    // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1. A
    // missing version takes part as "null", which sorts after "1.0" because "n" comes after "1".
    return sign(QString::compare(versionText(modInfo.version), versionText(other.modInfo.version), Qt::CaseSensitive));
}

QString ModVariant::toString() const {
    return QStringLiteral("ModVariant(") + fieldsText<ModVariantFields>(*this) + QLatin1Char(')');
}

QString ModVariant::generateUniqueVariantFolderName(const ModInfo& modInfo) {
    // A name of nothing but whitespace counts as missing, so the folder name then starts with the
    // mod id.
    const QString name = modInfo.name && !isBlank(*modInfo.name) ? *modInfo.name : modInfo.id;
    const QString version = modInfo.version ? modInfo.version->toString() : QStringLiteral("unknown");
    // The name is cleaned before it is measured, so the limit of 100 applies to the text that is
    // really used. It counts UTF-16 units and leaves out the version.
    QString shortName = fixFilenameForFileSystem(name);
    if (shortName.size() > 100) {
        // Never keep half of a surrogate pair: the name would not encode to the file system.
        shortName.truncate(shortName.at(99).isHighSurrogate() ? 99 : 100);
    }
    // The joined text is cleaned again because the version has not been through the file name
    // rules yet.
    return fixFilenameForFileSystem(shortName + QLatin1Char('-') + version);
}

ModVariant ModVariant::fromJson(const Json& json) {
    ModVariant variant;
    readFields<ModVariantFields>(JsonRecordReader(json, "mod variant"), variant);
    return variant;
}

Json toJson(const ModVariant& variant) { return writeFields<ModVariantFields>(variant); }

std::optional<ModVariant> findHighestVersion(const QList<ModVariant>& variants) {
    return maxWith(variants, [](const ModVariant& a, const ModVariant& b) { return a.compareTo(b); });
}

QList<ModVariant> sortedByGameLoadOrder(const QList<ModVariant>& variants) {
    QList<std::pair<QString, ModVariant>> keyed;
    keyed.reserve(variants.size());
    // The load order key is worked out once per variant here, not again in every comparison of the
    // sort.
    for (const ModVariant& variant : variants) keyed.append({variant.modInfo.loadOrderKey(), variant});
    // The sort is stable, so variants with the same key and mod id, such as two versions of one
    // mod, keep their order from the input list.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (const int byKey = QString::compare(a.first, b.first, Qt::CaseSensitive)) return byKey < 0;
        return QString::compare(a.second.modInfo.id, b.second.modInfo.id, Qt::CaseSensitive) < 0;
    });
    QList<ModVariant> sorted;
    sorted.reserve(keyed.size());
    // The pairs are local and not used again, so the variants are moved out of them.
    for (auto& entry : keyed) sorted.append(std::move(entry.second));
    return sorted;
}

std::optional<ModVariant> getModVariantForModInfo(const ModInfo& modInfo, const QList<ModVariant>& variants) {
    // The id is taken once before the loop. It covers the mod id and version text, so another
    // version of the same mod does not match.
    const QString id = modInfo.zuliId();
    for (const ModVariant& variant : variants) {
        if (variant.zuliId() == id) return variant;
    }
    return std::nullopt;
}
