/*
 * Follows an install link from its receipt to the downloads it starts, through repeat detection,
 * version file lookup, the mod limit and the confirmation dialog. The fixture supplies the
 * handler's surroundings: a local server, a clock moved by hand, a recorder in place of the
 * downloader, and a presenter that collects errors and answers the dialog. Links are handled in
 * passes, and tests wait for the count of finished passes before judging the result. The checks
 * for installed mods and the display names are tested directly, without a handler.
 */
#include "halyx/links/deep_link_handler.h"

#include "halyx/downloads/pending_download_clicks.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/startup/app_links.h"
#include "halyx/startup/single_instance.h"
#include "mod_manager/version_checker_test_support.h"
#include "support/local_http_server.h"
#include "support/test_support.h"
#include "utils/net/http_client.h"

#include <QDir>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Keeps the arguments of one startDownload call. Nothing is fetched in these tests beyond version
// files.
struct Started {
    QString name;
    QString url;
    std::optional<DownloadSourceHint> hint;
};

class DeepLinkHandlerTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        // The body runs for each request, so server.url() is read after listen() below has settled
        // the port.
        server.route("/cool.version", [this](const LocalHttpRequest&) {
            return LocalHttpResponse::json(QStringLiteral(R"({"modName":"Cool Mod","modVersion":{"major":1,"minor":2},
                "masterVersionFile":"%1","directDownloadURL":"%2"})")
                                               .arg(server.url("/cool.version"), server.url("/Cool-1.2.zip"))
                                               .toUtf8());
        });
        server.route("/missing.version", [](const LocalHttpRequest&) { return LocalHttpResponse::withStatus(404); });
        ASSERT_TRUE(server.listen());
        client = HalyxHttpClient::create(HttpClientSettings{20, false});
        // The presenter is set for the whole process and its functions capture this fixture. The
        // previous one is kept so that TearDown can put it back before the fixture is gone.
        previousPresenter = setDeepLinkPresenter(DeepLinkPresenter{
            [this](const QString& message) { errors << message; },
            [this](std::shared_ptr<DeepLinkConfirmValue> data) { return confirm(std::move(data)); },
            [this] { ++raised; }});
    }
    void TearDown() override {
        setDeepLinkPresenter(previousPresenter);
        SettingsFolderTest::TearDown();
    }

    // Answers the dialog once the test sets `answer`; the dialog's data stays readable meanwhile.
    QCoro::Task<std::optional<QList<ResolvedModEntry>>> confirm(std::shared_ptr<DeepLinkConfirmValue> data) {
        ++dialogsShown;
        dialog = data;
        // Nothing signals that a test has set the answer, so it is looked for every 5 ms while the
        // event loop keeps running.
        while (!answer) {
            auto pause = sleepFor(5ms);
            co_await pause;
        }
        // The answer is taken out and cleared before returning, so a later dialog waits for an
        // answer of its own.
        std::optional<QList<ResolvedModEntry>> chosen = *answer;
        answer.reset();
        co_return chosen;
    }
    static QCoro::Task<> sleepFor(std::chrono::milliseconds time) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(time);
        co_await qCoro(&timer, &QTimer::timeout);
    }

    std::unique_ptr<DeepLinkHandler> makeHandler(bool owner = false, std::optional<QString> coldStart = {}) {
        DeepLinkHandler::Options options;
        options.ownsRunningLock = owner;
        options.coldStartLink = std::move(coldStart);
        options.appLinks = appLinks;
        // Short, so that the tests of the pending folder need not wait long for a poll.
        options.pollInterval = 100ms;
        DeepLinkHandlerEnvironment& env = options.environment;
        env.isGameRunning = [this] { return gameRunning; };
        env.hasModsFolder = [] { return true; };
        env.mods = [this] { return mods; };
        env.skipConfirmation = [this] { return skipConfirmation; };
        env.httpClient = [this] { return client; };
        // Records the request and starts nothing, so an address need not exist on the server to
        // count as a download.
        env.startDownload = [this](const QString& name, const QString& url, const std::optional<DownloadSourceHint>& hint) {
            started.push_back({name, url, hint});
        };
        // Time stands still unless a test moves nowMs, which lets the window for repeated links be
        // tested to the millisecond without waiting.
        env.now = [this] { return nowMs; };
        auto handler = std::make_unique<DeepLinkHandler>(std::move(options));
        // Connected with the handler as the sender and no further context, so the connection lasts
        // as long as the handler. Tests keep the handler in a local variable, which goes before
        // the fixture whose counter it raises.
        QObject::connect(handler.get(), &DeepLinkHandler::passFinished, [this] { ++passes; });
        return handler;
    }
    QString link(const QString& main, const QStringList& deps = {}) const { return deepLinkText(main, deps); }
    // passes only grows, so the count is the total for the test or since the test last set it to
    // zero.
    bool waitForPasses(int count) { return runUntil([&] { return passes >= count; }, 20s); }

    LocalHttpServer server;
    std::shared_ptr<HalyxHttpClient> client;
    std::shared_ptr<AppLinks> appLinks = std::make_shared<AppLinks>();
    DeepLinkPresenter previousPresenter;
    QStringList errors;
    int raised = 0;
    int dialogsShown = 0;
    int passes = 0;
    std::shared_ptr<DeepLinkConfirmValue> dialog;
    // The outer optional tells whether the test has answered at all. The inner one is the answer:
    // a list of the chosen entries, or nothing for a cancelled dialog.
    std::optional<std::optional<QList<ResolvedModEntry>>> answer;
    bool gameRunning = false;
    bool skipConfirmation = true;
    QList<Mod> mods;
    std::vector<Started> started;
    qint64 nowMs = 1'000'000;
};

