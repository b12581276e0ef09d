/*
 * Exercises the version check from end to end: choosing a changelog address, comparing a variant
 * or a whole mod with stored results, saving and loading those results, and fetching version files
 * from a local HTTP server. The comparison tests build a VersionCheckerState by hand, keyed by
 * zuliId, and pass it to updateCheck, so they need no network. The fetch tests share a fixture
 * whose server must be listening before a request is made. fetchRemoteVersionCheckerInfo raises
 * its failures, while checkRemoteVersion turns them into a result that carries the error.
 */
#include "mod_manager/version_checker.h"

#include "models/models_test_support.h"
#include "utils/json/record_mapping.h"
#include "support/local_http_server.h"
#include "support/test_support.h"
#include "utils/net/http_client.h"
#include "version_checker_test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The leading # line and the unquoted keys inside modVersion are not strict JSON, so reading this
// body proves the lenient parser is used. The thread id is a bare number on purpose, because the
// fetch test expects it back as a string.
const QByteArray remoteFile11 = R"(# the master copy
{
    "masterVersionFile":"https://example.invalid/a.version",
    "modName":"Alpha",
    "modThreadId":12345,
    "modVersion": { major:1, minor:1, patch:0 }
}
)";

std::shared_ptr<HalyxHttpClient> makeClient() {
    return HalyxHttpClient::create(HttpClientSettings{}, HttpClientTimings{2000ms, 20ms});
}

}  // namespace

TEST(ModChangelogUrl, TheRemoteAddressWinsWhenItParses) {
    VersionCheckerInfo local;
    local.changelogURL = QStringLiteral("http://local/changelog.txt");
    VersionCheckerInfo remoteInfo;
    remoteInfo.changelogURL = QStringLiteral("http://remote/changelog.txt");
    // Left non-const because the later checks change the changelog address inside this same
    // result.
    RemoteVersionCheckResult remote(std::nullopt, remoteInfo, QStringLiteral("http://remote/mod.version"));

    EXPECT_EQ(getChangelogUrl(local, remote), QStringLiteral("http://remote/changelog.txt"));
    EXPECT_EQ(getChangelogUrl(local, std::nullopt), QStringLiteral("http://local/changelog.txt"));
    EXPECT_EQ(getChangelogUrl(std::nullopt, std::nullopt), std::nullopt);

    // An address that does not parse gives way; an empty one parses and wins.
    remote.remoteVersion->changelogURL = QStringLiteral("http://bad host/%zz");
    // The space in the host makes the address invalid, so the choice falls back to the local
    // file's address.
    EXPECT_EQ(getChangelogUrl(local, remote), QStringLiteral("http://local/changelog.txt"));
    remote.remoteVersion->changelogURL = QString();
    // Qt treats null and empty strings as equal, so this tells an empty address apart from the
    // local one and from no address, but not null from empty.
    EXPECT_EQ(getChangelogUrl(local, remote), QString());
}

