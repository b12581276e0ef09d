/*
 * Keeps a mod's images as parallel columns, works out their texture bytes, and converts them to
 * and from JSON and MessagePack. Typed rows, row maps, column maps and MessagePack bytes all end
 * in withPaths, which splits the paths into a shared prefix and suffixes and seals the columns in
 * a const block. The MessagePack reader takes one strict form and throws MsgpackException on
 * others, while the JSON readers accept more forms and throw RecordMappingException. VramMod works
 * out its sizes and its size order on first use, so its images have to be final before the first
 * question about them.
 */
#include "vram_estimator/vram_mod.h"

#include "utils/json/record_mapping.h"
#include "utils/store/msgpack.h"
#include "vram_estimator/graphics_lib_config.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <bit>

namespace {

// Past the widest side a reader accepts, a stored side can only come from a damaged cache.
constexpr qint64 widestStoredSide = 65536;

// Does not return, so callers use the checked value straight after the call without another
// branch.
[[noreturn]] void failImageTable(const QString& problem) {
    throw RecordMappingException(QStringLiteral("ModImageTable: ") + problem);
}

// A missing key and a value of another type fail alike. The result refers into `map`, which has to
// outlive it.
const Json& imageTableList(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_array())
        failImageTable(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
    return *found;
}

// A column that is absent, null or of another type gives a null pointer, so it reads as left out
// instead of failing the table. The pointer refers into `map`.
const Json* optionalImageTableList(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && found->is_array() ? &*found : nullptr;
}

// Reads the first `rows` values. A longer list passes and its surplus is ignored: four heights for
// three paths give the first three. A float such as 512.0 fails, because is_number_integer is
// false for it.
QList<qint64> imageTableIntegers(const Json& map, const char* key, qsizetype rows) {
    const Json& list = imageTableList(map, key);
    if (qsizetype(list.size()) < rows)
        failImageTable(QStringLiteral("\"%1\" is shorter than \"filePaths\"").arg(QLatin1String(key)));
    QList<qint64> values;
    values.reserve(rows);
    for (qsizetype i = 0; i < rows; ++i) {
        const Json& value = list[std::size_t(i)];
        if (!value.is_number_integer())
            failImageTable(QStringLiteral("\"%1\" holds a value that is no whole number").arg(QLatin1String(key)));
        values.append(value.get<qint64>());
    }
    return values;
}

// Checks a lower bound, as imageTableIntegers does. fromColumnar indexes these lists by row
// without a further check, so a short list has to be stopped here.
const Json& requireImageListLength(const Json& list, const char* key, qsizetype rows) {
    if (qsizetype(list.size()) < rows)
        failImageTable(QStringLiteral("\"%1\" is shorter than \"filePaths\"").arg(QLatin1String(key)));
    return list;
}

// An empty list becomes no attribution, so later code can go by has_value alone. Elements that are
// not text are kept in their text form instead of failing the table.
std::optional<QStringList> attributionFrom(const Json& value) {
    if (!value.is_array() || value.empty()) return std::nullopt;
    QStringList texts;
    texts.reserve(qsizetype(value.size()));
    for (const Json& element : value) texts.append(jsonTextForm(element));
    return shareAttribution(texts);
}

// No attribution gives null instead of nothing, which keeps the entry at its row when the caller
// builds a column.
Json attributionJson(const std::optional<QStringList>& attribution) {
    if (!attribution) return Json(nullptr);
    Json list = Json::array();
    for (const QString& text : *attribution) list.push_back(toStd(text));
    return list;
}

// Null, which fromJson passes for an absent key, counts as a texture, and so does any other value
// that is not text.
ImageType imageTypeNamed(const Json& value) {
    return value.is_string() ? enumFromName<ImageType>(fromStd(value.get<std::string>())) : ImageType::texture;
}

// A value that cannot be decoded gives no map type, and the image then counts as an ordinary one
// in the sizes. MapTypeCodec fails the record on the same value.
std::optional<MapType> mapTypeNamed(const Json& value) { return tryDecodeEnum<MapType>(value); }

Json mapTypeJson(const std::optional<MapType>& type) { return type ? encodeEnum(*type) : Json(nullptr); }

// A missing key and a float fail alike; the whole numbers of a row have no default to fall back
// on.
qint64 rowInteger(const Json& row, const char* key) {
    const auto found = row.find(key);
    if (found == row.end() || !found->is_number_integer()) {
        failImageTable(QStringLiteral("row key \"%1\" is missing or no whole number").arg(QLatin1String(key)));
    }
    return found->get<qint64>();
}

// A MapType by its exact name; any other text fails the record.
struct MapTypeCodec {
    static constexpr bool required = true;
    static MapType read(const JsonRecordReader& reader, const char* key) {
        const std::optional<MapType> type = tryDecodeEnum<MapType>(reader.value(key));
        // The dereference that follows relies on fail not returning.
        if (!type) reader.fail(key, QStringLiteral("unknown map type ") + jsonTextForm(reader.value(key)));
        return *type;
    }
    static Json write(MapType type) { return encodeEnum(type); }
    static QString text(MapType type) { return enumName(type); }
};

// Connects the tables to the record fields through ModImageTableHook, so a field takes each form
// the hook takes. The text form gives the row count instead of the rows, which keeps
// VramMod::toString short for mods with many images.
struct ImageTableCodec {
    static ModImageTable read(const JsonRecordReader& reader, const char* key) {
        return ModImageTableHook::read(reader.value(key));
    }
    static Json write(const ModImageTable& table) { return ModImageTableHook::write(table); }
    static QString text(const ModImageTable& table) {
        return QStringLiteral("ModImageTable(%1 rows)").arg(table.size());
    }
};

// One list of key, member and codec serves both readFields and writeFields, so a field added here
// is read and written under the same key.
struct GraphicsLibInfoFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("id", &GraphicsLibInfo::id, RequiredTextCodec{});
        visit("mapType", &GraphicsLibInfo::mapType, MapTypeCodec{});
        visit("relativeFilePath", &GraphicsLibInfo::relativeFilePath, RequiredTextCodec{});
    }
};

