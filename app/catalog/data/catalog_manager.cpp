/*
 * Builds the chain of providers that ends in the active catalog. The fetchers take their addresses
 * from catalogAddressesProvider, so replacing the addresses rebuilds them and the loads that watch
 * them. Each source has its own provider that fetches text, decodes it in the background and
 * publishes the result. browseModsNotifierProvider watches the one that
 * activeCatalogDataSourceProvider names, and passes its result or its error on. Fossic names of
 * categories and languages are optional on the way, while a failed or empty mod list fails the
 * load.
 */
#include "catalog/data/catalog_manager.h"

#include "halyx/settings/app_settings_notifier.h"
#include "utils/json.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QElapsedTimer>
#include <QLocale>

#include <chrono>

namespace {

// The stem names both files, so "mod_repo" gives "mod_repo.json" and "mod_repo.meta". It must
// differ between documents, or two of them would share one cache. The label is the name that log
// lines such as the one in fetchFossicStringMap print.
CachedJsonFetcher catalogFetcher(const char* stem, QString url, std::chrono::milliseconds maxAge, const char* label) {
    CachedJsonFetcher fetcher;
    fetcher.cacheFileName = QString::fromLatin1(stem) + QStringLiteral(".json");
    fetcher.metaFileName = QString::fromLatin1(stem) + QStringLiteral(".meta");
    fetcher.url = std::move(url);
    fetcher.maxAge = maxAge;
    fetcher.label = QString::fromLatin1(label);
    return fetcher;
}

constexpr std::chrono::hours catalogSevenDays{24 * 7};

}  // namespace

const NotifierProvider<CatalogAddressesNotifier> catalogAddressesProvider(QStringLiteral("catalogAddresses"));

const Provider<CachedJsonFetcher> modRepoFetcherProvider(QStringLiteral("modRepoFetcher"), [](Ref& ref) {
    return catalogFetcher("mod_repo",
                          ref.watch(catalogAddressesProvider).catalogRawBaseUrl + QStringLiteral("ModRepo.json"),
                          std::chrono::hours(6), "mod repo");
});

const Provider<CachedJsonFetcher> forumDataFetcherProvider(QStringLiteral("forumDataFetcher"), [](Ref& ref) {
    return catalogFetcher(
        "forum_data_bundle",
        ref.watch(catalogAddressesProvider).catalogRawBaseUrl + QStringLiteral("forum-data-bundle.json"),
        std::chrono::hours(24), "forum data");
});

const Provider<CachedJsonFetcher> fossicModsFetcherProvider(QStringLiteral("fossicModsFetcher"), [](Ref& ref) {
    return catalogFetcher(
        "fossic_mods",
        ref.watch(catalogAddressesProvider).fossicApiBaseUrl + QStringLiteral("/mods?include_modding=true"),
        std::chrono::hours(6), "fossic mods");
});

const Provider<CachedJsonFetcher> fossicCategoriesFetcherProvider(
    QStringLiteral("fossicCategoriesFetcher"), [](Ref& ref) {
        return catalogFetcher(
            "fossic_categories",
            ref.watch(catalogAddressesProvider).fossicApiBaseUrl + QStringLiteral("/meta/mod_categories"),
            catalogSevenDays, "fossic categories");
    });

const Provider<CachedJsonFetcher> fossicLanguagesFetcherProvider(
    QStringLiteral("fossicLanguagesFetcher"), [](Ref& ref) {
        return catalogFetcher(
            "fossic_languages",
            ref.watch(catalogAddressesProvider).fossicApiBaseUrl + QStringLiteral("/meta/mod_languages"),
            catalogSevenDays, "fossic languages");
    });

const Provider<CatalogDataSource> activeCatalogDataSourceProvider(
    QStringLiteral("activeCatalogDataSourceProvider"), [](Ref& ref) {
        // An explicit choice returns at once; only auto_ breaks out of the switch to the language
        // test below.
        switch (ref.watch(settingsSelector<&Settings::catalogDataSource>())) {
        case CatalogDataSourceSetting::oxle: return CatalogDataSource::oxle;
        case CatalogDataSourceSetting::fossic: return CatalogDataSource::fossic;
        case CatalogDataSourceSetting::auto_: break;
        }
        // The language counts only here, so a change of it re-chooses only under "auto".
        const std::optional<QString> locale = ref.watch(settingsSelector<&Settings::locale>());
        // Lower-casing and testing only the start lets regional forms through: "zh_CN" becomes
        // "zh_cn" and chooses fossic, while "en_US" chooses oxle.
        const QString language = (locale ? *locale : QLocale().name()).toLower();
        return language.startsWith(QStringLiteral("zh")) ? CatalogDataSource::fossic : CatalogDataSource::oxle;
    });

const AsyncProvider<ModRepoFile> oxleCatalogDataProvider(
    QStringLiteral("oxleCatalogDataProvider"), [](Ref& ref) -> QCoro::Task<ModRepoFile> {
        const CachedJsonFetcher fetcher = ref.watch(modRepoFetcherProvider);
        QElapsedTimer started;
        started.start();
        auto fetching = fetcher.fetch();
        const QString text = co_await fetching;
        // Thousands of entries: decoded off the UI thread.
        auto decoding = runInBackground([text] { return ModRepoFile::fromJson(text); });
        ModRepoFile file = co_await decoding;
        Fimber::i(QStringLiteral("Parsed %1 catalog mods in %2ms").arg(file.items.size()).arg(started.elapsed()));
        co_return file;
    });

