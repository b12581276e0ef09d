/*
 * Runs the catalog providers against a local HTTP server that serves sample documents, from the
 * choice of source through fetching and caching to the parsed forum posts. A test sets the source
 * in the settings, waits for the catalog and then reads the providers derived from it. Changing an
 * answer in the shared map, moving the fetcher's clock or invalidating a provider brings about
 * failures and reloads. Request and parse counts show whether the work was done again or a kept
 * result was used.
 */
#include "catalog/data/catalog_manager.h"

#include "catalog/data/forum_data_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "support/catalog_test_support.h"
#include "support/test_support.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Gives each test its own server, answers and provider container on top of the settings folder of
// the base class. The default locale and the fetcher's clock lie outside the container, so the
// fixture has to put them back itself.
class CatalogSourcesTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        for (const char* name : {"ModRepo.json", "forum-data-bundle.json"}) {
            const QString file = QString::fromLatin1(name);
            answers.insert(QLatin1Char('/') + file, LocalHttpResponse::json(catalogSampleText(file).toUtf8()));
        }
        answers.insert(QStringLiteral("/fossic/mods"),
                       LocalHttpResponse::json(catalogSampleText(QStringLiteral("fossic_mods.json")).toUtf8()));
        answers.insert(QStringLiteral("/fossic/meta/mod_categories"),
                       LocalHttpResponse::json(catalogSampleText(QStringLiteral("fossic_categories.json")).toUtf8()));
        answers.insert(QStringLiteral("/fossic/meta/mod_languages"),
                       LocalHttpResponse::json(catalogSampleText(QStringLiteral("fossic_languages.json")).toUtf8()));
        // The handler looks its answer up at request time, so a test can replace an entry in
        // answers after the server has started. Paths are registered once, here: a path added to
        // the map later would get no route.
        for (const QString& path : answers.keys()) {
            server.route(path, [this, path](const LocalHttpRequest&) { return answers.value(path); });
        }
        ASSERT_TRUE(server.listen());
        pointCatalogAt(*container, server);
    }
    void TearDown() override {
        // The default locale belongs to the whole process, and a test that leaves it Chinese would
        // change which source later tests get by default.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setCachedJsonFetcherClockForTests({});
        // The container is retired before the base class tears down, while the settings folder
        // that its providers work with is still in place.
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    // Changes both fields in one update and waits for it, so the caller's next read already sees
    // the new source. Passing no locale clears an earlier one and lets the system language decide.
    void setSource(CatalogDataSourceSetting source, std::optional<QString> locale) {
        waitForTask(container->notifier(appSettings).update([=](const Settings& settings) {
            Settings changed = settings;
            changed.catalogDataSource = source;
            changed.locale = locale;
            return changed;
        }));
    }
    // Waits for the load that belongs to the current source. A failed load comes out as an
    // exception, which the error tests rely on.
    ModRepoFile catalog() { return waitForTask(container->future(browseModsNotifierProvider)); }

    LocalHttpServer server;
    QMap<QString, LocalHttpResponse> answers;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

// An explicit source beats both languages. With auto_ the language chosen in the app comes first,
// whatever its case ("ZH-tw" still gives fossic), and the system language counts only when the app
// has none.
TEST_F(CatalogSourcesTest, TheSourceFollowsTheSettingOrTheLanguage) {
    const struct {
        CatalogDataSourceSetting setting;
        std::optional<QString> locale;
        QLocale system;
        CatalogDataSource expected;
    } cases[] = {
        {CatalogDataSourceSetting::auto_, std::nullopt, QLocale(QLocale::Chinese, QLocale::China),
         CatalogDataSource::fossic},
        {CatalogDataSourceSetting::auto_, std::nullopt, QLocale(QLocale::English, QLocale::UnitedStates),
         CatalogDataSource::oxle},
        {CatalogDataSourceSetting::auto_, QStringLiteral("ZH-tw"), QLocale(QLocale::English),
         CatalogDataSource::fossic},
        {CatalogDataSourceSetting::auto_, QStringLiteral("en"), QLocale(QLocale::Chinese, QLocale::China),
         CatalogDataSource::oxle},
        {CatalogDataSourceSetting::oxle, QStringLiteral("zh"), QLocale(QLocale::Chinese, QLocale::China),
         CatalogDataSource::oxle},
        {CatalogDataSourceSetting::fossic, QStringLiteral("en"), QLocale(QLocale::English), CatalogDataSource::fossic},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.system);
        setSource(c.setting, c.locale);
        // Setting the default QLocale notifies nobody, so without this the provider could keep the
        // source it worked out for the previous row.
        container->invalidate(activeCatalogDataSourceProvider);
        EXPECT_EQ(container->read(activeCatalogDataSourceProvider), c.expected) << c.system.name().toStdString();
    }
}

