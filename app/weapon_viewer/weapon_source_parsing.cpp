/*
 * Turns one source folder into a single compressed payload of weapon data. scanWeaponsFolder()
 * drives the work: it lists the weapon folders, indexes the missile projectiles, cuts each ".wpn"
 * file down to the keys kept here, reads the CSV rows and then encodes and squeezes the lot. The
 * JSON helpers throw on content they cannot use, and the loops that call them catch per file, so
 * one bad file costs just its own entry. Folder listings and file reads are noted in the
 * ParseRecorder along the way, before a file's content is looked at.
 */
#include "weapon_viewer/weapon_source_parsing.h"

#include "compression/squeeze.h"
#include "starsector_json/game_csv.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/number_utils.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Listings sorted by code units: the file system's own order differs between machines.
QStringList weaponListing(const QString& folder, bool recursive, ParseRecorder& recorder) {
    if (!QFileInfo(folder).isDir()) {
        // A folder that does not exist is recorded too, with an empty listing, so its absence is
        // part of the record.
        recorder.directory(folder, {}, recursive);
        return {};
    }
    QStringList listing = listFolderEntries(folder, recursive);
    std::sort(listing.begin(), listing.end());
    recorder.directory(folder, listing, recursive);
    return listing;
}

Json readWeaponJsonFile(const QString& path, ParseRecorder& recorder) {
    // Recorded before the read, so that a file which fails to read or parse is still on record.
    recorder.file(path);
    Json object = parseStarsectorJson(QString::fromUtf8(readAllBytes(path)));
    // The callers look up keys with find(), which needs an object. A list or a bare value at the
    // top throws here and is handled by their per-file catch.
    if (!object.is_object()) throw HalyxException(QStringLiteral("the file holds no JSON object"));
    return object;
}

QString weaponErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

const char* const weaponSpriteKeys[] = {"turretSprite",         "turretGunSprite",    "turretUnderSprite",
                                        "turretGlowSprite",     "hardpointSprite",    "hardpointGunSprite",
                                        "hardpointUnderSprite", "hardpointGlowSprite"};

std::optional<double> numberOfText(const QString& text) {
    const QString trimmed = text.trimmed();
    // The whole-number reading goes first and is widened: "12" gives 12.0, while "0.5" falls
    // through to the real-number reading.
    if (const auto whole = parseWholeNumber(trimmed)) return static_cast<double>(*whole);
    return parseRealNumber(trimmed);
}

// A number as a real; anything else by its text form; none when absent or no number.
std::optional<double> missileNumber(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (found->is_number()) return found->get<double>();
    // A number written as text still counts, so "250" in quotes gives 250.
    return numberOfText(jsonTextForm(*found));
}

Json optionalNumberToJson(const std::optional<double>& number) { return number ? Json(*number) : Json(nullptr); }

// Copies the kept keys into a new object. What is absent or unusable is left out rather than
// stored as null, so a reader has to test for a key's presence. "type" is stored under the name
// "mountType".
Json reducedWpn(const Json& object, const QString& path) {
    Json reduced = Json::object();
    const auto copyAs = [&](const char* from, const char* to) {
        const auto found = object.find(from);
        // Null counts as absent. This is what makes the "id" check in scanWeaponsFolder() also
        // reject a file whose id is null.
        if (found != object.end() && !found->is_null()) reduced[to] = *found;
    };
    copyAs("id", "id");
    copyAs("specClass", "specClass");
    copyAs("type", "mountType");
    copyAs("mountTypeOverride", "mountTypeOverride");
    copyAs("size", "size");
    copyAs("damageType", "damageType");
    for (const char* key : weaponSpriteKeys) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) continue;
        const QString sprite = fromStd(found->get_ref<const std::string&>()).trimmed();
        if (!sprite.isEmpty()) reduced[key] = toStd(sprite);
    }
    const auto numbers = [&](const char* key) {
        if (const auto found = object.find(key); found != object.end()) {
            // A list without a number gives none, so the key is left out instead of holding an
            // empty list.
            if (auto list = weaponNumberList(*found)) reduced[key] = std::move(*list);
        }
    };
    numbers("glowColor");
    if (const auto hints = object.find("renderHints"); hints != object.end() && hints->is_array()) {
        Json texts = Json::array();
        for (const Json& hint : *hints) texts.push_back(toStd(jsonTextForm(hint)));
        reduced["renderHints"] = std::move(texts);
    }
    copyAs("projectileSpecId", "projectileSpecId");
    copyAs("barrelMode", "barrelMode");
    copyAs("interruptibleBurst", "interruptibleBurst");
    copyAs("beamFireOnlyOnFullCharge", "beamFireOnlyOnFullCharge");
    copyAs("skipIdleFrameIfZeroBurstDelay", "skipIdleFrameIfZeroBurstDelay");
    for (const char* key : {"turretOffsets", "hardpointOffsets", "turretAngleOffsets", "hardpointAngleOffsets"}) {
        numbers(key);
    }
    // The one key that does not come from the file's content: the path it was read from.
    reduced["wpnFile"] = toStd(path);
    return reduced;
}

