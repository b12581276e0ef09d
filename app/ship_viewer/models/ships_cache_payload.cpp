/*
 * Turns the ships domain's data into MessagePack and back on two levels: the raw data map, and the
 * cache payload that carries that map as one nested binary value. The raw data has two decoding
 * routes that both end in shipsRawDataOf, which checks the shapes. The plain route decodes
 * everything into a tree, while the keeping route walks the bytes and leaves weapon slot lists,
 * and on request plain rows, undecoded. When the walk meets a form it does not handle, it starts
 * over with the plain route, so that route decides on acceptance and messages.
 */
#include "ship_viewer/models/ships_cache_payload.h"

#include "compression/squeeze.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/store/msgpack.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Being noreturn matters to the callers: they use an iterator or value right after the check,
// which holds only because this call never comes back.
[[noreturn]] void failShipsPayload(const QString& problem) { throw HalyxException(problem); }

const Json& shipsPayloadEntry(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end()) failShipsPayload(QStringLiteral("%1 is missing").arg(QString::fromLatin1(key)));
    return *found;
}

// The cast is sound because the map passed in is itself not const; only the lookup went through a
// const reference.
Json& shipsPayloadEntry(Json& map, const char* key) {
    return const_cast<Json&>(shipsPayloadEntry(std::as_const(map), key));
}

// Moved out of the decoded map, which serves the decoding alone.
Json takeMapOfMaps(Json& map, const char* key) {
    // The move leaves a null under the key, so each key can be taken once: a second take would
    // find the entry but fail it as not a map.
    Json value = std::move(shipsPayloadEntry(map, key));
    if (!value.is_object()) failShipsPayload(QStringLiteral("%1 is not a map").arg(QString::fromLatin1(key)));
    for (const auto& [entryKey, entry] : value.items()) {
        if (!entry.is_object()) {
            failShipsPayload(
                QStringLiteral("%1 holds %2, which is not a map").arg(QString::fromLatin1(key), fromStd(entryKey)));
        }
    }
    return value;
}

// Copies the bytes, so the result may outlive the value. get_binary throws on any other type, so
// is_binary has to be checked first.
QByteArray bytesOfBinary(const Json& value) {
    const auto& binary = value.get_binary();
    return QByteArray(reinterpret_cast<const char*>(binary.data()), static_cast<qsizetype>(binary.size()));
}

}  // namespace

QByteArray encodeShipsRawData(const ShipsRawData& data) {
    Json map = Json::object();
    // Set before the loop so that no rows still gives an empty list. Without it the key would be
    // absent, and the decoding rejects a map that lacks any of the three entries.
    map["rows"] = Json::array();
    for (const Json& row : data.rows) map["rows"].push_back(row);
    map["shipFiles"] = data.shipFiles;
    map["skinFiles"] = data.skinFiles;
    return encodeMsgpack(map);
}

