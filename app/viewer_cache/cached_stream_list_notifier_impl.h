/*
 * Runs a viewer build as a coroutine: build() resets the collected state and queues runBuild,
 * which loads and shows the cached payloads and then has scanSources compare each source with its
 * cache entry and parse it where needed. Both work on the payload map, which flatten merges in
 * source order for each emission. A newer build raises the build counter, and the older one stops
 * at its next isCurrent test. That test has to follow a co_await before members are used again,
 * because the notifier may be gone by then. Pruning and the full-scan hook come only after a
 * complete scan.
 */
#pragma once

// The templates of cached_stream_list_notifier.h; included by it.

#include "utils/constants.h"

namespace viewer_cache_detail {
Json normalizeForMapper(const Json& decoded);
bool startsWithMsgpackMap(const QByteArray& bytes);
QString errorText(const std::exception_ptr& error);
}  // namespace viewer_cache_detail

template <class T, class P>
Json CachedStreamListNotifier<T, P>::normalizeForMapper(const Json& decoded) {
    return viewer_cache_detail::normalizeForMapper(decoded);
}

template <class T, class P>
bool CachedStreamListNotifier<T, P>::startsWithMsgpackMap(const QByteArray& bytes) {
    return viewer_cache_detail::startsWithMsgpackMap(bytes);
}

template <class T, class P>
std::shared_ptr<CachedVariantStore> CachedStreamListNotifier<T, P>::sharedStore() {
    if (!store_) store_ = std::make_shared<CachedVariantStore>(domain(), Constants::viewerCacheDirPath());
    return store_;
}

template <class T, class P>
AsyncValue<QList<T>> CachedStreamListNotifier<T, P>::build(Ref& ref) {
    ViewerBuildInputs inputs = inputs_(ref);
    // Raising the counter makes a build still in flight fail isCurrent, so it can no longer add to
    // the payloads and messages cleared below.
    const int build = ++buildCounter_;
    payloads_.clear();
    errors_.clear();
    infos_.clear();
    apartErrors_.clear();
    onBuildStart();
    // From the event loop: nothing of the build may replace the state inside this computation.
    QMetaObject::invokeMethod(
        &this->container(),
        [this, token = this->lifetimeToken(), build, inputs = std::move(inputs)]() mutable {
            // A second build() may have run, or the notifier may have gone, between queueing and
            // this call; the token is tested first, before the counter is read through this.
            if (isCurrent(build, token)) runBuild(build, std::move(inputs));
        },
        Qt::QueuedConnection);
    // The loading state carries the last emitted list, so listeners keep something to show
    // although the payload map is already empty.
    return AsyncValue<QList<T>>::loading(lastEmitted_);
}

template <class T, class P>
void CachedStreamListNotifier<T, P>::onBuildComplete(bool /*complete*/) {
    if (!errors_.isEmpty()) {
        Fimber::w(logPrefix() + QStringLiteral("parsing errors:\n") + errors_.join(QLatin1Char('\n')));
    }
    if (!infos_.isEmpty()) {
        Fimber::i(logPrefix() + QStringLiteral("parsing info:\n") + infos_.join(QLatin1Char('\n')));
    }
}

template <class T, class P>
QList<T> CachedStreamListNotifier<T, P>::flatten() const {
    // Walks the sources, not the payload map, because the merge depends on their order. A source
    // without a payload yet is left out, so a partly filled map gives a partial list.
    QList<SourceItems<T>> pairs;
    for (const MergeSource& source : *sources_) {
        const auto found = payloads_.find(source.key);
        if (found != payloads_.end()) pairs.append(SourceItems<T>{itemsFromPayload(found->second), source});
    }
    return mergeById(pairs, [this](const T& item) { return itemId(item); });
}

template <class T, class P>
bool CachedStreamListNotifier<T, P>::emitMerged(int build, const LifetimeToken& token) {
    lastEmitted_ = flatten();
    // Listeners may react to setState by starting another build or dropping the notifier, so the
    // caller must stop when the test after it fails.
    this->setState(AsyncValue<QList<T>>::data(*lastEmitted_));
    return isCurrent(build, token);
}

