#include "halyx/startup/app_links.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "halyx/links/deep_link_handler.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/startup/single_instance.h"
#include "halyx/startup/startup_values.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class DeepLinkHandlerTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        StartupValues::resetForTests();
        DeepLinkHandler::resetForTests();
    }
    void TearDown() override {
        DeepLinkHandler::resetForTests();
        StartupValues::resetForTests();
        SettingsFolderTest::TearDown();
    }

    DeepLinkHandler::Options options(bool owner = true) const {
        DeepLinkHandler::Options o;
        o.configFolder = configFolder();
        o.ownsRunningLock = owner;
        o.coldStartDelay = 10ms;
        o.settleTime = 300ms;
        return o;
    }
    QString pending(const QString& name) const { return QStringLiteral("config/pending_deeplinks/") + name; }
    QStringList pendingFiles() const {
        return QDir(path(QStringLiteral("config/pending_deeplinks"))).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    // A file older than the settle time, as a link forwarded a moment ago.
    void writeSettled(const QString& name, const QByteArray& content, int secondsAgo = 5) {
        const QString file = writeFile(pending(name), content);
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    }

    QStringList handed;
    DeepLinkHandler::InstallLinkHook hook = [this](const QString& link) { handed << link; };
};

TEST_F(DeepLinkHandlerTest, PendingLinksWaitForTheHookThenGoInOrderAndTheirFilesAreConsumed) {
    writeSettled(QStringLiteral("2.txt"), "starsector-mod://install?url=https://example.invalid/b.zip\n", 3);
    writeSettled(QStringLiteral("1.txt"), "starsector-mod://install?url=https://example.invalid/a.zip", 4);
    // A double click forwarded the same link twice; a stray file holds no link.
    writeSettled(QStringLiteral("3.txt"), "starsector-mod://install?url=https://example.invalid/b.zip", 2);
    writeSettled(QStringLiteral("junk.txt"), "not a link", 1);

    DeepLinkHandler handler(options());
    EXPECT_TRUE(handler.watchesPendingFolder());
    pump(50ms);
    // Without the downloads nothing can take them: the files are the only copy, so they stay.
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(pendingFiles().size(), 4);

    handler.setInstallLinkHook(hook);
    const QStringList expected{QStringLiteral("starsector-mod://install?url=https://example.invalid/a.zip"),
                               QStringLiteral("starsector-mod://install?url=https://example.invalid/b.zip")};
    EXPECT_EQ(handed, expected);
    EXPECT_TRUE(pendingFiles().isEmpty());
    EXPECT_EQ(countLogLines(QStringLiteral("Ignoring the same install link within 5 seconds")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("without a link: junk.txt")), 1);

    // A link forwarded while running arrives through the watcher (or the 2-second poll).
    writeSettled(QStringLiteral("4.txt"), "starsector-mod://install?url=https://example.invalid/c.zip");
    ASSERT_TRUE(waitUntil([&] { return handed.size() == 3; }));
    EXPECT_EQ(handed.last(), QStringLiteral("starsector-mod://install?url=https://example.invalid/c.zip"));
    EXPECT_TRUE(waitUntil([&] { return pendingFiles().isEmpty(); }));
}

TEST_F(DeepLinkHandlerTest, AHalfWrittenFileIsTakenOnlyOnceItIsComplete) {
    DeepLinkHandler handler(options());
    handler.setInstallLinkHook(hook);
    const QString file = writeFile(pending(QStringLiteral("5.txt")), "starsector-mod://install?url=https://exa");
    handler.checkPendingLinks();
    EXPECT_TRUE(handed.isEmpty());
    {
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::Append));
        handle.write("mple.invalid/mod.7z");
    }
    handler.checkPendingLinks();
    EXPECT_TRUE(handed.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !handed.isEmpty(); }));
    pump(100ms);
    EXPECT_EQ(handed, QStringList{QStringLiteral("starsector-mod://install?url=https://example.invalid/mod.7z")});
    EXPECT_TRUE(pendingFiles().isEmpty());
}

TEST_F(DeepLinkHandlerTest, AnInstanceThatDoesNotOwnTheLockLeavesTheFolderAlone) {
    writeSettled(QStringLiteral("1.txt"), "starsector-mod://install?url=https://example.invalid/a.zip");
    DeepLinkHandler handler(options(/*owner=*/false));
    handler.setInstallLinkHook(hook);
    handler.checkPendingLinks();
    pump(50ms);
    EXPECT_FALSE(handler.watchesPendingFolder());
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(pendingFiles(), QStringList{QStringLiteral("1.txt")});
}