namespace {

// Uses up the map: rows and files are moved out, not copied. Rows keep their order, which the kept
// row views rely on, as they are matched to rows by index.
ShipsRawData shipsRawDataOf(Json& map) {
    if (!map.is_object()) failShipsPayload(QStringLiteral("the ships raw data is not a map"));
    ShipsRawData data;
    Json& rows = shipsPayloadEntry(map, "rows");
    if (!rows.is_array()) failShipsPayload(QStringLiteral("rows is not a list"));
    data.rows.reserve(static_cast<qsizetype>(rows.size()));
    for (Json& row : rows) {
        if (!row.is_object()) failShipsPayload(QStringLiteral("a row is not a map"));
        data.rows.append(std::move(row));
    }
    data.shipFiles = takeMapOfMaps(map, "shipFiles");
    data.skinFiles = takeMapOfMaps(map, "skinFiles");
    return data;
}

// A map's entries appended in order, a repeated key keeping its first place and taking the
// later value, as decodeMsgpack keeps them.
class ShipsMapBuilder {
public:
    // Setting a=1, b=2, a=3 gives a=3, b=2: the second "a" is found at position 0 and only its
    // value is replaced.
    void set(std::string key, Json value) {
        const auto found = positions_.find(key);
        if (found != positions_.end()) {
            entries()[found->second].second = std::move(value);
            return;
        }
        // The index entry comes first because it needs the key before it is moved away and the
        // size before the append, which is the new entry's position.
        positions_.emplace(key, entries().size());
        entries().emplace_back(std::move(key), std::move(value));
    }
    // Leaves the positions pointing into a map that is gone, so a builder is finished after this
    // call.
    Json take() { return std::move(map_); }

private:
    // Reaches the plain sequence beneath the ordered object, so entries can be appended without
    // the object's own search for the key. Uniqueness of keys therefore rests on positions_ alone.
    Json::object_t::Container& entries() {
        return static_cast<Json::object_t::Container&>(map_.get_ref<Json::object_t&>());
    }
    Json map_ = Json::object();
    std::unordered_map<std::string, std::size_t> positions_;
};

// Thrown when the bytes hold a form the slot-keeping reading leaves to decodeShipsRawData.
struct ShipsPlainDecodingNeeded {};

// One ".ship" object at `enclosing` containers deep; its "weaponSlots" list of maps as its bytes.
Json readShipFileKeepingSlots(MsgpackReader& reader, int enclosing) {
    // With `enclosing` 2 (the outer map and "shipFiles"), a value of this file lies 3 containers
    // deep and a single slot 4, as the file and its slot list are added.
    if (!reader.nextIsMap()) throw ShipsPlainDecodingNeeded{};
    const std::size_t count = reader.mapHeader();
    ShipsMapBuilder file;
    for (std::size_t i = 0; i < count; ++i) {
        if (!reader.nextIsString()) throw ShipsPlainDecodingNeeded{};
        std::string key(reader.string());
        // A "weaponSlots" that is no list is decoded like any other value.
        if (key != "weaponSlots" || !reader.nextIsArray()) {
            file.set(std::move(key), reader.value(enclosing + 1));
            continue;
        }
        // Taken before the header is read, so that the kept bytes include it and form a complete
        // MessagePack list that can be decoded alone.
        const std::size_t start = reader.position();
        const std::size_t slotCount = reader.arrayHeader();
        bool allMaps = true;
        // Goes on after an element that is no map, since the reader must pass the whole list to
        // reach the file's next key. An empty list counts as all maps and is kept as bytes.
        for (std::size_t slot = 0; slot < slotCount; ++slot) {
            allMaps = allMaps && reader.nextIsMap();
            reader.skip(enclosing + 2);
        }
        const std::string_view bytes = reader.bytesFrom(start);
        if (allMaps) {
            // The bytes are copied, so the slots, unlike kept rows, do not depend on the input
            // staying alive.
            file.set(std::move(key), Json::binary(std::vector<std::uint8_t>(bytes.cbegin(), bytes.cend())));
        } else {
            file.set(std::move(key), decodeMsgpack(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))));
        }
    }
    return file.take();
}

// A row the build reads straight from its bytes: a map of text keys without capitals, each
// value a plain one, so its decoded form holds nothing the straight reading could miss. `id`
// gets the value of its "id" entry; a repeated key keeps the later value, as the decoding does.
bool isPlainShipRow(MsgpackReader& row, std::optional<Json>& id) {
    // On false the reader stands somewhere inside the row and `id` may already be set, so the
    // caller must discard both.
    if (!row.nextIsMap()) return false;
    const std::size_t count = row.mapHeader();
    for (std::size_t i = 0; i < count; ++i) {
        if (!row.nextIsString()) return false;
        const std::string_view key = row.string();
        for (const char c : key) {
            // The cast is needed where char is signed: the byte 0xC3 would be -61 there and pass
            // as ASCII, while unsigned it is 195 and is refused.
            if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
        }
        const std::uint8_t type = row.peekType();
        // The three codes are MessagePack's nil, false and true. Lists, maps, binary and extension
        // values make the row not plain.
        if (type != 0xc0 && type != 0xc2 && type != 0xc3 && !row.nextIsNumber() && !row.nextIsString()) return false;
        if (key == "id") {
            id = row.value(3);
        } else {
            row.skip(3);
        }
    }
    return true;
}