// Besides reading and writing, this list also gives VramCheckerMod::toString its text.
struct VramCheckerModFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("modInfo", &VramCheckerMod::modInfo, Required<RecordCodec<ModInfo>>{});
        visit("modFolder", &VramCheckerMod::modFolder, RequiredTextCodec{});
    }
};

// Drives JSON, the text form and the MessagePack writer, whose keys come out in this order.
// writeMsgpack recognises the tables by the exact codec types Required<ImageTableCodec> and
// Optional<ImageTableCodec>; a table under another wrapper would take its slower branch through
// Json.
struct VramModFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("info", &VramMod::info, Required<RecordCodec<VramCheckerMod>>{});
        visit("isEnabled", &VramMod::isEnabled, Required<StrictBoolCodec>{});
        visit("images", &VramMod::images, Required<ImageTableCodec>{});
        visit("graphicsLibEntries", &VramMod::graphicsLibEntries, Optional<RecordListCodec<GraphicsLibInfo>>{});
        visit("unreferencedImages", &VramMod::unreferencedImages, Optional<ImageTableCodec>{});
        visit("scannedAt", &VramMod::scannedAt, Optional<StoredTimeCodec>{});
    }
};

}  // namespace

qint64 nextPowerOfTwo(qint64 n) {
    // Catches zero and negative numbers too, which the cast to unsigned below would turn into huge
    // ones. Beyond that 3 gives 4, 1024 stays 1024 and 1025 gives 2048.
    if (n <= 2) return 2;
    return qint64(std::bit_ceil(quint64(n)));
}

// Counts four bytes a pixel. With both sides up to 1024 the halved levels down to 1x1 are added:
// 4x2 gives 32 + 8 + 4 = 44. With a larger side the full size counts alone: 2048x1024 gives
// 8388608.
qint64 textureBytesUsed(qint64 width, qint64 height, ImageType type) {
    // Sides outside 1 to 65536 count as nothing. The upper bound also keeps the product small:
    // 65536 * 65536 * 4 is 2^34, far inside qint64.
    if (width < 1 || height < 1 || width > widestStoredSide || height > widestStoredSide) return 0;
    qint64 total = 0;
    if (width <= 1024 && height <= 1024) {
        qint64 w = width;
        qint64 h = height;
        while (true) {
            total += w * h * 4;
            if (w == 1 && h == 1) break;
            // A side that has reached 1 stays there while the other goes on halving, so 4x1 gives
            // 16 + 8 + 4 = 28. Halving it again would give 0, and the test for 1x1 would then
            // never hold. Odd sides round down, 5 to 2.
            if (w > 1) w /= 2;
            if (h > 1) h /= 2;
        }
    } else {
        total = width * height * 4;
    }
    // A background counts with what it takes beyond vanillaBackgroundBytes. One smaller than that
    // would come out negative and lower the mod's sum, hence the floor at zero below.
    if (type == ImageType::background) total -= vanillaBackgroundBytes;
    return std::max<qint64>(total, 0);
}

GraphicsLibInfo GraphicsLibInfo::fromJson(const Json& json) {
    GraphicsLibInfo info;
    readFields<GraphicsLibInfoFields>(JsonRecordReader(json, "GraphicsLibInfo"), info);
    return info;
}

QString GraphicsLibInfo::toString() const {
    return QStringLiteral("GraphicsLibInfo(id: ") + id + QStringLiteral(",mapType: ") + enumName(mapType) +
           QStringLiteral(", relativeFilePath: ") + relativeFilePath + QLatin1Char(')');
}

Json toJson(const GraphicsLibInfo& info) { return writeFields<GraphicsLibInfoFields>(info); }

// Gives "Name 1.2 (id)", or "Name (id)" for a mod without a version.
QString VramCheckerMod::formattedName() const {
    QString text = name();
    if (modInfo.version) text += QLatin1Char(' ') + modInfo.version->toString();
    return text + QStringLiteral(" (") + modInfo.id + QLatin1Char(')');
}

VramCheckerMod VramCheckerMod::fromJson(const Json& json) {
    VramCheckerMod mod;
    readFields<VramCheckerModFields>(JsonRecordReader(json, "VramCheckerMod"), mod);
    return mod;
}

QString VramCheckerMod::toString() const {
    return QStringLiteral("VramCheckerMod(") + fieldsText<VramCheckerModFields>(*this) + QLatin1Char(')');
}