// The fetcher is taken by value so that the coroutine owns it across its suspensions; a reference
// could dangle once the caller moved on. An exception from the fetch, the parse or the conversion
// ends as a warning and an empty map, so callers need no error handling of their own.
QCoro::Task<QMap<QString, QString>> fetchFossicStringMap(CachedJsonFetcher fetcher) {
    QMap<QString, QString> names;
    try {
        auto fetching = fetcher.fetch();
        const QString text = co_await fetching;
        const QByteArray bytes = text.toUtf8();
        // The parser reads straight from these bytes, so they are kept in a named variable for as
        // long as it runs.
        const Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        // Valid JSON of another shape, such as an array, also gives an empty map, but without a
        // warning.
        if (!document.is_object()) co_return names;
        for (const auto& [key, value] : document.items()) names.insert(fromStd(key), jsonTextForm(value));
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Failed to fetch %1, using built-in names").arg(fetcher.label),
                  LoggedError(QString::fromUtf8(error.what())));
        // Names inserted before a failure are dropped, so the caller gets the whole map or an
        // empty one and not a part of it.
        names.clear();
    }
    co_return names;
}

QCoro::Task<FossicMeta> fetchFossicMeta(ProviderContainer& container) {
    // Both fetchers are copied out before the first suspension, so the container is not used after
    // it. They are read without being watched, which leaves it to the caller to follow their
    // changes.
    const CachedJsonFetcher categoriesFetcher = container.read(fossicCategoriesFetcherProvider);
    const CachedJsonFetcher languagesFetcher = container.read(fossicLanguagesFetcherProvider);
    FossicMeta meta;
    auto categories = fetchFossicStringMap(categoriesFetcher);
    meta.categories = co_await categories;
    // The second document is requested only after the first has finished. A failure of one leaves
    // the names of the other in place, since each map is fetched on its own.
    auto languages = fetchFossicStringMap(languagesFetcher);
    meta.languages = co_await languages;
    co_return meta;
}

const AsyncProvider<FossicCatalogData> fossicCatalogDataProvider(
    QStringLiteral("fossicCatalogDataProvider"), [](Ref& ref) -> QCoro::Task<FossicCatalogData> {
        const CachedJsonFetcher fetcher = ref.watch(fossicModsFetcherProvider);
        // The results are not used here. fetchFossicMeta reads these two fetchers without
        // subscribing, so these watches are what make the catalog load again when either changes.
        ref.watch(fossicCategoriesFetcherProvider);
        ref.watch(fossicLanguagesFetcherProvider);
        // Taken before the download and handed to the conversion, so all entries of one load are
        // converted against the same moment.
        const QDateTime start = QDateTime::currentDateTime();
        QElapsedTimer started;
        started.start();
        auto fetching = fetcher.fetch();
        const QString text = co_await fetching;
        auto parsing = runInBackground([text] { return FossicMod::parseList(text); });
        const QList<FossicMod> mods = co_await parsing;
        // An empty list is turned into an error so that it is not published as a catalog with no
        // mods. Throwing here also skips the two name documents, which would be of no use.
        if (mods.isEmpty()) throw HalyxException(QStringLiteral("Fossic mod index was empty or unparseable"));
        auto fetchingMeta = fetchFossicMeta(ref.container());
        const FossicMeta meta = co_await fetchingMeta;
        auto converting = runInBackground([mods, meta, start] { return convertFossicMods(mods, meta, start); });
        FossicCatalogData data = co_await converting;
        Fimber::i(
            QStringLiteral("Parsed %1 fossic mods in %2ms").arg(data.repoFile.items.size()).arg(started.elapsed()));
        co_return data;
    });

const AsyncProvider<ModRepoFile> browseModsNotifierProvider(
    QStringLiteral("browseModsNotifierProvider"), [](Ref& ref) -> QCoro::Task<ModRepoFile> {
        const CatalogDataSource source = ref.watch(activeCatalogDataSourceProvider);
        ModRepoFile file;
        try {
            // Only the chosen source is watched, so this provider does not start the other one's
            // download, and changes in the other do not reload the catalog.
            if (source == CatalogDataSource::fossic) {
                auto loading = ref.watchFuture(fossicCatalogDataProvider);
                const FossicCatalogData data = co_await loading;
                file = data.repoFile;
            } else {
                auto loading = ref.watchFuture(oxleCatalogDataProvider);
                file = co_await loading;
            }
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to load %1 catalog").arg(enumText(source)), error);
            // The error is logged with the source's name and then thrown on, which is how it
            // becomes this provider's own error.
            throw;
        }
        Fimber::i(QStringLiteral("Catalog loaded from %1: %2 mods").arg(enumText(source)).arg(file.items.size()));
        co_return file;
    });

const Provider<bool> isLoadingCatalog(QStringLiteral("isLoadingCatalog"),
                                      [](Ref& ref) { return ref.watch(browseModsNotifierProvider).isLoading(); });

// The index comes out of the same loaded value as the Fossic catalog, so threads and entries
// always belong to one load.
const Provider<ForumIndexByTopicId> fossicForumIndexByTid(QStringLiteral("fossicForumIndexByTid"), [](Ref& ref) {
    const auto& data = ref.watch(fossicCatalogDataProvider);
    if (!data.hasValue()) return ForumIndexByTopicId();
    return data.valueOrNull()->forumIndex;
});
