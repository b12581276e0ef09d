#include "utils/background_pool.h"
#include "utils/constants.h"
#include "utils/net/http_client.h"

#include "utils/recorded_log.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Short waits so the tests stay fast; the program's own are 30 s and 2 s.
constexpr HttpClientTimings fastTimings{std::chrono::milliseconds(1000), std::chrono::milliseconds(50)};

std::shared_ptr<HalyxHttpClient> makeClient(int limit = 20, HttpClientTimings timings = fastTimings,
                                            bool allowInsecure = false) {
    return HalyxHttpClient::create(HttpClientSettings{limit, allowInsecure}, timings);
}

std::string failureOf(QCoro::Task<HalyxHttpResponse> task) {
    try {
        waitForTask(std::move(task));
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no failure>";
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    RecordedLog log;
    LocalHttpServer server;
};

}  // namespace

TEST(HttpClientDefaultsTest, ProgramTimingsAndSettingsAreThoseOfTheSettingsPage) {
    const HttpClientTimings timings;
    EXPECT_EQ(timings.idleTimeout, 30s);
    EXPECT_EQ(timings.retryDelayUnit, 2s);
    const HttpClientSettings settings;
    EXPECT_EQ(settings.maxHttpRequestsAtOnce, 20);
    EXPECT_FALSE(settings.allowInsecureConnections);
    EXPECT_EQ(formatDurationForLog(30s), QStringLiteral("0:00:30.000000"));
    EXPECT_EQ(formatDurationForLog(std::chrono::microseconds(3'723'000'042)), QStringLiteral("1:02:03.000042"));
}

TEST_F(HttpClientTest, SetsTheUserAgentUnlessTheCallerGivesOneInAnyCase) {
    server.route(QStringLiteral("/agent"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("ok"); });
    struct Case {
        std::optional<QMap<QString, QString>> headers;
        QByteArray expectedAgent;
    };
    const std::vector<Case> cases{
        {std::nullopt, Constants::userAgent().toUtf8()},
        {QMap<QString, QString>{{QStringLiteral("Accept"), QStringLiteral("text/plain")}}, Constants::userAgent().toUtf8()},
        {QMap<QString, QString>{{QStringLiteral("User-Agent"), QStringLiteral("Mine/1")}}, "Mine/1"},
        {QMap<QString, QString>{{QStringLiteral("USER-AGENT"), QStringLiteral("Shouty/2")}}, "Shouty/2"},
    };
    auto client = makeClient();
    for (const auto& testCase : cases) {
        waitForTask(client->get(server.url(QStringLiteral("/agent")), {.headers = testCase.headers}));
        EXPECT_EQ(server.requests().last().header("User-Agent"), testCase.expectedAgent);
    }
    EXPECT_TRUE(Constants::userAgent().startsWith(QStringLiteral("Halyx/")));
    EXPECT_EQ(server.requests().at(1).header("Accept"), QByteArray("text/plain"));
}

TEST_F(HttpClientTest, DefaultHeadersOfTheConfigComeBeforeTheCallersOwn) {
    server.route(QStringLiteral("/h"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("ok"); });
    ApiClientConfig config;
    config.defaultHeaders = {{"X-Client", "default"}, {"X-Kept", "kept"}};
    auto client = HalyxHttpClient::create(HttpClientSettings{}, fastTimings, config);
    waitForTask(client->get(server.url(QStringLiteral("/h")),
                            {.headers = QMap<QString, QString>{{QStringLiteral("X-Client"), QStringLiteral("caller")}}}));
    EXPECT_EQ(server.requests().last().header("X-Client"), QByteArray("caller"));
    EXPECT_EQ(server.requests().last().header("X-Kept"), QByteArray("kept"));
}

TEST_F(HttpClientTest, DecodesTheBodyByItsMimeTypeAndReturnsErrorStatusesAsResponses) {
    server.route(QStringLiteral("/json"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::text(R"({"mod":"LazyLib","v":[1,2]})", "Application/JSON; charset=utf-8");
    });
    server.route(QStringLiteral("/html"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::text("<p>Grüße</p>", "text/html");
    });
    server.route(QStringLiteral("/zip"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::bytes(QByteArray("PK\x03\x04\xff", 5), "application/zip");
    });
    server.route(QStringLiteral("/missing"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::withStatus(404, "no such file", "text/plain");
    });
    server.route(QStringLiteral("/broken"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::withStatus(500, "oops", "text/plain");
    });
    auto client = makeClient();

    const auto json = waitForTask(client->get(server.url(QStringLiteral("/json"))));
    ASSERT_TRUE(json.isJson());
    EXPECT_EQ(json.json()["mod"], "LazyLib");
    EXPECT_EQ(json.json()["v"][1], 2);

    const auto html = waitForTask(client->get(server.url(QStringLiteral("/html"))));
    ASSERT_TRUE(html.isText());
    EXPECT_EQ(html.text(), QStringLiteral("<p>Grüße</p>"));

    const auto zip = waitForTask(client->get(server.url(QStringLiteral("/zip"))));
    ASSERT_TRUE(zip.isBytes());
    EXPECT_EQ(zip.bytes(), QByteArray("PK\x03\x04\xff", 5));
    EXPECT_EQ(zip.header("content-type"), std::optional<QByteArray>("application/zip"));

    for (const auto& [path, status] : {std::pair{QStringLiteral("/missing"), 404}, std::pair{QStringLiteral("/broken"), 500}}) {
        const auto answer = waitForTask(client->get(server.url(path)));
        EXPECT_EQ(answer.statusCode, status);
        EXPECT_EQ(server.requestCount(path), 1) << "an error status is an answer, not a failed attempt";
    }
    EXPECT_EQ(html.statusCode, 200);
    EXPECT_TRUE(log.messages(LogLevel::warning).isEmpty());
}

// The TLS libraries load on a thread of their own, and requests wait for them: the first request,
// made while long work holds every thread of the shared pool, still goes out and is answered.
TEST_F(HttpClientTest, TheFirstRequestIsAnsweredWhileTheSharedPoolIsBusy) {
    server.route(QStringLiteral("/ok"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("ok"); });
    const int threads = backgroundPool().maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    QList<QFuture<void>> holds;
    for (int i = 0; i < threads; ++i) {
        holds.append(QtConcurrent::run(&backgroundPool(), [&] {
            started.release();
            release.acquire();
        }));
    }
    const auto freePool = qScopeGuard([&] {
        release.release(threads);
        for (QFuture<void>& hold : holds) hold.waitForFinished();
    });
    ASSERT_TRUE(started.tryAcquire(threads, 10'000));

    const auto answer = waitForTask(makeClient()->get(server.url(QStringLiteral("/ok"))), std::chrono::seconds(30));
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(answer.text(), QStringLiteral("ok"));
}

TEST_F(HttpClientTest, ABodyThatIsNotWhatItsTypeSaysFailsBothAttempts) {
    server.route(QStringLiteral("/bad-json"), [](const LocalHttpRequest&) { return LocalHttpResponse::json("{not json"); });
    server.route(QStringLiteral("/bad-text"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::text(QByteArray("caf\xe9", 4), "text/plain");
    });
    auto client = makeClient();
    for (const QString& path : {QStringLiteral("/bad-json"), QStringLiteral("/bad-text")}) {
        EXPECT_EQ(failureOf(client->get(server.url(path))), "Request failed after 2 attempts");
        EXPECT_EQ(server.requestCount(path), 2);
    }
    EXPECT_EQ(log.messages(LogLevel::warning).size(), 4);
}

TEST_F(HttpClientTest, AnAddressWithoutAHostFailsAtOnceWithoutAnAttemptOrALogLine) {
    struct Case {
        QString url;
        QString expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("example.com/mods/version.json"), QStringLiteral("Invalid URL: example.com/mods/version.json")},
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("Invalid URL: file:///etc/passwd")},
        {QStringLiteral("ftp://127.0.0.1/file"), QStringLiteral("Unsupported scheme \"ftp\" in URL: ftp://127.0.0.1/file")},
    };
    auto client = makeClient(1);
    for (const auto& testCase : cases) {
        EXPECT_EQ(failureOf(client->get(testCase.url)), testCase.expected.toStdString());
    }
    // The failed requests gave their place back: the next one still runs.
    server.route(QStringLiteral("/after"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("ok"); });
    EXPECT_EQ(waitForTask(client->get(server.url(QStringLiteral("/after")))).text(), QStringLiteral("ok"));
    EXPECT_EQ(client->runningRequests(), 0);
    EXPECT_TRUE(log.messages(LogLevel::warning).isEmpty());
}

TEST_F(HttpClientTest, WithALimitOfOneRequestsRunStrictlyInCallOrderRetriesIncluded) {
    int firstCalls = 0;
    server.route(QStringLiteral("/a"), [&](const LocalHttpRequest&) {
        // The first attempt loses its connection; the retry succeeds.
        return ++firstCalls == 1 ? LocalHttpResponse::truncated() : LocalHttpResponse::text("a").delayed(50ms);
    });
    server.route(QStringLiteral("/b"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("b").delayed(50ms); });
    server.route(QStringLiteral("/c"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("c"); });
    auto client = makeClient(1, {1000ms, 200ms});

    std::vector<QCoro::Task<HalyxHttpResponse>> tasks;
    for (const QString& path : {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}) {
        tasks.push_back(client->get(server.url(path)));
    }
    EXPECT_EQ(client->runningRequests(), 1);
    EXPECT_EQ(client->waitingRequests(), 2);
    QStringList bodies;
    for (auto& task : tasks) bodies.append(waitForTask(std::move(task)).text());

    EXPECT_EQ(bodies, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QStringList order;
    for (const auto& request : server.requests()) order.append(request.path());
    EXPECT_EQ(order, (QStringList{QStringLiteral("/a"), QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}));
    EXPECT_EQ(server.peakActiveCount(), 1);
    // /b waited for /a's pause between attempts.
    EXPECT_GE(server.requests().at(1).receivedAtMs - server.requests().at(0).receivedAtMs, 185);
    EXPECT_EQ(log.messages(LogLevel::warning).size(), 1);
    EXPECT_TRUE(log.messages(LogLevel::warning).value(0).startsWith(QStringLiteral("Request failed on attempt 1: ")));
    EXPECT_EQ(client->runningRequests(), 0);
}

TEST_F(HttpClientTest, AStoredLimitBelowOneStillLetsRequestsRun) {
    server.route(QStringLiteral("/x"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("x"); });
    for (int stored : {0, -5}) {
        auto client = makeClient(stored);
        EXPECT_EQ(client->maxConcurrentRequests(), 1);
        EXPECT_EQ(waitForTask(client->get(server.url(QStringLiteral("/x")))).text(), QStringLiteral("x"));
    }
}

TEST(HttpClientQueueTest, WithALimitOfTwentyTheTwentyFirstOfTwentyFiveStartsWhenOneEnds) {
    RecordedLog log;
    // The platform client opens at most six connections to one host and port, so the
    // requests are spread over five servers that count together.
    auto tally = std::make_shared<LocalHttpTally>();
    std::vector<std::unique_ptr<LocalHttpServer>> servers;
    bool hold = true;
    for (int i = 0; i < 5; ++i) {
        auto server = std::make_unique<LocalHttpServer>();
        server->shareTally(tally);
        server->route(QStringLiteral("/slow"), [&hold](const LocalHttpRequest&) {
            LocalHttpResponse response = LocalHttpResponse::text("done");
            response.hold = hold;
            return response;
        });
        ASSERT_TRUE(server->listen());
        servers.push_back(std::move(server));
    }
    // The held requests receive nothing while the test looks at them, on a busy machine for
    // seconds: no idle time-out may end them meanwhile.
    auto client = makeClient(20, {waitForTaskLimit, fastTimings.retryDelayUnit});
    std::vector<QCoro::Task<HalyxHttpResponse>> tasks;
    for (int i = 0; i < 25; ++i) tasks.push_back(client->get(servers[i % 5]->url(QStringLiteral("/slow"))));

    ASSERT_TRUE(processEventsUntil([&] { return tally->received == 20; }));
    processEventsFor(300ms);
    EXPECT_EQ(tally->received, 20);
    EXPECT_EQ(client->runningRequests(), 20);
    EXPECT_EQ(client->waitingRequests(), 5);

    ASSERT_TRUE(servers[0]->releaseHeld());
    ASSERT_TRUE(processEventsUntil([&] { return tally->received == 21; }));
    processEventsFor(200ms);
    EXPECT_EQ(tally->received, 21);

    hold = false;
    for (auto& server : servers) server->releaseAllHeld();
    for (auto& task : tasks) EXPECT_EQ(waitForTask(std::move(task)).text(), QStringLiteral("done"));
    EXPECT_EQ(tally->received, 25);
    EXPECT_EQ(tally->peakActive, 20);
    EXPECT_EQ(client->runningRequests(), 0);
}

TEST_F(HttpClientTest, TwoFailedAttemptsTwoSecondUnitsApartEndInOneError) {
    server.route(QStringLiteral("/down"), [](const LocalHttpRequest&) { return LocalHttpResponse::truncated(); });
    auto client = makeClient(20, {1000ms, 300ms});
    EXPECT_EQ(failureOf(client->get(server.url(QStringLiteral("/down")))), "Request failed after 2 attempts");
    ASSERT_EQ(server.requestCount(QStringLiteral("/down")), 2);
    EXPECT_GE(server.requests().at(1).receivedAtMs - server.requests().at(0).receivedAtMs, 280) << "Qt's coarse timers may fire up to 5 % early";
    const QStringList warnings = log.messages(LogLevel::warning);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings.at(0).startsWith(QStringLiteral("Request failed on attempt 1: ")));
    EXPECT_TRUE(warnings.at(1).startsWith(QStringLiteral("Request failed on attempt 2: ")));
    for (const auto& entry : log.entries()) {
        if (entry.level == LogLevel::warning) {
            EXPECT_TRUE(entry.error.isPresent()) << entry.message.toStdString();
        }
    }
}

TEST_F(HttpClientTest, ASlowBodyThatKeepsSendingIsReadToItsEndWithProgress) {
    // Six pieces 400 ms apart: longer in total than a 1.5 s idle time-out, never idle that long
    // (with room for a busy machine to send a piece late).
    QList<LocalHttpResponse::Piece> pieces;
    for (int i = 0; i < 6; ++i) pieces.append({i == 0 ? 0ms : 400ms, QByteArray(10, char('a' + i))});
    server.route(QStringLiteral("/slow"), [pieces](const LocalHttpRequest&) {
        return LocalHttpResponse::bytes({}).inPieces(pieces);
    });
    auto client = makeClient(20, {1500ms, 50ms});
    std::vector<std::pair<qint64, qint64>> progress;
    const auto response = waitForTask(client->get(
        server.url(QStringLiteral("/slow")),
        {.onProgress = [&](qint64 received, qint64 total) { progress.emplace_back(received, total); }}));
    EXPECT_EQ(response.bytes(), QByteArray("aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffffffffff"));
    EXPECT_EQ(server.requestCount(QStringLiteral("/slow")), 1);
    ASSERT_GE(progress.size(), 6u);
    EXPECT_EQ(progress.back(), (std::pair<qint64, qint64>{60, 60}));
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);
}

TEST_F(HttpClientTest, ABodyThatPausesLongerThanTheIdleTimeOutFailsTheAttemptAndTheRetryFollows) {
    int calls = 0;
    server.route(QStringLiteral("/stall"), [&](const LocalHttpRequest&) {
        if (++calls == 1) {
            return LocalHttpResponse::bytes({}).inPieces({{0ms, "start"}, {8000ms, "never in time"}});
        }
        return LocalHttpResponse::text("second");
    });
    auto client = makeClient(20, {1000ms, 300ms});
    QElapsedTimer clock;
    clock.start();
    const auto response = waitForTask(client->get(server.url(QStringLiteral("/stall"))));
    EXPECT_EQ(response.text(), QStringLiteral("second"));
    ASSERT_EQ(server.requestCount(QStringLiteral("/stall")), 2);
    const qint64 gap = server.requests().at(1).receivedAtMs - server.requests().at(0).receivedAtMs;
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(gap, (1000 + 300) * 95 / 100);
    // Well before the stalled piece would have come.
    EXPECT_LT(gap, 6000);
    EXPECT_EQ(log.messages(LogLevel::warning),
              QStringList{QStringLiteral("Request timed out on attempt 1: No data received for 0:00:01.000000")});
}

TEST_F(HttpClientTest, AServerThatNeverAnswersDoesNotHoldItsPlaceForEver) {
    server.route(QStringLiteral("/silent"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("late").held(); });
    auto client = makeClient(1, {300ms, 50ms});
    EXPECT_EQ(failureOf(client->get(server.url(QStringLiteral("/silent")))), "Request failed after 2 attempts");
    EXPECT_EQ(client->runningRequests(), 0);
    EXPECT_EQ(log.messages(LogLevel::warning).size(), 2);
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndListed) {
    server.route(QStringLiteral("/old"), [](const LocalHttpRequest&) { return LocalHttpResponse::redirect("/middle", 301); });
    server.route(QStringLiteral("/middle"), [](const LocalHttpRequest&) { return LocalHttpResponse::redirect("/new", 302); });
    server.route(QStringLiteral("/new"), [](const LocalHttpRequest&) { return LocalHttpResponse::json(R"({"ok":true})"); });
    auto client = makeClient();
    const auto response = waitForTask(client->get(server.url(QStringLiteral("/old"))));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.json()["ok"], true);
    ASSERT_EQ(response.rawResponse.redirects.size(), 2);
    EXPECT_EQ(response.rawResponse.redirects.at(0).path(), QStringLiteral("/middle"));
    EXPECT_EQ(response.rawResponse.redirects.at(1).path(), QStringLiteral("/new"));
    EXPECT_EQ(response.rawResponse.url.path(), QStringLiteral("/new"));
    EXPECT_FALSE(response.rawResponse.isRedirect);
    EXPECT_EQ(server.requestCount(QStringLiteral("/new")), 1);
}

TEST_F(HttpClientTest, TraceLinesShowRequestAndResponseWithCredentialsRedacted) {
    server.route(QStringLiteral("/t"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::text("ok").header("Set-Cookie", "session=s3cr3t");
    });
    auto client = makeClient();
    waitForTask(client->get(server.url(QStringLiteral("/t")),
                            {.headers = QMap<QString, QString>{{QStringLiteral("Authorization"), QStringLiteral("Bearer t0ken")},
                                                               {QStringLiteral("Cookie"), QStringLiteral("a=c00kie")}}}));
    EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray("Bearer t0ken"));
    const QStringList trace = log.messages(LogLevel::trace);
    ASSERT_EQ(trace.size(), 3);
    EXPECT_TRUE(trace.at(0).startsWith(QStringLiteral("Request: GET ") + server.url(QStringLiteral("/t")) +
                                       QStringLiteral("\nHeaders:")));
    EXPECT_EQ(trace.at(1), QStringLiteral("Response:GET %1:  200").arg(server.url(QStringLiteral("/t"))));
    EXPECT_TRUE(trace.at(2).startsWith(QStringLiteral("Headers: ")));
    const QString all = log.allText();
    for (const char* secret : {"t0ken", "c00kie", "s3cr3t"}) EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(all.contains(QStringLiteral("<redacted>")));
}