Json toJson(const VramCheckerMod& mod) { return writeFields<VramCheckerModFields>(mod); }

// Strict about the path and the three whole numbers, lenient about the rest: an absent image type,
// map type, attribution or cost reads as its default.
ModImageRow ModImageRow::fromJson(const Json& json) {
    if (!json.is_object()) failImageTable(QStringLiteral("a row is no map"));
    ModImageRow row;
    const auto path = json.find("filePath");
    if (path == json.end() || !path->is_string())
        failImageTable(QStringLiteral("row key \"filePath\" is missing or no text"));
    row.filePath = fromStd(path->get<std::string>());
    row.textureHeight = rowInteger(json, "textureHeight");
    row.textureWidth = rowInteger(json, "textureWidth");
    row.bitsInAllChannelsSum = rowInteger(json, "bitsInAllChannelsSum");
    // The null fallback lets one helper deal with both an absent key and a stored null.
    row.imageType = imageTypeNamed(json.value("imageType", Json(nullptr)));
    row.graphicsLibType = mapTypeNamed(json.value("graphicsLibType", Json(nullptr)));
    row.referencedBy = attributionFrom(json.value("referencedBy", Json(nullptr)));
    const Json cost = json.value("vanillaReplacementCost", Json(nullptr));
    // A cost of another type, such as 12.5, becomes 0 here, whereas fromColumnar fails the table
    // on it.
    row.vanillaReplacementCost = cost.is_number_integer() ? cost.get<qint64>() : 0;
    return row;
}

Json toJson(const ModImageRow& row) {
    Json json = Json::object();
    json["filePath"] = toStd(row.filePath);
    json["textureHeight"] = row.textureHeight;
    json["textureWidth"] = row.textureWidth;
    json["bitsInAllChannelsSum"] = row.bitsInAllChannelsSum;
    json["imageType"] = encodeEnum(row.imageType);
    json["graphicsLibType"] = mapTypeJson(row.graphicsLibType);
    // The attribution and the cost are left out when they hold nothing, and fromJson reads their
    // absence back as the same defaults.
    if (row.referencedBy && !row.referencedBy->isEmpty()) json["referencedBy"] = attributionJson(row.referencedBy);
    if (row.vanillaReplacementCost != 0) json["vanillaReplacementCost"] = row.vanillaReplacementCost;
    return json;
}

