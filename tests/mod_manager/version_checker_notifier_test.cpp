/*
 * Exercises the version checker end to end: real providers, a local HTTP server and a cache file
 * in a temporary folder. Setting the installed variants feeds the mods, the metadata and then the
 * checker, which loads its cache, fetches what is due and publishes results. Tests judge it by the
 * state, the number of requests per address, the log and the written file. Whatever a first build
 * must find, such as a cache file, muted mods or another client, has to be in place before the
 * checker is first read.
 */
#include "mod_manager/version_checker_notifier.h"

#include "halyx/state/mod_list.h"
#include "models/models_test_support.h"
#include "support/local_http_server.h"
#include "support/test_support.h"
#include "utils/constants.h"
#include "utils/net/http_client.h"
#include "version_checker_test_support.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The leading # line and the unquoted keys are not strict JSON, so each successful fetch also goes
// through lenient parsing. The patch is fixed at 0: remoteFile(1, 1) is version 1.1.0.
QByteArray remoteFile(int major, int minor) {
    return QStringLiteral("# remote\n{ modName: \"remote\", modVersion: { major: %1, minor: %2, patch: 0 } }")
        .arg(major)
        .arg(minor)
        .toUtf8();
}

class VersionCheckerNotifierTest : public TempFolderTest {
protected:
    // The config folder is redirected before anything reads the container, so the stores work
    // inside the temporary folder.
    void SetUp() override {
        TempFolderTest::SetUp();
        Constants::resetConfigDataFolderPathForTests();
        Constants::setConfigDataFolderPath(path(QStringLiteral("config")));
        // This flag is static and outlives a test, so it is cleared here and again in TearDown.
        VersionCheckerAsyncProvider::clearCacheOnNextCheck = false;
        for (const char* mod : {"alpha", "beta", "gamma"}) {
            // Every routed mod is offered as 1.1. Alpha and beta are installed as 1.0 and have an
            // update; gamma is already at 1.1 and has none.
            server.route(QStringLiteral("/%1.version").arg(QLatin1String(mod)),
                         [](const LocalHttpRequest&) { return LocalHttpResponse::text(remoteFile(1, 1)); });
        }
        ASSERT_TRUE(server.listen());
        alpha = makeVariant(QStringLiteral("alpha"), QStringLiteral("1.0"), checkerInfo(versionUrl("alpha"), 1, 0));
        beta = makeVariant(QStringLiteral("beta"), QStringLiteral("1.0"), checkerInfo(versionUrl("beta"), 1, 0));
        gamma = makeVariant(QStringLiteral("gamma"), QStringLiteral("1.1"), checkerInfo(versionUrl("gamma"), 1, 1));
    }
    // Background work is drained before the container goes: first the checker's writes, then the
    // metadata's load and its writes, then the backups. The container is handed over last, since
    // the steps before it still read from it.
    void TearDown() override {
        waitForTask(checker().settingsManager().waitForPendingWrites());
        // Every check reads the mod metadata, whose store fills itself in and writes its file.
        waitForTask(container->future(metadata));
        // Turns the event loop briefly, so that a write the metadata store is about to start is
        // there to be waited for.
        runFor(20ms);
        waitForTask(container->notifier(metadata).settingsManager().waitForPendingWrites());
        // Backups started by the first builds are packed in the background.
        runUntil([&] {
            return backupsPacked(path(QStringLiteral("config")), *container) &&
                   backupsPacked(path(QStringLiteral("config/cache")), *container);
        });
        retireDrained(std::move(container));
        VersionCheckerAsyncProvider::clearCacheOnNextCheck = false;
        Constants::resetConfigDataFolderPathForTests();
    }

    QString versionUrl(const char* mod) const { return server.url(QStringLiteral("/%1.version").arg(QLatin1String(mod))); }
    // Uses the same path as versionUrl(), so the count covers exactly the requests to that mod's
    // address, from any variant carrying it.
    int requestsFor(const char* mod) const { return server.requestCount(QStringLiteral("/%1.version").arg(QLatin1String(mod))); }
    QString cacheFile() const { return path(QStringLiteral("config/cache/halyx_version_checker_cache.json")); }

