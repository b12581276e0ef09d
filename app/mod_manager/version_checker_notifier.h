#pragma once

#include "halyx/state/mod_metadata_store.h"
#include "mod_manager/version_checker.h"
#include "models/mod.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/state/provider_container.h"
#include "utils/store/store_notifier.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class HalyxHttpClient;

// The cache of remote version checks: "halyx_version_checker_cache.json" in the cache folder.
class VersionCheckerManager final : public GenericAsyncSettingsManager<VersionCheckerState> {
public:
    static constexpr const char* storeFileName = "halyx_version_checker_cache.json";

    QString fileName() const override { return QLatin1String(storeFileName); }
    Json toMap(const VersionCheckerState& value) const override { return value.toMap(); }
    VersionCheckerState fromMap(const Json& map) const override { return VersionCheckerState::fromMap(map); }
    QCoro::Task<QString> getConfigDataFolderPath() override;
};

// Checks every installed mod's remote version file and keeps the answers. A cached answer
// at most an hour old is used again instead of a new request; every build (one per change
// of the mod list) fetches only what is older or not known yet. The checks go by server: each
// server is asked for one file first, and once a server does not answer (refused, unreachable,
// timed out) its remaining mods are not asked for in this pass but get a result saying so.
class VersionCheckerAsyncProvider final : public GenericSettingsAsyncNotifier<VersionCheckerState> {
public:
    struct Inputs {
        // Watched: any change of the mod list checks again.
        const Provider<QList<Mod>>& mods;
        // Read for the mods whose updates are muted.
        const AsyncNotifierProvider<ModMetadataStore>& modsMetadata;
        // Watched: a new client checks again.
        const Provider<std::shared_ptr<HalyxHttpClient>>& httpClient;
    };

    // A cached result older than this is fetched again.
    static constexpr std::chrono::hours cacheMaxAge{1};
    // Set by the refresh-mods button: the next full check starts from an empty cache.
    static inline bool clearCacheOnNextCheck = false;

    explicit VersionCheckerAsyncProvider(Inputs inputs) : inputs_(inputs) {}

    QCoro::Task<VersionCheckerState> build(Ref& ref) override;

    // Checks the given variants, or one variant per installed mod (the highest whose
    // version-checker file seems legit). `bypassCache` fetches even recent results; unless
    // `evenIfMuted`, mods whose updates are muted are left out. Completes when every check
    // has answered and the answers are in the state.
    QCoro::Task<> refresh(bool bypassCache, bool evenIfMuted = false,
                          std::optional<QList<ModVariant>> specificVariantsToCheck = std::nullopt);

    // The variant a full check looks at for each mod: the highest whose file seems legit.
    static QList<ModVariant> variantsToCheck(const QList<Mod>& mods);

protected:
    std::unique_ptr<GenericAsyncSettingsManager<VersionCheckerState>> createSettingsManager() override {
        return std::make_unique<VersionCheckerManager>();
    }
    VersionCheckerState createDefaultState() override { return {}; }

private:
    struct ServerChecks;
    QCoro::Task<> prepareCache();
    // The checks of the mods whose version files lie on one server.
    QCoro::Task<> checkServer(std::shared_ptr<ServerChecks> server, std::shared_ptr<HalyxHttpClient> client);
    // Checks the server's waiting mods one after another, until none is left, the server stops
    // answering, or `once` is set and one has been checked.
    QCoro::Task<> checkServerMods(std::shared_ptr<ServerChecks> server, std::shared_ptr<HalyxHttpClient> client,
                                  bool once);
    struct CheckOutcome {
        // None when the check succeeded.
        std::exception_ptr error;
    };
    QCoro::Task<CheckOutcome> runCheck(ModVariant variant, std::shared_ptr<HalyxHttpClient> client);
    // Keeps a result for the next published batch.
    void queueResult(RemoteVersionCheckResult result);
    QCoro::Task<> publishSoon();
    // Puts the waiting results into the cache and the state, in one update.
    QCoro::Task<> publish();

    Inputs inputs_;
    QMap<QString, RemoteVersionCheckResult> cache_;
    QList<RemoteVersionCheckResult> waiting_;
    bool publishScheduled_ = false;
};

// The application's one provider of the version checks.
extern const AsyncNotifierProvider<VersionCheckerAsyncProvider> versionCheckResultsProvider;
// Instantiated once, in version_checker_notifier.cpp.
extern template class ValueNode<AsyncValue<VersionCheckerState>>;