// Finds the longest common start by shortening it path by path, then cuts it back to a folder
// boundary. "gfx/ship1.png" and "gfx/ship2.png" share "gfx/ship" and give "gfx/". With fewer than
// two paths the prefix is empty and a single path stays whole in its suffix.
QString sharedPathPrefix(const QStringList& paths) {
    if (paths.size() < 2) return {};
    qsizetype length = paths.first().size();
    for (qsizetype i = 1; i < paths.size() && length > 0; ++i) {
        const QString& path = paths.at(i);
        qsizetype same = 0;
        const qsizetype limit = std::min(length, path.size());
        while (same < limit && paths.first().at(same) == path.at(same)) ++same;
        length = same;
    }
    const QStringView common = QStringView(paths.first()).left(length);
    // The later of the two kinds of separator wins. Index 0 is a valid cut, since "/a" and "/b"
    // share "/", so just a negative index means that there is none.
    const qsizetype cut = std::max(common.lastIndexOf(u'/'), common.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : common.left(cut + 1).toString();
}

// Returns the first list stored with the same texts. QStringList shares its data between copies,
// so rows naming the same sources hold one block of memory instead of one each.
QStringList shareAttribution(const QStringList& attribution) {
    // Only grows: a run names a few hundred distinct source files at most.
    static QMutex lock;
    static QHash<QString, QStringList> shared;
    const QString key = attribution.join(QLatin1Char('\n'));
    // Held from the lookup through the insert, so two threads meeting the same new list cannot
    // both add it. The key is joined before the lock to keep the locked part short.
    const QMutexLocker locker(&lock);
    const auto found = shared.constFind(key);
    if (found != shared.constEnd()) return *found;
    shared.insert(key, attribution);
    return attribution;
}

// An empty table gets an empty block instead of a null pointer, because the methods dereference
// data_ without a check.
ModImageTable::ModImageTable() : data_(std::make_shared<const Columns>()) {}

// Fills the two path columns last. The other columns must already hold one value per path, as
// nothing here checks it and rowAt reads them all at one index. "gfx/a.png" and "gfx/b/c.png"
// become the prefix "gfx/" with the suffixes "a.png" and "b/c.png".
ModImageTable ModImageTable::withPaths(Columns columns, const QStringList& fullPaths) {
    columns.pathPrefix = sharedPathPrefix(fullPaths);
    columns.pathSuffixes.reserve(fullPaths.size());
    for (const QString& path : fullPaths) columns.pathSuffixes.append(path.mid(columns.pathPrefix.size()));
    return ModImageTable(std::make_shared<const Columns>(std::move(columns)));
}

ModImageTable ModImageTable::fromRows(const QList<ModImageRow>& rows) {
    Columns columns;
    QStringList paths;
    paths.reserve(rows.size());
    for (const ModImageRow& row : rows) {
        paths.append(row.filePath);
        columns.textureHeights.append(row.textureHeight);
        columns.textureWidths.append(row.textureWidth);
        columns.bitsInAllChannelsSums.append(row.bitsInAllChannelsSum);
        columns.imageTypes.append(row.imageType);
        columns.graphicsLibTypes.append(row.graphicsLibType);
        // An empty list is stored as none, as attributionFrom does, so tables built from rows and
        // from JSON compare equal and toColumnar does not write a column of empty lists.
        columns.referencedBys.append(row.referencedBy && !row.referencedBy->isEmpty()
                                         ? std::optional<QStringList>(shareAttribution(*row.referencedBy))
                                         : std::nullopt);
        columns.vanillaReplacementCosts.append(row.vanillaReplacementCost);
    }
    return withPaths(std::move(columns), paths);
}

// Converts all rows before building the table, so one bad row fails the whole of it and no partial
// table comes out.
ModImageTable ModImageTable::fromRowMaps(const Json& rows) {
    if (!rows.is_array()) failImageTable(QStringLiteral("the rows are no list"));
    QList<ModImageRow> typed;
    typed.reserve(qsizetype(rows.size()));
    for (const Json& row : rows) typed.append(ModImageRow::fromJson(row));
    return fromRows(typed);
}

// The length of "filePaths" sets the row count, and the other lists must reach it. The
// attributions and the costs may be missing; the remaining five columns are required.
ModImageTable ModImageTable::fromColumnar(const Json& map) {
    if (!map.is_object()) failImageTable(QStringLiteral("the columns are no map"));
    const Json& pathList = imageTableList(map, "filePaths");
    const auto rows = qsizetype(pathList.size());
    QStringList paths;
    paths.reserve(rows);
    for (const Json& path : pathList) {
        if (!path.is_string()) failImageTable(QStringLiteral("\"filePaths\" holds a value that is no text"));
        paths.append(fromStd(path.get<std::string>()));
    }
    Columns columns;
    columns.textureHeights = imageTableIntegers(map, "textureHeights", rows);
    columns.textureWidths = imageTableIntegers(map, "textureWidths", rows);
    columns.bitsInAllChannelsSums = imageTableIntegers(map, "bitsInAllChannelsSums", rows);
    const Json& types = requireImageListLength(imageTableList(map, "imageTypes"), "imageTypes", rows);
    const Json& mapTypes = requireImageListLength(imageTableList(map, "graphicsLibTypes"), "graphicsLibTypes", rows);
    const Json* attributions = optionalImageTableList(map, "referencedBys");
    // Checked ahead of the loop, which indexes the list by row directly.
    if (attributions) requireImageListLength(*attributions, "referencedBys", rows);
    const Json* costs = optionalImageTableList(map, "vanillaReplacementCosts");
    if (costs) requireImageListLength(*costs, "vanillaReplacementCosts", rows);
    for (qsizetype i = 0; i < rows; ++i) {
        const auto at = std::size_t(i);
        columns.imageTypes.append(imageTypeNamed(types[at]));
        columns.graphicsLibTypes.append(mapTypeNamed(mapTypes[at]));
        columns.referencedBys.append(attributions ? attributionFrom((*attributions)[at]) : std::nullopt);
        const Json* cost = costs ? &(*costs)[at] : nullptr;
        // Null is allowed for a row without a cost and reads as 0; a text or a fraction fails the
        // table.
        if (cost && !cost->is_null() && !cost->is_number_integer())
            failImageTable(QStringLiteral("a replacement cost is no whole number"));
        columns.vanillaReplacementCosts.append(cost && cost->is_number_integer() ? cost->get<qint64>() : 0);
    }
    return withPaths(std::move(columns), paths);
}

Json ModImageTable::toColumnar() const {
    const Columns& c = *data_;
    Json paths = Json::array();
    Json types = Json::array();
    Json mapTypes = Json::array();
    // The two optional columns are written when at least one row needs them. That row then brings
    // in a full column, with null or 0 for the others, because readers match entries to rows by
    // position.
    bool anyAttribution = false;
    bool anyCost = false;
    for (qsizetype i = 0; i < size(); ++i) {
        paths.push_back(toStd(pathAt(i)));
        types.push_back(encodeEnum(c.imageTypes.at(i)));
        mapTypes.push_back(mapTypeJson(c.graphicsLibTypes.at(i)));
        anyAttribution = anyAttribution || c.referencedBys.at(i).has_value();
        anyCost = anyCost || c.vanillaReplacementCosts.at(i) != 0;
    }
    Json map = Json::object();
    map["filePaths"] = std::move(paths);
    map["textureHeights"] = Json(std::vector<qint64>(c.textureHeights.begin(), c.textureHeights.end()));
    map["textureWidths"] = Json(std::vector<qint64>(c.textureWidths.begin(), c.textureWidths.end()));
    map["bitsInAllChannelsSums"] =
        Json(std::vector<qint64>(c.bitsInAllChannelsSums.begin(), c.bitsInAllChannelsSums.end()));
    map["imageTypes"] = std::move(types);
    map["graphicsLibTypes"] = std::move(mapTypes);
    if (anyAttribution) {
        Json attributions = Json::array();
        for (const auto& attribution : c.referencedBys) attributions.push_back(attributionJson(attribution));
        map["referencedBys"] = std::move(attributions);
    }
    if (anyCost)
        map["vanillaReplacementCosts"] =
            Json(std::vector<qint64>(c.vanillaReplacementCosts.begin(), c.vanillaReplacementCosts.end()));
    return map;
}

QStringList ModImageTable::filePaths() const {
    QStringList paths;
    paths.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) paths.append(pathAt(i));
    return paths;
}

