/*
 * Defines how portrait records are merged, looked up and turned into text or JSON. Paths are the
 * keys, so they must be in the form normalizePortraitPath gives before a record goes into a map;
 * mergePortraitMetadata uses the record's path as it stands. Merging depends on order, since the
 * record already in the map is the one whose values are kept.
 */
#include "portraits/portrait_metadata.h"

#include "utils/logging.h"
#include "utils/string_utils.h"

QString portraitGenderText(PortraitGender gender) {
    switch (gender) {
    case PortraitGender::male: return QStringLiteral("Male");
    case PortraitGender::female: return QStringLiteral("Female");
    case PortraitGender::any: break;
    }
    return QStringLiteral("Unknown");
}

QString FactionInfo::toString() const {
    if (id == QLatin1String("player")) return QStringLiteral("Player");
    return toTitleCase(displayName.value_or(id));
}

PortraitMetadata PortraitMetadata::unknown(const QString& relativePath) {
    return PortraitMetadata{relativePath, PortraitGender::any, {}, std::nullopt};
}

PortraitMetadata PortraitMetadata::mergeWith(const PortraitMetadata& other) const {
    if (relativePath != other.relativePath)
        throw HalyxException(QStringLiteral("Cannot merge metadata for different portraits"));
    PortraitMetadata merged = *this;
    // Only `any` gives way to the other record's gender. A record with no gender at all keeps
    // none, even when the other one says male or female.
    if (gender == PortraitGender::any) merged.gender = other.gender;
    if (!merged.portraitId) merged.portraitId = other.portraitId;
    for (const FactionInfo& faction : other.factions) {
        // Factions are equal when their ids are, so for a known id the display name already held
        // stays and the other one is dropped.
        if (!merged.factions.contains(faction)) merged.factions.append(faction);
    }
    return merged;
}

QString PortraitMetadata::toString() const {
    QStringList names;
    for (const FactionInfo& faction : factions) names << faction.toString();
    return QStringLiteral("PortraitMetadata{path: ") + relativePath + QStringLiteral(", gender: ") +
           (gender ? portraitGenderText(*gender) : QStringLiteral("null")) + QStringLiteral(", factions: [") +
           names.join(QStringLiteral(", ")) + QStringLiteral("], id: ") + portraitId.value_or(QStringLiteral("null")) +
           QLatin1Char('}');
}

// Missing values are written as null, so each key is present in every record.
Json toJson(const PortraitMetadata& metadata) {
    Json factions = Json::array();
    for (const FactionInfo& faction : metadata.factions) {
        factions.push_back({{"id", toStd(faction.id)},
                            {"displayName", faction.displayName ? Json(toStd(*faction.displayName)) : Json(nullptr)}});
    }
    return Json{{"relativePath", toStd(metadata.relativePath)},
                {"gender", metadata.gender ? Json(toStd(enumName(*metadata.gender))) : Json(nullptr)},
                {"factions", factions},
                {"portraitId", metadata.portraitId ? Json(toStd(*metadata.portraitId)) : Json(nullptr)}};
}

QString normalizePortraitPath(const QString& path) {
    QString normalized = path;
    // The slashes are turned first so that a leading backslash is dropped too: \graphics\a.png
    // becomes graphics/a.png. Only one slash goes, so //a.png becomes /a.png.
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (normalized.startsWith(QLatin1Char('/'))) normalized.remove(0, 1);
    return normalized;
}

PortraitMetadata getMetadataFor(const PortraitMetadataMap& metadata, const QString& path) {
    if (const PortraitMetadata* found = metadata.find(normalizePortraitPath(path))) return *found;
    return PortraitMetadata::unknown(path);
}

void mergePortraitMetadata(PortraitMetadataMap& map, const PortraitMetadata& record) {
    if (const PortraitMetadata* known = map.find(record.relativePath)) {
        // The known record is on the left of the merge, which lets the earlier one win; mergeWith
        // returns a new record, so the map's own is not changed while it is being read.
        map.insert(record.relativePath, known->mergeWith(record));
    } else {
        map.insert(record.relativePath, record);
    }
}
