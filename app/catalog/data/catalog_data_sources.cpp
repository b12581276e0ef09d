/*
 * Describes the catalog's three downloaded sources for display and lets each be refreshed or
 * cleared. A source has two sides: a fetcher with its cache file, and a provider holding the
 * parsed result. A snapshot reads the cache file's time and size, and the info combines it with
 * the provider's current state into a status, a count and texts. Refreshing and clearing act on
 * the fetcher first and then invalidate the providers, and a watcher on the same provider tells
 * the caller when to build the info again.
 */
#include "catalog/data/catalog_data_sources.h"

#include "catalog/data/catalog_manager.h"
#include "catalog/data/forum_data_manager.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "utils/number_utils.h"
#include "utils/relative_time.h"

#include <QFileInfo>

namespace {

// Reduces differently typed async values to the same few flags, so the status logic need not know
// what a source holds. The caller works out the count, as only it knows where the items lie.
template <class T>
DataSourceProviderState providerState(const AsyncValue<T>& value, std::optional<qsizetype> count) {
    DataSourceProviderState state;
    state.hasError = value.hasError();
    state.isLoading = value.isLoading();
    state.hasValue = value.hasValue();
    // A failed load keeps its previous value, but the count shown is of the current one.
    if (state.hasValue && !state.hasError) state.count = count;
    return state;
}

DataSourceProviderState currentProviderState(ProviderContainer& container, CatalogDataSourceKind kind) {
    switch (kind) {
    case CatalogDataSourceKind::modRepo: {
        const auto& value = container.read(oxleCatalogDataProvider);
        const ModRepoFile* file = value.valueOrNull();
        return providerState(value, file ? std::optional(file->items.size()) : std::nullopt);
    }
    case CatalogDataSourceKind::fossicMods: {
        const auto& value = container.read(fossicCatalogDataProvider);
        const FossicCatalogData* data = value.valueOrNull();
        return providerState(value, data ? std::optional(data->repoFile.items.size()) : std::nullopt);
    }
    // Leaves the switch because the forum bundle needs the extra handling below; the other two
    // kinds have returned by then.
    case CatalogDataSourceKind::forumBundle: break;
    }
    const auto& value = container.read(forumDataProvider);
    // There are two levels of absence here: a null pointer means the provider has no value yet,
    // while a pointer to an empty optional means it finished without a bundle.
    const std::optional<ForumDataBundle>* bundle = value.valueOrNull();
    DataSourceProviderState state =
        providerState(value, bundle && *bundle ? std::optional((*bundle)->index.size()) : std::nullopt);
    // The bundle's provider reports a failed fetch or parse as "no bundle" (logged): that is
    // this source's error, not a load that never ends.
    if (bundle && !*bundle) {
        // An empty bundle counts as an error only once loading has stopped. During a reload both
        // flags end up false, so dataSourceStatusFor reports loading instead of repeating the old
        // failure.
        state.hasError = !state.isLoading;
        state.hasValue = false;
    }
    return state;
}

// Both mod lists also reset browseModsNotifierProvider, while the forum bundle resets its own
// provider alone.
void invalidateSource(ProviderContainer& container, CatalogDataSourceKind kind) {
    switch (kind) {
    case CatalogDataSourceKind::modRepo:
        container.invalidate(oxleCatalogDataProvider);
        container.invalidate(browseModsNotifierProvider);
        return;
    case CatalogDataSourceKind::fossicMods:
        container.invalidate(fossicCatalogDataProvider);
        container.invalidate(browseModsNotifierProvider);
        return;
    case CatalogDataSourceKind::forumBundle: container.invalidate(forumDataProvider); return;
    }
}

}  // namespace

const QList<CatalogDataSourceKind>& catalogDataSourceKinds() {
    static const QList<CatalogDataSourceKind> kinds{CatalogDataSourceKind::modRepo, CatalogDataSourceKind::fossicMods,
                                                    CatalogDataSourceKind::forumBundle};
    return kinds;
}

QString dataSourceStatusLabel(DataSourceStatus status) {
    switch (status) {
    case DataSourceStatus::notCached: return appText("catalogSources.status.notCached"_msg);
    case DataSourceStatus::loading: return appText("catalogSources.status.loading"_msg);
    case DataSourceStatus::loaded: return appText("catalogSources.status.loaded"_msg);
    case DataSourceStatus::error: break;
    }
    return appText("catalogSources.status.error"_msg);
}

// The order of the tests decides mixed states. An error wins over a value kept from an earlier
// load, and a value wins over a running reload, so a source with data stays "loaded" while it is
// fetched again. With no flag set, a cache time counts as loading and its absence as not cached.
DataSourceStatus dataSourceStatusFor(const DataSourceProviderState& state, bool hasCacheTime) {
    if (state.hasError) return DataSourceStatus::error;
    if (state.hasValue) return DataSourceStatus::loaded;
    if (state.isLoading) return DataSourceStatus::loading;
    return hasCacheTime ? DataSourceStatus::loading : DataSourceStatus::notCached;
}

// Takes the cache file's time and size at this moment. catalogDataSourceInfo copies them without
// looking again, so a caller needs a new snapshot after a refresh or a clear.
DataSourceSnapshot readDataSourceSnapshot(const CachedJsonFetcher& fetcher) {
    DataSourceSnapshot snapshot;
    snapshot.cachedAt = fetcher.getCacheTimestamp();
    const QFileInfo file(fetcher.cacheFilePath());
    // Without a regular file the size stays empty, which the summary line shows as a dash rather
    // than as zero bytes.
    if (file.exists() && file.isFile()) snapshot.sizeBytes = file.size();
    return snapshot;
}