// Gives a separate copy of the row with its full path put together again. The index must be in
// range: QList::at checks it by an assertion, which release builds usually leave out.
ModImageRow ModImageTable::rowAt(qsizetype index) const {
    const Columns& c = *data_;
    return {.filePath = pathAt(index),
            .textureHeight = c.textureHeights.at(index),
            .textureWidth = c.textureWidths.at(index),
            .bitsInAllChannelsSum = c.bitsInAllChannelsSums.at(index),
            .imageType = c.imageTypes.at(index),
            .graphicsLibType = c.graphicsLibTypes.at(index),
            .referencedBy = c.referencedBys.at(index),
            .vanillaReplacementCost = c.vanillaReplacementCosts.at(index)};
}

// Depends on the sides and the image type. The stored bitsInAllChannelsSum plays no part, since
// textureBytesUsed counts four bytes for any pixel.
qint64 ModImageTable::bytesUsedAt(qsizetype index) const {
    return textureBytesUsed(data_->textureWidths.at(index), data_->textureHeights.at(index),
                            data_->imageTypes.at(index));
}

QList<ModImageView> ModImageTable::toImageViews() const {
    QList<ModImageView> views;
    views.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) views.append(ModImageView(i, *this));
    return views;
}

bool ModImageTable::operator==(const ModImageTable& other) const {
    // Copies of one table share their block, so the pointer test spares them the comparison of the
    // columns. Separately built tables compare by content, which works for the split paths because
    // withPaths derives the same prefix from the same list.
    return data_ == other.data_ || *data_ == *other.data_;
}

// An image without a map type is in use whatever the settings. A map needs settings with
// preloadAllMaps on and also the switch of its own type: a normal map with
// areGfxLibNormalMapsEnabled off is not counted.
bool ModImageView::isUsedBasedOnGraphicsLibConfig(const std::optional<GraphicsLibConfig>& config) const {
    const std::optional<MapType> type = graphicsLibType();
    if (!type) return true;
    if (!config || !config->preloadAllMaps) return false;
    switch (*type) {
    case MapType::Normal: return config->areGfxLibNormalMapsEnabled;
    case MapType::Material: return config->areGfxLibMaterialMapsEnabled;
    case MapType::Surface: return config->areGfxLibSurfaceMapsEnabled;
    }
    // Reached by a value outside the three cases. The switch has no default label, so compilers
    // can warn when MapType gains a member.
    return false;
}

QString ModImageView::toString() const {
    const std::optional<MapType> type = graphicsLibType();
    return QStringLiteral(
               "ModImageView{index: %1, filePath: %2, textureHeight: %3, textureWidth: %4, bitsInAllChannelsSum: %5, "
               "imageType: %6, graphicsLibType: %7}")
        .arg(index_)
        .arg(filePath())
        .arg(textureHeight())
        .arg(textureWidth())
        .arg(bitsInAllChannelsSum())
        .arg(enumText(imageType()), type ? enumText(*type) : QStringLiteral("null"));
}

VramMod::VramMod(VramCheckerMod info, bool isEnabled, ModImageTable images,
                 std::optional<QList<GraphicsLibInfo>> graphicsLibEntries,
                 std::optional<ModImageTable> unreferencedImages, std::optional<QDateTime> scannedAt)
    : info(std::move(info)), isEnabled(isEnabled), images(std::move(images)),
      graphicsLibEntries(std::move(graphicsLibEntries)), unreferencedImages(std::move(unreferencedImages)),
      scannedAt(std::move(scannedAt)) {}

// Goes through the constructor from fields, which does not receive the other mod's figures_. The
// copy works out its own, so changing its images before the first question cannot leave it with
// the sizes of the original.
VramMod::VramMod(const VramMod& other)
    : VramMod(other.info, other.isEnabled, other.images, other.graphicsLibEntries, other.unreferencedImages,
              other.scannedAt) {}

VramMod& VramMod::operator=(const VramMod& other) {
    // Assigning a mod to itself keeps the figures already worked out.
    if (this == &other) return *this;
    info = other.info;
    isEnabled = other.isEnabled;
    images = other.images;
    graphicsLibEntries = other.graphicsLibEntries;
    unreferencedImages = other.unreferencedImages;
    scannedAt = other.scannedAt;
    // The old figures describe the former images, and a std::once_flag cannot be reset, so the
    // whole object is replaced. A reference returned earlier by imagesNotIncludingGraphicsLib must
    // not be used after this.
    figures_ = std::make_shared<Figures>();
    return *this;
}

// The first call fills both the sizes and their total, and call_once lets several threads ask at
// the same time. Later changes to `images` would not show in the result. The returned reference
// belongs to figures_.
const QList<qint64>& VramMod::imagesNotIncludingGraphicsLib() const {
    std::call_once(figures_->sizesOnce, [this] {
        for (qsizetype i = 0; i < images.size(); ++i) {
            // Maps are skipped, so positions here are not row numbers: with a map in row 1, the
            // size of row 2 stands at position 1.
            if (images.graphicsLibTypes().at(i)) continue;
            const qint64 bytes = images.bytesUsedAt(i);
            figures_->sizes.append(bytes);
            figures_->total += bytes;
        }
    });
    return figures_->sizes;
}