// Loads both sources in one container to show that switching replaces the catalog and the data
// derived from it, not just the setting.
TEST_F(CatalogSourcesTest, EachSourceLoadsItsCatalog) {
    setSource(CatalogDataSourceSetting::oxle, std::nullopt);
    EXPECT_EQ(catalog().items.size(), 12);
    EXPECT_FALSE(container->read(isLoadingCatalog));
    // With the maker's source, the forum bundle comes too.
    ASSERT_TRUE(waitForTask(container->future(forumDataProvider)).has_value());
    EXPECT_EQ(container->read(forumDataByTopicId).size(), 6);

    setSource(CatalogDataSourceSetting::fossic, std::nullopt);
    const ModRepoFile fossic = catalog();
    ASSERT_EQ(fossic.items.size(), 3);
    // The fetched names extend the built-in ones.
    EXPECT_EQ(fossic.items[0].categories,
              (QStringList{QStringLiteral("原创"), QStringLiteral("派系"), QStringLiteral("简体中文")}));
    EXPECT_EQ(container->read(fossicForumIndexByTid).size(), 1);
    // The Fossic source has no forum bundle: an empty index, and nothing fetched for it.
    const std::optional<ForumDataBundle> bundle = waitForTask(container->future(forumDataProvider));
    ASSERT_TRUE(bundle.has_value());
    EXPECT_TRUE(bundle->index.isEmpty());
    // The single request is the one made for the first source above, so the switch to Fossic added
    // none.
    EXPECT_EQ(server.requestCount(QStringLiteral("/forum-data-bundle.json")), 1);
}

// Walks one document through three reloads: a fresh cache, a stale cache with an answering but
// failing server, and a stale cache with no server at all. The same catalog has to come back each
// time.
TEST_F(CatalogSourcesTest, DocumentsComeFromTheCacheAndAStaleCacheServesWhenTheServerFails) {
    setSource(CatalogDataSourceSetting::oxle, std::nullopt);
    const ModRepoFile first = catalog();
    // Drops the provider's result but not the stored document, so the reload must be served
    // without a second request.
    container->invalidate(oxleCatalogDataProvider);
    EXPECT_EQ(catalog(), first);
    EXPECT_EQ(server.requestCount(QStringLiteral("/ModRepo.json")), 1);

    // Seven hours later the cache is stale; the server fails, then is gone.
    const QDateTime later = QDateTime::currentDateTime().addSecs(7 * 3600);
    // The clock is replaced by a fixed moment, so the cached copy stays seven hours old for the
    // rest of the test however long it runs.
    setCachedJsonFetcherClockForTests([later] { return later; });
    answers.insert(QStringLiteral("/ModRepo.json"), LocalHttpResponse::withStatus(500));
    container->invalidate(oxleCatalogDataProvider);
    EXPECT_EQ(catalog(), first);
    // The second request proves that the stale copy was not simply taken as fresh: the server was
    // asked, failed, and then the copy was used.
    EXPECT_EQ(server.requestCount(QStringLiteral("/ModRepo.json")), 2);
    {
        // A server that is gone: its port answers no more.
        LocalHttpServer gone;
        ASSERT_TRUE(gone.listen());
        pointCatalogAt(*container, gone);
    }
    container->invalidate(oxleCatalogDataProvider);
    EXPECT_EQ(catalog(), first);
}

