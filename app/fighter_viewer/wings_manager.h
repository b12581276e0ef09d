#pragma once

// The fighter wings of the game core and every mod: each source's data/hulls/wing_data.csv,
// each wing linked to the hull of its variant in the same source's .variant files, kept per
// source in the viewer cache ("wings") and merged by id, the first source in merge order
// winning.

#include "fighter_viewer/models/wing.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct WingParseResult {
    QList<Wing> wings;
    QStringList errors;
};

struct WingsCachePayload {
    QList<Wing> wings;

    bool operator==(const WingsCachePayload&) const = default;
};

// Variant id to hull id from every ".variant" file below `folder`/data/variants; a file that
// cannot be read, parsed or lacks text ids is left out.
QHash<QString, QString> buildVariantHullIdMap(const QString& folder, ParseRecorder& recorder);

WingParseResult parseWingsCsv(const QString& folder, const std::optional<ModVariant>& variant, const QString& label,
                              ParseRecorder& recorder);

class WingsDomain final : public CachedDomain<WingsCachePayload> {
public:
    QString domain() const override { return QStringLiteral("wings"); }
    int schemaVersion() const override { return 1; }
    std::optional<WingsCachePayload> parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                  ParseMessages& messages) const override;
    std::optional<WingsCachePayload> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                  ParseMessages& messages) const override;
    // {"wings": [each wing's map with "hullId"]}.
    QByteArray encodePayload(const WingsCachePayload& payload) const override;
    WingsCachePayload decodePayload(const QByteArray& bytes) const override;
};

class WingListNotifier final : public CachedStreamListNotifier<Wing, WingsCachePayload> {
public:
    explicit WingListNotifier(ViewerInputsWatcher inputs = watchAppViewerInputs);

protected:
    QList<Wing> itemsFromPayload(const WingsCachePayload& payload) const override { return payload.wings; }
    QString itemId(const Wing& item) const override { return item.id; }
    void rehydratePayload(WingsCachePayload& payload, const ModVariant* variant,
                          const QString& gameCoreFolder) override;
    std::chrono::milliseconds progressiveYieldInterval() const override { return std::chrono::milliseconds(500); }
};

using WingListProvider = NotifierProvider<WingListNotifier>;
extern const WingListProvider wingListNotifierProvider;
