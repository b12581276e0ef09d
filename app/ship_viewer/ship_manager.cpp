/*
 * Feeds the ship viewer: parses each source's ships into a payload, merges the payloads' module
 * data, and exposes the finished ship list through providers. The domain class turns a game or mod
 * folder into a payload and converts payloads to and from bytes. The notifier raises a loading
 * flag while it runs and publishes module variants and hull ids to two state providers. The list
 * provider watches the payloads, the viewer's sources and a file resolver, and hands them to
 * buildShips.
 */
#include "ship_viewer/ship_manager.h"

#include "ship_viewer/ship_list_building.h"
#include "ship_viewer/ship_source_parsing.h"
#include "viewer_cache/graphics_index.h"

template class ValueNode<AsyncValue<ShipList>>;

// Core data goes first wherever the sources list it, and even if they don't; the rest follow in
// source order, so a later source wins a shared key. Payloads of other unlisted sources are
// ignored.
ShipModuleData collectShipModuleData(const std::map<QString, ShipsCachePayload>& payloads,
                                     const QList<MergeSource>& sources) {
    // Points into `payloads`, so nothing is copied before the merge.
    QList<const ShipsCachePayload*> ordered;
    const QString vanillaKey = MergeSource::vanilla().key;
    if (const auto core = payloads.find(vanillaKey); core != payloads.end()) ordered.append(&core->second);
    for (const MergeSource& source : sources) {
        if (source.key == vanillaKey) continue;
        if (const auto found = payloads.find(source.key); found != payloads.end()) ordered.append(&found->second);
    }
    ShipModuleData data;
    QHash<QString, qsizetype> positions;
    for (const ShipsCachePayload* payload : ordered) {
        for (auto it = payload->moduleVariants.cbegin(); it != payload->moduleVariants.cend(); ++it) {
            const auto position = positions.constFind(it.key());
            if (position != positions.cend()) {
                // An override keeps the key's first position: core a=1, b=2 then a mod's a=3, c=4
                // gives a=3, b=2, c=4.
                data.moduleVariants[*position].second = it.value();
            } else {
                // The size before the append is the index the new pair is about to take, so this
                // must come first.
                positions.insert(it.key(), data.moduleVariants.size());
                data.moduleVariants.append({it.key(), it.value()});
            }
        }
        for (auto it = payload->hullIdMap.cbegin(); it != payload->hullIdMap.cend(); ++it) {
            data.hullIds.insert(it.key(), it.value());
        }
    }
    return data;
}

std::optional<ShipsCachePayload> ShipsDomain::parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                           ParseMessages& messages) const {
    return parseShipsSource(gameCoreFolder, MergeSource::vanilla().key, MergeSource::vanilla().name, recorder, messages,
                            messages.apartErrors);
}

std::optional<ShipsCachePayload> ShipsDomain::parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                           ParseMessages& messages) const {
    return parseShipsSource(variant.modFolder, variant.zuliId(), viewerSourceLabel(&variant), recorder, messages,
                            messages.apartErrors);
}

QByteArray ShipsDomain::encodePayload(const ShipsCachePayload& payload) const { return encodeShipsPayload(payload); }

ShipsCachePayload ShipsDomain::decodePayload(const QByteArray& bytes) const { return decodeShipsPayload(bytes); }

ShipListNotifier::ShipListNotifier(ViewerInputsWatcher inputs)
    : CachedStreamListNotifier(std::make_shared<const ShipsDomain>(), std::move(inputs)) {}

void ShipListNotifier::onBuildStart() { container().notifier(isLoadingShipsList).set(true); }

// The flag drops whether or not the build was complete, so a partial build doesn't leave it
// raised.
void ShipListNotifier::onBuildComplete(bool complete) {
    container().notifier(isLoadingShipsList).set(false);
    CachedStreamListNotifier::onBuildComplete(complete);
    if (!apartErrors().isEmpty()) {
        Fimber::w(QStringLiteral("[ships] .variant parsing errors:\n") + apartErrors().join(QLatin1Char('\n')));
    }
}

// Needs sources() to be non-null, as it is dereferenced unchecked.
void ShipListNotifier::publishModuleData(const Payloads& payloads) {
    ShipModuleData data = collectShipModuleData(payloads, *sources());
    container().notifier(moduleVariantsProvider).set(std::move(data.moduleVariants));
    container().notifier(variantHullIdMapProvider).set(std::move(data.hullIds));
}

const ShipSourcesProvider shipSourcesProvider(QStringLiteral("shipSourcesProvider"));

const StateProvider<ModuleVariants> moduleVariantsProvider(QStringLiteral("moduleVariantsProvider"), {});
const StateProvider<VariantHullIds> variantHullIdMapProvider(QStringLiteral("variantHullIdMapProvider"), {});
const StateProvider<bool> isLoadingShipsList(QStringLiteral("isLoadingShipsList"), false);

// The onlyEnabled argument picks the resolver, so each variant of the family finds sprites through
// its own.
const ShipListProviderFamily shipListNotifierProvider(
    QStringLiteral("shipListNotifierProvider"), [](Ref& ref) { return payloadsOf(ref.watch(shipSourcesProvider)); },
    watchAppViewerSources, [](Ref& ref, bool onlyEnabled) { return ref.watch(gameFileResolverProvider(onlyEnabled)); },
    buildShips, QStringLiteral("Building the ships list failed."));

// Gives an empty list both when there is no value yet and when the value holds a null list.
QList<Ship> shipsOf(const AsyncValue<ShipList>& value) {
    const ShipList* ships = value.valueOrNull();
    return ships && *ships ? **ships : QList<Ship>();
}