    VersionCheckerAsyncProvider& checker() { return container->notifier(checks); }
    // Answers arrive while the build runs and are published as they come: waits until the
    // state holds what the test expects.
    VersionCheckerState stateWhere(const std::function<bool(const VersionCheckerState&)>& condition) {
        waitForTask(container->future(checks));
        EXPECT_TRUE(runUntil([&] {
            const auto& value = container->read(checks);
            return value.hasData() && condition(*value.valueOrNull());
        }));
        return *container->read(checks).valueOrNull();
    }
    // Waits for an exact number of results. Results already in the state count too, so this alone
    // does not prove that a new fetch has finished.
    VersionCheckerState stateWithResults(qsizetype count) {
        return stateWhere([count](const VersionCheckerState& state) {
            return state.versionCheckResultsByZuliId.size() == count;
        });
    }
    // To be called before the checker is first read, because the cache is loaded in its first
    // build.
    void writeCacheFile(const VersionCheckerState& cached) {
        QDir().mkpath(path(QStringLiteral("config/cache")));
        QFile file(cacheFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(cached.toMap().dump(2)));
    }
    // Gives a null Json when the file cannot be opened, so a missing cache shows up as a missing
    // key in the caller's check.
    Json cacheFileJson() const {
        QFile file(cacheFile());
        if (!file.open(QIODevice::ReadOnly)) return Json();
        const QByteArray bytes = file.readAll();
        return Json::parse(bytes.begin(), bytes.end());
    }
    // Waits for the metadata to load before changing the entry, and for the change to finish
    // before returning.
    void muteUpdatesOf(const QString& modId) {
        waitForTask(container->future(metadata));
        waitForTask(container->notifier(metadata).updateModUserMetadata(modId, [](ModMetadata entry) {
            entry.areUpdatesMuted = true;
            return entry;
        }));
    }

    LogRecorder log;
    LocalHttpServer server;
    ModVariant alpha;
    ModVariant beta;
    ModVariant gamma;
    std::shared_ptr<HalyxHttpClient> client =
        HalyxHttpClient::create(HttpClientSettings{}, HttpClientTimings{2000ms, 20ms});