TEST(VersionCheckComparisonTest, ComparesTheLocalVersionWithTheRemoteOne) {
    const QString url = QStringLiteral("https://example.com/a.version");
    struct Case {
        const char* name;
        std::optional<VersionCheckerInfo> local;
        std::optional<VersionCheckerInfo> remote;
        // Kept apart from the remote field because a stored result without a remote version
        // compares as 0, while no stored result at all leaves the comparison unknown.
        bool hasResult;
        std::optional<int> comparison;
        std::optional<QString> remoteText;
    };
    VersionCheckerInfo noVersion = checkerInfo(url, 1, 0);
    // Leaves a version-checker file that still has its address but no version, so nothing local
    // can be compared and the expected comparison is empty, not 0.
    noVersion.modVersion.reset();
    const Case cases[] = {
        {"older local", checkerInfo(url, 1, 0), checkerInfo(url, 1, 1), true, -1, QStringLiteral("1.1.0")},
        {"same", checkerInfo(url, 1, 1), checkerInfo(url, 1, 1), true, 0, QStringLiteral("1.1.0")},
        {"newer local", checkerInfo(url, 1, 2), checkerInfo(url, 1, 1), true, 1, QStringLiteral("1.1.0")},
        {"no remote version", checkerInfo(url, 1, 0), std::nullopt, true, 0, std::nullopt},
        {"no result", checkerInfo(url, 1, 0), std::nullopt, false, std::nullopt, std::nullopt},
        {"no local file", std::nullopt, checkerInfo(url, 1, 1), true, std::nullopt, QStringLiteral("1.1.0")},
        {"local file without version", noVersion, checkerInfo(url, 1, 1), true, std::nullopt, QStringLiteral("1.1.0")},
    };
    for (const Case& c : cases) {
        const ModVariant variant = makeVariant(QStringLiteral("alpha"), QStringLiteral("1.0"), c.local);
        VersionCheckerState state;
        // The result is stored under the variant's own zuliId, which is how updateCheck finds it;
        // without the entry the comparison stays empty.
        if (c.hasResult) state.versionCheckResultsByZuliId.insert(variant.zuliId(), resultFor(variant, c.remote));
        const VersionCheckComparison comparison = updateCheck(variant, state);
        EXPECT_EQ(comparison.comparisonInt, c.comparison) << c.name;
        // An update needs a known and negative comparison: 1.0.0 against 1.1.0 gives -1 and
        // counts, while 0, 1 and unknown do not.
        EXPECT_EQ(comparison.hasUpdate(), c.comparison && *c.comparison < 0) << c.name;
        EXPECT_EQ(comparison.remoteVersionString(), c.hasResult ? c.remoteText : std::nullopt) << c.name;
        EXPECT_EQ(comparison.variant.zuliId(), variant.zuliId()) << c.name;
    }
    // With neither a version-checker file nor a state, the variant overload still returns a
    // comparison object, only without a number in it.
    EXPECT_FALSE(updateCheck(makeVariant(QStringLiteral("alpha"), QStringLiteral("1.0")), std::nullopt).comparisonInt);
}

TEST(VersionCheckComparisonTest, AModIsJudgedByItsNewestVariantWhenOneIsAlreadyUpToDate) {
    const QString url = QStringLiteral("https://example.com/a.version");
    const ModVariant old = makeVariant(QStringLiteral("alpha"), QStringLiteral("1.0"), checkerInfo(url, 1, 0));
    const ModVariant newer = makeVariant(QStringLiteral("alpha"), QStringLiteral("1.2"), checkerInfo(url, 1, 2));
    const ModVariant bare = makeVariant(QStringLiteral("alpha"), QStringLiteral("1.3"));
    VersionCheckerState state;
    // Only 1.0 gets a result. The 1.2 variant has a version-checker file but no result, and 1.3
    // has neither, so each call below shows which of these a variant needs in order to decide.
    state.versionCheckResultsByZuliId.insert(old.zuliId(), resultFor(old, checkerInfo(url, 1, 1)));

    // 1.2 is installed next to 1.0: the remote 1.1 is no update.
    const std::optional<VersionCheckComparison> both =
        updateCheck(Mod(QStringLiteral("alpha"), true, {old, newer}), state);
    ASSERT_TRUE(both);
    // The result stored for 1.0 is also held against the 1.2 variant: 1.2.0 against 1.1.0 gives 1,
    // so the comparison names the newer variant and hides the update that 1.0 alone would show.
    EXPECT_EQ(both->variant.zuliId(), newer.zuliId());
    EXPECT_EQ(both->comparisonInt, 1);
    EXPECT_FALSE(both->hasUpdate());

    // Only 1.0: the update shows.
    const std::optional<VersionCheckComparison> single = updateCheck(Mod(QStringLiteral("alpha"), true, {old}), state);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->variant.zuliId(), old.zuliId());
    EXPECT_TRUE(single->hasUpdate());

    // A higher variant without a version-checker file and without a result is passed over
    // while looking for the deciding result; every comparison lower or unknown keeps 1.0's.
    const auto withBare = updateCheck(Mod(QStringLiteral("alpha"), true, {bare, old}), state);
    ASSERT_TRUE(withBare);
    EXPECT_EQ(withBare->variant.zuliId(), old.zuliId());
    EXPECT_TRUE(withBare->hasUpdate());

    // No variant with both a file and a result, or no state at all: nothing known.
    EXPECT_FALSE(updateCheck(Mod(QStringLiteral("alpha"), true, {newer, bare}), state));
    EXPECT_FALSE(updateCheck(Mod(QStringLiteral("alpha"), true, {old}), std::nullopt));
}

