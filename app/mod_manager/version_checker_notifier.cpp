/*
 * Runs the update checks of installed mods in passes and publishes the answers as provider state.
 * A pass picks the variants, drops muted mods and recent answers, groups the rest by server and
 * starts one check coroutine per server. Each answer, good or failed, goes through a waiting list
 * that is merged into the in-memory cache and the stored state in batches. The cache must be
 * loaded before a full pass judges ages, and the waiting list is emptied only inside a state
 * update. After a suspension the coroutines test a lifetime token before they touch members again.
 */
#include "mod_manager/version_checker_notifier.h"

#include "halyx/state/mod_state.h"
#include "models/version.h"
#include "utils/constants.h"
#include "halyx/state/http_client_provider.h"
#include "utils/net/http_client.h"
#include "utils/logging.h"

#include "utils/net/fix_url.h"
#include "utils/platform/memory_release.h"
#include "utils/state/run_in_background.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <deque>
#include <vector>

template class ValueNode<AsyncValue<VersionCheckerState>>;

// The progress of one pass on one server, shared by all the coroutines that check it and read by
// refresh once they have ended.
struct VersionCheckerAsyncProvider::ServerChecks {
    // "host:port", as the checks are grouped and logged.
    QString name;
    // Variants nobody has taken yet. Each is removed before its request starts, so whatever is
    // left once the server proves silent is exactly what was not asked for.
    std::deque<ModVariant> waiting;
    // The failure that showed the server does not answer; none while it does.
    std::exception_ptr notAnswering;
    // `checked` includes the failed ones, while `skipped` is separate: with 10 variants and a
    // first request that times out, the counts are 1 checked, 1 failed and 9 skipped.
    int checked = 0;
    int failed = 0;
    int skipped = 0;
};

namespace {

// Where the variant's version file lies: the host and port of its fixed address; empty for an
// address that names none (its check fails without a request).
QString versionFileServer(const ModVariant& variant) {
    const std::optional<QString> address =
        variant.versionCheckerInfo ? variant.versionCheckerInfo->masterVersionFile : std::nullopt;
    if (!address) return {};
    const QUrl url(fixUrl(*address));
    if (!url.isValid() || url.host().isEmpty()) return {};
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // The default port is filled in and the host lowered, so that an https address without a port
    // and one that names 443 land in the same group. The same host over http gets port 80 and is a
    // group of its own.
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(secure ? 443 : 80));
}

// What the last attempt met ("Connection refused"), rather than that all attempts failed.
QString notAnsweringReason(const std::exception_ptr& error) {
    // Rethrowing is the way to get at the type behind an exception_ptr. The pointer must not be
    // null, which the caller ensures by asking only after a server was found silent.
    try {
        std::rethrow_exception(error);
    } catch (const HttpAttemptsFailedException& failed) {
        if (failed.lastAttemptError()) return LoggedError(failed.lastAttemptError()).text();
        return failed.message();
    } catch (...) {
        return LoggedError(std::current_exception()).text();
    }
}

}  // namespace

QCoro::Task<QString> VersionCheckerManager::getConfigDataFolderPath() { co_return Constants::cacheDirPath(); }

QList<ModVariant> VersionCheckerAsyncProvider::variantsToCheck(const QList<Mod>& mods) {
    QList<ModVariant> chosen;
    for (const Mod& mod : mods) {
        std::vector<ModVariant> sorted(mod.modVariants().begin(), mod.modVariants().end());
        // The swapped operands sort from highest to lowest; the stable sort leaves variants that
        // compare equal in the order of the mod's list.
        stableSortByComparison(sorted, [](const ModVariant& a, const ModVariant& b) { return b.compareTo(a); });
        for (const ModVariant& variant : sorted) {
            // When the highest variant has no usable version-checker data, the next lower one
            // stands in for it. A mod where none qualifies adds nothing to the list.
            if (variant.versionCheckerInfo && variant.versionCheckerInfo->seemsLegit()) {
                chosen.append(variant);
                break;
            }
        }
    }
    return chosen;
}

QCoro::Task<VersionCheckerState> VersionCheckerAsyncProvider::build(Ref& ref) {
    ref.watch(inputs_.mods);
    ref.watch(inputs_.httpClient);
    // Awaited for the loading done by the base class; its value is not used, as the state returned
    // below is made from cache_ after the refresh.
    auto loading = GenericSettingsAsyncNotifier<VersionCheckerState>::build(ref);
    co_await loading;
    const LifetimeToken alive = lifetimeToken();
    auto refreshing = refresh(false);
    co_await refreshing;
    if (alive.expired()) co_return VersionCheckerState{};
    co_return VersionCheckerState{cache_};
}

