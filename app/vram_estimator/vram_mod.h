#pragma once

// One scanned mod variant and the rule that turns an image into bytes of video memory: every
// texel counts 4 bytes at the sides rounded up to powers of two, with the full mipmap chain
// when both sides are at most 1024; a background counts only what it needs beyond the game's
// own background.

#include "models/mod_info.h"
#include "utils/enum_table.h"
#include "utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

enum class ImageType { texture, background, unused };
HALYX_ENUM_TABLE(ImageType, texture, false, {ImageType::texture, "texture", "texture"},
                 {ImageType::background, "background", "background"}, {ImageType::unused, "unused", "unused"});

// GraphicsLib's map kinds, stored with their capital letter.
enum class MapType { Normal, Material, Surface };
HALYX_ENUM_TABLE(MapType, Normal, false, {MapType::Normal, "Normal", "Normal"},
                 {MapType::Material, "Material", "Material"}, {MapType::Surface, "Surface", "Surface"});

struct GraphicsLibConfig;

// What the game's own loaded background takes (2048 × 1536 × 4); a mod's background costs only
// what it needs beyond it.
inline constexpr qint64 vanillaBackgroundBytes = 12582912;

// 2 for n up to 2 (a texture side is never 1), else the next power of two at or above n.
qint64 nextPowerOfTwo(qint64 n);
// The video memory of one texture whose sides are already powers of two. A side below 1 (only
// a damaged cache holds one) counts nothing.
qint64 textureBytesUsed(qint64 width, qint64 height, ImageType type);

// One GraphicsLib map entry of a mod's map CSV.
struct GraphicsLibInfo {
    QString id;
    MapType mapType = MapType::Normal;
    QString relativeFilePath;

    // A map kind other than the three fails.
    static GraphicsLibInfo fromJson(const Json& json);
    QString toString() const;
    bool operator==(const GraphicsLibInfo&) const = default;
};

Json toJson(const GraphicsLibInfo& info);

// The identity of a scanned variant.
struct VramCheckerMod {
    ModInfo modInfo;
    QString modFolder;

    const QString& modId() const { return modInfo.id; }
    QString name() const { return modInfo.name.value_or(QString()); }
    // Name, version and " (id)".
    QString formattedName() const;
    QString zuliId() const { return modInfo.zuliId(); }

    static VramCheckerMod fromJson(const Json& json);
    QString toString() const;
    bool operator==(const VramCheckerMod&) const = default;
};

Json toJson(const VramCheckerMod& mod);

// One image as the scan builds it, and the older stored row form.
struct ModImageRow {
    QString filePath = {};
    qint64 textureHeight = 0;
    qint64 textureWidth = 0;
    qint64 bitsInAllChannelsSum = 0;
    ImageType imageType = ImageType::texture;
    std::optional<MapType> graphicsLibType = {};
    std::optional<QStringList> referencedBy = {};
    qint64 vanillaReplacementCost = 0;

    // Throws RecordMappingException for a missing or ill-typed required key.
    static ModImageRow fromJson(const Json& json);
    bool operator==(const ModImageRow&) const = default;
};

Json toJson(const ModImageRow& row);

class ModImageView;
class MsgpackReader;
class MsgpackWriter;

// The attribution lists read so far from one cache file, by their stored bytes, so the rows
// naming one ship file read it once. Points into the file's bytes.
using StoredAttributions = std::unordered_map<std::string_view, std::optional<QStringList>>;

// The images of one variant as columns: one shared path prefix instead of the mods folder in
// every path, integer columns and attribution lists shared by content, so a thousand scanned
// mods stay small in memory and in the cache file. Copies share the columns.
class ModImageTable {
public:
    ModImageTable();

