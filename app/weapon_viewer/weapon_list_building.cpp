#include "weapon_viewer/weapon_list_building.h"

#include "compression/squeeze.h"
#include "mod_manager/homebrew_grid/oxle_grid_csv.h"
#include "starsector_json/game_csv.h"
#include "starsector_json/log_collapser.h"
#include "starsector_json/merge/game_data_merge.h"
#include "starsector_json/string_pool.h"
#include "utils/background_pool.h"
#include "utils/files/file_helpers.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/store/msgpack.h"

#include <QHash>
#include <QMap>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

struct WeaponSourceData {
    const WeaponsCachePayload* payload = nullptr;
    std::optional<WeaponsRawData> raw;
    std::exception_ptr decodeError;
    // The unpacked raw data, which the plain rows point into.
    QByteArray unpacked;
    // By row place: the row's MessagePack map when its weapon is read straight from it (its row
    // in `raw` stands in the merge by its id), else empty (the row in `raw` is the whole row).
    std::vector<std::string_view> plainRows;
    // The "wpnFile" of each ".wpn" entry, by its key.
    QHash<QString, QString> wpnFiles;
    // The ".wpn" entries by their keys, taken from `raw` for the merge.
    QMap<QString, Json> wpnFilesByName;
};

struct WeaponSpriteField {
    const char* key;
    std::optional<QString> Weapon::*member;
};

// The sprites a row's cells never give: the mount's, which the side file names, and last the
// loaded missile's, which the missile's own file names.
constexpr WeaponSpriteField spritesNotFromRows[] = {{"turretSprite", &Weapon::turretSprite},
                                                    {"turretGunSprite", &Weapon::turretGunSprite},
                                                    {"turretUnderSprite", &Weapon::turretUnderSprite},
                                                    {"turretGlowSprite", &Weapon::turretGlowSprite},
                                                    {"hardpointSprite", &Weapon::hardpointSprite},
                                                    {"hardpointGunSprite", &Weapon::hardpointGunSprite},
                                                    {"hardpointUnderSprite", &Weapon::hardpointUnderSprite},
                                                    {"hardpointGlowSprite", &Weapon::hardpointGlowSprite},
                                                    {"loadedMissileSprite", &Weapon::loadedMissileSprite}};
// The mount's sprites: all but the missile's.
constexpr std::span<const WeaponSpriteField> weaponSpriteFields(spritesNotFromRows, std::size(spritesNotFromRows) - 1);

// Every image path comes from the game file resolver: a row cell under a sprite's name (a
// column the game does not read) would otherwise stand unresolved beside the ".wpn" values.
void dropRowSprites(Json& row) {
    static const std::vector<std::string> lowered = [] {
        std::vector<std::string> keys;
        for (const WeaponSpriteField& field : spritesNotFromRows)
            keys.push_back(toStd(QString::fromLatin1(field.key).toLower()));
        return keys;
    }();
    if (!row.is_object()) return;
    for (const std::string& key : lowered) row.erase(key);
}

// Under this key a row standing in the merge by its id holds its place among the plain rows.
// No row of weapon_data.csv has it: their keys are lower-cased headers.
constexpr const char* plainRowPlaceKey = "\x01place";