// Brings cache_ into the condition a full pass starts from: emptied on request, or read from the
// store when it holds nothing. A cache that already has entries is kept, so the file is not read
// again.
QCoro::Task<> VersionCheckerAsyncProvider::prepareCache() {
    if (clearCacheOnNextCheck) {
        // The cache, the stored state and the flag change in one update. The flag falls only when
        // the update really runs, so a request to clear is not lost before that.
        auto clearing = updateState([this](const VersionCheckerState&) {
            cache_.clear();
            clearCacheOnNextCheck = false;
            return VersionCheckerState{};
        });
        co_await clearing;
    } else if (cache_.isEmpty()) {
        auto reading = settingsManager().read(createDefaultState());
        const VersionCheckerState persisted = co_await reading;
        // Shared with the stored state rather than copied entry by entry: for a thousand mods
        // two copies held a megabyte more until the next result came in.
        cache_ = persisted.versionCheckResultsByZuliId;
    }
}

// The order matters: the cache is prepared first, because the age test further down reads it, and
// publishing comes last, so that the caller resumes with the answers in the state.
QCoro::Task<> VersionCheckerAsyncProvider::refresh(bool bypassCache, bool evenIfMuted,
                                                   std::optional<QList<ModVariant>> specificVariantsToCheck) {
    const LifetimeToken alive = lifetimeToken();
    // A check of given variants neither loads nor clears the cache; a pending clear request stays
    // set for the next full pass.
    if (!specificVariantsToCheck) {
        auto preparing = prepareCache();
        co_await preparing;
        if (alive.expired()) co_return;
    }

    QList<ModVariant> variants;
    if (specificVariantsToCheck) {
        variants = *specificVariantsToCheck;
    } else {
        // Sorting the versions of every mod is done on a worker: each new mod list asks for it,
        // the one of the start before its first rows are built.
        auto choosing = runInBackground([mods = container().read(inputs_.mods)] { return variantsToCheck(mods); });
        variants = co_await choosing;
        if (alive.expired()) co_return;
    }

    if (!evenIfMuted) {
        const AsyncValue<ModsMetadata>& metadata = container().read(inputs_.modsMetadata);
        // While the metadata has no value, nothing is filtered out and muted mods are checked as
        // well. A mod without merged metadata likewise counts as not muted.
        if (const ModsMetadata* known = metadata.valueOrNull()) {
            variants.removeIf([known](const ModVariant& variant) {
                const std::optional<ModMetadata> merged = known->getMergedModMetadata(variant.modInfo.id);
                return merged && merged->areUpdatesMuted;
            });
        }
    }

    const std::shared_ptr<HalyxHttpClient> client = container().read(inputs_.httpClient);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    constexpr qint64 maxAgeMs = std::chrono::duration_cast<std::chrono::milliseconds>(cacheMaxAge).count();
    std::vector<std::shared_ptr<ServerChecks>> servers;
    QHash<QString, std::shared_ptr<ServerChecks>> serverByName;
    for (const ModVariant& variant : variants) {
        const auto cached = cache_.constFind(variant.zuliId());
        // Only the age counts, not whether the kept result holds an error. The limit is 3,600,000
        // ms: a result exactly one hour old is still used, one a millisecond older is fetched
        // again. The missing entry is tested first because the end iterator must not be
        // dereferenced.
        const bool stale = cached == cache_.cend() || cached->timestamp.msecsTo(now) > maxAgeMs;
        if (!bypassCache && !stale) continue;
        const QString name = versionFileServer(variant);
        // Indexing the hash inserts a null pointer for a new name, which the next lines fill. The
        // vector holds the same objects in order of first appearance, since a QHash has no
        // dependable order.
        std::shared_ptr<ServerChecks>& server = serverByName[name];
        if (!server) {
            server = std::make_shared<ServerChecks>();
            server->name = name;
            servers.push_back(server);
        }
        server->waiting.push_back(variant);
    }
    // Nothing needs fetching, but results still waiting from other checks are put into the state
    // before returning.
    if (servers.empty()) {
        auto publishing = publish();
        co_await publishing;
        co_return;
    }
    std::vector<QCoro::Task<>> checks;
    checks.reserve(servers.size());
    // A QCoro task starts running when it is called, so all servers are worked on side by side and
    // a slow one does not hold up the others. The loop below only waits for them to end.
    for (const std::shared_ptr<ServerChecks>& server : servers) checks.push_back(checkServer(server, client));
    for (QCoro::Task<>& check : checks) {
        co_await check;
        if (alive.expired()) co_return;
    }

    int checked = 0;
    int failed = 0;
    int skipped = 0;
    int silentServers = 0;
    for (const std::shared_ptr<ServerChecks>& server : servers) {
        checked += server->checked;
        failed += server->failed;
        skipped += server->skipped;
        // Counted even when nothing was skipped. For example, server A with 5 checked and 1
        // failed, and server B with 1 checked, 1 failed and 4 skipped, give 6 of 10 checked on 2
        // servers, 2 failed, 4 not checked and 1 silent server.
        if (server->notAnswering) ++silentServers;
    }
    Fimber::i(QStringLiteral("Version check: %1 of %2 mods checked on %3 servers, %4 of them failed; %5 not checked "
                             "because %6 servers did not answer.")
                  .arg(checked)
                  .arg(checked + skipped)
                  .arg(servers.size())
                  .arg(failed)
                  .arg(skipped)
                  .arg(silentServers));
    // A publish scheduled by queueResult may not have run yet, so the rest is published here and
    // awaited. The scheduled one then finds an empty batch and leaves the state as it is.
    auto publishing = publish();
    co_await publishing;
    // The pass's requests, replies and results for a thousand mods are garbage now.
    releaseFreedMemorySoon();
}