    static ModImageTable fromRows(const QList<ModImageRow>& rows);
    // The older stored form, a list of row maps. Throws RecordMappingException.
    static ModImageTable fromRowMaps(const Json& rows);
    // Throws RecordMappingException when a column is missing, ill-typed or shorter than
    // "filePaths".
    static ModImageTable fromColumnar(const Json& map);
    Json toColumnar() const;
    // The columnar form straight to MessagePack: the bytes encodeMsgpack gives toColumnar().
    void writeMsgpack(MsgpackWriter& writer) const;
    // The columnar form as this program writes it, straight from MessagePack; equal to
    // fromColumnar of the decoded map. Throws on any other form (the caller then reads it
    // through the decoded map, which gives that form's result or error).
    static ModImageTable readMsgpack(MsgpackReader& reader, StoredAttributions& attributions);

    qsizetype size() const { return data_->pathSuffixes.size(); }
    bool isEmpty() const { return size() == 0; }
    const QString& pathPrefix() const { return data_->pathPrefix; }
    const QStringList& pathSuffixes() const { return data_->pathSuffixes; }
    const QList<qint64>& textureHeights() const { return data_->textureHeights; }
    const QList<qint64>& textureWidths() const { return data_->textureWidths; }
    const QList<qint64>& bitsInAllChannelsSums() const { return data_->bitsInAllChannelsSums; }
    const QList<ImageType>& imageTypes() const { return data_->imageTypes; }
    const QList<std::optional<MapType>>& graphicsLibTypes() const { return data_->graphicsLibTypes; }
    const QList<std::optional<QStringList>>& referencedBys() const { return data_->referencedBys; }
    const QList<qint64>& vanillaReplacementCosts() const { return data_->vanillaReplacementCosts; }

    QString pathAt(qsizetype index) const { return data_->pathPrefix + data_->pathSuffixes.at(index); }
    QStringList filePaths() const;
    ModImageRow rowAt(qsizetype index) const;
    qint64 bytesUsedAt(qsizetype index) const;
    QList<ModImageView> toImageViews() const;

    bool operator==(const ModImageTable& other) const;

private:
    struct Columns {
        QString pathPrefix;
        QStringList pathSuffixes;
        QList<qint64> textureHeights;
        QList<qint64> textureWidths;
        QList<qint64> bitsInAllChannelsSums;
        QList<ImageType> imageTypes;
        QList<std::optional<MapType>> graphicsLibTypes;
        QList<std::optional<QStringList>> referencedBys;
        QList<qint64> vanillaReplacementCosts;
        bool operator==(const Columns&) const = default;
    };
    explicit ModImageTable(std::shared_ptr<const Columns> data) : data_(std::move(data)) {}
    static ModImageTable withPaths(Columns columns, const QStringList& fullPaths);

    std::shared_ptr<const Columns> data_;
};

// The shared path prefix of full paths: their longest common start cut back to just after its
// last slash or backslash; empty for fewer than two paths.
QString sharedPathPrefix(const QStringList& paths);

// Equal attribution lists as one shared list, so thousands of rows naming the same ship file
// hold it once. Safe from any thread.
QStringList shareAttribution(const QStringList& attribution);

// One row of a table, made on demand.
class ModImageView {
public:
    ModImageView(qsizetype index, ModImageTable table) : index_(index), table_(std::move(table)) {}

    qsizetype index() const { return index_; }
    const ModImageTable& table() const { return table_; }
    QString filePath() const { return table_.pathAt(index_); }
    qint64 textureHeight() const { return table_.textureHeights().at(index_); }
    qint64 textureWidth() const { return table_.textureWidths().at(index_); }
    qint64 bitsInAllChannelsSum() const { return table_.bitsInAllChannelsSums().at(index_); }
    ImageType imageType() const { return table_.imageTypes().at(index_); }
    std::optional<MapType> graphicsLibType() const { return table_.graphicsLibTypes().at(index_); }
    const std::optional<QStringList>& referencedBy() const { return table_.referencedBys().at(index_); }
    qint64 vanillaReplacementCost() const { return table_.vanillaReplacementCosts().at(index_); }

