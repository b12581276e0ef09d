/*
 * Keeps the list of portraits per source, one entry for each shown mod variant and one for the
 * game core. A run waits for the metadata scan, seeds an empty list from the cache, then either
 * scans every source or only those the list lacks, publishing each step as it comes. `current_` is
 * the list all steps share, and `publish` keeps it equal to what watchers see. Runs may overlap,
 * since each wait lets another start: the highest run number wins, and after a wait a run checks
 * that its notifier still lives before it touches a member.
 */
#include "portraits/portraits_notifier.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "portraits/portrait_metadata_notifier.h"
#include "portraits/portrait_replacements.h"
#include "utils/constants.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"
#include "viewer_cache/cached_variant_store.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <QTimer>

#include <map>

const AsyncNotifierProvider<PortraitsNotifier> AppState::portraits{QStringLiteral("portraits")};

namespace {

// Sources are compared by this key, so two copies of a variant with the same id count as one
// source. The game core has no variant and gets a fixed key of its own.
QString portraitSourceKey(const PortraitSource& source) {
    return source ? source->zuliId() : QStringLiteral("__vanilla__");
}

// Walks the list from the front and gives the first match, or -1 when the source is not there.
qsizetype indexOfPortraitSource(const PortraitsBySource& map, const PortraitSource& source) {
    const QString key = portraitSourceKey(source);
    for (qsizetype i = 0; i < map.size(); ++i) {
        if (portraitSourceKey(map.at(i).first) == key) return i;
    }
    return -1;
}

}  // namespace

// For example, B and C put over A and B give A, B with the emitted list, then C: places already
// taken never move. An emitted list replaces the old one whole; the two are not joined.
PortraitsBySource putPortraitsOver(PortraitsBySource map, const PortraitsBySource& emitted) {
    for (const auto& [source, list] : emitted) {
        const qsizetype at = indexOfPortraitSource(map, source);
        if (at >= 0) {
            map[at].second = list;
        } else {
            map.append({source, list});
        }
    }
    return map;
}

// When the base holds a source twice, the first place is indexed, the same one
// `indexOfPortraitSource` would find.
PortraitsStreamMerge::PortraitsStreamMerge(PortraitsBySource base) : map_(std::move(base)) {
    for (qsizetype i = 0; i < map_.size(); ++i) {
        const QString key = portraitSourceKey(map_.at(i).first);
        if (!places_.contains(key)) places_.insert(key, i);
    }
}

// Relies on each map of the stream beginning with the entries of the one before. After a map of 2
// entries, one of 3 puts only the entry at 2 and returns 2; a map of the same size puts nothing
// and returns its size. An entry already put is not looked at again, even if its list has changed.
qsizetype PortraitsStreamMerge::putOver(const PortraitsBySource& emitted) {
    // A shorter map is not the next of this stream: all of it is put.
    const qsizetype from = emitted.size() >= put_ ? put_ : 0;
    for (qsizetype i = from; i < emitted.size(); ++i) {
        const auto& [source, list] = emitted.at(i);
        const QString key = portraitSourceKey(source);
        if (const auto place = places_.constFind(key); place != places_.cend()) {
            map_[*place].second = list;
        } else {
            places_.insert(key, map_.size());
            map_.append({source, list});
        }
    }
    put_ = emitted.size();
    return from;
}

// Both are defined here and not in the header, where `CachedVariantStore` is only declared: the
// `unique_ptr` needs the full type to delete it.
PortraitsNotifier::PortraitsNotifier() = default;
PortraitsNotifier::~PortraitsNotifier() = default;

// The store is made on first use and then kept as long as the notifier.
CachedVariantStore& PortraitsNotifier::cache() {
    if (!cache_)
        cache_ = std::make_unique<CachedVariantStore>(QStringLiteral("portraits"), Constants::viewerCacheDirPath());
    return *cache_;
}

// The list is wrapped in an object under "portraits", the shape `decodePayload` insists on; change
// both together, along with `schemaVersion`. The returned array owns a copy of the bytes, as
// `packed` ends with the function.
QByteArray PortraitsNotifier::encodePayload(const QList<Portrait>& portraits) {
    Json list = Json::array();
    for (const Portrait& portrait : portraits) list.push_back(toJson(portrait));
    const std::vector<std::uint8_t> packed = Json::to_msgpack(Json{{"portraits", list}});
    return QByteArray(reinterpret_cast<const char*>(packed.data()), static_cast<qsizetype>(packed.size()));
}