// Joins count, cache age and size with bullets. A missing value gets its own wording or a dash, so
// the line has three parts in every state.
QString dataSourceSummaryLine(const DataSourceInfo& info, const QDateTime& now) {
    const QString count = info.count ? appText("catalogSources.count"_msg).arg(*info.count).arg(info.unit)
                                     : appText("catalogSources.noCount"_msg).arg(info.unit);
    const QString limit = toCompactString(info.maxAge);
    const QString cache = info.cachedAt
                              ? appText("catalogSources.cached"_msg).arg(ageCompact(*info.cachedAt, now), limit)
                              : appText("catalogSources.notCached"_msg).arg(limit);
    const QString size = info.sizeBytes ? bytesAsReadable(*info.sizeBytes) : QStringLiteral("—");
    return QStringList{count, cache, size}.join(QStringLiteral(" • "));
}

// Returns the fetcher by value, so the caller's copy does not depend on the provider keeping its
// own; refreshCatalogDataSource relies on this while it waits.
CachedJsonFetcher catalogDataSourceFetcher(ProviderContainer& container, CatalogDataSourceKind kind) {
    switch (kind) {
    case CatalogDataSourceKind::modRepo: return container.read(modRepoFetcherProvider);
    case CatalogDataSourceKind::fossicMods: return container.read(fossicModsFetcherProvider);
    case CatalogDataSourceKind::forumBundle: break;
    }
    return container.read(forumDataFetcherProvider);
}

DataSourceInfo catalogDataSourceInfo(ProviderContainer& container, CatalogDataSourceKind kind,
                                     const DataSourceSnapshot& snapshot) {
    const CatalogAddresses& addresses = container.read(catalogAddressesProvider);
    const CachedJsonFetcher fetcher = catalogDataSourceFetcher(container, kind);
    const DataSourceProviderState state = currentProviderState(container, kind);
    DataSourceInfo info;
    info.kind = kind;
    switch (kind) {
    case CatalogDataSourceKind::modRepo:
        info.title = appText("catalogSources.modRepo.title"_msg);
        info.subtitle = appText("catalogSources.modRepo.subtitle"_msg);
        info.unit = appText("catalogSources.unitMods"_msg);
        info.webPage = addresses.catalogRepositoryPageUrl;
        break;
    case CatalogDataSourceKind::fossicMods:
        info.title = appText("catalogSources.fossic.title"_msg);
        info.subtitle = appText("catalogSources.fossic.subtitle"_msg).arg(addresses.fossicDomain);
        info.unit = appText("catalogSources.unitMods"_msg);
        info.webPage = addresses.fossicSitePageUrl;
        break;
    case CatalogDataSourceKind::forumBundle:
        info.title = appText("catalogSources.forum.title"_msg);
        info.subtitle = appText("catalogSources.forum.subtitle"_msg);
        info.unit = appText("catalogSources.unitThreads"_msg);
        // The bundle is published by the same repository as the catalog file.
        info.webPage = addresses.catalogRepositoryPageUrl;
        break;
    }
    // The status needs both sides: the provider's state and whether the snapshot found a cache
    // time.
    info.status = dataSourceStatusFor(state, snapshot.cachedAt.has_value());
    info.count = state.count;
    info.cachedAt = snapshot.cachedAt;
    info.maxAge = fetcher.maxAge;
    info.sizeBytes = snapshot.sizeBytes;
    info.url = fetcher.url;
    info.cachePath = fetcher.cacheFilePath();
    // Passed on separately because the status hides a reload: a source with a value reads "loaded"
    // while this is true.
    info.isLoading = state.isLoading;
    return info;
}

void watchCatalogDataSource(ProviderContainer& container, CatalogDataSourceKind kind, QObject* context,
                            std::function<void()> onChange) {
    // The three providers carry different value types, so the wrapper accepts any of them and
    // drops it. The callback learns only that something changed and has to read the state itself.
    const auto changed = [onChange = std::move(onChange)](const auto&) { onChange(); };
    switch (kind) {
    case CatalogDataSourceKind::modRepo: container.listen(oxleCatalogDataProvider, context, changed); return;
    case CatalogDataSourceKind::fossicMods: container.listen(fossicCatalogDataProvider, context, changed); return;
    case CatalogDataSourceKind::forumBundle: container.listen(forumDataProvider, context, changed); return;
    }
}

// The container is taken by reference and used again after the wait, so it must outlive the
// coroutine. The fetcher is a local copy and lives in the coroutine's frame.
QCoro::Task<> refreshCatalogDataSource(ProviderContainer& container, CatalogDataSourceKind kind) {
    // Being a local, the hold lasts over the wait and the invalidation, until the coroutine ends.
    const ProviderComputationHold hold = container.holdWhileRunning();
    const CachedJsonFetcher fetcher = catalogDataSourceFetcher(container, kind);
    try {
        auto fetching = fetcher.fetch(true);
        co_await fetching;
    } catch (...) {
        // The failure is logged and goes no further, so the caller's await does not throw. Control
        // then continues below, and the providers are invalidated after a failed fetch too.
        Fimber::w(fetcher.label + QStringLiteral(" force-refresh failed"), std::current_exception());
    }
    // The container may have been retired during the wait, so this is checked before its providers
    // are touched.
    if (container.isRetired()) co_return;
    invalidateSource(container, kind);
}

void clearCatalogDataSource(ProviderContainer& container, CatalogDataSourceKind kind) {
    // The cache goes first: invalidating before that could let a provider load the old file again.
    catalogDataSourceFetcher(container, kind).clearCache();
    invalidateSource(container, kind);
}