TEST(HttpLogHelpersTest, RedactsCredentialHeadersInAnyCaseAndCapsBodies) {
    const HttpHeaders headers{{"authorization", "Basic x"}, {"PROXY-AUTHORIZATION", "y"}, {"Cookie", "z"},
                              {"set-cookie", "w"},          {"Accept", "application/json"}};
    EXPECT_EQ(headersForLog(headers), QStringLiteral("authorization: <redacted>\nPROXY-AUTHORIZATION: <redacted>\n"
                                                     "Cookie: <redacted>\nset-cookie: <redacted>\nAccept: application/json"));
    EXPECT_EQ(bodyForLog(QStringLiteral("short")), QStringLiteral("short"));
    const QString capped = bodyForLog(QString(5000, QLatin1Char('x')), 100);
    EXPECT_TRUE(capped.startsWith(QString(100, QLatin1Char('x')) + QStringLiteral("… (4900 more characters)")));
    EXPECT_EQ(mimeTypeOf("Application/JSON ; charset=utf-8"), QStringLiteral("application/json"));
}

TEST(HttpClientTlsTest, ACertificateThatFailsVerificationIsAcceptedOnlyWhenAllowed) {
    QTemporaryDir folder;
    const auto certificate = makeSelfSignedCertificate(folder.path());
    ASSERT_TRUE(certificate) << "no certificate: the openssl program (scripts/packages.txt) or Qt's TLS backend is missing";
    RecordedLog log;
    LocalHttpServer server;
    ASSERT_TRUE(server.listenTls(certificate->first, certificate->second));
    server.route(QStringLiteral("/secure"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("secret"); });
    const QString url = server.url(QStringLiteral("/secure"));

    auto strict = makeClient();
    EXPECT_EQ(failureOf(strict->get(url)), "Request failed after 2 attempts");
    EXPECT_EQ(server.requestCount(QStringLiteral("/secure")), 0);

    EXPECT_EQ(waitForTask(strict->get(url, {.allowSelfSignedCertificates = true})).text(), QStringLiteral("secret"));
    auto permissive = makeClient(20, fastTimings, true);
    EXPECT_EQ(waitForTask(permissive->get(url)).text(), QStringLiteral("secret"));
    // A request may still insist on the checks.
    EXPECT_EQ(failureOf(permissive->get(url, {.allowSelfSignedCertificates = false})), "Request failed after 2 attempts");

    int accepted = 0;
    for (const QString& warning : log.messages(LogLevel::warning)) {
        if (warning.startsWith(QStringLiteral("Accepting the certificate of 127.0.0.1"))) ++accepted;
    }
    EXPECT_GE(accepted, 1);
}

