/*
 * Converts weapon data to and from MessagePack, in two layers. The inner layer holds the rows,
 * ".wpn" files and missile projectiles; the outer one wraps those bytes with the source key and
 * CSV path. Encoding the outer layer unpacks the raw data and decoding packs it again, so it is
 * compressed in memory and plain inside the encoded map. The decoders check shape as they read and
 * throw on a mismatch.
 */
#include "weapon_viewer/models/weapons_cache_payload.h"

#include "compression/squeeze.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/store/msgpack.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <utility>

namespace {

[[noreturn]] void failWeaponsPayload(const QString& problem) { throw HalyxException(problem); }

// A map whose every value is a map, moved out of the decoded data; absent is empty.
Json takeOptionalMapOfMaps(Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end()) return Json::object();
    // The value is moved, not copied, so each key can be taken from the map only once.
    Json value = std::move(*found);
    if (!value.is_object()) failWeaponsPayload(QStringLiteral("%1 is not a map").arg(QString::fromLatin1(key)));
    // One entry of the wrong type rejects the whole map; nothing is skipped or repaired.
    for (const auto& [entryKey, entry] : value.items()) {
        if (!entry.is_object()) {
            failWeaponsPayload(
                QStringLiteral("%1 holds %2, which is not a map").arg(QString::fromLatin1(key), fromStd(entryKey)));
        }
    }
    return value;
}

}  // namespace

QByteArray encodeWeaponsRawData(const WeaponsRawData& data) {
    Json map = Json::object();
    map["rows"] = Json::array();
    for (const Json& row : data.rows) map["rows"].push_back(row);
    map["wpnFiles"] = data.wpnFiles;
    map["missileProjectiles"] = data.missileProjectiles;
    return encodeMsgpack(map);
}

WeaponsRawData decodeWeaponsRawData(const QByteArray& bytes) {
    // Our own encoding has text keys only: the values go to the records as they are.
    return weaponsRawDataFromMap(decodeMsgpack(bytes));
}

// Takes the map by value because its contents are moved out. A caller that no longer needs its map
// can move it in and avoid a deep copy.
WeaponsRawData weaponsRawDataFromMap(Json map) {
    if (!map.is_object()) failWeaponsPayload(QStringLiteral("the weapons raw data is not a map"));
    WeaponsRawData data;
    const auto rows = map.find("rows");
    // Unlike the two maps below, the rows are required: a missing list is an error, though an
    // empty one is accepted.
    if (rows == map.end() || !rows->is_array()) failWeaponsPayload(QStringLiteral("rows is not a list"));
    data.rows.reserve(static_cast<qsizetype>(rows->size()));
    for (Json& row : *rows) {
        if (!row.is_object()) failWeaponsPayload(QStringLiteral("a row is not a map"));
        data.rows.append(std::move(row));
    }
    data.wpnFiles = takeOptionalMapOfMaps(map, "wpnFiles");
    data.missileProjectiles = takeOptionalMapOfMaps(map, "missileProjectiles");
    return data;
}

QByteArray encodeWeaponsPayload(const WeaponsCachePayload& payload) {
    Json map = Json::object();
    map["sourceKey"] = toStd(payload.sourceKey);
    map["csvFilePath"] = optionalTextToJson(payload.csvFilePath);
    const QByteArray raw = unsqueeze(payload.rawData);
    // Stored as MessagePack binary, not as a string, because the decoder accepts only a binary
    // value here.
    map["rawData"] = Json::binary(std::vector<std::uint8_t>(raw.cbegin(), raw.cend()));
    return encodeMsgpack(map);
}

WeaponsCachePayload decodeWeaponsPayload(const QByteArray& bytes) {
    using Notifier = CachedStreamListNotifier<WeaponsCachePayload, WeaponsCachePayload>;
    const Json map = decodeMsgpack(bytes);
    if (!map.is_object()) failWeaponsPayload(QStringLiteral("the weapons payload is not a map"));
    const auto raw = map.find("rawData");
    QByteArray rawBytes;
    // A missing or differently typed value leaves rawBytes empty, and the check below then judges
    // the empty array.
    if (raw != map.end() && raw->is_binary()) {
        const auto& binary = raw->get_binary();
        rawBytes = QByteArray(reinterpret_cast<const char*>(binary.data()), static_cast<qsizetype>(binary.size()));
    }
    // Runs while the bytes are still plain; after squeeze() they no longer begin with the map. The
    // rows inside are checked only when decodeWeaponsRawData reads them.
    if (!Notifier::startsWithMsgpackMap(rawBytes)) failWeaponsPayload(QStringLiteral("rawData is not a msgpack map"));
    const auto sourceKey = map.find("sourceKey");
    if (sourceKey == map.end() || !sourceKey->is_string()) failWeaponsPayload(QStringLiteral("sourceKey is not text"));
    WeaponsCachePayload payload;
    payload.sourceKey = fromStd(sourceKey->get_ref<const std::string&>());
    // A missing key and an explicit null both mean no path; any other type that is not text is an
    // error.
    if (const auto csv = map.find("csvFilePath"); csv != map.end() && !csv->is_null()) {
        if (!csv->is_string()) failWeaponsPayload(QStringLiteral("csvFilePath is not text"));
        payload.csvFilePath = fromStd(csv->get_ref<const std::string&>());
    }
    payload.rawData = squeeze(rawBytes);
    return payload;
}