    // The one input the tests set. The mods, the ids and the metadata derive from it, and a new
    // list makes the checker build again.
    StateProvider<QList<ModVariant>> installed{QStringLiteral("installed"), {}};
    Provider<QList<Mod>> mods{QStringLiteral("mods"),
                              [this](Ref& ref) { return getModsFromVariants(ref.watch(installed), {}); }};
    // Kept outside the provider, so the same object is updated each time the ids are computed
    // anew.
    ZuliIdList zuliIdList;
    Provider<QStringList> zuliIds{QStringLiteral("zuliIds"),
                                  [this](Ref& ref) { return zuliIdList.update(ref.watch(installed)); }};
    AsyncNotifierProvider<ModMetadataStore> metadata{QStringLiteral("modsMetadata"), [this] {
                                                         return std::make_unique<ModMetadataStore>(
                                                             ModMetadataStore::Inputs{mods, zuliIds});
                                                     }};
    // Reads the member only when the provider is built, so a test can replace the client as long
    // as nothing has used it yet.
    Provider<std::shared_ptr<HalyxHttpClient>> httpClient{QStringLiteral("client"), [this](Ref&) { return client; }};
    AsyncNotifierProvider<VersionCheckerAsyncProvider> checks{QStringLiteral("versionCheckResults"), [this] {
                                                                  return std::make_unique<VersionCheckerAsyncProvider>(
                                                                      VersionCheckerAsyncProvider::Inputs{
                                                                          mods, metadata, httpClient});
                                                              }};
    // Declared after the providers and so destroyed before them if TearDown has not already moved
    // it away.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace

TEST_F(VersionCheckerNotifierTest, FirstBuildChecksEveryModWithALegitFileAndWritesTheCache) {
    ModVariant noFile = makeVariant(QStringLiteral("delta"), QStringLiteral("1.0"));
    // Two variants of one mod: only the highest with a legit file is checked.
    ModVariant alphaOld = makeVariant(QStringLiteral("alpha"), QStringLiteral("0.9"), checkerInfo(versionUrl("alpha"), 0, 9));
    // The highest gamma, but without an address to ask, so the check falls back to gamma 1.1.
    ModVariant gammaNoAddress = makeVariant(QStringLiteral("gamma"), QStringLiteral("2.0"), checkerInfo(QString(), 2, 0));
    // Five variants give two results: alpha 1.0 wins over 0.9, gamma 1.1 stands in for the 2.0
    // without an address, and delta has no version file at all.
    container->notifier(installed).set({alphaOld, alpha, gamma, gammaNoAddress, noFile});

    const VersionCheckerState checked = stateWithResults(2);
    EXPECT_TRUE(checked.versionCheckResultsByZuliId.contains(alpha.zuliId()));
    EXPECT_TRUE(checked.versionCheckResultsByZuliId.contains(gamma.zuliId()));
    EXPECT_EQ(requestsFor("alpha"), 1);
    EXPECT_EQ(requestsFor("gamma"), 1);

    const Mod alphaMod(QStringLiteral("alpha"), false, {alphaOld, alpha});
    EXPECT_TRUE(updateCheck(alphaMod, checked)->hasUpdate());
    EXPECT_FALSE(updateCheck(Mod(QStringLiteral("gamma"), false, {gamma}), checked)->hasUpdate());
    EXPECT_EQ(log.count(LogLevel::trace, QStringLiteral("Caching remote version info for alpha: VersionCheckResult{")), 1);

    // The cache is written in the background, so the file is read only after the pending writes
    // are done.
    waitForTask(checker().settingsManager().waitForPendingWrites());
    const Json written = cacheFileJson();
    ASSERT_TRUE(written.contains("versionCheckResultsByZuliId"));
    EXPECT_EQ(written["versionCheckResultsByZuliId"].size(), 2u);
    EXPECT_EQ(written["versionCheckResultsByZuliId"][toStd(alpha.zuliId())]["remoteVersion"]["modName"], "remote");
    // The cache belongs in the cache subfolder; nothing may appear under the same name directly in
    // the config folder.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("config/halyx_version_checker_cache.json"))));
}

TEST_F(VersionCheckerNotifierTest, CachedResultsUpToAnHourOldAreReusedAndForceFetchesAll) {
    VersionCheckerState cached;
    // The ages are in minutes and lie on either side of the one-hour limit: 59 is still reused, 61
    // is due.
    cached.versionCheckResultsByZuliId.insert(alpha.zuliId(), resultFor(alpha, checkerInfo(versionUrl("alpha"), 1, 0), 59));
    cached.versionCheckResultsByZuliId.insert(beta.zuliId(), resultFor(beta, checkerInfo(versionUrl("beta"), 1, 0), 61));
    writeCacheFile(cached);
    container->notifier(installed).set({alpha, beta});

    // Counting results would not do here, since both are present from the cache at once. Beta's
    // cached timestamp is over 3600 seconds old, so an age under 60 seconds proves that the fresh
    // answer has arrived.
    const VersionCheckerState checked = stateWhere([&](const VersionCheckerState& state) {
        return state.versionCheckResultsByZuliId[beta.zuliId()].timestamp.secsTo(QDateTime::currentDateTimeUtc()) < 60;
    });
    EXPECT_EQ(requestsFor("alpha"), 0);
    EXPECT_EQ(requestsFor("beta"), 1);
    // The reused answer is the cached one (remote 1.0, no update); the fresh one names 1.1.
    EXPECT_EQ(checked.versionCheckResultsByZuliId[alpha.zuliId()].remoteVersion->modVersion->toString(),
              QStringLiteral("1.0.0"));
    EXPECT_EQ(checked.versionCheckResultsByZuliId[beta.zuliId()].remoteVersion->modVersion->toString(),
              QStringLiteral("1.1.0"));
    EXPECT_LE(checked.versionCheckResultsByZuliId[beta.zuliId()].timestamp.secsTo(QDateTime::currentDateTimeUtc()), 5);

    // Without force nothing is due; with force both are fetched.
    waitForTask(checker().refresh(false));
    // Still the single request for beta from the first build.
    EXPECT_EQ(server.receivedCount(), 1);
    waitForTask(checker().refresh(true));
    EXPECT_EQ(requestsFor("alpha"), 1);
    EXPECT_EQ(requestsFor("beta"), 2);
    EXPECT_TRUE(checker().state().valueOrNull()->versionCheckResultsByZuliId[alpha.zuliId()].remoteVersion->modVersion->toString() ==
                QStringLiteral("1.1.0"));
}

// The stored results are the cache's and the state's: one copy, not one per holder.
TEST_F(VersionCheckerNotifierTest, StoredResultsNothingReplacesStayOneCopy) {
    VersionCheckerState cached;
    cached.versionCheckResultsByZuliId.insert(alpha.zuliId(),
                                              resultFor(alpha, checkerInfo(versionUrl("alpha"), 1, 0), 5));
    cached.versionCheckResultsByZuliId.insert(beta.zuliId(), resultFor(beta, checkerInfo(versionUrl("beta"), 1, 0), 5));
    writeCacheFile(cached);
    container->notifier(installed).set({alpha, beta});

    const VersionCheckerState checked = stateWithResults(2);
    EXPECT_EQ(server.receivedCount(), 0);
    // Taken by reference, so that the comparison looks at the cache's own container.
    const std::optional<VersionCheckerState>& stored = checker().settingsManager().cachedValue();
    ASSERT_TRUE(stored.has_value());
    // Equal contents would not be enough: this fails as soon as either side has been detached into
    // its own copy, for instance by a write that changes nothing.
    EXPECT_TRUE(checked.versionCheckResultsByZuliId.isSharedWith(stored->versionCheckResultsByZuliId));
}

TEST_F(VersionCheckerNotifierTest, MutedModsAreCheckedOnlyWhenAskedEvenIfMuted) {
    container->notifier(installed).set({alpha, beta});
    // Muted before the checker is first read, so that its very first check already skips beta.
    muteUpdatesOf(QStringLiteral("beta"));
    // The metadata's filling-in has run before the checker's first full check.
    ASSERT_TRUE(runUntil([&] {
        const auto& value = container->read(metadata);
        return value.hasData() && value.valueOrNull()->baseMetadata.size() == 2;
    }));

    const VersionCheckerState checked = stateWithResults(1);
    // Alpha's result alone satisfies the wait above, so a request wrongly sent for beta gets a
    // little time to show up.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(requestsFor("alpha"), 1);
    EXPECT_EQ(requestsFor("beta"), 0);
    EXPECT_FALSE(checked.versionCheckResultsByZuliId.contains(beta.zuliId()));

    // The first flag forces a fetch despite fresh results, the second includes muted mods. Force
    // alone does not override the mute, even for a mod named explicitly.
    waitForTask(checker().refresh(true, false, QList<ModVariant>{beta}));
    EXPECT_EQ(requestsFor("beta"), 0);
    waitForTask(checker().refresh(true, true, QList<ModVariant>{beta}));
    EXPECT_EQ(requestsFor("beta"), 1);
    EXPECT_TRUE(checker().state().valueOrNull()->versionCheckResultsByZuliId.contains(beta.zuliId()));
    EXPECT_EQ(requestsFor("alpha"), 1);
}

TEST_F(VersionCheckerNotifierTest, RefreshModsButtonMakesTheNextFullCheckFetchEverything) {
    container->notifier(installed).set({alpha, beta});
    stateWithResults(2);
    EXPECT_EQ(server.receivedCount(), 2);

    VersionCheckerAsyncProvider::clearCacheOnNextCheck = true;
    // A recheck of one mod leaves the flag for the next full check.
    waitForTask(checker().refresh(true, false, QList<ModVariant>{alpha}));
    EXPECT_TRUE(VersionCheckerAsyncProvider::clearCacheOnNextCheck);
    EXPECT_EQ(requestsFor("alpha"), 2);

    // The mods are reloaded: the rebuild fetches every mod anew, even those checked just now.
    container->notifier(installed).set({alpha, beta, gamma});
    stateWithResults(3);
    // Alpha and beta already have results, so three results only prove that gamma has answered.
    // The request count shows that all were fetched: 2 at first, 1 for the recheck and 3 now.
    ASSERT_TRUE(runUntil([&] { return server.receivedCount() == 6; }));
    EXPECT_FALSE(VersionCheckerAsyncProvider::clearCacheOnNextCheck);
    EXPECT_EQ(requestsFor("alpha"), 3);
    EXPECT_EQ(requestsFor("beta"), 2);
    EXPECT_EQ(requestsFor("gamma"), 1);

    // A later rebuild without the flag fetches nothing that is fresh.
    container->notifier(installed).set({alpha, beta});
    // Gamma is no longer installed, but its result stays in the state, so the count remains 3.
    stateWithResults(3);
    // Leaves time for an unwanted request to reach the server before the total is compared.
    runFor(50ms);
    EXPECT_EQ(server.receivedCount(), 6);
}

TEST_F(VersionCheckerNotifierTest, AFailedFetchIsStoredWithItsErrorAndDoesNotAffectOthers) {
    // The server has no route for this path and answers 404.
    ModVariant missing = makeVariant(QStringLiteral("epsilon"), QStringLiteral("1.0"),
                                     checkerInfo(server.url(QStringLiteral("/nothing-here.version")), 1, 0));
    container->notifier(installed).set({alpha, missing});

    const VersionCheckerState checked = stateWithResults(2);
    const RemoteVersionCheckResult& failed = checked.versionCheckResultsByZuliId[missing.zuliId()];
    EXPECT_FALSE(failed.remoteVersion);
    ASSERT_TRUE(failed.error);
    // The error is stored as an exception pointer and has to be rethrown to be examined. An
    // exception of another type would leave the test body and fail it.
    try {
        std::rethrow_exception(failed.error);
    } catch (const VersionFileFetchException& error) {
        EXPECT_EQ(error.statusCode(), 404);
    }
    // Without a remote version there is nothing to compare, which counts as no update.
    EXPECT_FALSE(updateCheck(Mod(missing.modInfo.id, true, {missing}), checked)->hasUpdate());
    EXPECT_TRUE(updateCheck(Mod(alpha.modInfo.id, true, {alpha}), checked)->hasUpdate());

    // Read back from the file, the failure carries no error and no remote version.
    waitForTask(checker().settingsManager().waitForPendingWrites());
    const VersionCheckerState fromFile = VersionCheckerState::fromMap(cacheFileJson());
    EXPECT_FALSE(fromFile.versionCheckResultsByZuliId[missing.zuliId()].error);
    EXPECT_FALSE(fromFile.versionCheckResultsByZuliId[missing.zuliId()].remoteVersion);
}

TEST_F(VersionCheckerNotifierTest, AnUnreadableCacheFileStartsEmptyAfterABackup) {
    QDir().mkpath(path(QStringLiteral("config/cache")));
    QFile file(cacheFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON whose timestamp is not a date, so it is the conversion into results that
    // fails, not the parsing.
    file.write("{\"versionCheckResultsByZuliId\": {\"x\": {\"timestamp\": \"never\"}}}");
    // Closed before the checker starts, so the text is flushed to disk when the cache is read.
    file.close();
    container->notifier(installed).set({alpha});

    const VersionCheckerState checked = stateWithResults(1);
    // Nothing of the unreadable content survives; "x" is gone and only the fresh result is
    // present.
    EXPECT_EQ(checked.versionCheckResultsByZuliId.keys(), QList<QString>{alpha.zuliId()});
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("Error reading from disk, creating backup and then wiping")), 1);
}

