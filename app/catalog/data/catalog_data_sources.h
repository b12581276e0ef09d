#pragma once

// The three fetched documents behind the catalog, as the data-sources dialog shows them: each
// one's loading state, record count, cache age and size, and the two things the user may do to
// it, fetch it again past its cache or delete its cache.

#include "utils/net/cached_json_fetcher.h"
#include "utils/state/provider_container.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

enum class CatalogDataSourceKind { modRepo, fossicMods, forumBundle };

// In the order the dialog lists them.
const QList<CatalogDataSourceKind>& catalogDataSourceKinds();

enum class DataSourceStatus { notCached, loading, loaded, error };

// "Loaded", "Loading…", … in the interface language.
QString dataSourceStatusLabel(DataSourceStatus status);

// The state of a source's provider, reduced to what the status needs.
struct DataSourceProviderState {
    bool hasError = false;
    bool isLoading = false;
    bool hasValue = false;
    // The number of records in the value; none without a value.
    std::optional<qsizetype> count;
};

// An error wins; then a value (also while it reloads); then a first load under way. A provider
// with neither is "Not cached" without a cache time and about to load with one.
DataSourceStatus dataSourceStatusFor(const DataSourceProviderState& state, bool hasCacheTime);

// What the dialog read of a source's cache files when it opened or after a refresh or clear.
struct DataSourceSnapshot {
    std::optional<QDateTime> cachedAt;
    std::optional<qint64> sizeBytes;

    bool operator==(const DataSourceSnapshot&) const = default;
};

// The meta file's time and the cache file's size; a missing or unreadable file gives none.
DataSourceSnapshot readDataSourceSnapshot(const CachedJsonFetcher& fetcher);

// Everything one card of the dialog shows.
struct DataSourceInfo {
    CatalogDataSourceKind kind = CatalogDataSourceKind::modRepo;
    QString title;
    QString subtitle;
    DataSourceStatus status = DataSourceStatus::notCached;
    std::optional<qsizetype> count;
    // "mods" or "threads", in the interface language.
    QString unit;
    std::optional<QDateTime> cachedAt;
    std::chrono::milliseconds maxAge{0};
    std::optional<qint64> sizeBytes;
    QString url;
    QString cachePath;
    bool isLoading = false;
    QString webPage;
};

// The count and unit, the cache age with its limit, and the size, joined by " • ":
// "120 mods • Cached 2h ago (TTL 6h) • 1.20 MB".
QString dataSourceSummaryLine(const DataSourceInfo& info, const QDateTime& now = QDateTime::currentDateTimeUtc());

// The source's fetcher as the container has it now.
CachedJsonFetcher catalogDataSourceFetcher(ProviderContainer& container, CatalogDataSourceKind kind);

// The card of a source from the container's providers and the snapshot taken of it.
DataSourceInfo catalogDataSourceInfo(ProviderContainer& container, CatalogDataSourceKind kind,
                                     const DataSourceSnapshot& snapshot);

// Starts the source's provider (and what it stands on) and calls `onChange` whenever its state
// changes, while `context` lives.
void watchCatalogDataSource(ProviderContainer& container, CatalogDataSourceKind kind, QObject* context,
                            std::function<void()> onChange);

// Downloads the document past its cache (a failure is logged and leaves the old cache), then
// makes the source's provider, and the catalog it feeds, load again.
QCoro::Task<> refreshCatalogDataSource(ProviderContainer& container, CatalogDataSourceKind kind);

// Deletes the document's cache and meta file and makes its provider load again (from the
// network, since nothing is cached).
void clearCatalogDataSource(ProviderContainer& container, CatalogDataSourceKind kind);