qint64 VramMod::bytesNotIncludingGraphicsLib() const {
    // Called for its effect: the total is not filled in until the sizes have been worked out.
    imagesNotIncludingGraphicsLib();
    return figures_->total;
}

// Added up anew at each call, unlike the figures for `images`. A mod without this table gives 0.
qint64 VramMod::unreferencedBytesNotIncludingGraphicsLib() const {
    if (!unreferencedImages) return 0;
    qint64 total = 0;
    for (qsizetype i = 0; i < unreferencedImages->size(); ++i) {
        if (!unreferencedImages->graphicsLibTypes().at(i)) total += unreferencedImages->bytesUsedAt(i);
    }
    return total;
}

// The order by size does not depend on the settings, so it is worked out once and kept. The
// settings are applied afresh at each call, and at most ten images come back.
QList<ModImageView> VramMod::topImagesByBytesUsed(const std::optional<GraphicsLibConfig>& config) const {
    std::call_once(figures_->sortedOnce, [this] {
        QList<qint64> bytes;
        bytes.reserve(images.size());
        for (qsizetype i = 0; i < images.size(); ++i) {
            figures_->bySize.append(i);
            bytes.append(images.bytesUsedAt(i));
        }
        // Equal sizes keep their table order, which makes the result repeatable. The sizes are
        // worked out beforehand so that comparisons need not run the halving loop again.
        std::stable_sort(figures_->bySize.begin(), figures_->bySize.end(),
                         [&](qsizetype a, qsizetype b) { return bytes.at(a) > bytes.at(b); });
    });
    QList<ModImageView> top;
    for (qsizetype index : figures_->bySize) {
        ModImageView view(index, images);
        // Unused maps are passed over before counting, so smaller images move up: if the three
        // largest are unused and the next ten are in use, those ten are returned.
        if (!view.isUsedBasedOnGraphicsLibConfig(config)) continue;
        top.append(view);
        if (top.size() == 10) break;
    }
    return top;
}

VramMod VramMod::fromJson(const Json& json) {
    VramMod mod;
    readFields<VramModFields>(JsonRecordReader(json, "VramMod"), mod);
    return mod;
}

QString VramMod::toString() const {
    return QStringLiteral("VramMod(") + fieldsText<VramModFields>(*this) + QLatin1Char(')');
}

// figures_ is left out because it derives from `images`; whether a mod has already been asked for
// its sizes makes no difference to equality.
bool VramMod::operator==(const VramMod& other) const {
    return info == other.info && isEnabled == other.isEnabled && images == other.images &&
           graphicsLibEntries == other.graphicsLibEntries && unreferencedImages == other.unreferencedImages &&
           scannedAt == other.scannedAt;
}

Json toJson(const VramMod& mod) { return writeFields<VramModFields>(mod); }

// Chooses the reader by the shape of the value: null is an empty table, a map holds columns, a
// list holds one map per row. Anything else fails with the value in the message.
ModImageTable ModImageTableHook::read(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_object()) return ModImageTable::fromColumnar(value);
    if (value.is_array()) return ModImageTable::fromRowMaps(value);
    throw RecordMappingException(QStringLiteral("ModImageTableHook: Invalid JSON structure: ") + jsonTextForm(value));
}

namespace {

// Any form but the one this program writes: read again through the decoded map.
[[noreturn]] void otherStoredForm() {
    throw MsgpackException(QStringLiteral("Not the columnar form this program writes"));
}

// Searches the enum's table for the value; one that is not in it gives an empty text.
template <class E>
const char* storedEnumText(E value) {
    for (const auto& member : EnumTable<E>::members) {
        if (member.value == value) return member.stored;
    }
    return "";
}

// The member whose stored text, or else whose name, is `text`.
template <class E>
std::optional<E> storedEnumNamed(std::string_view text, bool byStoredText) {
    // The search runs to the end, so the last match would win if two members had the same text.
    std::optional<E> found;
    for (const auto& member : EnumTable<E>::members) {
        if (text == (byStoredText ? member.stored : member.name)) found = member.value;
    }
    return found;
}

// Writes a key with its list as one map entry, which the caller must already have counted in the
// map's header.
void writeIntegerColumn(MsgpackWriter& writer, const char* key, const QList<qint64>& values) {
    writer.string(std::string_view(key));
    writer.arrayHeader(std::size_t(values.size()));
    for (const qint64 value : values) writer.integer(value);
}

void readIntegerColumn(MsgpackReader& reader, qsizetype rows, QList<qint64>& values) {
    // The length must match exactly, which is stricter than the JSON reader, where a longer list
    // passes.
    if (qsizetype(reader.arrayHeader()) != rows) otherStoredForm();
    values.reserve(rows);
    for (qsizetype i = 0; i < rows; ++i) values.append(reader.integer());
}

std::optional<QStringList> readAttribution(MsgpackReader& reader, StoredAttributions& attributions) {
    if (reader.nextIsNil()) {
        reader.nil();
        return std::nullopt;
    }
    // Taken before the list's header, so that the bytes from here to the end of the last text
    // cover the whole encoded list and can serve as its key.
    const std::size_t start = reader.position();
    const std::size_t count = reader.arrayHeader();
    std::vector<std::string_view> texts;
    // The count comes from the file, and the cap at 64 keeps a damaged one from reserving a huge
    // block. Longer lists still fit, as the vector grows.
    texts.reserve(std::min<std::size_t>(count, 64));
    for (std::size_t i = 0; i < count; ++i) {
        if (!reader.nextIsString()) otherStoredForm();
        texts.push_back(reader.string());
    }
    // Thousands of rows name the same few ship files: each list is made once per file.
    const auto [found, added] = attributions.try_emplace(reader.bytesFrom(start));
    // try_emplace looks the list up and makes its entry in one step. A list met before returns
    // here without building its strings; a new one has its entry filled below.
    if (!added) return found->second;
    if (texts.empty()) return std::nullopt;
    QStringList list;
    list.reserve(qsizetype(texts.size()));
    for (const std::string_view text : texts) list.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
    found->second = shareAttribution(list);
    return found->second;
}

}  // namespace

