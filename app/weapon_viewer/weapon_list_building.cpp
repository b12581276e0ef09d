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

#include <QHash>
#include <QMap>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct WeaponSourceData {
    const WeaponsCachePayload* payload = nullptr;
    std::optional<WeaponsRawData> raw;
    std::exception_ptr decodeError;
    // The "wpnFile" of each ".wpn" entry, by its key.
    QHash<QString, QString> wpnFiles;
};

const char* const weaponSpriteFields[] = {"turretSprite",         "turretGunSprite",    "turretUnderSprite",
                                          "turretGlowSprite",     "hardpointSprite",    "hardpointGunSprite",
                                          "hardpointUnderSprite", "hardpointGlowSprite"};

// Every image path comes from the game file resolver: a row cell under a sprite's name (a
// column the game does not read) would otherwise stand unresolved beside the ".wpn" values.
void dropRowSprites(QList<Json>& rows) {
    static const std::vector<std::string> lowered = [] {
        std::vector<std::string> keys;
        for (const char* field : weaponSpriteFields) keys.push_back(toStd(QString::fromLatin1(field).toLower()));
        keys.emplace_back("loadedmissilesprite");
        return keys;
    }();
    for (Json& row : rows) {
        for (const std::string& key : lowered) row.erase(key);
    }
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

std::optional<Weapon> buildWeapon(MergedSpec& item, const WeaponBuildContext& context, GameFileResolver& resolver,
                                  LogCollapser& failures, LogCollapser& unusable) {
    const QString prefix =
        QLatin1Char('[') + item.rowSource.name + QStringLiteral("] \"") + item.id + QStringLiteral("\": ");
    try {
        Json map = item.row.is_object() ? std::move(item.row) : Json::object();
        std::optional<QString> wpnFile;
        if (item.fileJson && item.fileJson->is_object()) {
            Json file = std::move(*item.fileJson);
            if (const auto path = file.find("wpnFile"); path != file.end()) {
                if (path->is_string()) wpnFile = fromStd(path->get_ref<const std::string&>());
                file.erase(path);
            }
            assignKeys(map, std::move(file));
            if (const auto damage = map.find("damageType"); damage == map.end() || damage->is_null()) {
                const auto type = map.find("type");
                map["damageType"] = type == map.end() ? Json(nullptr) : *type;
            }
        }
        for (const char* field : weaponSpriteFields) {
            if (const auto sprite = textOrNone(map, field)) map[field] = optionalTextToJson(resolver.resolve(sprite));
        }
        const auto projectile = textOrNone(map, "projectileSpecId");
        const bool loadedHint = asksForLoadedMissiles(map);
        if (projectile) {
            if (const auto found = context.missiles->find(toStd(*projectile)); found != context.missiles->end()) {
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
                if (loadedHint) {
                    if (const auto sprite = resolver.resolve(textOrNone(*missile, "sprite"))) {
                        map["loadedMissileSprite"] = toStd(*sprite);
                        const auto size = missile->find("size");
                        const auto center = missile->find("center");
                        map["loadedMissileSize"] = size == missile->end() ? Json(nullptr) : *size;
                        map["loadedMissileCenter"] = center == missile->end() ? Json(nullptr) : *center;
                    }
                }
            }
        }
        const BlankedNumbers blanked =
            blankUnusableNumbers(weaponRecordMapping(), std::make_shared<const Json>(lowerCaseKeys(std::move(map))));
        Weapon weapon = Weapon::fromMap(*blanked.json);
        for (const auto& [field, problem] : blanked.problems) {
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
        return weapon;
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
            source->raw = decodeWeaponsRawData(unsqueeze(source->payload->rawData));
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
        dropRowSprites(found->raw->rows);
        rows.append(SourceItems<Json>{std::move(found->raw->rows), source});
        wpnFiles.append(SourceFiles{takeWpnFiles(found->raw->wpnFiles, found->wpnFiles), source});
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
