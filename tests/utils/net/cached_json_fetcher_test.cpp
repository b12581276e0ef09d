#include "utils/net/cached_json_fetcher.h"
#include "utils/constants.h"
#include "utils/files/file_system_exception.h"
#include "utils/net/http_client.h"

#include "utils/recorded_log.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

using namespace std::chrono_literals;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class CachedJsonFetcherTest : public TempFolderTest {
protected:
    void SetUp() override {
        Constants::resetConfigDataFolderPathForTests();
        Constants::setConfigDataFolderPath(path(QStringLiteral("config")));
        ASSERT_TRUE(server.listen());
        server.route(QStringLiteral("/repo.json"), [this](const LocalHttpRequest&) {
            return answer ? *answer : LocalHttpResponse::json(document);
        });
        setCachedJsonFetcherClockForTests([this] { return now; });
        fetcher = CachedJsonFetcher{QStringLiteral("mod_repo.json"), QStringLiteral("mod_repo_meta.json"),
                                    server.url(QStringLiteral("/repo.json")), std::chrono::hours(1),
                                    QStringLiteral("mod repo")};
    }
    void TearDown() override {
        setCachedJsonFetcherClockForTests(nullptr);
        Constants::resetConfigDataFolderPathForTests();
    }

    // Leaves a cache from an earlier run, fetched at `cachedAt`.
    void writeCache(const QByteArray& text, const QByteArray& meta) {
        writeFile(QStringLiteral("config/cache/mod_repo.json"), text);
        writeFile(QStringLiteral("config/cache/mod_repo_meta.json"), meta);
    }
    static QByteArray metaAt(const QDateTime& time) {
        return R"({"cachedAt":")" + time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toLatin1() + R"("})";
    }
    int requests() const { return server.requestCount(QStringLiteral("/repo.json")); }

    RecordedLog log;
    LocalHttpServer server;
    QByteArray document = R"([{"name":"LazyLib"}])";
    std::optional<LocalHttpResponse> answer;
    QDateTime now = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2, 42));
    CachedJsonFetcher fetcher;
};

}  // namespace

TEST_F(CachedJsonFetcherTest, AFirstFetchDownloadsAndWritesTheCacheAndACompactMetaFile) {
    EXPECT_EQ(waitForTask(fetcher.fetch()), QString::fromUtf8(document));
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(server.requests().last().header("user-agent"), Constants::userAgent().toUtf8());
    EXPECT_EQ(fetcher.cacheFilePath(), path(QStringLiteral("config/cache/mod_repo.json")));
    EXPECT_EQ(readAll(fetcher.cacheFilePath()), document);
    EXPECT_EQ(readAll(path(QStringLiteral("config/cache/mod_repo_meta.json"))),
              QByteArray(R"({"cachedAt":"2026-03-07T09:05:02.042"})"));
    EXPECT_EQ(fetcher.getCacheTimestamp(), now);
    // No temporary files of the atomic writes stay behind.
    EXPECT_EQ(QDir(path(QStringLiteral("config/cache"))).entryList(QDir::Files).size(), 2);
}