QCoro::Task<> VersionCheckerAsyncProvider::checkServer(std::shared_ptr<ServerChecks> server,
                                                       std::shared_ptr<HalyxHttpClient> client) {
    const LifetimeToken alive = lifetimeToken();
    // One file first: a server that does not answer costs one series of attempts, not one per mod.
    auto first = checkServerMods(server, client, true);
    co_await first;
    if (alive.expired()) co_return;
    // Then as many at once as the client runs, so that a server that stops answering halfway
    // costs at most that many more.
    const auto lanes = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, client->maxConcurrentRequests())),
                                             server->waiting.size());
    // With 12 variants left and 6 requests allowed there are 6 lanes, with 3 left there are 3, and
    // with none left there are none. If the first check found the server silent, the lanes end at
    // once without taking a variant.
    std::vector<QCoro::Task<>> running;
    running.reserve(lanes);
    for (std::size_t lane = 0; lane < lanes; ++lane) running.push_back(checkServerMods(server, client, false));
    for (QCoro::Task<>& lane : running) {
        co_await lane;
        if (alive.expired()) co_return;
    }
    if (!server->notAnswering) co_return;

    const QString reason = notAnsweringReason(server->notAnswering);
    // Read only after every lane has ended, because the lanes shrink the list while they run.
    server->skipped = static_cast<int>(server->waiting.size());
    Fimber::w(QStringLiteral("Version check: %1 did not answer (%2); %3 more mods on it are not checked until the "
                             "next check.")
                  .arg(server->name, reason)
                  .arg(server->skipped));
    // One error for all of them: the same reason, made once.
    const std::exception_ptr notChecked = std::make_exception_ptr(
        HalyxException(QStringLiteral("Not checked: %1 did not answer (%2).").arg(server->name, reason)));
    for (const ModVariant& variant : server->waiting) {
        // The skipped variants get results too, so the state shows why they have no remote version
        // instead of keeping an older answer.
        RemoteVersionCheckResult result(variant.versionCheckerInfo, std::nullopt,
                                        variant.versionCheckerInfo->masterVersionFile);
        result.zuliId = variant.zuliId();
        result.error = notChecked;
        queueResult(std::move(result));
    }
    server->waiting.clear();
}

QCoro::Task<> VersionCheckerAsyncProvider::checkServerMods(std::shared_ptr<ServerChecks> server,
                                                           std::shared_ptr<HalyxHttpClient> client, bool once) {
    const LifetimeToken alive = lifetimeToken();
    while (!server->notAnswering && !server->waiting.empty()) {
        // Taken and removed with no suspension in between, so two lanes on the same server never
        // check the same variant.
        ModVariant variant = std::move(server->waiting.front());
        server->waiting.pop_front();
        auto checking = runCheck(std::move(variant), client);
        const CheckOutcome outcome = co_await checking;
        const std::exception_ptr failure = outcome.error;
        if (alive.expired()) co_return;
        ++server->checked;
        if (failure) ++server->failed;
        // The first such failure is kept as the reason; requests other lanes already had under way
        // may still fail after it. An ordinary failure, one that does not mean a silent server,
        // only raises the count and the lane goes on.
        if (!server->notAnswering && isServerNotAnswering(failure)) server->notAnswering = failure;
        if (once) co_return;
    }
}

