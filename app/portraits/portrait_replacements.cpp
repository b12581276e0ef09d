#include "portraits/portrait_replacements.h"

#include "utils/json/record_mapping.h"

#include <QFile>

#include <array>

const AsyncNotifierProvider<PortraitReplacementsNotifier> portraitReplacementsManager{
    QStringLiteral("portraitReplacementsManager")};

namespace {

// The table of the reflected polynomial 0xD800000000000000.
const std::array<quint64, 256>& crcTable() {
    static const std::array<quint64, 256> table = [] {
        std::array<quint64, 256> entries{};
        for (quint64 index = 0; index < 256; ++index) {
            quint64 crc = index;
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xD800000000000000ULL : crc >> 1;
            entries[index] = crc;
        }
        return entries;
    }();
    return table;
}

struct SavedPortraitFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using P = SavedPortrait;
        visit("relativePath", &P::relativePath, RequiredTextCodec{});
        visit("lastKnownFullPath", &P::lastKnownFullPath, RequiredTextCodec{});
        visit("hash", &P::hash, RequiredTextCodec{});
    }
};

struct ReplacedSavedPortraitFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using R = ReplacedSavedPortrait;
        visit("original", &R::original, Required<RecordCodec<SavedPortrait>>{});
        visit("replacement", &R::replacement, Required<RecordCodec<SavedPortrait>>{});
    }
};

}  // namespace

QString hashImagesBytes(const QByteArray& bytes) {
    quint64 crc = 0;
    for (const char byte : bytes) crc = crcTable()[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
    return QStringLiteral("%1").arg(crc, 16, 16, QLatin1Char('0'));
}

SavedPortrait SavedPortrait::fromJson(const Json& json) {
    SavedPortrait portrait;
    readFields<SavedPortraitFields>(JsonRecordReader(json, "SavedPortrait"), portrait);
    return portrait;
}

Json toJson(const SavedPortrait& portrait) { return writeFields<SavedPortraitFields>(portrait); }

ReplacedSavedPortrait ReplacedSavedPortrait::fromJson(const Json& json) {
    ReplacedSavedPortrait replaced;
    readFields<ReplacedSavedPortraitFields>(JsonRecordReader(json, "ReplacedSavedPortrait"), replaced);
    return replaced;
}

Json toJson(const ReplacedSavedPortrait& replaced) { return writeFields<ReplacedSavedPortraitFields>(replaced); }

Json PortraitReplacementsStorage::toMap(const PortraitReplacements& value) const {
    Json json = Json::object();
    for (const QString& hash : value.keys()) json[toStd(hash)] = toJson(value.at(hash));
    return json;
}

PortraitReplacements PortraitReplacementsStorage::fromMap(const Json& map) const {
    if (!map.is_object()) throw RecordMappingException(QStringLiteral("Portrait replacements are no JSON object."));
    PortraitReplacements replacements;
    for (const auto& [hash, value] : map.items())
        replacements.insert(fromStd(hash), ReplacedSavedPortrait::fromJson(value));
    return replacements;
}

std::optional<SavedPortrait> PortraitReplacementsNotifier::getReplacementByPath(const QString& file) const {
    const PortraitReplacements* replacements = state().valueOrNull();
    if (replacements == nullptr) return std::nullopt;
    QFile image(file);
    if (!image.open(QIODevice::ReadOnly)) return std::nullopt;
    const ReplacedSavedPortrait* found = replacements->find(hashImagesBytes(image.readAll()));
    if (found == nullptr) return std::nullopt;
    return found->replacement;
}
