#pragma once

// Where the catalog comes from and how it loads: the source in force, the documents' cached
// fetchers and the providers that decode and publish the active catalog.

#include "catalog/catalog_addresses.h"
#include "catalog/fossic_catalog.h"
#include "catalog/mod_repo_entry.h"
#include "utils/net/cached_json_fetcher.h"
#include "utils/state/provider_container.h"

#include <QMap>
#include <QString>

// The source in force.
enum class CatalogDataSource { oxle, fossic };
HALYX_ENUM_TABLE(CatalogDataSource, oxle, false,  //
                 {CatalogDataSource::oxle, "oxle", "oxle"}, {CatalogDataSource::fossic, "fossic", "fossic"});

// The services' addresses, from CatalogAddresses::inForce(); tests point them at a loopback
// server through set().
class CatalogAddressesNotifier final : public Notifier<CatalogAddresses> {
public:
    CatalogAddresses build(Ref&) override { return CatalogAddresses::inForce(); }
    void set(CatalogAddresses addresses) { setState(std::move(addresses)); }
};
extern const NotifierProvider<CatalogAddressesNotifier> catalogAddressesProvider;

// The five documents, each cached in the cache folder beside a ".meta" file.
extern const Provider<CachedJsonFetcher> modRepoFetcherProvider;           // 6 hours
extern const Provider<CachedJsonFetcher> forumDataFetcherProvider;         // 24 hours
extern const Provider<CachedJsonFetcher> fossicModsFetcherProvider;        // 6 hours
extern const Provider<CachedJsonFetcher> fossicCategoriesFetcherProvider;  // 7 days
extern const Provider<CachedJsonFetcher> fossicLanguagesFetcherProvider;   // 7 days

// The setting, or for "auto" the interface language (the system's when none is set): Chinese
// reads the Fossic forum.
extern const Provider<CatalogDataSource> activeCatalogDataSourceProvider;

// The maker's catalog file.
extern const AsyncProvider<ModRepoFile> oxleCatalogDataProvider;
// The Fossic forum's index, converted; fails when the index is empty or unreadable.
extern const AsyncProvider<FossicCatalogData> fossicCatalogDataProvider;
// The active source's catalog. A catalog that cannot be loaded is this provider's error (and
// logged), so the page can say so rather than show an empty catalog.
extern const AsyncProvider<ModRepoFile> browseModsNotifierProvider;
// While the active catalog loads.
extern const Provider<bool> isLoadingCatalog;
// The Fossic threads by thread id; empty while the Fossic catalog loads or after it failed.
// Reading it starts the Fossic load.
extern const Provider<ForumIndexByTopicId> fossicForumIndexByTid;

// The fetched Fossic names of categories and languages; a failed fetch gives empty maps
// (logged), and the conversion keeps its built-in names.
QCoro::Task<FossicMeta> fetchFossicMeta(ProviderContainer& container);
// A document of one JSON object as a map of texts; anything else gives an empty map. A
// failed fetch is logged as "Failed to fetch <label>, using built-in names".
QCoro::Task<QMap<QString, QString>> fetchFossicStringMap(CachedJsonFetcher fetcher);
