#include "mod_manager/version_checker_notifier.h"

#include "halyx/state/mod_state.h"
#include "models/version.h"
#include "utils/constants.h"
#include "halyx/state/http_client_provider.h"
#include "utils/net/http_client.h"
#include "utils/logging.h"

#include <QSet>

#include <qcoro/qcorotimer.h>

#include <vector>

template class ValueNode<AsyncValue<VersionCheckerState>>;

QCoro::Task<QString> VersionCheckerManager::getConfigDataFolderPath() { co_return Constants::cacheDirPath(); }

QList<ModVariant> VersionCheckerAsyncProvider::variantsToCheck(const QList<Mod>& mods) {
    QList<ModVariant> chosen;
    for (const Mod& mod : mods) {
        std::vector<ModVariant> sorted(mod.modVariants().begin(), mod.modVariants().end());
        stableSortByComparison(sorted, [](const ModVariant& a, const ModVariant& b) { return b.compareTo(a); });
        for (const ModVariant& variant : sorted) {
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
    auto loading = GenericSettingsAsyncNotifier<VersionCheckerState>::build(ref);
    co_await loading;
    const LifetimeToken alive = lifetimeToken();
    auto refreshing = refresh(false);
    co_await refreshing;
    if (alive.expired()) co_return VersionCheckerState{};
    co_return VersionCheckerState{cache_};
}

QCoro::Task<> VersionCheckerAsyncProvider::prepareCache() {
    if (clearCacheOnNextCheck) {
        auto clearing = updateState([this](const VersionCheckerState&) {
            cache_.clear();
            clearCacheOnNextCheck = false;
            return VersionCheckerState{};
        });
        co_await clearing;
    } else if (cache_.isEmpty()) {
        auto reading = settingsManager().read(createDefaultState());
        const VersionCheckerState persisted = co_await reading;
        for (auto it = persisted.versionCheckResultsByZuliId.cbegin(); it != persisted.versionCheckResultsByZuliId.cend();
             ++it) {
            cache_.insert(it.key(), it.value());
        }
    }
}

QCoro::Task<> VersionCheckerAsyncProvider::refresh(bool bypassCache, bool evenIfMuted,
                                                   std::optional<QList<ModVariant>> specificVariantsToCheck) {
    const LifetimeToken alive = lifetimeToken();
    if (!specificVariantsToCheck) {
        auto preparing = prepareCache();
        co_await preparing;
        if (alive.expired()) co_return;
    }

    QList<ModVariant> variants =
        specificVariantsToCheck ? *specificVariantsToCheck : variantsToCheck(container().read(inputs_.mods));

    if (!evenIfMuted) {
        const AsyncValue<ModsMetadata>& metadata = container().read(inputs_.modsMetadata);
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
    // Every check starts at once; the client's queue limits how many run together.
    std::vector<QCoro::Task<>> checks;
    for (const ModVariant& variant : variants) {
        const auto cached = cache_.constFind(variant.zuliId());
        const bool stale = cached == cache_.cend() || cached->timestamp.msecsTo(now) > maxAgeMs;
        if (bypassCache || stale) checks.push_back(runCheck(variant, client));
    }
    for (QCoro::Task<>& check : checks) {
        co_await check;
        if (alive.expired()) co_return;
    }
    auto publishing = publish();
    co_await publishing;
}

QCoro::Task<> VersionCheckerAsyncProvider::runCheck(ModVariant variant, std::shared_ptr<HalyxHttpClient> client) {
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
    if (alive.expired()) co_return;
    if (answer) {
        Fimber::v([&] {
            return QStringLiteral("Caching remote version info for ") + modId + QStringLiteral(": ") +
                   answer->toString();
        });
        queueResult(*answer);
        co_return;
    }
    const LoggedError error(failure);
    Fimber::e(QStringLiteral("Error fetching remote version info for ") + modId + QStringLiteral(": ") + error.text() +
                  QLatin1Char('\n') + (error.stackTrace() ? error.stackTrace()->toString() : QString()),
              error);
    RemoteVersionCheckResult result(variant.versionCheckerInfo, std::nullopt, std::nullopt);
    result.zuliId = variant.zuliId();
    result.error = failure;
    queueResult(result);
}

void VersionCheckerAsyncProvider::queueResult(RemoteVersionCheckResult result) {
    if (!result.zuliId) {
        Fimber::e(QStringLiteral("No zuliId for ") + result.toString());
        return;
    }
    waiting_.append(std::move(result));
    if (!publishScheduled_) {
        publishScheduled_ = true;
        publishSoon();
    }
}

QCoro::Task<> VersionCheckerAsyncProvider::publishSoon() {
    const LifetimeToken alive = lifetimeToken();
    // Answers that arrive in the same turn of the event loop go out as one state.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (alive.expired()) co_return;
    publishScheduled_ = false;
    auto publishing = publish();
    co_await publishing;
}

QCoro::Task<> VersionCheckerAsyncProvider::publish() {
    std::exception_ptr failure;
    try {
        // Taken inside the update, under the lock: an update still queued sees the latest batch.
        auto updating = updateState([this](const VersionCheckerState& current) {
            const QList<RemoteVersionCheckResult> batch = std::exchange(waiting_, {});
            if (batch.isEmpty()) return current;
            for (const RemoteVersionCheckResult& result : batch) cache_.insert(*result.zuliId, result);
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
        return std::make_unique<VersionCheckerAsyncProvider>(
            VersionCheckerAsyncProvider::Inputs{ModState::mods, ModState::modsMetadata, halyxHttpClient});
    });