TEST_F(CachedJsonFetcherTest, OnlyACacheYoungerThanItsMaxAgeAnswersTheFetch) {
    struct Case {
        const char* name;
        std::chrono::minutes age;
        bool fromCache;
    };
    const std::vector<Case> cases{
        {"fresh", 59min, true},
        {"just fetched", 0min, true},
        {"exactly max age", 60min, false},
        {"older", 61min, false},
        {"from the future (clock set back)", -5min, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        writeCache("cached text", metaAt(now.addSecs(-std::chrono::seconds(testCase.age).count())));
        const int before = requests();
        const QString text = waitForTask(fetcher.fetch());
        EXPECT_EQ(text, testCase.fromCache ? QStringLiteral("cached text") : QString::fromUtf8(document));
        EXPECT_EQ(requests() - before, testCase.fromCache ? 0 : 1);
    }
    EXPECT_TRUE(log.messages(LogLevel::info).contains(QStringLiteral("Using cached mod repo (cached 59m ago)")));
}

TEST_F(CachedJsonFetcherTest, AnUnreadableMetaFileSendsTheFetchToTheNetwork) {
    const std::vector<QByteArray> metas{"not json", "{}", R"({"cachedAt":"yesterday"})", R"({"cachedAt":5})", "[]"};
    for (const auto& meta : metas) {
        SCOPED_TRACE(meta.toStdString());
        writeCache("cached text", meta);
        EXPECT_EQ(fetcher.getCacheTimestamp(), std::nullopt);
        const int before = requests();
        EXPECT_EQ(waitForTask(fetcher.fetch()), QString::fromUtf8(document));
        EXPECT_EQ(requests() - before, 1);
    }
    // A fresh meta file without its cache file also goes to the network.
    writeCache("x", metaAt(now));
    QFile::remove(fetcher.cacheFilePath());
    EXPECT_EQ(waitForTask(fetcher.fetch()), QString::fromUtf8(document));
}

TEST_F(CachedJsonFetcherTest, BypassingTheCacheAlwaysAsksTheNetworkButStillFallsBack) {
    writeCache("cached text", metaAt(now));
    EXPECT_EQ(waitForTask(fetcher.fetch(true)), QString::fromUtf8(document));
    EXPECT_EQ(requests(), 1);

    answer = LocalHttpResponse::truncated();
    EXPECT_EQ(waitForTask(fetcher.fetch(true)), QString::fromUtf8(document));
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(log.messages(LogLevel::warning),
              QStringList{QStringLiteral("mod repo fetch failed, falling back to stale cache")});
}

TEST_F(CachedJsonFetcherTest, AFailureServesTheStaleCacheWhateverItsAgeAndKeepsIt) {
    struct Case {
        const char* name;
        LocalHttpResponse response;
    };
    const std::vector<Case> cases{
        {"connection lost", LocalHttpResponse::truncated()},
        {"server error", LocalHttpResponse::withStatus(503, "<html>maintenance</html>", "text/html")},
        {"not found", LocalHttpResponse::withStatus(404, "gone")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QByteArray oldMeta = metaAt(now.addDays(-30));
        writeCache("old but good", oldMeta);
        answer = testCase.response;
        const int warningsBefore = static_cast<int>(log.messages(LogLevel::warning).size());
        EXPECT_EQ(waitForTask(fetcher.fetch()), QStringLiteral("old but good"));
        // The error page is not cached over the good document.
        EXPECT_EQ(readAll(fetcher.cacheFilePath()), QByteArray("old but good"));
        EXPECT_EQ(readAll(fetcher.metaFilePath()), oldMeta);
        const QStringList warnings = log.messages(LogLevel::warning);
        ASSERT_EQ(warnings.size(), warningsBefore + 1);
        EXPECT_EQ(warnings.last(), QStringLiteral("mod repo fetch failed, falling back to stale cache"));
        EXPECT_TRUE(log.entries().back().error.isPresent());
    }
}

TEST_F(CachedJsonFetcherTest, AFailureWithoutCacheFails) {
    answer = LocalHttpResponse::truncated();
    EXPECT_THROW(waitForTask(fetcher.fetch()), FileSystemException);
    EXPECT_TRUE(log.messages(LogLevel::warning).isEmpty());

    answer = LocalHttpResponse::withStatus(500, "broken");
    try {
        waitForTask(fetcher.fetch());
        ADD_FAILURE() << "an error page must not be handed out as the document";
    } catch (const HttpStatusException& error) {
        EXPECT_EQ(error.statusCode(), 500);
    }
    EXPECT_FALSE(QFile::exists(fetcher.cacheFilePath()));
}

TEST_F(CachedJsonFetcherTest, OfflineTheFetchFailsOrFallsBackWithoutNamingFrames) {
    quint16 refusingPort = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        refusingPort = closed.serverPort();
    }
    fetcher.url = QStringLiteral("http://127.0.0.1:%1/repo.json").arg(refusingPort);
    // No cache yet: the fetch fails with the cache's read, an expected outcome without a stack.
    try {
        waitForTask(fetcher.fetch());
        ADD_FAILURE() << "expected a failure";
    } catch (const FileSystemException& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Cannot read the cache file: "))) << error.what();
        EXPECT_TRUE(error.stackTrace().isEmpty());
    }
    EXPECT_TRUE(log.messages(LogLevel::warning).isEmpty());

    // With a stale cache, the warning carries the refused connection, again without frames.
    writeCache("old but good", metaAt(now.addDays(-30)));
    EXPECT_EQ(waitForTask(fetcher.fetch()), QStringLiteral("old but good"));
    ASSERT_EQ(log.messages(LogLevel::warning),
              QStringList{QStringLiteral("mod repo fetch failed, falling back to stale cache")});
    const LogEntry& warning = log.entries().back();
    EXPECT_FALSE(warning.error.text().isEmpty());
    ASSERT_TRUE(warning.stackTrace);
    EXPECT_TRUE(warning.stackTrace->isEmpty());
}

TEST_F(CachedJsonFetcherTest, ACacheThatCannotBeWrittenOnlyLogs) {
    // A file where the cache folder should be.
    writeFile(QStringLiteral("config/cache"), "in the way");
    EXPECT_EQ(waitForTask(fetcher.fetch()), QString::fromUtf8(document));
    EXPECT_EQ(log.messages(LogLevel::warning), QStringList{QStringLiteral("Failed to write mod repo cache")});
}

TEST_F(CachedJsonFetcherTest, ClearingTheCacheForgetsItsTimeAndTheNextFetchDownloads) {
    waitForTask(fetcher.fetch());
    ASSERT_TRUE(fetcher.getCacheTimestamp().has_value());
    fetcher.clearCache();
    EXPECT_EQ(fetcher.getCacheTimestamp(), std::nullopt);
    EXPECT_FALSE(QFile::exists(fetcher.cacheFilePath()));
    EXPECT_FALSE(QFile::exists(fetcher.metaFilePath()));
    fetcher.clearCache();  // nothing left to delete: no failure
    waitForTask(fetcher.fetch());
    EXPECT_EQ(requests(), 2);
}

TEST_F(CachedJsonFetcherTest, TheMetaTimeIsReadWithMicrosecondsOrAZone) {
    writeCache("x", R"({"cachedAt":"2026-03-07T09:05:02.042913"})");
    const auto local = fetcher.getCacheTimestamp();
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->time(), QTime(9, 5, 2, 43));
    writeCache("x", R"({"cachedAt":"2026-03-07T09:05:02Z"})");
    EXPECT_EQ(fetcher.getCacheTimestamp(), QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2), Qt::UTC).toLocalTime());
}