// Each portrait gets the caller's source, whatever the stored record says about it, so the list
// matches the variant object in use now. Bytes that are not valid MessagePack throw from the
// parser before the shape is checked.
QList<Portrait> PortraitsNotifier::decodePayload(const QByteArray& payload, const PortraitSource& source) {
    const Json map = Json::from_msgpack(payload.constBegin(), payload.constEnd());
    if (!map.is_object() || !map.contains("portraits") || !map["portraits"].is_array())
        throw HalyxException(QStringLiteral("no list of portraits"));
    QList<Portrait> portraits;
    for (const Json& stored : map["portraits"]) {
        Portrait portrait = Portrait::fromJson(stored);
        portrait.modVariant = source;
        portraits.append(std::move(portrait));
    }
    return portraits;
}

// `current_` is set first, because the next run starts from it and an outdated run returns it.
void PortraitsNotifier::publish(PortraitsBySource map) {
    current_ = map;
    setData(std::move(map));
}

// Hands a source's list to the store at most once per `written` set, which lasts for one run. The
// key is added only after a write was handed over: a failed encoding, or a core list without a
// known game version, leaves the source unmarked. The core is filed under the game version, so its
// entry is not found once that version changes.
void PortraitsNotifier::writeToCache(const PortraitSource& source, const QList<Portrait>& portraits,
                                     const std::optional<QString>& gameVersion, QSet<QString>& written) {
    const QString key = portraitSourceKey(source);
    if (written.contains(key)) return;
    QByteArray bytes;
    try {
        bytes = encodePayload(portraits);
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("[portraits] encode failed for %1: %2")
                      .arg(source ? source->zuliId() : QStringLiteral("vanilla"), QString::fromUtf8(error.what())));
        return;
    }
    if (source) {
        cache().write(source->zuliId(), bytes, schemaVersion);
    } else if (gameVersion) {
        cache().writeVanilla(*gameVersion, bytes, schemaVersion);
    } else {
        return;
    }
    written.insert(key);
}

// The two watches make the list compute again when the set of variant ids or the metadata changes.
// The core folder is awaited only so that it is settled; `run` reads its value from the container.
QCoro::Task<PortraitsBySource> PortraitsNotifier::build(Ref& ref) {
    ref.watch(ModState::zuliIds);
    ref.watch(AppState::portraitMetadata);
    auto coreTask = ref.watchFuture(GameFolderChain::gameCoreFolder);
    co_await coreTask;
    auto running = run();
    PortraitsBySource map = co_await running;
    co_return map;
}

// The flag stays set until a run gets through its scan without being stopped. If a newer run
// overtakes this one early, that run finds the flag and does the full scan instead.
QCoro::Task<> PortraitsNotifier::rescan() {
    fullScanRequested_ = true;
    // A rescan may end after its notifier went: it then publishes nothing.
    const LifetimeToken alive = lifetimeToken();
    auto running = run();
    PortraitsBySource map = co_await running;
    if (alive.expired()) co_return;
    setData(std::move(map));
}

// Files are read in the background, then decoded here after the wait. The result holds the core
// first, if its version is known and cached, then the variants in the order of `sources`; whatever
// the cache lacks is simply absent.
QCoro::Task<PortraitsBySource> PortraitsNotifier::seedFromCache(QList<PortraitSource> sources,
                                                                std::optional<QString> gameVersion) {
    QSet<QString> ids;
    for (const PortraitSource& source : sources) {
        if (source) ids.insert(source->zuliId());
    }
    CachedVariantStore* store = &cache();
    auto reading = runInBackground([store, ids, gameVersion] {
        std::pair<std::optional<CachedEntry>, std::map<QString, CachedEntry>> read;
        if (gameVersion) read.first = store->readVanilla(*gameVersion, schemaVersion);
        read.second = store->readAll(ids, schemaVersion);
        return read;
    });
    const auto [vanilla, variants] = co_await reading;
    PortraitsBySource seed;
    const auto decode = [&seed](const CachedEntry& entry, const PortraitSource& source, const QString& label) {
        // One unreadable entry costs only its own source: it is logged and left out, and `run`
        // then scans it as an added one. An entry with an empty list is kept, which marks the
        // source as already scanned.
        try {
            seed.append({source, decodePayload(entry.payload, source)});
        } catch (const std::exception& error) {
            Fimber::w(
                QStringLiteral("[portraits] decode failed for %1: %2").arg(label, QString::fromUtf8(error.what())));
        }
    };
    if (vanilla) decode(*vanilla, std::nullopt, QStringLiteral("vanilla"));
    for (const PortraitSource& source : sources) {
        if (!source) continue;
        if (const auto found = variants.find(source->zuliId()); found != variants.end())
            decode(found->second, source, source->zuliId());
    }
    co_return seed;
}

const StateProvider<bool> isScanningPortraits(QStringLiteral("isScanningPortraits"), false);