template <class T, class P>
QCoro::Task<> CachedStreamListNotifier<T, P>::runBuild(int build, ViewerBuildInputs inputs) {
    // A local copy, since it has to answer whether the notifier still exists when this can no
    // longer be used.
    const LifetimeToken token = this->lifetimeToken();
    const ProviderComputationHold hold = this->container().holdWhileRunning();
    const QString vanillaKey = viewer_cache_detail::vanillaSourceKey();

    // Readiness: wait (a watched value triggers the next build) or give up.
    const bool coreFolderMissing =
        inputs.gameCoreFolder && (!*inputs.gameCoreFolder || (*inputs.gameCoreFolder)->isEmpty());
    // With the core folder known to be missing or the variant scan failed, the build ends here and
    // its messages are logged. Otherwise it returns silently, and the next change of the inputs
    // starts another one.
    if (!inputs.modsHaveLoaded) {
        if (coreFolderMissing || inputs.modVariantsFailed) onBuildComplete(false);
        co_return;
    }
    // Only the outer none stops the build. A version that is settled but unknown (an inner none)
    // lets it go on; the core's cache is then neither read nor written.
    if (!inputs.gameCoreFolder || !inputs.gameVersion) co_return;
    if (coreFolderMissing) {
        onBuildComplete(false);
        co_return;
    }
    const QString coreFolder = **inputs.gameCoreFolder;
    const std::optional<QString> gameVersion = *inputs.gameVersion;

    QList<ModVariant> variants;
    QSet<QString> zuliIds;
    for (const MergeSource& source : *inputs.sources) {
        // The game core is scanned apart from the variants, so its key stays out of the ids that
        // are read and pruned as mod files.
        if (source.isVanilla || !source.modVariant) continue;
        variants.append(*source.modVariant);
        zuliIds.insert(source.key);
    }
    sources_ = inputs.sources;
    onScanStart(coreFolder, variants);

    QElapsedTimer cachePhase;
    cachePhase.start();
    const std::shared_ptr<CachedVariantStore> store = sharedStore();
    const std::shared_ptr<const CachedDomain<P>> domain = domain_;
    // The lambda captures shared pointers and copies, never this, so the read can finish after the
    // notifier has gone.
    auto reading = runInBackground([store, domain, gameVersion, zuliIds, vanillaKey] {
        CacheRead read;
        const int schema = domain->schemaVersion();
        const QString prefix = QLatin1Char('[') + domain->domain() + QStringLiteral("] ");
        if (gameVersion) read.vanilla = store->readVanilla(*gameVersion, schema);
        read.variants = store->readAll(zuliIds, schema);
        const auto decode = [&](const QString& key, const CachedEntry& entry) {
            try {
                // An entry that fails to decode stays in read.variants but not in read.decoded.
                // Its source therefore never counts as loaded, and the scan parses it again even
                // if its fingerprint still matches.
                read.decoded.emplace(key, domain->decodePayload(entry.payload));
            } catch (const std::exception& error) {
                Fimber::w(prefix + QStringLiteral("payload decode failed (treating as miss): ") +
                              QString::fromUtf8(error.what()),
                          error, stackTraceOfException(std::current_exception()));
            }
        };
        if (read.vanilla) decode(vanillaKey, *read.vanilla);
        for (const auto& [id, entry] : read.variants) decode(id, entry);
        return read;
    });
    CacheRead cache = co_await reading;
    if (!isCurrent(build, token)) co_return;

    int cacheCount = 0;
    if (auto found = cache.decoded.find(vanillaKey); found != cache.decoded.end()) {
        // Only decoded payloads pass through this hook; those parsed during the scan enter the map
        // as the parser returned them.
        rehydratePayload(found->second, nullptr, coreFolder);
        payloads_.insert_or_assign(vanillaKey, found->second);
        ++cacheCount;
    }
    for (const ModVariant& variant : variants) {
        auto found = cache.decoded.find(variant.zuliId());
        if (found == cache.decoded.end()) continue;
        rehydratePayload(found->second, &variant, coreFolder);
        payloads_.insert_or_assign(found->first, found->second);
        ++cacheCount;
    }
    // Emits even when nothing came from the cache, which ends the loading state before the scan
    // begins.
    if (!emitMerged(build, token)) co_return;
    if (cacheCount > 0) {
        try {
            onCacheLoadComplete(payloads_);
        } catch (const std::exception& error) {
            Fimber::w(logPrefix() + QStringLiteral("onCacheLoadComplete failed: ") + QString::fromUtf8(error.what()),
                      error, stackTraceOfException(std::current_exception()));
        }
    }
    const qint64 cacheMs = cachePhase.elapsed();

    QElapsedTimer scanPhase;
    scanPhase.start();
    // The zero time point means no scan emission yet, so emitIfDue lets the first change through
    // without waiting for the interval.
    lastEmission_ = {};
    // Only read here; scanSources removes the request at the end of a complete scan, so a build
    // that is superseded or aborted leaves it for the next one.
    const bool forced = viewer_cache_detail::forcedFullParseDomains().contains(domain_->domain());
    int unchanged = 0;
    int refreshed = 0;
    bool complete = false;
    try {
        // The two counters are passed by reference and live in this coroutine's frame, which stays
        // suspended until the scan has finished.
        auto scanning =
            scanSources(build, coreFolder, variants, gameVersion, std::move(cache), forced, unchanged, refreshed);
        complete = co_await scanning;
    } catch (const std::exception& error) {
        // The prefix below is read through this, so an expired token has to end the coroutine
        // before anything is logged.
        if (token.expired()) co_return;
        Fimber::w(logPrefix() + QStringLiteral("fresh scan aborted: ") + QString::fromUtf8(error.what()), error,
                  stackTraceOfException(std::current_exception()));
    } catch (...) {
        if (token.expired()) co_return;
        Fimber::w(logPrefix() + QStringLiteral("fresh scan aborted: ") +
                      viewer_cache_detail::errorText(std::current_exception()),
                  std::current_exception());
    }
    // A superseded scan returns false and ends here. One aborted by an exception is still current
    // and goes on to the summary with complete false.
    if (!isCurrent(build, token)) co_return;

    if (complete) {
        try {
            // Waits for the writes this scan queued, so the full-scan hook and the pruning start
            // after they are done.
            QFuture<void> flushing = store->flush();
            co_await flushing;
        } catch (const std::exception& error) {
            Fimber::w(logPrefix() + QStringLiteral("flushing pending writes: ") + QString::fromUtf8(error.what()));
        }
        if (!isCurrent(build, token)) co_return;
        try {
            onFullScanComplete(payloads_);
        } catch (const std::exception& error) {
            Fimber::w(logPrefix() + QStringLiteral("onFullScanComplete failed: ") + QString::fromUtf8(error.what()),
                      error, stackTraceOfException(std::current_exception()));
        }
        // With no variants the set of ids to keep would be empty, and pruning would delete every
        // mod's cache file; an empty list therefore prunes nothing.
        if (!variants.isEmpty()) {
            try {
                auto pruning = runInBackground([store, zuliIds] { store->pruneExcept(zuliIds); });
                co_await pruning;
            } catch (const std::exception& error) {
                if (token.expired()) co_return;
                Fimber::w(logPrefix() + QStringLiteral("prune failed: ") + QString::fromUtf8(error.what()), error,
                          stackTraceOfException(std::current_exception()));
            }
            if (!isCurrent(build, token)) co_return;
        }
    }
    // The skipped and refreshed counts need not add up to the number of sources: one whose parser
    // returned no payload is in neither.
    Fimber::i(QStringLiteral("Loaded %1 from cache in %2ms; skipped %3 unchanged, refreshed %4 variants in %5ms (%6).")
                  .arg(cacheCount)
                  .arg(cacheMs)
                  .arg(unchanged)
                  .arg(refreshed)
                  .arg(scanPhase.elapsed())
                  .arg(domain_->domain()));
    onBuildComplete(complete);
}