TEST_F(DeepLinkHandlerTest, TheSameLinkWithinFiveSecondsIsHandledOnceAndAgainAfter) {
    const QString zipLink = link(server.url("/a.zip"));
    // The link arrives by two ways, as the cold-start link and then through appLinks, and must
    // still lead to one download.
    auto handler = makeHandler(false, zipLink);
    appLinks->activate(zipLink);  // the same link from the stream, a moment later
    ASSERT_TRUE(waitForPasses(1));
    // Leaves time for the second copy to start a download if it had been accepted, so a count of
    // one means that it was dropped.
    runFor(50ms);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].url, server.url("/a.zip"));
    EXPECT_EQ(started[0].name, QStringLiteral("a"));

    // At 4999 ms the link is still a repeat, and at exactly 5000 it is accepted. The dropped
    // repeat does not renew the window: if it did, the link one millisecond later would be dropped
    // too.
    nowMs += 4999;
    handler->receive(zipLink);
    runFor(50ms);
    EXPECT_EQ(started.size(), 1u);
    nowMs += 1;
    handler->receive(zipLink);
    ASSERT_TRUE(waitForPasses(2));
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(DeepLinkHandlerTest, ForwardedLinksAreDrainedByTheOwnerWhichRaisesTheWindow) {
    const QString folder = SingleInstanceManager::pendingDeepLinkDir();
    QDir().mkpath(folder);
    writeFile(QStringLiteral("config/pending_deeplinks/1_1.deeplink"), link(server.url("/b.zip")).toUtf8());
    writeFile(QStringLiteral("config/pending_deeplinks/note.txt"), "not a link");
    auto coexisting = makeHandler(false);
    // Three poll intervals, enough for a handler that did read the folder to have found the link.
    // Without the running lock it leaves the folder to the owner.
    runFor(300ms);
    EXPECT_FALSE(coexisting->watchesPendingFolder());
    EXPECT_TRUE(started.empty());

    auto owner = makeHandler(true);
    ASSERT_TRUE(runUntil([&] { return started.size() == 1; }, 20s));
    EXPECT_EQ(started[0].url, server.url("/b.zip"));
    EXPECT_GE(raised, 1);
    // The file of a handled link is removed, so the next poll does not find it again. A file
    // without the .deeplink ending stays where it is.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("note.txt")});
    // A link forwarded later arrives by the watcher or the poll.
    writeFile(QStringLiteral("config/pending_deeplinks/2_2.deeplink"), link(server.url("/c.zip")).toUtf8());
    ASSERT_TRUE(runUntil([&] { return started.size() == 2; }, 20s));
}