// `isScanning_` changes at once, the provider only when the queued call arrives. The container is
// the call's context, so the call is dropped if the container goes first; the token covers the
// notifier going first.
void PortraitsNotifier::setScanning(bool scanning) {
    isScanning_ = scanning;
    QMetaObject::invokeMethod(
        &container(),
        [this, token = lifetimeToken(), scanning] {
            if (token.expired() || container().read(isScanningPortraits) == scanning) return;
            container().notifier(isScanningPortraits).set(scanning);
        },
        Qt::QueuedConnection);
}

// Taking a new number makes every earlier run outdated. Those notice it at their next check and
// give up with the current list.
QCoro::Task<PortraitsBySource> PortraitsNotifier::run() {
    const int number = ++runs_;
    const LifetimeToken alive = lifetimeToken();
    ProviderContainer& owner = container();
    setScanning(true);
    // The known paths come from the metadata: it must be complete first.
    while (owner.notifier(AppState::portraitMetadata).isScanning()) {
        // Looks again every 100 ms without blocking the event loop. An outdated run leaves the
        // scanning flag alone, since the newer run has set it for itself.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(100);
        co_await pause;
        if (alive.expired()) co_return PortraitsBySource();
        if (isOutdated(number)) co_return PortraitsBySource(current_);
    }
    const auto& coreValue = owner.read(GameFolderChain::gameCoreFolder);
    const std::optional<QString> core = coreValue.hasValue() ? *coreValue.valueOrNull() : std::nullopt;
    if (!core) {
        setScanning(false);
        co_return PortraitsBySource(current_);
    }
    try {
        QList<PortraitSource> sources;
        for (const Mod& mod : owner.read(ModState::mods)) {
            if (std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion()) sources.append(shown);
        }
        // The empty source stands for the game core and goes last, so a full scan reaches it after
        // the mods.
        sources.append(std::nullopt);
        QSet<QString> sourceIds;
        for (const PortraitSource& source : sources) {
            if (source) sourceIds.insert(source->zuliId());
        }
        auto versionTask = owner.future(GameFolderChain::starsectorVersion);
        const std::optional<QString> gameVersion = co_await versionTask;
        if (alive.expired()) co_return PortraitsBySource();

        // The cache is read only while nothing is in memory. A seed that holds anything turns this
        // run into a differential one, unless a full scan was asked for.
        if (current_.isEmpty()) {
            auto seeding = seedFromCache(sources, gameVersion);
            PortraitsBySource seed = co_await seeding;
            if (alive.expired()) co_return PortraitsBySource();
            if (isOutdated(number)) co_return PortraitsBySource(current_);
            if (!seed.isEmpty()) publish(std::move(seed));
        }
        bool fullScan = fullScanRequested_;
        if (current_.isEmpty()) {
            Fimber::i(QStringLiteral("Scanning all portraits for the first time."));
            fullScan = true;
        } else if (!lastCoreFolder_.isEmpty() && lastCoreFolder_ != *core) {
            Fimber::i(QStringLiteral("Game folder changed, invalidating portraits."));
            fullScan = true;
        }

        QSet<QString> written;
        bool stopped = false;
        // Makes the callback for one scan over the given base list. The merge sits behind a shared
        // pointer so that copies of the callback go on with the same index. `written` and
        // `stopped` are captured by reference and live in this block, so the scan must be awaited
        // before the block ends.
        const auto scanned = [this, number, alive, gameVersion, &written, &stopped](const PortraitsBySource& base,
                                                                                    bool logAdded) {
            auto merge = std::make_shared<PortraitsStreamMerge>(base);
            return [this, number, alive, gameVersion, &written, &stopped, merge,
                    logAdded](const PortraitsBySource& emitted) {
                // The lifetime is tested first because `isOutdated` reads a member of the
                // notifier. `stopped` remembers the break, so that a partial scan is not recorded
                // as a finished one below.
                if (alive.expired() || isOutdated(number)) {
                    stopped = true;
                    return false;
                }
                if (logAdded && !emitted.isEmpty() && emitted.last().first)
                    Fimber::i(
                        QStringLiteral("Added variant %1 to portrait scanning.").arg(emitted.last().first->zuliId()));
                const qsizetype from = merge->putOver(emitted);
                publish(merge->map());
                // The earlier entries had their one try at the cache when they were new.
                for (qsizetype i = from; i < emitted.size(); ++i) {
                    writeToCache(emitted.at(i).first, emitted.at(i).second, gameVersion, written);
                }
                return true;
            };
        };

        // Quick looks at the paths already known come first, so that something can be shown early.
        // Their finds are published but not cached: they may be only part of a source, and a
        // cached source is not scanned again after a restart. The stream then replaces them source
        // by source.
        if (fullScan) {
            PortraitsBySource fresh;
            const PortraitMetadataMap metadata = owner.read(AppState::portraitMetadata).hasValue()
                                                     ? *owner.read(AppState::portraitMetadata).valueOrNull()
                                                     : PortraitMetadataMap();
            const auto cancelled = [this, number, alive] { return alive.expired() || isOutdated(number); };
            if (!metadata.isEmpty()) {
                for (const PortraitSource& source : sources) {
                    auto finding = PortraitScanner::scanKnownPortraits(source, *core, metadata.keys(), cancelled);
                    QList<Portrait> found = co_await finding;
                    if (alive.expired()) co_return PortraitsBySource();
                    if (isOutdated(number)) co_return PortraitsBySource(current_);
                    if (!found.isEmpty()) fresh.append({source, found});
                }
                publish(fresh);
            }
            auto knownTask = owner.notifier(portraitReplacementsManager).getKnownReplacementRelativePaths();
            const QSet<QString> known = co_await knownTask;
            if (alive.expired()) co_return PortraitsBySource();
            if (!known.isEmpty()) {
                const QStringList paths(known.cbegin(), known.cend());
                for (const PortraitSource& source : sources) {
                    auto finding = PortraitScanner::scanKnownPortraits(source, *core, paths, cancelled);
                    const QList<Portrait> found = co_await finding;
                    if (alive.expired()) co_return PortraitsBySource();
                    if (isOutdated(number)) co_return PortraitsBySource(current_);
                    if (found.isEmpty()) continue;
                    const qsizetype at = indexOfPortraitSource(fresh, source);
                    if (at < 0) {
                        fresh.append({source, found});
                        continue;
                    }
                    // Joins the finds of both looks: a and b from the metadata, then b and c from
                    // the replacements, give a, b, c.
                    for (const Portrait& portrait : found) {
                        if (!fresh[at].second.contains(portrait)) fresh[at].second.append(portrait);
                    }
                }
                publish(fresh);
            }
            auto scanning = PortraitScanner::scanVariantsStream(sources, *core, scanned(fresh, false));
            co_await scanning;
        } else {
            // With A, B and the core listed and B, C and the core wanted, A is dropped and only C
            // is scanned. The core's entry is always kept here.
            PortraitsBySource kept;
            int removed = 0;
            for (const auto& entry : current_) {
                if (entry.first && !sourceIds.contains(entry.first->zuliId())) {
                    Fimber::i(QStringLiteral("Removed variant %1 from portrait scanning.").arg(entry.first->zuliId()));
                    ++removed;
                    continue;
                }
                kept.append(entry);
            }
            QList<PortraitSource> added;
            for (const PortraitSource& source : sources) {
                // The core too, when the list lacks it: its cache entry is gone after a game update.
                if (indexOfPortraitSource(kept, source) < 0) added.append(source);
            }
            Fimber::i(QStringLiteral("Differential scan: removed %1 variants, added %2 variants.")
                          .arg(removed)
                          .arg(added.size()));
            // Published before the scan, so removed variants disappear at once; the same list is
            // the base the new ones are put over.
            publish(kept);
            if (!added.isEmpty()) {
                auto scanning = PortraitScanner::scanVariantsStream(added, *core, scanned(kept, true));
                co_await scanning;
            }
        }
        if (alive.expired()) co_return PortraitsBySource();
        if (!stopped) {
            lastCoreFolder_ = *core;
            fullScanRequested_ = false;
        }
        // An outdated run must not prune: its `sourceIds` may lack variants the newer run has just
        // cached. Flushing comes before pruning, and a failure of either is only logged, as the
        // list in memory does not depend on it.
        if (!isOutdated(number)) {
            try {
                QFuture<void> flushing = cache().flush();
                co_await flushing;
            } catch (const std::exception& error) {
                Fimber::w(
                    QStringLiteral("[portraits] flushing pending writes: %1").arg(QString::fromUtf8(error.what())));
            }
            if (alive.expired()) co_return PortraitsBySource();
            CachedVariantStore* store = &cache();
            try {
                auto pruning = runInBackground([store, sourceIds] { store->pruneExcept(sourceIds); });
                co_await pruning;
            } catch (const std::exception& error) {
                Fimber::w(QStringLiteral("[portraits] prune failed: %1").arg(QString::fromUtf8(error.what())));
            }
            if (alive.expired()) co_return PortraitsBySource();
        }
    } catch (...) {
        setScanning(false);
        throw;
    }
    setScanning(false);
    co_return PortraitsBySource(current_);
}