// Unlike reducedWpn(), this stores null for a sprite, size, center or missileType that is absent.
// The behavior and engine keys are there just when the file has the matching spec object, so a
// reader must allow for both a missing key and a null.
Json missileProjectile(const Json& object) {
    Json missile = Json::object();
    missile["sprite"] = nullptr;
    if (const auto sprite = object.find("sprite"); sprite != object.end() && sprite->is_string()) {
        const QString text = fromStd(sprite->get_ref<const std::string&>()).trimmed();
        if (!text.isEmpty()) missile["sprite"] = toStd(text);
    }
    for (const char* key : {"size", "center"}) {
        const auto found = object.find(key);
        std::optional<Json> list = found == object.end() ? std::nullopt : weaponNumberList(*found);
        missile[key] = list ? std::move(*list) : Json(nullptr);
    }
    const auto missileType = object.find("missileType");
    missile["missileType"] =
        missileType == object.end() || missileType->is_null() ? Json(nullptr) : Json(toStd(jsonTextForm(*missileType)));
    if (const auto behavior = object.find("behaviorSpec"); behavior != object.end() && behavior->is_object()) {
        missile["behaviorDamage"] = optionalNumberToJson(missileNumber(*behavior, "damage"));
        missile["behaviorEmp"] = optionalNumberToJson(missileNumber(*behavior, "emp"));
        const auto shots = missileNumber(*behavior, "numShots");
        // Casting NaN or an infinity to an integer is undefined, so such a count throws, and
        // indexMissileProjectiles() then drops the whole projectile. A finite count is cut towards
        // zero: 2.9 gives 2.
        if (shots && !std::isfinite(*shots)) throw HalyxException(QStringLiteral("numShots is no whole number"));
        missile["behaviorNumShots"] = shots ? Json(static_cast<std::int64_t>(std::trunc(*shots))) : Json(nullptr);
        missile["behaviorHitpoints"] = optionalNumberToJson(missileNumber(*behavior, "hitpoints"));
    }
    if (const auto engine = object.find("engineSpec"); engine != object.end() && engine->is_object()) {
        missile["engineAcc"] = optionalNumberToJson(missileNumber(*engine, "acc"));
        missile["engineTurnRate"] = optionalNumberToJson(missileNumber(*engine, "turnRate"));
    }
    return missile;
}

// Absent and null both give none, but a value of another type throws. In indexMissileProjectiles()
// the first two and the last all end with the file being left out.
std::optional<QString> optionalTextOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw HalyxException(QStringLiteral("not text"));
    return fromStd(found->get_ref<const std::string&>());
}

// Fills `rows`, `csvFilePath` and the messages in place. A source without the CSV gets an info
// message and leaves both untouched; a CSV that cannot be read or holds no cells gets an error.
void scanWeaponRows(const QString& folder, const QString& label, ParseRecorder& recorder, QList<Json>& rows,
                    std::optional<QString>& csvFilePath, WeaponScanResult& result) {
    const QString csv = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("data/weapons/weapon_data.csv")));
    const QString fileText = QStringLiteral("File: '") + csv + QLatin1Char('\'');
    if (!QFileInfo(csv).isFile()) {
        result.infos.append(QStringLiteral("[%1] Weapons CSV file not found at %2").arg(label, fileText));
        return;
    }
    recorder.file(csv);
    // Set before the read, so the payload can name the CSV even when reading it fails.
    csvFilePath = csv;
    QString text;
    try {
        text = readAsStringUtf8OrLatin1(csv);
    } catch (const std::exception& error) {
        result.errors.append(
            QStringLiteral("[%1] Failed to read file at %2: %3").arg(label, fileText, weaponErrorText(error)));
    }
    QList<QStringList> cells;
    // After a failed read the text is still empty, so the parse is skipped and the empty-file
    // message below follows the read error.
    if (!text.isEmpty()) {
        const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text);
        cells = CsvJsonParsingUtils::tryParseCsv(stripped.text, result.errors, fileText, label);
    }
    if (cells.isEmpty()) {
        result.errors.append(QStringLiteral("[%1] Empty weapons CSV file at %2").arg(label, fileText));
        return;
    }
    QStringList headers;
    headers.reserve(cells.first().size());
    // Column names are matched without regard to case or outer blanks: " OPs " becomes "ops".
    for (const QString& cell : cells.first()) headers.append(cell.trimmed().toLower());
    // The first record is the header and `cells` is not empty here, so the count cannot go below
    // zero. A file with just a header gives no rows and no error.
    rows.reserve(cells.size() - 1);
    for (qsizetype index = 1; index < cells.size(); ++index) {
        rows.append(CsvJsonParsingUtils::rowToTypedMap(cells[index], headers));
    }
}

}  // namespace

