#include "catalog/forum_data.h"

#include "utils/json/record_mapping.h"
#include "support/config_folder_test.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// One thread of the index with every required key; `extra` adds or replaces keys.
QByteArray forumThreadJson(int topicId, const char* title, int replies, int views, const char* extra = "") {
    return QStringLiteral(R"({"topicId": %1, "title": "%2", "inModIndex": true, "isArchivedModIndex": false,
        "author": "someone", "replies": %3, "views": %4, "topicUrl": "https://127.0.0.1/t/%1", "isWip": false%5})")
        .arg(topicId)
        .arg(QLatin1String(title))
        .arg(replies)
        .arg(views)
        .arg(QLatin1String(extra))
        .toUtf8();
}

QByteArray forumBundle(const char* index) {
    return QByteArray(R"({"updatedAt": "2026-02-01T10:20:30.000Z", "index": )") + index +
           R"(, "details": {"1": {"whatever": true}}})";
}

TEST(ForumDataBundle, TheIndexIsReadWithoutThePosts) {
    const QByteArray index = "[" + forumThreadJson(7, "Nexerelin", 3, 4000, R"(, "category": "Mods", "isWip": true)") + ", " +
                             forumThreadJson(9, "LazyLib", 0, 12) + "]";
    const Json document = Json::parse(forumBundle(index.constData()));
    const ForumDataBundle bundle = ForumDataBundle::fromJson(document);
    EXPECT_EQ(bundle.updatedAt, QDateTime(QDate(2026, 2, 1), QTime(10, 20, 30), Qt::UTC));
    ASSERT_EQ(bundle.index.size(), 2);
    EXPECT_EQ(bundle.index[0].topicId, 7);
    EXPECT_EQ(bundle.index[0].title, QStringLiteral("Nexerelin"));
    EXPECT_EQ(bundle.index[0].replies, 3);
    EXPECT_EQ(bundle.index[0].views, 4000);
    EXPECT_EQ(bundle.index[0].category, QStringLiteral("Mods"));
    EXPECT_TRUE(bundle.index[0].inModIndex);
    EXPECT_TRUE(bundle.index[0].isWip);
    EXPECT_EQ(bundle.index[1].topicId, 9);
    EXPECT_FALSE(bundle.index[1].category.has_value());
}

TEST(ForumDataBundle, AMissingRequiredKeyOrABadTimeFailsTheWholeBundle) {
    QList<QByteArray> documents;
    for (const char* key : {"title", "inModIndex", "isArchivedModIndex", "author", "replies", "views", "topicUrl", "isWip"}) {
        // The key set to null counts as missing.
        documents << forumBundle(("[" + forumThreadJson(1, "A", 0, 1, (QByteArray(", \"") + key + "\": null").constData()) + "]")
                                     .constData());
    }
    documents << R"({"updatedAt": "yesterday", "index": []})" << R"({"index": []})"
              << R"({"updatedAt": "2026-02-01T10:20:30Z"})";
    for (const QByteArray& document : documents) {
        EXPECT_THROW(ForumDataBundle::fromJson(Json::parse(document.toStdString())), RecordMappingException)
            << document.toStdString();
    }
}

class ForumDataProviderTest : public ConfigFolderTest {
protected:
    void SetUp() override {
        ConfigFolderTest::SetUp();
        ASSERT_TRUE(server.listen());
        CachedJsonFetcher fetcher = defaultForumDataFetcher();
        fetcher.url = server.url(QStringLiteral("/forum-data-bundle.json"));
        container->notifier(forumDataFetcherProvider).set(fetcher);
    }
    LocalHttpServer server;
};

TEST_F(ForumDataProviderTest, TheBundleIsFetchedOnceThenReadFromTheCache) {
    server.route(QStringLiteral("/forum-data-bundle.json"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::json(forumBundle(("[" + forumThreadJson(1, "A", 2, 3) + "]").constData()));
    });
    const std::optional<ForumDataBundle> first = waitForTask(container->future(forumDataProvider));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->index.size(), 1);
    EXPECT_TRUE(container->read(forumDataFetcherProvider).getCacheTimestamp().has_value());

    container->invalidate(forumDataProvider);
    const std::optional<ForumDataBundle> again = waitForTask(container->future(forumDataProvider));
    EXPECT_EQ(again, first);
    EXPECT_EQ(server.requestCount(QStringLiteral("/forum-data-bundle.json")), 1);
}

TEST_F(ForumDataProviderTest, AFailedFetchOrABrokenBundleGivesNone) {
    const struct {
        const char* what;
        LocalHttpResponse response;
    } cases[] = {
        {"an error status", LocalHttpResponse::withStatus(500)},
        {"not a bundle", LocalHttpResponse::json("[1, 2]")},
        {"an entry without its title",
         LocalHttpResponse::json(forumBundle(("[" + forumThreadJson(1, "A", 2, 3, R"(, "title": null)") + "]").constData()))},
    };
    for (const auto& c : cases) {
        container->read(forumDataFetcherProvider).clearCache();
        const LocalHttpResponse response = c.response;
        server.route(QStringLiteral("/forum-data-bundle.json"), [response](const LocalHttpRequest&) { return response; });
        container->invalidate(forumDataProvider);
        EXPECT_FALSE(waitForTask(container->future(forumDataProvider)).has_value()) << c.what;
    }
}

}  // namespace
