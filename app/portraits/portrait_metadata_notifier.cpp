/*
 * Scans the sources one after another in the background and publishes the merged map as it grows.
 * Both build and rescan go through run, which numbers each scan so that a newer one makes an older
 * one stop. Since the notifier may be gone after any wait, a lifetime token is checked before its
 * members are used again.
 */
#include "portraits/portrait_metadata_notifier.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "portraits/faction_portrait_parser.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

const AsyncNotifierProvider<PortraitMetadataNotifier> AppState::portraitMetadata{QStringLiteral("portraitMetadata")};

QCoro::Task<PortraitMetadataMap> PortraitMetadataNotifier::build(Ref& ref) {
    // Watched here so that a change builds the map again; run only reads the state, which lets
    // rescan share it.
    ref.watch(ModState::zuliIds);
    auto coreTask = ref.watchFuture(GameFolderChain::gameCoreFolder);
    co_await coreTask;
    auto running = run();
    PortraitMetadataMap map = co_await running;
    co_return map;
}

QCoro::Task<> PortraitMetadataNotifier::rescan() {
    // A rescan may end after its notifier went: it then publishes nothing.
    const LifetimeToken alive = lifetimeToken();
    auto running = run();
    PortraitMetadataMap map = co_await running;
    if (alive.expired()) co_return;
    setData(std::move(map));
}

QCoro::Task<PortraitMetadataMap> PortraitMetadataNotifier::run() {
    const int number = ++runs_;
    const LifetimeToken alive = lifetimeToken();
    ProviderContainer& owner = container();
    isScanning_ = true;
    const auto& coreValue = owner.read(GameFolderChain::gameCoreFolder);
    const std::optional<QString> core = coreValue.hasValue() ? *coreValue.valueOrNull() : std::nullopt;
    // Without a game core folder nothing is scanned, and the result of the last scan is handed
    // back.
    if (!core) {
        isScanning_ = false;
        co_return PortraitMetadataMap(current_);
    }
    QList<std::optional<ModVariant>> sources;
    for (const Mod& mod : owner.read(ModState::mods)) {
        if (std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion()) sources.append(shown);
    }
    // The empty entry stands for the game core. It comes last because merging favours the records
    // found first.
    sources.append(std::nullopt);
    if (current_.isEmpty()) Fimber::i(QStringLiteral("Scanning all faction files for portrait metadata."));
    // The comparison only decides whether this line is logged; each scan starts from an empty map
    // either way.
    if (*core != lastCoreFolder_) Fimber::i(QStringLiteral("Game folder changed, invalidating portrait metadata."));
    try {
        PortraitMetadataMap map;
        for (const std::optional<ModVariant>& source : sources) {
            auto parsing = runInBackground(
                [source, core = *core] { return FactionPortraitParser::parseModFactions(source, core); });
            const PortraitMetadataMap part = co_await parsing;
            if (alive.expired()) co_return PortraitMetadataMap();
            for (const QString& path : part.keys()) mergePortraitMetadata(map, part.at(path));
            // If a rescan starts while scan 1 waits, runs_ becomes 2, and scan 1 stops here before
            // its partial map can overwrite the newer one.
            if (number != runs_) {
                isScanning_ = false;
                co_return PortraitMetadataMap(current_);
            }
            current_ = map;
            setData(PortraitMetadataMap(map));
        }
        lastCoreFolder_ = *core;
        Fimber::i(QStringLiteral("Portrait metadata scan complete. Found metadata for %1 portraits.").arg(map.size()));
    } catch (...) {
        isScanning_ = false;
        throw;
    }
    isScanning_ = false;
    co_return PortraitMetadataMap(current_);
}