TEST_F(VersionCheckerNotifierTest, ResultsArrivingTogetherArePublishedAsOneState) {
    container->notifier(installed).set({alpha});
    // Alpha's check is finished before the listener is added, so its publishing is not recorded.
    stateWithResults(1);

    // Checks that end without a request answer within the same turn of the event loop.
    QList<ModVariant> unreachable;
    for (const char* id : {"u1", "u2", "u3"}) {
        ModVariant variant = makeVariant(QLatin1String(id), QStringLiteral("1.0"),
                                         checkerInfo(QStringLiteral("https://example.invalid/x.version"), 1, 0));
        // Without an address the check ends in an error before any request is made; the URL given
        // above is never used.
        variant.versionCheckerInfo->masterVersionFile.reset();
        unreachable.append(variant);
    }
    QList<qsizetype> published;
    ProviderSubscription subscription = container->listen(checks, [&](const AsyncValue<VersionCheckerState>& next) {
        if (next.hasData()) published.append(next.valueOrNull()->versionCheckResultsByZuliId.size());
    });
    waitForTask(checker().refresh(true, false, unreachable));

    // One entry of 4 is alpha plus the three new results. Publishing them one by one would have
    // recorded 2, 3 and 4.
    EXPECT_EQ(published, QList<qsizetype>{4});
    const VersionCheckerState after = *container->read(checks).valueOrNull();
    for (const ModVariant& variant : unreachable) {
        EXPECT_EQ(after.versionCheckResultsByZuliId[variant.zuliId()].errorText(),
                  QStringLiteral("No remote version URL for ") + variant.modInfo.id);
    }
    EXPECT_EQ(server.receivedCount(), 1);
}