TEST_F(DeepLinkHandlerTest, AMainModThatIsAlsoADependencyIsResolvedOnceAsAMainMod) {
    auto handler = makeHandler();
    // Both links arrive before the event loop turns, so one pass takes them together. Each names
    // the other's main mod as its dependency. As both addresses are already main mods, the
    // dependencies fall away and two downloads remain, in the order of the links.
    handler->receive(link(server.url("/cool.version"), {server.url("/dep.zip")}));
    handler->receive(link(server.url("/dep.zip"), {server.url("/cool.version")}));
    ASSERT_TRUE(waitForPasses(1));
    QStringList urls;
    for (const Started& s : started) urls << s.url;
    EXPECT_EQ(urls, (QStringList{server.url("/Cool-1.2.zip"), server.url("/dep.zip")}));
    EXPECT_EQ(started[0].name, QStringLiteral("Cool Mod"));
    // One request for the version file: it was not looked up a second time as a dependency.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(DeepLinkHandlerTest, WhileTheGameRunsNothingIsDownloadedAndTheLinkIsNotRetried) {
    gameRunning = true;
    auto handler = makeHandler();
    handler->receive(link(server.url("/cool.version")));
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Cannot install mods while Starsector is running.")});
    EXPECT_TRUE(countLogLines(QStringLiteral("Deep link install blocked: game is running.")) > 0);
    // With the game closed, the new link installs and the refused one does not come back: it was
    // dropped, not held for later.
    gameRunning = false;
    handler->receive(link(server.url("/other.zip")));
    ASSERT_TRUE(waitForPasses(2));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].url, server.url("/other.zip"));
    // The check for the running game comes before any lookup, so the first link's version file was
    // not requested. The second link names a zip directly and needs no lookup.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DeepLinkHandlerTest, UnparseableLinksAreDroppedWithoutAWord) {
    auto handler = makeHandler();
    handler->receive(QStringLiteral("starsector-mod://install?mod=ftp%3A%2F%2Fexample.com%2Fa.zip"));
    handler->receive(QStringLiteral("starsector-mod://install?mod=file%3A%2F%2F%2Fetc%2Fpasswd"));
    // A pass ends even when no link could be used, which gives the test a point after which the
    // absence of downloads, errors and dialogs means something.
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(dialogsShown, 0);
}

TEST_F(DeepLinkHandlerTest, ALinkNamingMoreThanTwoHundredModsIsRefusedWholeWithAMessage) {
    // Each dependency has its own number in its address, so none of them can be merged with
    // another and lower the count.
    const auto dependencies = [this](int count) {
        QStringList addresses;
        for (int index = 0; index < count; ++index) addresses << server.url(QStringLiteral("/dep-%1.zip").arg(index));
        return addresses;
    };
    // The main mod counts towards the limit: 199 dependencies make 200 mods and pass, while 200
    // make 201 and are refused.
    const struct {
        const char* what;
        int dependencies;
        bool refused;
    } cases[] = {
        {"200 mods: the most one link may name", 199, false},
        {"201 mods", 200, true},
        {"2,000 dependencies", 2000, true},
    };
    for (const auto& c : cases) {
        started.clear();
        errors.clear();
        // Without this reset the wait below would be met at once by the pass of the case before.
        passes = 0;
        // Moves the clock on by the whole repeat window, so a link from an earlier case cannot
        // make this one count as a repeat.
        nowMs += DeepLinkHandler::duplicateLinkWindowMs;
        auto handler = makeHandler();
        handler->receive(link(server.url("/main.zip"), dependencies(c.dependencies)));
        ASSERT_TRUE(waitForPasses(1)) << c.what;
        if (c.refused) {
            // The link is refused as a whole. The first 200 mods are not installed in its place.
            EXPECT_TRUE(started.empty()) << c.what;
            EXPECT_EQ(errors, QStringList{QStringLiteral("This link names %1 mods. One link can install at most 200 "
                                                         "mods, so nothing was installed.")
                                              .arg(c.dependencies + 1)})
                << c.what;
            EXPECT_EQ(dialogsShown, 0) << c.what;
        } else {
            EXPECT_EQ(started.size(), static_cast<size_t>(c.dependencies + 1)) << c.what;
            EXPECT_TRUE(errors.isEmpty()) << c.what;
        }
    }
    // Nothing of a refused link was looked up.
    EXPECT_TRUE(server.requests().isEmpty());

    // Holds for the rest of this test. The link is the 201-mod one from the table, so the clock is
    // moved on again before it is sent.
    ScopedAppLanguage chinese(QLocale::Chinese);
    errors.clear();
    passes = 0;
    nowMs += DeepLinkHandler::duplicateLinkWindowMs;
    auto handler = makeHandler();
    handler->receive(link(server.url("/main.zip"), dependencies(200)));
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_EQ(errors, QStringList{QStringLiteral("此链接包含 201 个模组。一个链接最多只能安装 200 个模组，因此未安装任何模组。")});
}