void ModImageTable::writeMsgpack(MsgpackWriter& writer) const {
    const Columns& c = *data_;
    // Both answers are needed before anything is written, because a MessagePack map states its
    // number of entries first. A table with costs but no attribution announces 6 + 1 = 7.
    const bool anyAttribution =
        std::any_of(c.referencedBys.begin(), c.referencedBys.end(), [](const auto& list) { return list.has_value(); });
    const bool anyCost = std::any_of(c.vanillaReplacementCosts.begin(), c.vanillaReplacementCosts.end(),
                                     [](qint64 cost) { return cost != 0; });
    const auto rows = std::size_t(size());
    writer.mapHeader(6 + (anyAttribution ? 1 : 0) + (anyCost ? 1 : 0));
    writer.string(std::string_view("filePaths"));
    writer.arrayHeader(rows);
    // Prefix and suffix are handed over separately, so no joined QString is made here for each
    // path.
    for (const QString& suffix : c.pathSuffixes) writer.string(c.pathPrefix, suffix);
    writeIntegerColumn(writer, "textureHeights", c.textureHeights);
    writeIntegerColumn(writer, "textureWidths", c.textureWidths);
    writeIntegerColumn(writer, "bitsInAllChannelsSums", c.bitsInAllChannelsSums);
    writer.string(std::string_view("imageTypes"));
    writer.arrayHeader(rows);
    for (const ImageType type : c.imageTypes) writer.string(std::string_view(storedEnumText(type)));
    writer.string(std::string_view("graphicsLibTypes"));
    writer.arrayHeader(rows);
    for (const std::optional<MapType>& type : c.graphicsLibTypes) {
        if (type) {
            writer.string(std::string_view(storedEnumText(*type)));
        } else {
            writer.nil();
        }
    }
    if (anyAttribution) {
        writer.string(std::string_view("referencedBys"));
        writer.arrayHeader(rows);
        for (const std::optional<QStringList>& attribution : c.referencedBys) {
            if (!attribution) {
                // Nil holds the place of a row without attribution; without it the list would fall
                // short of its announced length.
                writer.nil();
                continue;
            }
            writer.arrayHeader(std::size_t(attribution->size()));
            for (const QString& text : *attribution) writer.string(text);
        }
    }
    if (anyCost) writeIntegerColumn(writer, "vanillaReplacementCosts", c.vanillaReplacementCosts);
}