TEST(VersionCheckerStateTest, CacheFileFormKeepsFourKeysPerResultInUtc) {
    const ModVariant variant = makeVariant(QStringLiteral("alpha"), QStringLiteral("1.0"),
                                           checkerInfo(QStringLiteral("https://example.com/a.version"), 1, 0));
    RemoteVersionCheckResult result =
        resultFor(variant, checkerInfo(QStringLiteral("https://example.com/a.version"), 1, 1));
    // The 250 milliseconds make a loss of precision visible in both the written text and the value
    // read back.
    result.timestamp = QDateTime(QDate(2026, 3, 1), QTime(10, 30, 15, 250), Qt::UTC);
    // An error is set so that the key list below can show it is not written.
    result.error = std::make_exception_ptr(VersionFileFetchException(500));
    VersionCheckerState state;
    state.versionCheckResultsByZuliId.insert(variant.zuliId(), result);

    const Json map = state.toMap();
    const Json& written = map["versionCheckResultsByZuliId"][toStd(variant.zuliId())];
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    // The expected order is not alphabetical, so this also checks that the keys keep the order in
    // which they were written.
    EXPECT_EQ(keys, (std::vector<std::string>{"localVersion", "remoteVersion", "uri", "timestamp"}));
    EXPECT_EQ(written["timestamp"], "2026-03-01T10:30:15.250Z");
    EXPECT_EQ(written["uri"], "https://example.com/a.version");

    const VersionCheckerState read = VersionCheckerState::fromMap(map);
    const RemoteVersionCheckResult& back = read.versionCheckResultsByZuliId.first();
    EXPECT_EQ(back.remoteVersion, result.remoteVersion);
    EXPECT_EQ(back.localVersion, result.localVersion);
    EXPECT_EQ(back.timestamp, result.timestamp);
    EXPECT_FALSE(back.error);
    // The id is written only as the key of the surrounding map, so a result read back has no
    // zuliId of its own.
    EXPECT_FALSE(back.zuliId);
    EXPECT_EQ(back.remoteVersionWithFallback(), result.remoteVersion);

    // Milliseconds since the epoch are read too; a result without a remote version falls
    // back to the local one.
    Json millis = map;
    // This number is the same moment as 2026-03-01T10:30:15.250Z, so both timestamp forms must
    // give equal values.
    millis["versionCheckResultsByZuliId"][toStd(variant.zuliId())]["timestamp"] = 1772361015250LL;
    millis["versionCheckResultsByZuliId"][toStd(variant.zuliId())]["remoteVersion"] = nullptr;
    const RemoteVersionCheckResult fromMillis =
        VersionCheckerState::fromMap(millis).versionCheckResultsByZuliId.first();
    EXPECT_EQ(fromMillis.timestamp, result.timestamp);
    EXPECT_EQ(fromMillis.remoteVersionWithFallback(), result.localVersion);

    Json broken = map;
    broken["versionCheckResultsByZuliId"][toStd(variant.zuliId())]["timestamp"] = "yesterday";
    // One unreadable timestamp makes the whole load throw instead of dropping that entry, and an
    // object without the results key throws as well.
    EXPECT_THROW(VersionCheckerState::fromMap(broken), RecordMappingException);
    EXPECT_THROW(VersionCheckerState::fromMap(Json::object()), RecordMappingException);
}

