#include "halyx/downloads/download_engine.h"
#include "halyx/downloads/download_manager.h"
#include "mod_manager/version_checker.h"

#include "halyx/settings/settings_test_support.h"
#include "support/local_http_server.h"
#include "support/test_support.h"
#include "utils/platform/fake_platform.h"
#include "utils/state/provider_container.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

VersionCheckerInfo remoteUpdateData(std::optional<QString> threadId, std::optional<QString> nexusId,
                                    std::optional<QString> directDownload = std::nullopt) {
    VersionCheckerInfo info;
    info.modVersion = VersionObject{Json(2), Json(8), Json(0)};
    info.modThreadId = std::move(threadId);
    info.modNexusId = std::move(nexusId);
    info.directDownloadURL = std::move(directDownload);
    return info;
}

ModInfo updatedModInfo() {
    ModInfo info;
    info.id = QStringLiteral("lw_lazylib");
    return info;
}

}  // namespace

TEST(DownloadUpdateViaBrowser, WithoutADirectDownloadTheForumTopicElseTheNexusPageOpens) {
    const struct {
        const char* what;
        VersionCheckerInfo remote;
        QStringList opened;
    } cases[] = {
        {"forum and Nexus", remoteUpdateData(QStringLiteral("5444"), QStringLiteral("12")),
         {QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=5444")}},
        {"Nexus only", remoteUpdateData(std::nullopt, QStringLiteral("12")),
         {QStringLiteral("https://www.nexusmods.com/starsector/mods/12")}},
        {"a blank thread id", remoteUpdateData(QStringLiteral("  "), QStringLiteral("12")),
         {QStringLiteral("https://www.nexusmods.com/starsector/mods/12")}},
        // An id is text from the internet: it stays one query value.
        {"an id that tries for more", remoteUpdateData(QStringLiteral("1&x=/../y"), std::nullopt),
         {QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=1%26x%3D%2F..%2Fy")}},
        {"neither", remoteUpdateData(std::nullopt, std::nullopt), {}},
        {"a direct address that is no address", remoteUpdateData(QStringLiteral("5444"), std::nullopt, QString()),
         {QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=5444")}},
    };
    for (const auto& c : cases) {
        FakePlatformScope platform;
        ProviderContainer container;
        auto& downloads = container.notifier(downloadManager);
        int engineCalls = 0;
        downloads.setDownloadEngine([&](const HalyxDownloadManager::DownloadRequest&) { ++engineCalls; });
        EXPECT_FALSE(downloads.downloadUpdateViaBrowser(c.remote, updatedModInfo())) << c.what;
        EXPECT_EQ(platform->opened, c.opened) << c.what;
        EXPECT_EQ(engineCalls, 0) << c.what;
    }
}

TEST(DownloadUpdateViaBrowser, ADirectDownloadGoesToTheEngineOnceAndNothingOpens) {
    FakePlatformScope platform;
    ProviderContainer container;
    auto& downloads = container.notifier(downloadManager);
    const QString fileOnGitHub = QStringLiteral("https://github.com/owner/lazylib/blob/master/LazyLib.version");
    const VersionCheckerInfo remote = remoteUpdateData(QStringLiteral("5444"), std::nullopt, fileOnGitHub);

    QList<HalyxDownloadManager::DownloadRequest> requests;
    downloads.setDownloadEngine([&](const HalyxDownloadManager::DownloadRequest& request) { requests << request; });
    EXPECT_TRUE(downloads.downloadUpdateViaBrowser(remote, updatedModInfo()));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].url, fixUrl(fileOnGitHub));
    EXPECT_NE(requests[0].url, fileOnGitHub);
    EXPECT_EQ(requests[0].displayName, QStringLiteral("(no name 2.8.0"));
    EXPECT_EQ(requests[0].modInfo->id, QStringLiteral("lw_lazylib"));
    EXPECT_TRUE(platform->opened.isEmpty());

    // While that address is in progress a second press starts nothing, and still counts.
    downloads.addInstallation(QStringLiteral("LazyLib 2.8.0"), requests[0].url);
    EXPECT_TRUE(downloads.isDownloadInProgress(requests[0].url));
    EXPECT_TRUE(downloads.downloadUpdateViaBrowser(remote, updatedModInfo()));
    EXPECT_EQ(requests.size(), 1);
}

TEST(HalyxDownloadManagerCancel, ARunningInstallationIsMarkedCancelledAndCompleteThenTheEntryGoes) {
    ProviderContainer container;
    auto& downloads = container.notifier(downloadManager);
    const Download entry = downloads.addInstallation(QStringLiteral("a.zip"), QStringLiteral("/picked/a.zip"));
    QList<QList<Download>> published;
    auto listening = container.listen(downloadManager, [&](const QList<Download>& list) { published << list; });
    downloads.cancelDownload(entry);
    ASSERT_GE(published.size(), 2);
    const QList<Download>& marked = published.at(published.size() - 2);
    ASSERT_EQ(marked.size(), 1);
    EXPECT_TRUE(marked.first().isInstallCancelled);
    EXPECT_TRUE(marked.first().isInstallComplete);
    EXPECT_TRUE(published.last().isEmpty());
    EXPECT_FALSE(downloads.isDownloadInProgress(QStringLiteral("/picked/a.zip")));
}

class HalyxDownloadManagerEngineTest : public SettingsFolderTest {};

TEST_F(HalyxDownloadManagerEngineTest, ARunningDownloadIsCancelledInTheEngineAndTheEntryGoes) {
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route(QStringLiteral("/mod.zip"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::bytes("zip", "application/zip").held();
    });
    ProviderContainer container;
    auto& downloads = container.notifier(downloadManager);
    const QString url = server.url(QStringLiteral("/mod.zip"));
    const QString folder = path(QStringLiteral("downloads"));
    QDir().mkpath(folder);
    const std::optional<Download> entry = downloads.addDownload(QStringLiteral("Mod"), url, folder, std::nullopt,
                                                                std::nullopt);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(downloads.isDownloadInProgress(url));
    ASSERT_TRUE(processEventsUntil([&] { return server.heldCount() >= 1; }));
    downloads.cancelDownload(*entry);
    EXPECT_EQ(entry->task->status.value(), DownloadStatus::canceled);
    EXPECT_TRUE(container.read(downloadManager).isEmpty());
    server.releaseAllHeld();
    ASSERT_TRUE(processEventsUntil([&] {
        server.releaseAllHeld();
        return container.read(downloadManagerInstance)->activeWorkers() == 0;
    }));
    EXPECT_EQ(entry->task->status.value(), DownloadStatus::canceled);
    EXPECT_TRUE(QDir(folder).isEmpty());
}