    qint64 bytesUsed() const { return table_.bytesUsedAt(index_); }
    bool hasMipmaps() const { return textureWidth() <= 1024 && textureHeight() <= 1024; }
    // Whether the row counts under the effective GraphicsLib settings (none: not active).
    bool isUsedBasedOnGraphicsLibConfig(const std::optional<GraphicsLibConfig>& config) const;
    QString toString() const;

private:
    qsizetype index_;
    ModImageTable table_;
};

// One scanned variant. Immutable once built and shared between threads as
// std::shared_ptr<const VramMod>; the figures the pages read again and again are worked out
// once, under a lock, the first time one is asked for.
struct VramMod {
    VramCheckerMod info;
    bool isEnabled = false;
    ModImageTable images;
    std::optional<QList<GraphicsLibInfo>> graphicsLibEntries;
    std::optional<ModImageTable> unreferencedImages;
    std::optional<QDateTime> scannedAt;

    VramMod() = default;
    VramMod(VramCheckerMod info, bool isEnabled, ModImageTable images,
            std::optional<QList<GraphicsLibInfo>> graphicsLibEntries, std::optional<ModImageTable> unreferencedImages,
            std::optional<QDateTime> scannedAt);
    // A copy works its figures out again: the fields may be changed before it is shared.
    VramMod(const VramMod& other);
    VramMod& operator=(const VramMod& other);

    // The bytes of every image that is no GraphicsLib map, in row order.
    const QList<qint64>& imagesNotIncludingGraphicsLib() const;
    qint64 bytesNotIncludingGraphicsLib() const;
    qint64 unreferencedBytesNotIncludingGraphicsLib() const;
    ModImageView getModViewForIndex(qsizetype index) const { return ModImageView(index, images); }
    // At most 10 of the heaviest images that count under the settings, heaviest first.
    QList<ModImageView> topImagesByBytesUsed(const std::optional<GraphicsLibConfig>& config) const;

    // Throws RecordMappingException (the table hook's "ModImageTableHook: Invalid JSON
    // structure: " for a table that is neither a map nor a list).
    static VramMod fromJson(const Json& json);
    QString toString() const;
    // The six stored fields.
    bool operator==(const VramMod& other) const;

private:
    struct Figures {
        std::once_flag sizesOnce;
        QList<qint64> sizes;
        qint64 total = 0;
        std::once_flag sortedOnce;
        QList<qsizetype> bySize;
    };
    std::shared_ptr<Figures> figures_ = std::make_shared<Figures>();
};

Json toJson(const VramMod& mod);

// A variant's map straight to and from MessagePack: the bytes encodeMsgpack gives toJson(mod),
// and the variant VramMod::fromJson gives the decoded map. Reading throws on any form but the
// one written here, as ModImageTable::readMsgpack does. `enclosing`: the containers around it.
void writeMsgpack(MsgpackWriter& writer, const VramMod& mod);
VramMod readVramModMsgpack(MsgpackReader& reader, int enclosing, StoredAttributions& attributions);

// The table fields' mapping: a table as its columnar form; read from that form or from the
// older list of rows.
struct ModImageTableHook {
    static ModImageTable read(const Json& value);
    static Json write(const ModImageTable& table) { return table.toColumnar(); }
};

// The outcome of scanning one variant.
struct VramScanOutcome {
    std::shared_ptr<const VramMod> mod = {};
    QString errorMessage = {};
    QString errorStack = {};
    QString logBuffer = {};
    bool cancelled = false;

    static VramScanOutcome success(QString log, std::shared_ptr<const VramMod> mod) {
        return {.mod = std::move(mod), .logBuffer = std::move(log)};
    }
    static VramScanOutcome failed(QString log, QString message, QString stack) {
        return {.errorMessage = std::move(message), .errorStack = std::move(stack), .logBuffer = std::move(log)};
    }
    static VramScanOutcome cancelledScan(QString log) { return {.logBuffer = std::move(log), .cancelled = true}; }
};