TEST(RemoteVersionCheckResultTest, TextFormNamesTheResultsParts) {
    const ModVariant variant = makeVariant(QStringLiteral("alpha"), QStringLiteral("1.0"));
    RemoteVersionCheckResult result = resultFor(variant, std::nullopt);
    // The variant has no version-checker file, so resultFor leaves the address unset and it is
    // filled in by hand here.
    result.uri = QStringLiteral("https://example.com/a.version");
    result.error = std::make_exception_ptr(VersionFileFetchException(404));
    const QString text = result.toString();
    // Only the start is compared because the timestamp that follows comes from the current clock.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("VersionCheckResult{zuliId: ") + variant.zuliId() +
                        QStringLiteral(", remoteVersion: null, error: Failed to fetch version file (HTTP 404)., "
                                       "uri: https://example.com/a.version, timestamp: ")))
        << text.toStdString();
}

// Gives each fetch test its own server, client and log recorder. The routes cover the text, JSON
// and raw byte body kinds, plus two bodies that must fail; a path without a route is answered with
// 404, which the failure tests rely on.
class VersionFileFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.route(QStringLiteral("/a.version"),
                     [](const LocalHttpRequest&) { return LocalHttpResponse::text(remoteFile11); });
        server.route(QStringLiteral("/json.version"), [](const LocalHttpRequest&) {
            return LocalHttpResponse::json(R"({"modVersion": {"major": 2, "minor": 0, "patch": 1}})");
        });
        server.route(QStringLiteral("/bytes.version"), [](const LocalHttpRequest&) {
            return LocalHttpResponse::bytes("{modVersion: {major: 3, minor: 0, patch: 0}}");
        });
        // The lone byte E9 before the closing quote is Latin-1 and not valid UTF-8; apart from
        // that the body has the same lenient form as the bytes route.
        server.route(QStringLiteral("/latin1.version"), [](const LocalHttpRequest&) {
            return LocalHttpResponse::bytes("{modName: \"Caf\xe9\", modVersion: {major: 3, minor: 0, patch: 0}}");
        });
        server.route(QStringLiteral("/broken.version"),
                     [](const LocalHttpRequest&) { return LocalHttpResponse::text("{ not a version file"); });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.listen());
    }

    // Members are destroyed in reverse order, so the recorder outlives both the server and the
    // fixture's hold on the client.
    LogRecorder log;
    LocalHttpServer server;
    std::shared_ptr<HalyxHttpClient> client = makeClient();
};

TEST_F(VersionFileFetchTest, ReadsLenientVersionFilesInAnyBodyKind) {
    const VersionCheckerInfo text =
        waitForTask(fetchRemoteVersionCheckerInfo(server.url(QStringLiteral("/a.version")), client));
    EXPECT_EQ(text.modName, QStringLiteral("Alpha"));
    EXPECT_EQ(text.modThreadId, QStringLiteral("12345"));
    // Stops the test here when the version is missing, since the next line dereferences it.
    ASSERT_TRUE(text.modVersion);
    EXPECT_EQ(text.modVersion->toString(), QStringLiteral("1.1.0"));

    const VersionCheckerInfo json =
        waitForTask(fetchRemoteVersionCheckerInfo(server.url(QStringLiteral("/json.version")), client));
    EXPECT_EQ(json.modVersion->toString(), QStringLiteral("2.0.1"));
    const VersionCheckerInfo bytes =
        waitForTask(fetchRemoteVersionCheckerInfo(server.url(QStringLiteral("/bytes.version")), client));
    EXPECT_EQ(bytes.modVersion->toString(), QStringLiteral("3.0.0"));
}