// Reads the columns without building Json values. "filePaths" has to come first because its length
// is what the other columns are checked against; those may follow in any order.
ModImageTable ModImageTable::readMsgpack(MsgpackReader& reader, StoredAttributions& attributions) {
    const std::size_t keys = reader.mapHeader();
    if (keys < 6 || keys > 8 || !reader.nextIsString() || reader.string() != "filePaths") otherStoredForm();
    const auto rows = qsizetype(reader.arrayHeader());
    QStringList paths;
    paths.reserve(rows);
    for (qsizetype i = 0; i < rows; ++i) {
        const std::string_view path = reader.string();
        paths.append(QString::fromUtf8(path.data(), qsizetype(path.size())));
    }
    Columns columns;
    enum Seen : unsigned { heights = 1, widths = 2, bits = 4, types = 8, mapTypes = 16, attributed = 32, costs = 64 };
    unsigned seen = 0;
    // A repeated key would append a second set of rows to a column that is already full, so it is
    // refused before its values are read.
    const auto once = [&seen](unsigned column) {
        if (seen & column) otherStoredForm();
        seen |= column;
    };
    const auto rowCount = [&reader, rows] {
        if (qsizetype(reader.arrayHeader()) != rows) otherStoredForm();
    };
    // Starts at 1 because "filePaths" has already been read.
    for (std::size_t key = 1; key < keys; ++key) {
        if (!reader.nextIsString()) otherStoredForm();
        const std::string_view name = reader.string();
        if (name == "textureHeights") {
            once(heights);
            readIntegerColumn(reader, rows, columns.textureHeights);
        } else if (name == "textureWidths") {
            once(widths);
            readIntegerColumn(reader, rows, columns.textureWidths);
        } else if (name == "bitsInAllChannelsSums") {
            once(bits);
            readIntegerColumn(reader, rows, columns.bitsInAllChannelsSums);
        } else if (name == "imageTypes") {
            once(types);
            rowCount();
            columns.imageTypes.reserve(rows);
            for (qsizetype i = 0; i < rows; ++i) {
                if (!reader.nextIsString()) otherStoredForm();
                // An unknown image type takes the enum's fallback instead of refusing the file.
                columns.imageTypes.append(
                    storedEnumNamed<ImageType>(reader.string(), false).value_or(EnumTable<ImageType>::fallback));
            }
        } else if (name == "graphicsLibTypes") {
            once(mapTypes);
            rowCount();
            columns.graphicsLibTypes.reserve(rows);
            for (qsizetype i = 0; i < rows; ++i) {
                std::optional<MapType> type;
                if (reader.nextIsNil()) {
                    reader.nil();
                } else {
                    if (!reader.nextIsString()) otherStoredForm();
                    // A text that matches no map type leaves the row without one, as mapTypeNamed
                    // does on the JSON route.
                    type = storedEnumNamed<MapType>(reader.string(), true);
                }
                columns.graphicsLibTypes.append(type);
            }
        } else if (name == "referencedBys") {
            once(attributed);
            rowCount();
            columns.referencedBys.reserve(rows);
            for (qsizetype i = 0; i < rows; ++i) columns.referencedBys.append(readAttribution(reader, attributions));
        } else if (name == "vanillaReplacementCosts") {
            once(costs);
            readIntegerColumn(reader, rows, columns.vanillaReplacementCosts);
        } else {
            otherStoredForm();
        }
    }
    // The number of keys alone does not prove that the required columns are there: six keys may
    // include the costs and lack "imageTypes". The five required bits add up to 31, and all of
    // them must be set.
    if ((seen & (heights | widths | bits | types | mapTypes)) != (heights | widths | bits | types | mapTypes))
        otherStoredForm();
    // A column left out of the file is filled to the full row count, since rowAt and toColumnar
    // read both optional columns for any row.
    if (!(seen & attributed)) columns.referencedBys.fill(std::nullopt, rows);
    if (!(seen & costs)) columns.vanillaReplacementCosts.fill(0, rows);
    return withPaths(std::move(columns), paths);
}

void writeMsgpack(MsgpackWriter& writer, const VramMod& mod) {
    // The header needs the number of fields before the first one is written. Both passes apply the
    // same isKept test, so the count matches what follows.
    std::size_t fields = 0;
    VramModFields::forEach([&](const char*, auto member, auto) {
        if constexpr (record_fields_detail::isKept<decltype(member)>()) ++fields;
    });
    writer.mapHeader(fields);
    VramModFields::forEach([&](const char* key, auto member, auto codec) {
        using Codec = decltype(codec);
        if constexpr (record_fields_detail::isKept<decltype(member)>()) {
            writer.string(std::string_view(key));
            const auto& value = mod.*member;
            // Tables go from their columns straight to the writer, while the small fields take the
            // detour through their codec's Json. The choice is made at compile time because
            // writeMsgpack is a member of the tables alone.
            if constexpr (std::is_same_v<Codec, Required<ImageTableCodec>>) {
                value.writeMsgpack(writer);
            } else if constexpr (std::is_same_v<Codec, Optional<ImageTableCodec>>) {
                if (value) {
                    value->writeMsgpack(writer);
                } else {
                    writer.nil();
                }
            } else {
                writer.value(Codec::write(value));
            }
        }
    });
}

// Splits the work: tables are read straight into columns, and the other keys are collected as Json
// for VramMod::fromJson, which applies the usual record checks. Finally the tables replace their
// placeholders.
VramMod readVramModMsgpack(MsgpackReader& reader, int enclosing, StoredAttributions& attributions) {
    // Stands in for the table read apart, so the record's check of a required table passes.
    static const Json emptyColumns = ModImageTable().toColumnar();
    const std::size_t keys = reader.mapHeader();
    Json rest = Json::object();
    std::optional<ModImageTable> images;
    std::optional<ModImageTable> unreferenced;
    for (std::size_t i = 0; i < keys; ++i) {
        if (!reader.nextIsString()) otherStoredForm();
        const std::string_view view = reader.string();
        std::string key(view);
        // Assigning to a key twice would silently keep the later value, so a repeated key is
        // refused.
        if (rest.contains(key)) otherStoredForm();
        // A table stored as anything but a map falls through to the last branch and is read by
        // ModImageTableHook within fromJson.
        if (key == "images" && reader.nextIsMap()) {
            images = ModImageTable::readMsgpack(reader, attributions);
            rest[key] = emptyColumns;
        } else if (key == "unreferencedImages" && reader.nextIsMap()) {
            unreferenced = ModImageTable::readMsgpack(reader, attributions);
            // The field is optional, so null gets it through the record's checks until the real
            // table is put in below.
            rest[key] = nullptr;
        } else {
            rest[key] = reader.value(enclosing + 1);
        }
    }
    VramMod mod = VramMod::fromJson(rest);
    // Has to come after fromJson, which fills `images` from the empty placeholder. Replacing the
    // table directly is sound at this point because nothing has asked this mod for its sizes yet.
    if (images) mod.images = std::move(*images);
    if (unreferenced) mod.unreferencedImages = std::move(unreferenced);
    return mod;
}