template <class T, class P>
QCoro::Task<bool> CachedStreamListNotifier<T, P>::scanSources(int build, QString coreFolder, QList<ModVariant> variants,
                                                              std::optional<QString> gameVersion, CacheRead cache,
                                                              bool forced, int& unchanged, int& refreshed) {
    // The arguments other than the counters are taken by value, so the coroutine frame owns them
    // across its suspensions.
    const LifetimeToken token = this->lifetimeToken();
    const QString vanillaKey = viewer_cache_detail::vanillaSourceKey();
    const std::shared_ptr<const CachedDomain<P>> domain = domain_;
    const std::shared_ptr<CachedVariantStore> store = sharedStore();
    const int schema = domain_->schemaVersion();
    bool changed = false;

    // One source on the pool: the fingerprint check, else the parse and its encoding.
    const auto examine = [domain](QString root, std::optional<ModVariant> variant,
                                  std::optional<CacheFingerprint> skipIfUnchanged) {
        return runInBackground([domain, root = std::move(root), variant = std::move(variant),
                                skipIfUnchanged = std::move(skipIfUnchanged)] {
            SourceOutcome outcome;
            // A matching fingerprint ends the turn before any parsing, and the outcome then
            // carries no payload and no messages.
            if (skipIfUnchanged && skipIfUnchanged->isUnchanged(root)) {
                outcome.unchanged = true;
                return outcome;
            }
            ParseRecorder recorder(root);
            outcome.payload = variant ? domain->parseVariant(*variant, recorder, outcome.messages)
                                      : domain->parseVanilla(root, recorder, outcome.messages);
            if (!outcome.payload) return outcome;
            // Only the encoding is guarded: its failure travels in the outcome, so the payload can
            // still be shown and just the cache write is lost. An exception from the parser is not
            // caught here.
            try {
                outcome.bytes = domain->encodePayload(*outcome.payload);
            } catch (...) {
                outcome.encodeError = std::current_exception();
            }
            outcome.fingerprint = recorder.build();
            return outcome;
        });
    };
    // A change found during the scan shows at once, then at most once per interval.
    const auto emitIfDue = [&]() {
        const auto now = std::chrono::steady_clock::now();
        // With the default interval of 3 s, a change at 0 s is shown, one at 1 s is held back, and
        // one at 3.5 s shows both. Holding back returns true, since the build is still current.
        if (lastEmission_ != std::chrono::steady_clock::time_point{} &&
            now - lastEmission_ < progressiveYieldInterval()) {
            return true;
        }
        lastEmission_ = now;
        return emitMerged(build, token);
    };
    const auto logEncodeFailure = [&](const std::exception_ptr& error) {
        Fimber::w(logPrefix() + QStringLiteral("payload encode failed (skipping cache write): ") +
                      viewer_cache_detail::errorText(error),
                  error, stackTraceOfException(error));
    };

    // The game core.
    {
        const bool loaded = payloads_.contains(vanillaKey);
        std::optional<CacheFingerprint> skipIfUnchanged;
        // Skipping is allowed only when the cached payload is already in the map; otherwise a
        // matching fingerprint would leave the core out of the list.
        if (!forced && loaded && cache.vanilla && cache.vanilla->fingerprint)
            skipIfUnchanged = cache.vanilla->fingerprint;
        auto examining = examine(coreFolder, std::nullopt, skipIfUnchanged);
        SourceOutcome outcome = co_await examining;
        if (!isCurrent(build, token)) co_return false;
        takeMessages(outcome.messages);
        if (outcome.unchanged) {
            ++unchanged;
        } else if (outcome.payload) {
            ++refreshed;
            if (outcome.encodeError) logEncodeFailure(outcome.encodeError);
            // Compares encoded bytes, so payloads need no equality of their own. If the encoding
            // failed there are no bytes, and the payload counts as changed.
            const bool same = outcome.bytes && loaded && cache.vanilla && cache.vanilla->payload == *outcome.bytes;
            if (!same) {
                payloads_.insert_or_assign(vanillaKey, std::move(*outcome.payload));
                changed = true;
                if (!emitIfDue()) co_return false;
            }
            // Equal bytes are written again when there is a new fingerprint. If a file's
            // fingerprint changed but its parsed content did not, the stored one is out of date,
            // and without this write the core would be parsed again at each start.
            if (gameVersion && outcome.bytes && (!same || outcome.fingerprint)) {
                store->writeVanilla(*gameVersion, *outcome.bytes, schema, outcome.fingerprint);
            }
        }
    }

    for (const ModVariant& variant : variants) {
        const QString key = variant.zuliId();
        const bool loaded = payloads_.contains(key);
        const auto cached = cache.variants.find(key);
        // Points into the cache parameter, which the loop does not modify, so it stays valid
        // across the co_await below.
        const CachedEntry* entry = cached != cache.variants.end() ? &cached->second : nullptr;
        std::optional<CacheFingerprint> skipIfUnchanged;
        if (!forced && loaded && entry && entry->fingerprint) skipIfUnchanged = entry->fingerprint;
        auto examining = examine(variant.modFolder, variant, skipIfUnchanged);
        SourceOutcome outcome = co_await examining;
        if (!isCurrent(build, token)) co_return false;
        takeMessages(outcome.messages);
        if (outcome.unchanged) {
            ++unchanged;
            continue;
        }
        if (!outcome.payload) continue;
        ++refreshed;
        if (outcome.encodeError) logEncodeFailure(outcome.encodeError);
        // The same comparison as for the core: equal bytes keep the payload from the cache in
        // place and cause no emission.
        const bool same = outcome.bytes && loaded && entry && entry->payload == *outcome.bytes;
        if (!same) {
            payloads_.insert_or_assign(key, std::move(*outcome.payload));
            changed = true;
            if (!emitIfDue()) co_return false;
        }
        // The core's rule in another form, without the game version: the write is left out only
        // when the bytes are equal and there is no fingerprint to store.
        if (outcome.bytes && !(same && !outcome.fingerprint)) {
            store->write(key, *outcome.bytes, schema, outcome.fingerprint);
        }
    }

    // Shows the changes emitIfDue held back. It also runs when the last change was already shown,
    // so the final list may be emitted twice.
    if (changed && !emitMerged(build, token)) co_return false;
    if (forced) viewer_cache_detail::forcedFullParseDomains().remove(domain_->domain());
    co_return true;
}