TEST_F(VersionFileFetchTest, FailuresAreRaised) {
    try {
        waitForTask(fetchRemoteVersionCheckerInfo(server.url(QStringLiteral("/missing.version")), client));
        // Reached only when no exception was thrown; without it a fetch that wrongly succeeded
        // would pass unnoticed.
        FAIL() << "a 404 must fail";
    } catch (const VersionFileFetchException& error) {
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_EQ(error.message(), QStringLiteral("Failed to fetch version file (HTTP 404)."));
    }
    EXPECT_ANY_THROW(waitForTask(fetchRemoteVersionCheckerInfo(server.url(QStringLiteral("/broken.version")), client)));
    EXPECT_THROW(waitForTask(fetchRemoteVersionCheckerInfo(server.url(QStringLiteral("/latin1.version")), client)),
                 HttpException);

    // Only web addresses are requested.
    const int before = server.receivedCount();
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/a.version", "not an address"}) {
        EXPECT_THROW(waitForTask(fetchRemoteVersionCheckerInfo(QString::fromUtf8(address), client)), HttpException)
            << address;
    }
    EXPECT_EQ(server.receivedCount(), before);
}

TEST_F(VersionFileFetchTest, CheckRemoteVersionNeverFailsAndKeepsTheFailure) {
    const QString url = server.url(QStringLiteral("/a.version"));
    const ModVariant good = makeVariant(QStringLiteral("alpha"), QStringLiteral("1.0"), checkerInfo(url, 1, 0));
    const RemoteVersionCheckResult ok = waitForTask(checkRemoteVersion(good, client));
    EXPECT_EQ(ok.zuliId, good.zuliId());
    EXPECT_EQ(ok.uri, url);
    // The result keeps a copy of the local file next to the remote one, so the two can be compared
    // later from the result alone.
    EXPECT_EQ(ok.localVersion, good.versionCheckerInfo);
    ASSERT_TRUE(ok.remoteVersion);
    EXPECT_EQ(ok.remoteVersion->modName, QStringLiteral("Alpha"));
    EXPECT_FALSE(ok.error);
    // The check is stamped with the current time, so at most five seconds may have passed since
    // then.
    EXPECT_LE(ok.timestamp.secsTo(QDateTime::currentDateTimeUtc()), 5);
    EXPECT_EQ(ok.timestamp.timeSpec(), Qt::UTC);

    const QString missingUrl = server.url(QStringLiteral("/gone.version"));
    const ModVariant gone = makeVariant(QStringLiteral("beta"), QStringLiteral("1.0"), checkerInfo(missingUrl, 1, 0));
    // The 404 arrives as error text inside the result and as one logged warning naming the mod id,
    // so waiting on the task does not throw.
    const RemoteVersionCheckResult failed = waitForTask(checkRemoteVersion(gone, client));
    EXPECT_EQ(failed.zuliId, gone.zuliId());
    EXPECT_EQ(failed.uri, missingUrl);
    EXPECT_FALSE(failed.remoteVersion);
    EXPECT_EQ(failed.errorText(), QStringLiteral("Failed to fetch version file (HTTP 404)."));
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Error fetching remote version info for beta")), 1);
    // Without a remote version there is nothing newer to offer, so a failed fetch must not show up
    // as an update.
    EXPECT_FALSE(failed.compareToLocal(gone).hasUpdate());

    const ModVariant noFile = makeVariant(QStringLiteral("gamma"), QStringLiteral("1.0"));
    // Without a version-checker file there is no address to ask, yet the result still carries an
    // error and the variant's id, so it can be stored like the others.
    const RemoteVersionCheckResult none = waitForTask(checkRemoteVersion(noFile, client));
    EXPECT_EQ(none.errorText(), QStringLiteral("No remote version URL for gamma"));
    EXPECT_FALSE(none.uri);
    EXPECT_EQ(none.zuliId, noFile.zuliId());
}