TEST(AddressForLog, DropsUserInfoQueryAndFragment) {
    EXPECT_EQ(addressForLog(QStringLiteral("https://user:secret@host.example/files/mod.zip?token=abc#part")),
              QStringLiteral("https://host.example/files/mod.zip"));
    EXPECT_EQ(addressForLog(QStringLiteral("https://host.example/mod.7z")), QStringLiteral("https://host.example/mod.7z"));
}

TEST_F(HttpClientTest, HeadAndHeaderOnlyRequestsLeaveTheBodyUnreadAndStreamedBodiesStayOutOfMemory) {
    const QByteArray big(2 * 1024 * 1024, 'b');
    server.route(QStringLiteral("/big.zip"), [&](const LocalHttpRequest& request) {
        return LocalHttpResponse::bytes(request.method == "HEAD" ? QByteArray() : big, "application/zip");
    });
    auto client = makeClient();

    const auto head = waitForTask(client->head(server.url(QStringLiteral("/big.zip"))));
    EXPECT_EQ(head.statusCode, 200);
    EXPECT_EQ(head.header("content-type"), QByteArray("application/zip"));
    EXPECT_EQ(server.requests().last().method, QByteArray("HEAD"));

    HttpGetOptions headersOnly;
    headersOnly.stopBeforeBody = [](const HalyxHttpResponse& response) { return response.statusCode == 200; };
    const auto stopped = waitForTask(client->get(server.url(QStringLiteral("/big.zip")), std::move(headersOnly)));
    EXPECT_EQ(stopped.statusCode, 200);
    EXPECT_TRUE(stopped.bytes().isEmpty());

    QByteArray streamed;
    int heads = 0;
    HttpGetOptions toSink;
    toSink.bodySink = HttpBodySink{[&](const HalyxHttpResponse&) { ++heads; }, [&](const QByteArray& piece) { streamed += piece; }};
    const auto sunk = waitForTask(client->get(server.url(QStringLiteral("/big.zip")), std::move(toSink)));
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(streamed, big);
    EXPECT_TRUE(sunk.bytes().isEmpty());
    EXPECT_EQ(client->runningRequests(), 0);
}