std::optional<Json> weaponNumberList(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    Json numbers = Json::array();
    for (const Json& element : value) {
        if (element.is_number()) {
            numbers.push_back(element.get<double>());
        } else if (const auto number = numberOfText(jsonTextForm(element))) {
            numbers.push_back(*number);
        }
    }
    // [1, "2.5", "x"] gives [1.0, 2.5], and ["x"] gives none. Entries after a dropped one move up,
    // so positions in the result can differ from those in the file.
    if (numbers.empty()) return std::nullopt;
    return numbers;
}

Json indexMissileProjectiles(const QString& folder, ParseRecorder& recorder) {
    Json projectiles = Json::object();
    const QDir base(folder);
    for (const char* sub : {"data/weapons", "data/shipsystems/proj"}) {
        for (const QString& path : weaponListing(base.filePath(QString::fromLatin1(sub)), true, recorder)) {
            // The listing holds whatever lies below the folder, so the ending is checked first and
            // isFile() then rules out a folder with such a name.
            if (!path.endsWith(QLatin1String(".proj")) || !QFileInfo(path).isFile()) continue;
            try {
                const Json object = readWeaponJsonFile(path, recorder);
                const auto id = optionalTextOf(object, "id");
                const auto specClass = optionalTextOf(object, "specClass");
                if (!id || !specClass || specClass->toLower() != QLatin1String("missile")) continue;
                // A later file with the same id replaces an earlier one. Files below
                // "data/shipsystems/proj" therefore win over those below "data/weapons", and
                // within one listing the last in sorted order wins.
                projectiles[toStd(*id)] = missileProjectile(object);
            } catch (const std::exception&) {
                // A projectile the game cannot read either: the weapon shows without its missile.
            }
        }
    }
    return projectiles;
}

WeaponScanResult scanWeaponsFolder(const QString& folder, const QString& sourceKey, const QString& label,
                                   ParseRecorder& recorder) {
    WeaponScanResult result;
    const QDir base(folder);
    QStringList wpnPaths;
    bool anyFolder = false;
    for (const char* sub : {"data/weapons", "data/shipsystems/wpn"}) {
        const QString path = base.filePath(QString::fromLatin1(sub));
        anyFolder = anyFolder || QFileInfo(path).isDir();
        // Both folders are listed before the check below, so the recorder hears of both even when
        // neither exists.
        wpnPaths.append(weaponListing(path, false, recorder));
    }
    if (!anyFolder) {
        result.infos.append(QStringLiteral("[%1] No weapon folders under %2").arg(label, folder));
        return result;
    }
    WeaponsRawData raw;
    raw.missileProjectiles = indexMissileProjectiles(folder, recorder);
    for (const QString& path : wpnPaths) {
        if (!path.endsWith(QLatin1String(".wpn")) || !QFileInfo(path).isFile()) continue;
        try {
            const Json object = readWeaponJsonFile(path, recorder);
            Json reduced = reducedWpn(object, path);
            if (!reduced.contains("id")) {
                result.errors.append(QStringLiteral("[%1] .wpn file %2 missing \"id\" field").arg(label, path));
                continue;
            }
            const QFileInfo info(path);
            // The key is the parent folder's name plus the file name, such as "weapons/a.wpn" and
            // "wpn/a.wpn", so files of the same name in the two folders do not replace each other.
            raw.wpnFiles[toStd(info.dir().dirName() + QLatin1Char('/') + info.fileName())] = std::move(reduced);
        } catch (const std::exception& error) {
            result.errors.append(
                QStringLiteral("[%1] Failed to parse .wpn file %2: %3").arg(label, path, weaponErrorText(error)));
        }
    }
    std::optional<QString> csvFilePath;
    scanWeaponRows(folder, label, recorder, raw.rows, csvFilePath, result);
    // Missile projectiles alone make no payload: without a row or a ".wpn" file there is no weapon
    // to attach them to.
    if (raw.rows.isEmpty() && raw.wpnFiles.empty()) return result;
    // The file may have gone since it was read; the payload then names no CSV path but keeps the
    // rows.
    if (csvFilePath && !QFileInfo(*csvFilePath).isFile()) csvFilePath.reset();
    result.payload = WeaponsCachePayload{sourceKey, csvFilePath, squeeze(encodeWeaponsRawData(raw))};
    return result;
}