TEST_F(VersionCheckerNotifierTest, AServerThatDoesNotAnswerIsAskedOnceAndTheOthersAreStillChecked) {
    // Every attempt at the silent server times out quickly.
    client = HalyxHttpClient::create(HttpClientSettings{}, HttpClientTimings{150ms, 10ms});
    quint16 refusingPort = 0;
    {
        // Listening briefly obtains a free port; once the socket closes at the end of the block,
        // connections to that port are refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        refusingPort = closed.serverPort();
    }
    LocalHttpServer silent;
    // The held answer is not sent, so the request is received and counted but the client runs into
    // its timeout.
    silent.setFallback([](const LocalHttpRequest&) { return LocalHttpResponse::text("{}").held(); });
    ASSERT_TRUE(silent.listen());
    const QString refusingServer = QStringLiteral("127.0.0.1:%1").arg(refusingPort);
    const QString silentServer = QStringLiteral("127.0.0.1:%1").arg(silent.port());

    QList<ModVariant> onRefusing;
    QList<ModVariant> onSilent;
    for (int index = 0; index < 6; ++index) {
        const QString file = QStringLiteral("/m%1.version").arg(index);
        onRefusing.append(makeVariant(QStringLiteral("refused%1").arg(index), QStringLiteral("1.0"),
                                      checkerInfo(QStringLiteral("http://") + refusingServer + file, 1, 0)));
        onSilent.append(makeVariant(QStringLiteral("silent%1").arg(index), QStringLiteral("1.0"),
                                    checkerInfo(silent.url(file), 1, 0)));
    }
    container->notifier(installed).set(QList<ModVariant>{alpha, beta, gamma} + onRefusing + onSilent);

    // 3 mods on the good server and 6 on each of the other two make 15, so a mod that was skipped
    // must have a result as well.
    const VersionCheckerState checked = stateWithResults(15);
    // One series of two attempts per server that does not answer, not one per mod.
    EXPECT_EQ(silent.receivedCount(), 2);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Request timed out on attempt")), 2);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Request failed on attempt")), 2);
    // Only the one mod actually asked on each silent or refusing server logs a fetch error; the
    // others are covered by the summary lines.
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Error fetching remote version info for ")), 2);
    // Six mods share this server: one was asked, which leaves 5 more.
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Version check: ") + refusingServer +
                                               QStringLiteral(" did not answer (Connection refused); 5 more mods")),
              1);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Version check: ") + silentServer +
                                               QStringLiteral(" did not answer (No data received for")),
              1);
    // The 5 checked are the 3 good mods and one mod on each of the other servers, which are the 2
    // that failed. The remaining 5 on each of those servers make the 10 not checked.
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Version check: 5 of 15 mods checked on 3 servers, 2 of them "
                                                       "failed; 10 not checked because 2 servers did not answer.")),
              1);

    // The good server beside them is checked as usual.
    for (const char* mod : {"alpha", "beta", "gamma"}) EXPECT_EQ(requestsFor(mod), 1) << mod;
    EXPECT_TRUE(updateCheck(Mod(alpha.modInfo.id, true, {alpha}), checked)->hasUpdate());
    // Every mod on the silent servers has a result without a remote version; those not asked say why.
    int notChecked = 0;
    for (const ModVariant& variant : onRefusing + onSilent) {
        const RemoteVersionCheckResult& result = checked.versionCheckResultsByZuliId[variant.zuliId()];
        EXPECT_FALSE(result.remoteVersion) << variant.modInfo.id.toStdString();
        ASSERT_TRUE(result.errorText()) << variant.modInfo.id.toStdString();
        if (result.errorText()->startsWith(QStringLiteral("Not checked: "))) ++notChecked;
    }
    EXPECT_EQ(notChecked, 10);
    // The first mod on the server is the one that was asked, so index 1 is among those that
    // inherit its reason.
    EXPECT_EQ(
        checked.versionCheckResultsByZuliId[onRefusing[1].zuliId()].errorText(),
        QStringLiteral("Not checked: ") + refusingServer + QStringLiteral(" did not answer (Connection refused)."));
    // Lets go of the unanswered requests before the silent server is destroyed at the end of the
    // test.
    silent.releaseAllHeld();
}

TEST_F(VersionCheckerNotifierTest, AServerThatAnswersWithErrorsKeepsBeingAsked) {
    // Statuses and unreadable files are answers: every mod on the server is still asked.
    QList<ModVariant> failing;
    for (int index = 0; index < 4; ++index) {
        // None of these paths has a route, so each request gets an error status from a server that
        // does respond.
        failing.append(makeVariant(QStringLiteral("gone%1").arg(index), QStringLiteral("1.0"),
                                   checkerInfo(server.url(QStringLiteral("/gone%1.version").arg(index)), 1, 0)));
    }
    container->notifier(installed).set(failing + QList<ModVariant>{alpha});

    stateWithResults(5);
    // Four failing mods and alpha make 5, so an error status neither stops the checks on that
    // server nor causes a second attempt.
    EXPECT_EQ(server.receivedCount(), 5);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("did not answer")), 0);
}