TEST_F(HttpClientTest, AnAbortedRequestEndsAtOnceAndIsNotTriedAgain) {
    server.route(QStringLiteral("/slow"), [](const LocalHttpRequest&) { return LocalHttpResponse::text("late").held(); });
    auto client = makeClient(1, {5000ms, 50ms});
    auto abort = std::make_shared<HttpAbortHandle>();
    HttpGetOptions options;
    options.abortHandle = abort;
    auto task = client->get(server.url(QStringLiteral("/slow")), std::move(options));
    ASSERT_TRUE(processEventsUntil([&] { return server.heldCount() == 1; }));
    QElapsedTimer clock;
    clock.start();
    abort->abort();
    EXPECT_EQ(failureOf(std::move(task)), "The request was cancelled.");
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(server.requestCount(QStringLiteral("/slow")), 1);
    EXPECT_EQ(client->runningRequests(), 0);
    server.releaseAllHeld();
}

TEST_F(HttpClientTest, ARedirectToAnotherSchemeIsRefusedOnceWithItsReason) {
    server.route(QStringLiteral("/local"), [](const LocalHttpRequest&) { return LocalHttpResponse::redirect("file:///etc/passwd"); });
    auto client = makeClient();
    const std::string failure = failureOf(client->get(server.url(QStringLiteral("/local"))));
    EXPECT_NE(failure.find("only http and https"), std::string::npos) << failure;
    EXPECT_EQ(server.requestCount(QStringLiteral("/local")), 1);
}

TEST_F(HttpClientTest, ARedirectLoopStopsAfterTenRedirectsAtTheFirstAttemptForGetAndHead) {
    server.route(QStringLiteral("/loop"), [](const LocalHttpRequest&) { return LocalHttpResponse::redirect("/loop"); });
    auto client = makeClient();
    const QString url = server.url(QStringLiteral("/loop"));
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("HEAD")}) {
        SCOPED_TRACE(method.toStdString());
        const std::string failure = failureOf(method == "HEAD" ? client->head(url) : client->get(url));
        EXPECT_NE(failure.find("Redirect loop"), std::string::npos) << failure;
        int seen = 0;
        for (const auto& request : server.requests())
            if (request.method == method) ++seen;
        // The first request and ten redirects followed; no second attempt.
        EXPECT_EQ(seen, HalyxHttpClient::maxRedirects + 1);
        EXPECT_LE(seen, 11);
    }
    EXPECT_EQ(log.messages(LogLevel::warning), QStringList()) << "a loop is not tried again";
}