// The "rows" list at two containers deep, each plain row as its "id" alone with its bytes kept.
Json readShipRowsKeepingPlain(MsgpackReader& reader, std::vector<std::string_view>& keptRows) {
    const std::size_t count = reader.arrayHeader();
    Json rows = Json::array();
    // One view per row, so indexes match `rows`; a row decoded whole leaves its view empty.
    std::vector<std::string_view> kept(count);
    bool anyKept = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = reader.position();
        // Skipping first finds where the row ends. The row is then examined by readers of its own,
        // so a probe that stops halfway does not disturb this one.
        reader.skip(2);
        const std::string_view bytes = reader.bytesFrom(start);
        const QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        MsgpackReader probe(view);
        std::optional<Json> id;
        if (isPlainShipRow(probe, id)) {
            // Stays an empty map when the row has no "id", because shipsRawDataOf demands a map
            // for each row.
            Json skeleton = Json::object();
            if (id) skeleton["id"] = std::move(*id);
            rows.push_back(std::move(skeleton));
            kept[i] = bytes;
            anyKept = true;
        } else {
            // Starts afresh, as the probe may have stopped in the middle of the row.
            MsgpackReader row(view);
            rows.push_back(row.value(2));
        }
    }
    if (!anyKept) kept.clear();
    // Replaces earlier views as a whole. If "rows" is repeated, the builder also takes the later
    // list, so rows and views stay in step.
    keptRows = std::move(kept);
    return rows;
}

}  // namespace