TEST_F(DeepLinkHandlerTest, TheColdStartLinkAndActivationsWaitForTheHookAndAreHandedOnce) {
    auto links = std::make_shared<AppLinks>();
    DeepLinkHandler::Options o = options(/*owner=*/false);
    o.appLinks = links;
    o.coldStartLink = QStringLiteral("starsector-mod://install?url=https://example.invalid/cold.zip");
    DeepLinkHandler handler(o);
    links->activate(QStringLiteral("starsector-mod://install?url=https://example.invalid/hot.zip"));
    // The cold-start link comes shortly after start.
    waitUntil([] { return DeepLinkHandler::waitingLinks().size() == 2; });
    EXPECT_EQ(DeepLinkHandler::waitingLinks().size(), 2);
    EXPECT_TRUE(handed.isEmpty());

    // A soft restart replaces the handler; the links still wait for the new one.
    std::optional<DeepLinkHandler> replaced;
    replaced.emplace(options(/*owner=*/false));
    EXPECT_EQ(DeepLinkHandler::waitingLinks().size(), 2);
    replaced->setInstallLinkHook(hook);
    replaced.reset();
    EXPECT_EQ(handed, (QStringList{QStringLiteral("starsector-mod://install?url=https://example.invalid/hot.zip"),
                                   QStringLiteral("starsector-mod://install?url=https://example.invalid/cold.zip")}));
    EXPECT_TRUE(DeepLinkHandler::waitingLinks().isEmpty());
    handler.setInstallLinkHook(hook);
    // The same activation again at once is a repeat; another link is not.
    links->activate(QStringLiteral("starsector-mod://install?url=https://example.invalid/hot.zip"));
    links->activate(QStringLiteral("starsector-mod://install?url=https://example.invalid/other.zip"));
    EXPECT_EQ(handed.size(), 3);
    EXPECT_EQ(handed.last(), QStringLiteral("starsector-mod://install?url=https://example.invalid/other.zip"));
}

TEST_F(DeepLinkHandlerTest, AFailingHookIsLoggedAndTheFileStillConsumed) {
    writeSettled(QStringLiteral("1.txt"), "starsector-mod://install?url=https://example.invalid/a.zip");
    DeepLinkHandler handler(options());
    handler.setInstallLinkHook([](const QString&) { throw HalyxException(QStringLiteral("downloads are broken")); });
    EXPECT_TRUE(pendingFiles().isEmpty());
    EXPECT_EQ(countLogLines(QStringLiteral("Error handling install link: ")), 1);
}

TEST_F(DeepLinkHandlerTest, TheProviderTakesTheColdStartLinkOnceAndWatchesWhenThisInstanceOwnsTheLock) {
    ASSERT_EQ(SingleInstanceManager::acquireLockOrForward(std::nullopt), LockAcquisition::freshStart);
    auto links = std::make_shared<AppLinks>();
    ASSERT_TRUE(StartupValues::setAppLinks(links));
    EXPECT_FALSE(StartupValues::setAppLinks(std::make_shared<AppLinks>()));  // set once
    StartupValues::setColdStartDeepLink(QStringLiteral("starsector-mod://install?url=https://example.invalid/cold.zip"));

    ProviderContainer container;
    const std::shared_ptr<DeepLinkHandler> handler = container.read(deepLinkHandlerProvider);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(container.read(deepLinkHandlerProvider), handler);  // one per state
    EXPECT_TRUE(handler->watchesPendingFolder());
    EXPECT_EQ(handler->pendingFolder(), QDir(configFolder()).filePath(QStringLiteral("pending_deeplinks")));
    EXPECT_EQ(StartupValues::takeColdStartDeepLink(), std::nullopt);  // taken, set back to none
    ASSERT_TRUE(waitUntil([&] { return DeepLinkHandler::waitingLinks().size() == 1; }));
    links->activate(QStringLiteral("starsector-mod://install?url=https://example.invalid/hot.zip"));
    EXPECT_EQ(DeepLinkHandler::waitingLinks().size(), 2);
}

TEST_F(DeepLinkHandlerTest, PendingDownloadClicksEndWhenLinkProcessingGoesFromBusyToIdle) {
    ProviderContainer container;
    DeepLinkHandler::Options withState = options(false);
    withState.container = &container;
    DeepLinkHandler handler(withState);
    auto& clicks = container.notifier(pendingDownloadClicks);
    auto& processing = container.notifier(deepLinkProcessing);
    const DownloadTarget lazyLib{QStringLiteral("lw_lazylib"), std::nullopt, std::nullopt, QStringLiteral("LazyLib")};
    const DownloadTarget magicLib{std::nullopt, QStringLiteral("https://example.invalid/magiclib.zip"), std::nullopt,
                                  std::nullopt};

    clicks.markClicked(lazyLib);
    processing.set(false);  // idle to idle ends nothing
    processing.set(true);   // nor does going busy
    clicks.markClicked(magicLib);
    EXPECT_EQ(container.read(pendingDownloadClicks).size(), 2);
    processing.set(false);  // every mark ends, also those no download matched
    EXPECT_TRUE(container.read(pendingDownloadClicks).isEmpty());

    // A hand-over is one pass: busy while the hook runs, idle after it.
    clicks.markClicked(lazyLib);
    bool busyDuringHook = false;
    handler.setInstallLinkHook([&](const QString&) { busyDuringHook = container.read(deepLinkProcessing); });
    handler.handleLink(QStringLiteral("starsector-mod://install?url=https://example.invalid/a.zip"));
    EXPECT_TRUE(busyDuringHook);
    EXPECT_FALSE(container.read(deepLinkProcessing));
    EXPECT_TRUE(container.read(pendingDownloadClicks).isEmpty());
}

}  // namespace