TEST_F(DeepLinkHandlerTest, WithConfirmationOffOnlyInstallableModsStart) {
    mods = {Mod(QStringLiteral("installed"), true, {makeVariant(QStringLiteral("installed"), QStringLiteral("2.0"))})};
    auto handler = makeHandler();
    // A mod in a link can be a bare address or a JSON object with an address, an id and a version.
    // Version 2.0 is installed and 1.5 is asked for, so this one needs no download.
    const QString installed = QStringLiteral(R"({"url":"%1","id":"installed","version":"1.5"})").arg(server.url("/i.zip"));
    handler->receive(link(server.url("/new.zip"), {installed, server.url("/missing.version")}));
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_EQ(started.size(), 1u);
    // Of the three entries one is installed already and one has a version file that answers 404.
    // With no dialog to show them in, both are passed over and the new mod starts alone.
    EXPECT_EQ(started[0].url, server.url("/new.zip"));
}

TEST_F(DeepLinkHandlerTest, TheDialogShowsEveryEntryAndLaterLinksJoinIt) {
    skipConfirmation = false;
    mods = {Mod(QStringLiteral("lib"), true, {makeVariant(QStringLiteral("lib"), QStringLiteral("1.0"))})};
    auto handler = makeHandler();
    // The three dependencies cover the states an entry can show against an installed lib 1.0: a
    // failed lookup, a version already there, and 1.1, which is newer and can be installed.
    handler->receive(link(server.url("/cool.version"),
                          {server.url("/missing.version"),
                           QStringLiteral(R"({"url":"%1","id":"lib","version":"1.0"})").arg(server.url("/lib.zip")),
                           QStringLiteral(R"({"url":"%1","id":"lib","version":"1.1"})").arg(server.url("/lib2.zip"))}));
    ASSERT_TRUE(runUntil([&] { return dialog != nullptr; }, 20s));
    DeepLinkConfirmData data = dialog->value();
    ASSERT_EQ(data.mods.size(), 1);
    EXPECT_EQ(data.mods[0].modName, QStringLiteral("Cool Mod"));
    EXPECT_EQ(data.mods[0].version, QStringLiteral("1.2"));
    EXPECT_EQ(data.mods[0].downloadUrl.toString(), server.url("/Cool-1.2.zip"));
    ASSERT_EQ(data.dependencies.size(), 3);
    // A failed lookup stays in the dialog with its reason and cannot be chosen, rather than
    // vanishing or stopping the others.
    EXPECT_EQ(data.dependencies[0].error, QStringLiteral("Couldn't fetch the mod's version file (HTTP 404)."));
    EXPECT_FALSE(data.dependencies[0].isSelectable());
    EXPECT_TRUE(data.dependencies[1].alreadyInstalled);
    EXPECT_TRUE(data.dependencies[2].isInstallable());
    // Waiting for the user does not count as processing, although the confirmation is still
    // pending.
    EXPECT_FALSE(handler->isProcessing());

    // A link while the dialog is open adds to it; no second dialog.
    handler->receive(link(server.url("/late.zip")));
    // dialog is the live data that the handler shares with the dialog, so an entry added later is
    // read through the same pointer.
    ASSERT_TRUE(runUntil([&] { return dialog->value().mods.size() == 2; }, 20s));
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(started.empty());

    // Chooses the late entry and leaves out Cool Mod. The single download that follows shows that
    // the answer decides, not the full list.
    answer = std::optional<QList<ResolvedModEntry>>(QList<ResolvedModEntry>{dialog->value().mods[1]});
    ASSERT_TRUE(runUntil([&] { return handler->pendingConfirmation() == nullptr; }, 20s));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].url, server.url("/late.zip"));

    // Cancelled: nothing starts.
    handler->receive(link(server.url("/third.zip")));
    ASSERT_TRUE(runUntil([&] { return dialogsShown == 2; }, 20s));
    // An outer optional that holds an empty inner one means cancelled. Assigning plain nullopt
    // would leave the dialog unanswered.
    answer = std::optional<QList<ResolvedModEntry>>();
    // A cancelled dialog starts nothing that could be waited for, so the log line marks the moment
    // when the handler has dealt with it.
    ASSERT_TRUE(runUntil([&] { return countLogLines(QStringLiteral("Deep link install cancelled or nothing selected.")) > 0; }, 20s));
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(DeepLinkHandlerTest, ACatalogHintReachesTheMainModsDownloadOnly) {
    auto handler = makeHandler();
    const DownloadSourceHint hint{QStringLiteral("Cool"), QStringLiteral("123"), std::nullopt};
    handler->handleUriString(link(server.url("/hinted.zip")), hint);
    // The same hint comes with a link that also names a dependency, and here it reaches neither
    // download, the main mod's included. Of the three downloads, hinted.zip alone carries it.
    handler->handleUriString(link(server.url("/withdep.zip"), {server.url("/d.zip")}), hint);
    ASSERT_TRUE(runUntil([&] { return started.size() == 3; }, 20s));
    for (const Started& s : started) {
        if (s.url == server.url("/hinted.zip")) EXPECT_EQ(s.hint, hint);
        else EXPECT_FALSE(s.hint) << s.url.toStdString();
    }
}