// Turns every ending of a check into one queued result and hands the error back, so that
// checkServerMods can judge the server. If the notifier is gone by then, nothing is queued.
QCoro::Task<VersionCheckerAsyncProvider::CheckOutcome> VersionCheckerAsyncProvider::runCheck(
    ModVariant variant, std::shared_ptr<HalyxHttpClient> client) {
    const LifetimeToken alive = lifetimeToken();
    const QString modId = variant.modInfo.id;
    std::optional<RemoteVersionCheckResult> answer;
    std::exception_ptr failure;
    try {
        auto checking = checkRemoteVersion(variant, client);
        answer = co_await checking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) co_return CheckOutcome{failure};
    // The usual path: checkRemoteVersion reports a failed fetch inside its result, so an answer
    // may still carry an error.
    if (answer) {
        Fimber::v([&] {
            return QStringLiteral("Caching remote version info for ") + modId + QStringLiteral(": ") +
                   answer->toString();
        });
        CheckOutcome outcome{answer->error};
        queueResult(*answer);
        co_return outcome;
    }
    const LoggedError error(failure);
    Fimber::e(QStringLiteral("Error fetching remote version info for ") + modId + QStringLiteral(": ") + error.text() +
                  QLatin1Char('\n') + (error.stackTrace() ? error.stackTrace()->toString() : QString()),
              error);
    // Reached when the check threw instead of answering. A result is built from the local data, so
    // the variant still gets an entry with its error.
    RemoteVersionCheckResult result(variant.versionCheckerInfo, std::nullopt, std::nullopt);
    result.zuliId = variant.zuliId();
    result.error = failure;
    queueResult(result);
    co_return CheckOutcome{failure};
}

void VersionCheckerAsyncProvider::queueResult(RemoteVersionCheckResult result) {
    // The zuliId is the key in the cache, and publish dereferences it without a test, so a result
    // without one must stop here.
    if (!result.zuliId) {
        Fimber::e(QStringLiteral("No zuliId for ") + result.toString());
        return;
    }
    waiting_.append(std::move(result));
    if (!publishScheduled_) {
        // Set before the call, because publishSoon runs at once up to its first suspension.
        // Further results find the flag set and join the same batch.
        publishScheduled_ = true;
        // Nobody awaits this task, which is why publish catches and logs its own failures.
        publishSoon();
    }
}

QCoro::Task<> VersionCheckerAsyncProvider::publishSoon() {
    const LifetimeToken alive = lifetimeToken();
    // Answers that arrive in the same turn of the event loop go out as one state.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (alive.expired()) co_return;
    // Lowered before publishing, so that a result arriving while the update is waiting schedules a
    // publish of its own.
    publishScheduled_ = false;
    auto publishing = publish();
    co_await publishing;
}

QCoro::Task<> VersionCheckerAsyncProvider::publish() {
    std::exception_ptr failure;
    try {
        // Taken inside the update, under the lock: an update still queued sees the latest batch.
        auto updating = updateState([this](const VersionCheckerState& current) {
            // The exchange empties the list as it takes it, so each result goes into one batch
            // only. If two results share a zuliId, the later one wins.
            const QList<RemoteVersionCheckResult> batch = std::exchange(waiting_, {});
            if (batch.isEmpty()) return current;
            for (const RemoteVersionCheckResult& result : batch) cache_.insert(*result.zuliId, result);
            // The state shares the map's data with cache_ through Qt's implicit sharing; the next
            // insert into cache_ detaches it and leaves the published state unchanged.
            return VersionCheckerState{cache_};
        });
        co_await updating;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Fimber::w(QStringLiteral("Could not store the version check results."), failure);
}

const AsyncNotifierProvider<VersionCheckerAsyncProvider> versionCheckResultsProvider(
    QStringLiteral("versionCheckResults"), [] {
        // Inputs holds references, so the named providers must outlive the notifier. They are
        // bound when this factory runs, not while the static objects are being set up.
        return std::make_unique<VersionCheckerAsyncProvider>(
            VersionCheckerAsyncProvider::Inputs{ModState::mods, ModState::modsMetadata, halyxHttpClient});
    });