// No good load comes first in this test, so there is no stored copy to fall back on and the
// failure has to surface.
TEST_F(CatalogSourcesTest, ACatalogThatCannotLoadIsAnError) {
    setSource(CatalogDataSourceSetting::fossic, std::nullopt);
    // The reply is valid JSON with status 200. An empty mod list counts as a failed load, so it
    // cannot pass for a catalog without mods.
    answers.insert(QStringLiteral("/fossic/mods"), LocalHttpResponse::json(R"({"mods": []})"));
    EXPECT_THROW(catalog(), std::exception);
    const auto& state = container->read(browseModsNotifierProvider);
    ASSERT_TRUE(state.hasError());
    // The state holds the error as an exception pointer, and its message can be read only by
    // throwing it again. The earlier EXPECT_THROW checks just the type.
    try {
        std::rethrow_exception(state.errorPointer());
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Fossic mod index was empty or unparseable");
    }
    // A failed load must also end the loading flag and leave the derived index empty instead of
    // failing itself.
    EXPECT_FALSE(container->read(isLoadingCatalog));
    EXPECT_TRUE(container->read(fossicForumIndexByTid).isEmpty());

    setSource(CatalogDataSourceSetting::oxle, std::nullopt);
    answers.insert(QStringLiteral("/ModRepo.json"), LocalHttpResponse::withStatus(404));
    EXPECT_THROW(catalog(), std::exception);
}

// One name document fails with a server error and the other is valid JSON of the wrong shape.
// Neither may stop the catalog: the categories just fall back, so the names differ from those in
// EachSourceLoadsItsCatalog.
TEST_F(CatalogSourcesTest, FailingNameDocumentsKeepTheBuiltInNames) {
    answers.insert(QStringLiteral("/fossic/meta/mod_categories"), LocalHttpResponse::withStatus(500));
    answers.insert(QStringLiteral("/fossic/meta/mod_languages"), LocalHttpResponse::json("[1, 2]"));
    setSource(CatalogDataSourceSetting::fossic, std::nullopt);
    EXPECT_EQ(catalog().items[0].categories,
              (QStringList{QStringLiteral("原创"), QStringLiteral("势力"), QStringLiteral("中文")}));
}

// Parsed posts live as long as a lease is held, plus the hold time after the last one ends. The
// blocks below set the lease lifetimes, so their braces are part of the test.
TEST_F(CatalogSourcesTest, PostsParseInTheBackgroundAndStayForTheHold) {
    setSource(CatalogDataSourceSetting::oxle, std::nullopt);
    auto& posts = container->notifier(forumDetailsByTopicId);
    // Short enough to wait for, yet it must outlast the gap between the first two blocks, or the
    // second lease would parse again.
    posts.setHoldDuration(std::chrono::milliseconds(200));
    const auto postOf = [this](qint64 topicId) {
        return forumDetailsForTopic(container->read(forumDetailsByTopicId), topicId);
    };
    {
        ForumPostsLease lease = posts.lease();
        // Taking the lease returns before the posts are parsed, so the loading flag is already set
        // while the result is still to come.
        EXPECT_TRUE(container->read(forumDetailsByTopicId).loading);
        ASSERT_TRUE(runUntil([&] { return postOf(5444).has_value(); }));
        EXPECT_EQ(postOf(5444)->title, QStringLiteral("[0.97a] LazyLib 3.0.0"));
        EXPECT_FALSE(postOf(12).has_value());
    }
    // A view that comes back within the hold reuses the parsed posts.
    {
        ForumPostsLease lease = posts.lease();
        EXPECT_TRUE(postOf(5444).has_value());
        EXPECT_EQ(posts.parseCount(), 1);
    }
    // After the hold they are gone, and the next view parses them again.
    ASSERT_TRUE(runUntil([&] { return !container->read(forumDetailsByTopicId).posts; }));
    ForumPostsLease lease = posts.lease();
    ASSERT_TRUE(runUntil([&] { return postOf(5444).has_value(); }));
    // The posts were parsed twice while the bundle was requested once: after the hold the parsed
    // form is dropped, but the fetched document is kept.
    EXPECT_EQ(posts.parseCount(), 2);
    EXPECT_EQ(server.requestCount(QStringLiteral("/forum-data-bundle.json")), 1);
}

}  // namespace
