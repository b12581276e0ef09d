#pragma once

// The hull mods of the game core and every mod: each source's data/hullmods/hull_mods.csv,
// kept per source in the viewer cache ("hullmods") and merged by id, the first source in
// merge order winning.

#include "hullmod_viewer/models/hullmod.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct HullmodParseResult {
    QList<Hullmod> hullmods;
    QStringList errors;
    QStringList infos;
};

// One source's hull mods, in row order.
struct HullmodsCachePayload {
    QList<Hullmod> hullmods;

    bool operator==(const HullmodsCachePayload&) const = default;
};

// Reads `folder`/data/hullmods/hull_mods.csv. `variant` is none for the game core; `label`
// names the source in the lines.
HullmodParseResult parseHullmodsCsv(const QString& folder, const std::optional<ModVariant>& variant,
                                    const QString& label, ParseRecorder& recorder);

class HullmodsDomain final : public CachedDomain<HullmodsCachePayload> {
public:
    QString domain() const override { return QStringLiteral("hullmods"); }
    int schemaVersion() const override { return 2; }
    std::optional<HullmodsCachePayload> parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                     ParseMessages& messages) const override;
    std::optional<HullmodsCachePayload> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                     ParseMessages& messages) const override;
    // {"hullmods": [the records' maps with their tag sets]}.
    QByteArray encodePayload(const HullmodsCachePayload& payload) const override;
    // The source of each record is left for the notifier to assign.
    HullmodsCachePayload decodePayload(const QByteArray& bytes) const override;
};

class HullmodListNotifier final : public CachedStreamListNotifier<Hullmod, HullmodsCachePayload> {
public:
    explicit HullmodListNotifier(ViewerInputsWatcher inputs = watchAppViewerInputs);

    // The current list as CSV: the records' keys as the header, "\r\n" line ends, the empty
    // text for no hull mods.
    QString allHullmodsAsCsv() const;

protected:
    QList<Hullmod> itemsFromPayload(const HullmodsCachePayload& payload) const override { return payload.hullmods; }
    QString itemId(const Hullmod& item) const override { return item.id; }
    void rehydratePayload(HullmodsCachePayload& payload, const ModVariant* variant,
                          const QString& gameCoreFolder) override;
    std::chrono::milliseconds progressiveYieldInterval() const override { return std::chrono::milliseconds(500); }
    void onBuildStart() override;
    void onBuildComplete(bool complete) override;
};

// The hull mods as CSV text, as HullmodListNotifier::allHullmodsAsCsv writes them.
QString hullmodsAsCsv(const QList<Hullmod>& hullmods);

using HullmodListProvider = NotifierProvider<HullmodListNotifier>;
extern const HullmodListProvider hullmodListNotifierProvider;

// True from the start of a list build until it completes.
extern const StateProvider<bool> isLoadingHullmodsList;

// By id, over the list's current value; empty while it has none.
using HullmodsById = QHash<QString, Hullmod>;
extern const Provider<HullmodsById> hullmodsByIdProvider;
