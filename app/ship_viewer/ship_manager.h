#pragma once

// The ship domain of the viewer cache and the ship list the pages read.
//  - shipSourcesProvider: one ShipsCachePayload per source that has ship data (the mods in
//    load order, then the game core), first from the cache, then as the changed sources are
//    parsed again.
//  - moduleVariantsProvider, variantHullIdMapProvider: the station module maps of every
//    payload, published after the cache load and after each full scan.
//  - isLoadingShipsList: true while a build of the payloads runs.
//  - shipListNotifierProvider(onlyEnabled): the merged Ship list of those sources.
// A full parse again: requestFullParse() on the notifier, then invalidate shipSourcesProvider.

#include "ship_viewer/models/ship.h"
#include "ship_viewer/models/ship_variant.h"
#include "ship_viewer/models/ships_cache_payload.h"
#include "viewer_cache/cached_stream_list_notifier.h"
#include "viewer_cache/viewer_list_notifier.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// The station variants (those naming modules) by variant id, in the order published: the
// game core's first, then the mods' in load order; a later source's variant of the same id
// takes the earlier one's place.
using ModuleVariants = QList<std::pair<QString, ShipVariant>>;
// Every variant id with its hull id.
using VariantHullIds = QHash<QString, QString>;

struct ShipModuleData {
    ModuleVariants moduleVariants;
    VariantHullIds hullIds;
};

// The module maps of the payloads, in that fixed order (whatever order they arrived in), so
// a variant id defined twice resolves alike from the cache and after a scan.
ShipModuleData collectShipModuleData(const std::map<QString, ShipsCachePayload>& payloads,
                                     const QList<MergeSource>& sources);

// The parsing half: domain "ships", schema 5.
class ShipsDomain final : public CachedDomain<ShipsCachePayload> {
public:
    QString domain() const override { return QStringLiteral("ships"); }
    int schemaVersion() const override { return 5; }
    std::optional<ShipsCachePayload> parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                  ParseMessages& messages) const override;
    // A ".variant" file's problem goes to the messages' apart errors.
    std::optional<ShipsCachePayload> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                  ParseMessages& messages) const override;
    QByteArray encodePayload(const ShipsCachePayload& payload) const override;
    ShipsCachePayload decodePayload(const QByteArray& bytes) const override;
};

class ShipListNotifier final : public CachedStreamListNotifier<ShipsCachePayload, ShipsCachePayload> {
public:
    explicit ShipListNotifier(ViewerInputsWatcher inputs = watchAppViewerInputs);

protected:
    QList<ShipsCachePayload> itemsFromPayload(const ShipsCachePayload& payload) const override { return {payload}; }
    QString itemId(const ShipsCachePayload& payload) const override { return payload.sourceKey; }
    void onBuildStart() override;
    void onCacheLoadComplete(const Payloads& payloads) override { publishModuleData(payloads); }
    void onFullScanComplete(const Payloads& payloads) override { publishModuleData(payloads); }
    void onBuildComplete(bool complete) override;

private:
    void publishModuleData(const Payloads& payloads);
};

using ShipSourcesProvider = NotifierProvider<ShipListNotifier>;
extern const ShipSourcesProvider shipSourcesProvider;

extern const StateProvider<ModuleVariants> moduleVariantsProvider;
extern const StateProvider<VariantHullIds> variantHullIdMapProvider;
extern const StateProvider<bool> isLoadingShipsList;

using ShipList = SharedItems<Ship>;
using ShipListProviderFamily = ViewerListProviderFamily<Ship, ShipsCachePayload>;
// Loading until the payloads first arrive; then the list, built off the user-interface thread.
extern const ShipListProviderFamily shipListNotifierProvider;

// The ships of a list value: its data, also while it reloads; empty while there is none.
QList<Ship> shipsOf(const AsyncValue<ShipList>& value);

extern template class ValueNode<AsyncValue<ShipList>>;