Json shipWeaponSlotsAsJson(const Json& slotList) {
    if (!slotList.is_binary()) return slotList;
    const auto& bytes = slotList.get_binary();
    // fromRawData makes no copy; the bytes belong to `slotList`, which outlives the call.
    return decodeMsgpack(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

ShipsRawData decodeShipsRawData(const QByteArray& bytes) {
    // Not run through normalizeForMapper: our own encoding has text keys only, and a JSON
    // value keeps a copy of each text whatever pool it came from. The records built from the
    // data share their texts; interning here would cost a second copy of every value, and
    // would tie the decoding to one thread's pools.
    Json map = decodeMsgpack(bytes);
    return shipsRawDataOf(map);
}

ShipsRawData decodeShipsRawDataKeepingSlots(const QByteArray& bytes, std::vector<std::string_view>* keptRows) {
    if (keptRows) keptRows->clear();
    try {
        MsgpackReader reader(bytes);
        if (!reader.nextIsMap()) throw ShipsPlainDecodingNeeded{};
        const std::size_t count = reader.mapHeader();
        ShipsMapBuilder map;
        for (std::size_t i = 0; i < count; ++i) {
            if (!reader.nextIsString()) throw ShipsPlainDecodingNeeded{};
            std::string key(reader.string());
            if (keptRows && key == "rows" && reader.nextIsArray()) {
                map.set(std::move(key), readShipRowsKeepingPlain(reader, *keptRows));
                continue;
            }
            if (key != "shipFiles" || !reader.nextIsMap()) {
                // Takes "skinFiles", unknown keys, and "rows" when no views are wanted. Unknown
                // keys are decoded but shipsRawDataOf does not look at them.
                map.set(std::move(key), reader.value(1));
                continue;
            }
            const std::size_t files = reader.mapHeader();
            ShipsMapBuilder byName;
            for (std::size_t file = 0; file < files; ++file) {
                if (!reader.nextIsString()) throw ShipsPlainDecodingNeeded{};
                std::string name(reader.string());
                byName.set(std::move(name), readShipFileKeepingSlots(reader, 2));
            }
            map.set(std::move(key), byName.take());
        }
        reader.expectEnd();
        Json decoded = map.take();
        // Passes the same checks as the plain route, which ask only that each file and row is a
        // map and so do not notice the binary slot lists.
        return shipsRawDataOf(decoded);
    } catch (const ShipsPlainDecodingNeeded&) {
        // Keys that are no texts, or a file that is no map: the plain decoding decides.
        if (keptRows) keptRows->clear();
        // Decodes all bytes from the start and uses nothing of the half-built map. The views are
        // cleared first, since every row now comes whole.
        return decodeShipsRawData(bytes);
    } catch (const MsgpackException&) {
        // Malformed bytes fail with the plain decoding's own message.
        if (keptRows) keptRows->clear();
        return decodeShipsRawData(bytes);
    }
}

ShipsRawData decodeShipsRawDataKeepingSlots(const QByteArray& bytes) {
    return decodeShipsRawDataKeepingSlots(bytes, nullptr);
}

QByteArray encodeShipsPayload(const ShipsCachePayload& payload) {
    Json map = Json::object();
    map["sourceKey"] = toStd(payload.sourceKey);
    map["csvFilePath"] = optionalTextToJson(payload.csvFilePath);
    Json variants = Json::object();
    for (auto it = payload.moduleVariants.cbegin(); it != payload.moduleVariants.cend(); ++it) {
        variants[toStd(it.key())] = toJson(it.value());
    }
    map["moduleVariants"] = std::move(variants);
    Json hulls = Json::object();
    for (auto it = payload.hullIdMap.cbegin(); it != payload.hullIdMap.cend(); ++it) {
        hulls[toStd(it.key())] = toStd(it.value());
    }
    map["hullIdMap"] = std::move(hulls);
    const QByteArray raw = unsqueeze(payload.rawData);
    // Stored as a binary value, not as a nested map, so the payload can be decoded without
    // decoding the raw data inside it.
    map["rawData"] = Json::binary(std::vector<std::uint8_t>(raw.cbegin(), raw.cend()));
    return encodeMsgpack(map);
}

ShipsCachePayload decodeShipsPayload(const QByteArray& bytes) {
    using Notifier = CachedStreamListNotifier<ShipsCachePayload, ShipsCachePayload>;
    const Json map = decodeMsgpack(bytes);
    if (!map.is_object()) failShipsPayload(QStringLiteral("the ships payload is not a map"));
    ShipsCachePayload payload;
    const Json& variants = shipsPayloadEntry(map, "moduleVariants");
    if (!variants.is_object()) failShipsPayload(QStringLiteral("moduleVariants is not a map"));
    for (const auto& [key, value] : variants.items()) {
        payload.moduleVariants.insert(fromStd(key), ShipVariant::fromJson(Notifier::normalizeForMapper(value)));
    }
    const Json& hulls = shipsPayloadEntry(map, "hullIdMap");
    if (!hulls.is_object()) failShipsPayload(QStringLiteral("hullIdMap is not a map"));
    // Hull ids go through jsonTextForm with no type check here, unlike "sourceKey", which must be
    // text.
    for (const auto& [key, value] : hulls.items()) payload.hullIdMap.insert(fromStd(key), jsonTextForm(value));
    const Json& raw = shipsPayloadEntry(map, "rawData");
    // The type test has to come first, as bytesOfBinary works on binary values only. The raw data
    // is not decoded here, so a wrong shape further inside shows when the list is built.
    if (!raw.is_binary() || !Notifier::startsWithMsgpackMap(bytesOfBinary(raw))) {
        failShipsPayload(QStringLiteral("rawData is not a msgpack map"));
    }
    const Json& sourceKey = shipsPayloadEntry(map, "sourceKey");
    if (!sourceKey.is_string()) failShipsPayload(QStringLiteral("sourceKey is not text"));
    payload.sourceKey = fromStd(sourceKey.get_ref<const std::string&>());
    const Json& csvFilePath = shipsPayloadEntry(map, "csvFilePath");
    // The key must be present even without a path: null means none, while a missing key fails in
    // the lookup.
    if (!csvFilePath.is_null() && !csvFilePath.is_string()) failShipsPayload(QStringLiteral("csvFilePath is not text"));
    if (csvFilePath.is_string()) payload.csvFilePath = fromStd(csvFilePath.get_ref<const std::string&>());
    // Compressed after the last check, so a rejected payload does not cost a compression.
    payload.rawData = squeeze(bytesOfBinary(raw));
    return payload;
}
