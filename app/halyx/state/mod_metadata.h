#pragma once

#include "utils/insertion_ordered_map.h"
#include "utils/json.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What Halyx knows about each mod beyond its files: when it was first seen and last enabled,
// where each installed version came from, and the user's choices for it.

// One installed version of a mod.
struct ModVariantMetadata {
    // Milliseconds since 1970 (UTC) when the entry was made.
    qint64 firstSeen = 0;
    std::optional<QString> downloadedFrom;

    // Made now, with nothing else known.
    static ModVariantMetadata empty();
    // The receiver's values, with `other`'s download address where the receiver has none.
    ModVariantMetadata backfillWith(const ModVariantMetadata& other) const;

    QString toString() const;
    bool operator==(const ModVariantMetadata&) const = default;
};

struct ModMetadata {
    // By zuliId.
    InsertionOrderedMap<ModVariantMetadata> variantsMetadata;
    qint64 firstSeen = 0;
    bool isFavorited = false;
    // Milliseconds since 1970 (UTC) when a variant of the mod was last enabled.
    std::optional<qint64> lastEnabled;
    bool areUpdatesMuted = false;
    // The one remote version whose update notice the user hid.
    std::optional<QString> mutedUpdateVersion;
    std::optional<QColor> color;

    // Made now, with nothing else known.
    static ModMetadata empty();
    // The receiver (the user's entry) merged over `other` (the recorded one): the receiver's
    // own fields, its last-enabled time and colour where it has them, and the variant entries
    // of both, `other`'s order first.
    ModMetadata backfillWith(const ModMetadata& other) const;
    // The user hid all update notices, or exactly this remote version's (compared as text).
    bool isUpdateHidden(const QString& version) const;

    QString toString() const;
    bool operator==(const ModMetadata&) const = default;
};

// The store's state: by mod id, the entries Halyx records and the entries of the user's
// actions.
struct ModsMetadata {
    InsertionOrderedMap<ModMetadata> baseMetadata;
    InsertionOrderedMap<ModMetadata> userMetadata;

    // The user's entry backfilled from the recorded one when both exist, else whichever does.
    std::optional<ModMetadata> getMergedModMetadata(const QString& modId) const;
    // The entry whose own fields the merged one keeps (all but the variants, `lastEnabled` and
    // `color`, which it backfills): the user's, else the recorded one; null when neither exists.
    // For a list that reads one such field of every mod without merging each.
    const ModMetadata* leadingModMetadata(const QString& modId) const;
    // The merged entry's `lastEnabled`, without merging.
    std::optional<qint64> mergedLastEnabled(const QString& modId) const;
    std::optional<ModVariantMetadata> getMergedModVariantMetadata(const QString& modId, const QString& zuliId) const;

    bool operator==(const ModsMetadata&) const = default;
};

// The JSON forms: keys in field order, an unset optional field written as null. Reading
// throws RecordMappingException when a required key is missing or a record is not an object;
// a field holding a value of the wrong type takes its default, with a warning.
Json toJson(const ModVariantMetadata& metadata);
Json toJson(const ModMetadata& metadata);
Json toJson(const ModsMetadata& metadata);
ModsMetadata modsMetadataFromJson(const Json& json);
ModMetadata modMetadataFromJson(const Json& json, const QString& context = QString());
ModVariantMetadata modVariantMetadataFromJson(const Json& json, const QString& context = QString());