// Keys in lower case only, as lowerCaseKeys leaves them; anything else is read from the decoded
// row, which lower-cases its keys.
bool isLowerCaseKey(std::string_view key) {
    for (const char c : key) {
        if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// A row read straight: a map of lower-case text keys, its "id" once. Its id value goes to
// `id` (absent: null).
bool isPlainRow(std::string_view bytes, Json& id) {
    const QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    MsgpackReader reader(view);
    if (!reader.nextIsMap()) return false;
    const std::size_t count = reader.mapHeader();
    bool idSeen = false;
    for (std::size_t entry = 0; entry < count; ++entry) {
        if (!reader.nextIsString()) return false;
        const std::string_view key = reader.string();
        if (!isLowerCaseKey(key)) return false;
        if (key == "id") {
            if (idSeen) return false;
            idSeen = true;
            id = reader.value(3);
        } else {
            reader.skip(3);
        }
    }
    return true;
}

// The source's raw data with its plain rows left as MessagePack; what the straight reading
// does not cover (a key that is no text or comes twice at the top, a row that is no map) is
// decoded whole by decodeWeaponsRawData, whose checks and messages stand.
void decodeWeaponSource(WeaponSourceData& source) {
    source.unpacked = unsqueeze(source.payload->rawData);
    const auto decodeWhole = [&source] {
        source.plainRows.clear();
        source.raw = decodeWeaponsRawData(source.unpacked);
    };
    try {
        MsgpackReader whole(source.unpacked);
        whole.skip();
        whole.expectEnd();
    } catch (const MsgpackException&) {
        decodeWhole();
        return;
    }
    MsgpackReader reader(source.unpacked);
    if (!reader.nextIsMap()) return decodeWhole();
    const std::size_t count = reader.mapHeader();
    Json map = Json::object();
    for (std::size_t entry = 0; entry < count; ++entry) {
        if (!reader.nextIsString()) return decodeWhole();
        const std::string key(reader.string());
        if (map.contains(key)) return decodeWhole();
        if (key != "rows") {
            map[key] = reader.value(1);
            continue;
        }
        if (!reader.nextIsArray()) return decodeWhole();
        const std::size_t rowCount = reader.arrayHeader();
        Json rows = Json::array();
        for (std::size_t place = 0; place < rowCount; ++place) {
            if (!reader.nextIsMap()) return decodeWhole();
            const std::size_t start = reader.position();
            reader.skip(2);
            const std::string_view bytes = reader.bytesFrom(start);
            Json id;
            if (isPlainRow(bytes, id)) {
                Json row = Json::object();
                if (!id.is_null()) row["id"] = std::move(id);
                row[plainRowPlaceKey] = source.plainRows.size();
                rows.push_back(std::move(row));
                source.plainRows.push_back(bytes);
            } else {
                const QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
                MsgpackReader rowReader(view);
                Json row = rowReader.value(2);
                // Such a row would pass for a plain one in the merge.
                if (row.contains(plainRowPlaceKey)) return decodeWhole();
                rows.push_back(std::move(row));
                source.plainRows.emplace_back();
            }
        }
        map[key] = std::move(rows);
    }
    source.raw = weaponsRawDataFromMap(std::move(map));
}

// A plain row decoded, its sprite cells dropped as the whole rows' are.
Json decodedPlainRow(std::string_view bytes) {
    const QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    MsgpackReader reader(view);
    Json row = reader.value(2);
    dropRowSprites(row);
    return row;
}

// The plain row a merged row stands for; none for a whole row.
std::optional<std::string_view> plainRowOf(const Json& row, const WeaponSourceData& source) {
    if (!row.is_object()) return std::nullopt;
    const auto place = row.find(plainRowPlaceKey);
    if (place == row.end() || !place->is_number_unsigned()) return std::nullopt;
    const auto index = place->get<std::size_t>();
    if (index >= source.plainRows.size() || source.plainRows[index].empty()) return std::nullopt;
    return source.plainRows[index];
}

QMap<QString, Json> takeWpnFiles(Json& files, QHash<QString, QString>& paths) {
    QMap<QString, Json> byName;
    for (auto& [name, object] : files.items()) {
        const QString key = fromStd(name);
        if (const auto path = object.find("wpnFile"); path != object.end() && path->is_string()) {
            paths.insert(key, fromStd(path->get_ref<const std::string&>()));
        }
        byName[key] = std::move(object);
    }
    return byName;
}

std::optional<QString> textOrNone(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
        throw RecordMappingException(QString::fromLatin1(key) + QStringLiteral(" is no text: ") + jsonTextForm(*found));
    }
    return fromStd(found->get_ref<const std::string&>());
}

bool asksForLoadedMissiles(const Json& map) {
    const auto hints = map.find("renderHints");
    if (hints == map.end() || hints->is_null()) return false;
    if (!hints->is_array()) throw RecordMappingException(QStringLiteral("renderHints is no list"));
    for (const Json& hint : *hints) {
        if (jsonTextForm(hint).toUpper().contains(QLatin1String("RENDER_LOADED_MISSILES"))) return true;
    }
    return false;
}

// The winning projectile data by id, pointing into the sources' decoded data.
using MissilesById = std::unordered_map<std::string, const Json*>;

struct WeaponBuildContext {
    const QHash<QString, WeaponSourceData>* data = nullptr;
    const MissilesById* missiles = nullptr;
};

std::optional<QString> csvPathOf(const WeaponBuildContext& context, const MergeSource& source) {
    const auto found = context.data->constFind(source.key);
    return found == context.data->cend() ? std::nullopt : found->payload->csvFilePath;
}

// The projectile's values for a weapon whose side file names a missile of the sources, with its
// loaded sprite when the render hints ask for it.
void addMissileValues(Json& map, const WeaponBuildContext& context, GameFileResolver& resolver) {
    const auto projectile = textOrNone(map, "projectileSpecId");
    const bool loadedHint = asksForLoadedMissiles(map);
    if (!projectile) return;
    const auto found = context.missiles->find(toStd(*projectile));
    if (found == context.missiles->end()) return;
    const Json* const missile = found->second;
    const auto take = [&](const char* to, const char* from) {
        const auto value = missile->find(from);
        map[to] = value == missile->end() ? Json(nullptr) : *value;
    };
    take("missileType", "missileType");
    take("mirvDamage", "behaviorDamage");
    take("mirvEmp", "behaviorEmp");
    take("mirvNumShots", "behaviorNumShots");
    take("mirvHitpoints", "behaviorHitpoints");
    take("missileAcceleration", "engineAcc");
    take("missileMaxTurnRate", "engineTurnRate");
    if (!loadedHint) return;
    if (const auto sprite = resolver.resolve(textOrNone(*missile, "sprite"))) {
        map["loadedMissileSprite"] = toStd(*sprite);
        const auto size = missile->find("size");
        const auto center = missile->find("center");
        map["loadedMissileSize"] = size == missile->end() ? Json(nullptr) : *size;
        map["loadedMissileCenter"] = center == missile->end() ? Json(nullptr) : *center;
    }
}

void resolveSprites(Json& map, GameFileResolver& resolver) {
    for (const WeaponSpriteField& field : weaponSpriteFields) {
        if (const auto sprite = textOrNone(map, field.key))
            map[field.key] = optionalTextToJson(resolver.resolve(sprite));
    }
}

// The side file's "damageType", else the "type" its keys laid over the row give.
void defaultDamageType(Json& map, const Json& type) {
    if (const auto damage = map.find("damageType"); damage == map.end() || damage->is_null()) map["damageType"] = type;
}

// The weapon from its whole row: the row's cells with the side file's keys laid over them,
// sprites resolved and the missile's values added, lower-cased and read by fromMap.
Weapon weaponFromJson(Json row, MergedSpec& item, const WeaponBuildContext& context, GameFileResolver& resolver,
                      std::optional<QString>& wpnFile, NumberProblems& problems) {
    Json map = row.is_object() ? std::move(row) : Json::object();
    if (item.fileJson && item.fileJson->is_object()) {
        Json file = std::move(*item.fileJson);
        if (const auto path = file.find("wpnFile"); path != file.end()) {
            if (path->is_string()) wpnFile = fromStd(path->get_ref<const std::string&>());
            file.erase(path);
        }
        assignKeys(map, std::move(file));
        const auto type = map.find("type");
        defaultDamageType(map, type == map.end() ? Json(nullptr) : Json(*type));
    }
    resolveSprites(map, resolver);
    addMissileValues(map, context, resolver);
    BlankedNumbers blanked =
        blankUnusableNumbers(weaponRecordMapping(), std::make_shared<const Json>(lowerCaseKeys(std::move(map))));
    Weapon weapon = Weapon::fromMap(*blanked.json);
    problems = std::move(blanked.problems);
    return weapon;
}

// The keys of the side files (as the scan reduces them) and those the list adds beside them:
// no two of them share a lower-cased form.
const char* const knownFileKeys[] = {"id",
                                     "specClass",
                                     "mountType",
                                     "mountTypeOverride",
                                     "size",
                                     "damageType",
                                     "glowColor",
                                     "renderHints",
                                     "projectileSpecId",
                                     "barrelMode",
                                     "interruptibleBurst",
                                     "beamFireOnlyOnFullCharge",
                                     "skipIdleFrameIfZeroBurstDelay",
                                     "turretOffsets",
                                     "hardpointOffsets",
                                     "turretAngleOffsets",
                                     "hardpointAngleOffsets",
                                     "wpnFile",
                                     "missileType",
                                     "mirvDamage",
                                     "mirvEmp",
                                     "mirvNumShots",
                                     "mirvHitpoints",
                                     "missileAcceleration",
                                     "missileMaxTurnRate",
                                     "loadedMissileSprite",
                                     "loadedMissileSize",
                                     "loadedMissileCenter"};

bool isKnownFileKey(std::string_view key) {
    static const std::unordered_set<std::string_view> known = [] {
        std::unordered_set<std::string_view> keys(std::begin(knownFileKeys), std::end(knownFileKeys));
        for (const WeaponSpriteField& field : weaponSpriteFields) keys.insert(field.key);
        return keys;
    }();
    return known.contains(key);
}

// As weaponFromJson, with the row read straight from its MessagePack map; none when the row or
// the side file holds a form only weaponFromJson reads, which is then left to it untouched.
// A plain row's keys are lower case and the file's are known ones, so the file's keys (and
// those added after them) lay over the row exactly where their lower-cased forms name its keys.
std::optional<Weapon> weaponFromPlainRow(std::string_view row, MergedSpec& item, const WeaponBuildContext& context,
                                         GameFileResolver& resolver, std::optional<QString>& wpnFile,
                                         NumberProblems& problems) {
    const bool withFile = item.fileJson && item.fileJson->is_object();
    if (withFile) {
        for (const auto& [key, value] : item.fileJson->items()) {
            if (!isKnownFileKey(key)) return std::nullopt;
        }
    }
    std::optional<Weapon> weapon =
        Weapon::fromMsgpackRow(QByteArray::fromRawData(row.data(), static_cast<qsizetype>(row.size())));
    if (!weapon) return std::nullopt;
    // As dropRowSprites drops the cells.
    for (const WeaponSpriteField& field : spritesNotFromRows) (*weapon).*field.member = std::nullopt;
    // Copied: the copy is made and freed on this thread, which is far quicker than freeing
    // here what another thread made.
    Json map = Json::object();
    if (withFile) {
        for (const auto& [key, value] : item.fileJson->items()) {
            if (key != "wpnFile") {
                map[key] = value;
            } else if (value.is_string()) {
                wpnFile = fromStd(value.get_ref<const std::string&>());
            }
        }
        // No known key is "type": the row's stands.
        defaultDamageType(map, weapon->type ? Json(toStd(*weapon->type)) : Json(nullptr));
    }
    resolveSprites(map, resolver);
    addMissileValues(map, context, resolver);
    BlankedNumbers blanked =
        blankUnusableNumbers(weaponRecordMapping(), std::make_shared<const Json>(lowerCaseKeys(std::move(map))));
    weapon->overrideFromMap(*blanked.json);
    problems = std::move(blanked.problems);
    return weapon;
}

std::optional<Weapon> buildWeapon(MergedSpec& item, const WeaponBuildContext& context, GameFileResolver& resolver,
                                  LogCollapser& failures, LogCollapser& unusable) {
    const QString prefix =
        QLatin1Char('[') + item.rowSource.name + QStringLiteral("] \"") + item.id + QStringLiteral("\": ");
    try {
        std::optional<QString> wpnFile;
        NumberProblems problems;
        std::optional<std::string_view> plainRow;
        if (const auto found = context.data->constFind(item.rowSource.key); found != context.data->cend()) {
            plainRow = plainRowOf(item.row, *found);
        }
        std::optional<Weapon> built;
        if (plainRow) built = weaponFromPlainRow(*plainRow, item, context, resolver, wpnFile, problems);
        if (!built) {
            Json row = plainRow ? decodedPlainRow(*plainRow) : std::move(item.row);
            built = weaponFromJson(std::move(row), item, context, resolver, wpnFile, problems);
        }
        Weapon& weapon = *built;
        for (const auto& [field, problem] : problems) {
            weapon.fieldErrors.insert(field, problem);
            unusable.add(prefix + problem);
        }
        weapon.setModVariant(item.rowSource.modVariant);
        if (item.fileSource) weapon.spriteModVariant = item.fileSource->modVariant;
        weapon.modSources =
            buildItemModSources(weaponAreaLabels(), item.rowSources, item.topLevelKeysBySource, item.fileSources);
        weapon.csvFile = csvPathOf(context, item.rowSource);
        weapon.wpnFile = wpnFile;
        weapon.csvFiles =
            collectModDataFiles(item.rowSources, [&](const MergeSource& source) { return csvPathOf(context, source); });
        const QString fileKey = item.filePath.value_or(QString());
        weapon.wpnFiles = collectModDataFiles(
            sideFileSourcesInDisplayOrder(item.fileSources), [&](const MergeSource& source) -> std::optional<QString> {
                const auto found = context.data->constFind(source.key);
                if (found == context.data->cend()) return std::nullopt;
                const auto path = found->wpnFiles.constFind(fileKey);
                return path == found->wpnFiles.cend() ? std::nullopt : std::optional(*path);
            });
        return std::move(weapon);
    } catch (const std::exception& error) {
        failures.add(prefix + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

QString weaponCsvCell(const Json& value) {
    if (value.is_null()) return QString();
    return escapeCsvValue(neutralizeCsvFormula(jsonTextForm(value)));
}

}  // namespace

const AreaMap& weaponAreaLabels() {
    static const AreaMap labels{
        {QStringLiteral("turretSprite"), QStringLiteral("sprites")},
        {QStringLiteral("turretGunSprite"), QStringLiteral("sprites")},
        {QStringLiteral("turretUnderSprite"), QStringLiteral("sprites")},
        {QStringLiteral("hardpointSprite"), QStringLiteral("sprites")},
        {QStringLiteral("hardpointGunSprite"), QStringLiteral("sprites")},
        {QStringLiteral("hardpointUnderSprite"), QStringLiteral("sprites")},
        {QStringLiteral("turretGlowSprite"), QStringLiteral("glow")},
        {QStringLiteral("hardpointGlowSprite"), QStringLiteral("glow")},
        {QStringLiteral("glowColor"), QStringLiteral("glow")},
        {QStringLiteral("turretOffsets"), QStringLiteral("mount positions")},
        {QStringLiteral("hardpointOffsets"), QStringLiteral("mount positions")},
        {QStringLiteral("turretAngleOffsets"), QStringLiteral("mount positions")},
        {QStringLiteral("hardpointAngleOffsets"), QStringLiteral("mount positions")},
        {QStringLiteral("renderHints"), QStringLiteral("render hints")},
        {QStringLiteral("barrelMode"), QStringLiteral("barrel mode")},
        {QStringLiteral("interruptibleBurst"), QStringLiteral("burst")},
        {QStringLiteral("beamFireOnlyOnFullCharge"), QStringLiteral("beam charge-up")},
        {QStringLiteral("skipIdleFrameIfZeroBurstDelay"), QStringLiteral("burst")},
        {QStringLiteral("specClass"), QStringLiteral("weapon class")},
        {QStringLiteral("mountType"), QStringLiteral("mount type")},
        {QStringLiteral("mountTypeOverride"), QStringLiteral("mount type")},
        {QStringLiteral("size"), QStringLiteral("size")},
        {QStringLiteral("damageType"), QStringLiteral("damage type")},
        {QStringLiteral("projectileSpecId"), QStringLiteral("projectile")},
        {QStringLiteral("id"), QString()},
        {QStringLiteral("wpnFile"), QString()},
    };
    return labels;
}

QList<Weapon> buildWeapons(const QList<WeaponsCachePayload>& payloads, const QList<MergeSource>& sources,
                           GameFileResolver& resolver) {
    if (payloads.isEmpty()) return {};
    QHash<QString, WeaponSourceData> data;
    for (const WeaponsCachePayload& payload : payloads) data[payload.sourceKey].payload = &payload;
    // Unpacked once per source and build, side by side; a source outside the list is not
    // unpacked at all.
    QList<WeaponSourceData*> toDecode;
    for (const MergeSource& source : sources) {
        auto found = data.find(source.key);
        if (found != data.end() && !toDecode.contains(&*found)) toDecode.append(&*found);
    }
    QtConcurrent::blockingMap(&backgroundPool(), toDecode, [](WeaponSourceData* source) {
        try {
            decodeWeaponSource(*source);
            for (Json& row : source->raw->rows) dropRowSprites(row);
            source->wpnFilesByName = takeWpnFiles(source->raw->wpnFiles, source->wpnFiles);
        } catch (...) {
            source->decodeError = std::current_exception();
        }
    });
    for (const WeaponSourceData* source : toDecode) {
        if (!source->decodeError) continue;
        Fimber::w(QStringLiteral("Skipping weapons from ") + source->payload->sourceKey +
                      QStringLiteral(": raw data would not decode."),
                  source->decodeError, stackTraceOfException(source->decodeError));
    }
    // The first source in merge order wins a projectile id: a mod over the core.
    // Thousands of ids: found through a hash, not the ordered object's scan.
    MissilesById missiles;
    for (const MergeSource& source : sources) {
        const auto found = data.constFind(source.key);
        if (found == data.cend() || !found->raw) continue;
        for (const auto& [id, projectile] : found->raw->missileProjectiles.items())
            missiles.try_emplace(id, &projectile);
    }
    QList<SourceItems<Json>> rows;
    QList<SourceFiles> wpnFiles;
    for (const MergeSource& source : sources) {
        const auto found = data.find(source.key);
        if (found == data.end() || !found->raw) continue;
        rows.append(SourceItems<Json>{std::move(found->raw->rows), source});
        wpnFiles.append(SourceFiles{std::move(found->wpnFilesByName), source});
    }
    QList<MergedSpec> merged = mergeWeapons(std::move(rows), std::move(wpnFiles));
    rows.clear();
    wpnFiles.clear();
    const WeaponBuildContext context{&data, &missiles};
    // The weapons are independent of one another: built in runs side by side, each with a
    // resolver of its own over the same sources, their problems reported in merge order.
    struct WeaponRun {
        qsizetype begin = 0;
        qsizetype end = 0;
        QList<Weapon> weapons;
        LogCollapser failures;
        LogCollapser unusable;
    };
    constexpr qsizetype weaponsPerRun = 256;
    std::vector<WeaponRun> runs;
    for (qsizetype begin = 0; begin < merged.size(); begin += weaponsPerRun) {
        runs.push_back(WeaponRun{begin, std::min(begin + weaponsPerRun, merged.size()), {}, {}, {}});
    }
    MergedSpec* const items = merged.data();
    // Thousands of sprites are looked up: each through one index, not one per source.
    const std::shared_ptr<const GraphicsWinners> winners = graphicsWinnersOf(resolver.sources());
    QtConcurrent::blockingMap(&backgroundPool(), runs, [&](WeaponRun& run) {
        GameFileResolver own(resolver.sources(), winners);
        run.weapons.reserve(run.end - run.begin);
        for (qsizetype index = run.begin; index < run.end; ++index) {
            if (auto weapon = buildWeapon(items[index], context, own, run.failures, run.unusable)) {
                run.weapons.append(std::move(*weapon));
            }
        }
    });
    LogCollapser failures;
    LogCollapser unusable;
    QList<Weapon> weapons;
    weapons.reserve(merged.size());
    for (WeaponRun& run : runs) {
        for (Weapon& weapon : run.weapons) weapons.append(std::move(weapon));
        failures.addAll(run.failures);
        unusable.addAll(run.unusable);
    }
    unusable.flush(QStringLiteral("Reading weapon stats"),
                   LogCollapserFlushOptions{true, QStringLiteral("unusable cell")});
    failures.flush(QStringLiteral("Building weapons"), LogCollapserFlushOptions{false, QStringLiteral("failure")});
    // Freeing what the merge kept and the sources' decoded data takes longer than the rest of
    // the build: another thread does it meanwhile.
    missiles.clear();
    backgroundPool().start([merged = std::move(merged), data = std::move(data)]() mutable {
        merged.clear();
        data.clear();
    });
    return weapons;
}

QString weaponsAsCsv(const QList<Weapon>& weapons) {
    if (weapons.isEmpty()) return QString();
    QList<std::string> keys;
    const Json firstMap = weapons.first().toMap();
    for (const auto& [key, value] : firstMap.items()) {
        if (key != "wpnfiles" && key != "csvfiles") keys.append(key);
    }
    QStringList cells;
    cells.reserve(keys.size());
    for (const std::string& key : keys) cells.append(escapeCsvValue(neutralizeCsvFormula(fromStd(key))));
    QString csv = cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Weapon& weapon : weapons) {
        const Json map = weapon.toMap();
        cells.clear();
        for (const std::string& key : keys) {
            const auto found = map.find(key);
            cells.append(found == map.end() ? QString() : weaponCsvCell(*found));
        }
        csv += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return csv;
}