TEST_F(DeepLinkHandlerTest, ProcessingIsRaisedOnReceiptAndLoweredWhenThePassEnds) {
    // Declared before the handler, which is given a pointer to it, so that it is destroyed after
    // the handler.
    ProviderContainer container;
    DeepLinkHandler::Options options;
    options.container = &container;
    options.environment.startDownload = [](const QString&, const QString&, const std::optional<DownloadSourceHint>&) {};
    options.environment.skipConfirmation = [] { return true; };
    DeepLinkHandler handler(std::move(options));
    handler.receive(link(server.url("/a.zip")));
    // Read before the event loop turns: the flag goes up within receive(), not when the pass
    // begins.
    EXPECT_TRUE(container.read(deepLinkProcessing));
    ASSERT_TRUE(runUntil([&] { return !container.read(deepLinkProcessing); }, 20s));
}

TEST(DeepLinkInstallChecks, DependenciesByIdAndVersion) {
    const QString fileUrl = QStringLiteral("https://example.com/lib.version");
    // lib has two variants, 1.0 and 1.4. The variant of checked says 0.1, but its version checker
    // info says 2.0.0, so the cases can tell which of the two versions is compared.
    const QList<Mod> mods{
        Mod(QStringLiteral("lib"), true,
            {makeVariant(QStringLiteral("lib"), QStringLiteral("1.0")), makeVariant(QStringLiteral("lib"), QStringLiteral("1.4"))}),
        Mod(QStringLiteral("checked"), true,
            {makeVariant(QStringLiteral("checked"), QStringLiteral("0.1"), checkerInfo(fileUrl, 2, 0))}),
    };
    // The source follows from the ending of the address, so a case becomes a version file entry
    // simply by using fileUrl.
    auto entry = [](QString url, std::optional<QString> id, std::optional<QString> version) {
        const QUrl parsed(url);
        return DeepLinkModEntry{parsed, url.endsWith(QLatin1String(".version")) ? DeepLinkModSource::versionFile
                                                                                : DeepLinkModSource::directDownload,
                                std::move(id), std::move(version)};
    };
    struct Case {
        const char* name;
        DeepLinkModEntry entry;
        bool satisfied;
    };
    // lib is judged by its highest variant, so 1.4 is satisfied and 1.5 is not. A direct download
    // without an id cannot be tied to an installed mod and counts as unsatisfied. A version file
    // address can be, through the mod's checker info: 2.0 is satisfied by 2.0.0 and 2.1 is not.
    const QList<Case> cases{
        {"id, installed at least", entry(QStringLiteral("https://x/a.zip"), QStringLiteral("lib"), QStringLiteral("1.4")), true},
        {"id, installed older", entry(QStringLiteral("https://x/a.zip"), QStringLiteral("lib"), QStringLiteral("1.5")), false},
        {"id, no version", entry(QStringLiteral("https://x/a.zip"), QStringLiteral("lib"), std::nullopt), true},
        {"unknown id", entry(QStringLiteral("https://x/a.zip"), QStringLiteral("nope"), std::nullopt), false},
        {"no id, direct download", entry(QStringLiteral("https://x/a.zip"), std::nullopt, std::nullopt), false},
        {"by version file, version-checker version", entry(fileUrl, std::nullopt, QStringLiteral("2.0")), true},
        {"by version file, newer wanted", entry(fileUrl, std::nullopt, QStringLiteral("2.1")), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isDependencySatisfied(mods, c.entry), c.satisfied) << c.name;
    EXPECT_EQ(installedVersionForDependency(mods, entry(fileUrl, std::nullopt, std::nullopt))->toString(), QStringLiteral("2.0.0"));

    // Without an id there is nothing to look a direct download up by, so it counts as not
    // installed. For lib, 1.2 is covered by the installed 1.4 and 2 is not.
    EXPECT_FALSE(isDirectDownloadInstalled(mods, std::nullopt, std::nullopt));
    EXPECT_TRUE(isDirectDownloadInstalled(mods, QStringLiteral("lib"), QStringLiteral("1.2")));
    EXPECT_FALSE(isDirectDownloadInstalled(mods, QStringLiteral("lib"), QStringLiteral("2")));
    // When the version file gives no version, the presence of the id is enough, even though no
    // installed mod has this address.
    VersionCheckerInfo noVersion;
    EXPECT_TRUE(isVersionFileInstalled(mods, noVersion, QUrl(QStringLiteral("https://x/y.version")), QStringLiteral("lib")));
    // No id is given, so the mod is found by its address. The file's 2.1 is newer than the
    // installed 2.0 and counts as not installed; an equal 2.0 does count.
    EXPECT_FALSE(isVersionFileInstalled(mods, checkerInfo(fileUrl, 2, 1), QUrl(fileUrl), std::nullopt));
    EXPECT_TRUE(isVersionFileInstalled(mods, checkerInfo(fileUrl, 2, 0), QUrl(fileUrl), std::nullopt));
}

TEST(ResolvedModEntryNames, FromNamePathOrHost) {
    auto named = [](const char* url, std::optional<QString> name = {}) {
        ResolvedModEntry entry;
        entry.entry.url = QUrl(QString::fromUtf8(url));
        entry.modName = std::move(name);
        return entry.displayName();
    };
    // Without a name, the last part of the path is used less its final suffix: .zip goes but the
    // .2 of 1.2 stays. Percent signs are left encoded. An empty path falls back to the host, and a
    // given name comes before all of these.
    EXPECT_EQ(named("https://x.example/files/SomeMod-1.2.zip"), QStringLiteral("SomeMod-1.2"));
    EXPECT_EQ(named("https://x.example/files/Some%20Mod.zip"), QStringLiteral("Some%20Mod"));
    EXPECT_EQ(named("https://x.example/"), QStringLiteral("x.example"));
    EXPECT_EQ(named("https://x.example/a.zip", QStringLiteral("Named")), QStringLiteral("Named"));
}

}  // namespace
