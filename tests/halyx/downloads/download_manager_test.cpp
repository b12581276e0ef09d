/*
 * Exercises the download manager at three depths. The update tests swap the engine for a lambda
 * and look only at which page opens or which request is handed over. The cancel tests follow one
 * entry through its published states, first without a transfer and then against a local HTTP
 * server. The queue tests run many downloads under a limit on simultaneous requests, with the
 * temporary folder redirected so that folders on disk can be counted. They finish by cancelling
 * and draining what is left before the container is given up.
 */
#include "halyx/activity/download_activity.h"
#include "halyx/downloads/batch_download.h"
#include "halyx/downloads/download_engine.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "models/version_checker_info.h"
#include "utils/net/fix_url.h"

#include "halyx/settings/settings_test_support.h"
#include "support/local_http_server.h"
#include "support/test_support.h"
#include "utils/platform/fake_platform.h"
#include "utils/state/provider_container.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The version is always 2.8.0, built from three separate JSON numbers; it reappears in the display
// name expected from the engine request.
VersionCheckerInfo remoteUpdateData(std::optional<QString> threadId, std::optional<QString> nexusId,
                                    std::optional<QString> directDownload = std::nullopt) {
    VersionCheckerInfo info;
    info.modVersion = VersionObject{Json(2), Json(8), Json(0)};
    info.modThreadId = std::move(threadId);
    info.modNexusId = std::move(nexusId);
    info.directDownloadURL = std::move(directDownload);
    return info;
}

// Only the id is set. With the name left at its default, a request's display name falls back to
// the "no name" text.
ModInfo updatedModInfo() {
    ModInfo info;
    info.id = QStringLiteral("lw_lazylib");
    return info;
}

}  // namespace

TEST(DownloadUpdateViaBrowser, WithoutADirectDownloadTheForumTopicElseTheNexusPageOpens) {
    // Each row gives the remote data and the exact list of addresses that must open. In the row
    // with extra characters, & becomes %26, = becomes %3D and / becomes %2F, while the dots stay
    // as they are.
    const struct {
        const char* what;
        VersionCheckerInfo remote;
        QStringList opened;
    } cases[] = {
        {"forum and Nexus",
         remoteUpdateData(QStringLiteral("5444"), QStringLiteral("12")),
         {QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=5444")}},
        {"Nexus only",
         remoteUpdateData(std::nullopt, QStringLiteral("12")),
         {QStringLiteral("https://www.nexusmods.com/starsector/mods/12")}},
        {"a blank thread id",
         remoteUpdateData(QStringLiteral("  "), QStringLiteral("12")),
         {QStringLiteral("https://www.nexusmods.com/starsector/mods/12")}},
        // An id is text from the internet: it stays one query value.
        {"an id that tries for more",
         remoteUpdateData(QStringLiteral("1&x=/../y"), std::nullopt),
         {QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=1%26x%3D%2F..%2Fy")}},
        {"neither", remoteUpdateData(std::nullopt, std::nullopt), {}},
        {"a direct address that is no address",
         remoteUpdateData(QStringLiteral("5444"), std::nullopt, QString()),
         {QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=5444")}},
    };
    for (const auto& c : cases) {
        // A new platform and container for each row keep the opened addresses and download entries
        // of one case out of the next.
        FakePlatformScope platform;
        ProviderContainer container;
        auto& downloads = container.notifier(downloadManager);
        int engineCalls = 0;
        downloads.setDownloadEngine([&](const HalyxDownloadManager::DownloadRequest&) { ++engineCalls; });
        // False means that no direct download was taken up. It is the result even when a page was
        // opened, so the opened list has to be checked separately.
        EXPECT_FALSE(downloads.downloadUpdateViaBrowser(c.remote, updatedModInfo())) << c.what;
        EXPECT_EQ(platform->opened, c.opened) << c.what;
        EXPECT_EQ(engineCalls, 0) << c.what;
    }
}

TEST(DownloadUpdateViaBrowser, ADirectDownloadGoesToTheEngineOnceAndNothingOpens) {
    FakePlatformScope platform;
    ProviderContainer container;
    auto& downloads = container.notifier(downloadManager);
    // This is the address of a GitHub page showing a file, a form that fixUrl rewrites. The check
    // further down that the two addresses differ proves that the rewriting really took place.
    const QString fileOnGitHub = QStringLiteral("https://github.com/owner/lazylib/blob/master/LazyLib.version");
    const VersionCheckerInfo remote = remoteUpdateData(QStringLiteral("5444"), std::nullopt, fileOnGitHub);

    QList<HalyxDownloadManager::DownloadRequest> requests;
    downloads.setDownloadEngine([&](const HalyxDownloadManager::DownloadRequest& request) { requests << request; });
    EXPECT_TRUE(downloads.downloadUpdateViaBrowser(remote, updatedModInfo()));
    // Fatal on purpose: the lines below index the first request.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].url, fixUrl(fileOnGitHub));
    EXPECT_NE(requests[0].url, fileOnGitHub);
    EXPECT_EQ(requests[0].displayName, QStringLiteral("(no name 2.8.0"));
    EXPECT_EQ(requests[0].modInfo->id, QStringLiteral("lw_lazylib"));
    EXPECT_TRUE(platform->opened.isEmpty());

    // While that address is in progress a second press starts nothing, and still counts.
    downloads.addInstallation(QStringLiteral("LazyLib 2.8.0"), requests[0].url);
    // The entry was added under the rewritten address, without a transfer behind it. That is
    // enough for the address to count as in progress, and the second press has to arrive at the
    // same rewritten address to find it.
    EXPECT_TRUE(downloads.isDownloadInProgress(requests[0].url));
    EXPECT_TRUE(downloads.downloadUpdateViaBrowser(remote, updatedModInfo()));
    EXPECT_EQ(requests.size(), 1);
}

TEST(HalyxDownloadManagerCancel, ARunningInstallationIsMarkedCancelledAndCompleteThenTheEntryGoes) {
    ProviderContainer container;
    auto& downloads = container.notifier(downloadManager);
    const Download entry = downloads.addInstallation(QStringLiteral("a.zip"), QStringLiteral("/picked/a.zip"));
    QList<QList<Download>> published;
    // Stores a copy of every published list, because the marked state is gone from the container
    // once the cancel has finished.
    auto listening = container.listen(downloadManager, [&](const QList<Download>& list) { published << list; });
    downloads.cancelDownload(entry);
    ASSERT_GE(published.size(), 2);
    // The last list published is the empty one, so the marked entry is in the list before it. With
    // exactly two publications that is index 0; earlier ones, if there are any, do not matter.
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
    // The held response keeps the transfer unfinished until the test releases it, so the download
    // cannot complete before it is cancelled.
    server.route(QStringLiteral("/mod.zip"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::bytes("zip", "application/zip").held(); });
    ProviderContainer container;
    auto& downloads = container.notifier(downloadManager);
    const QString url = server.url(QStringLiteral("/mod.zip"));
    const QString folder = path(QStringLiteral("downloads"));
    QDir().mkpath(folder);
    const std::optional<Download> entry =
        downloads.addDownload(QStringLiteral("Mod"), url, folder, std::nullopt, std::nullopt);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(downloads.isDownloadInProgress(url));
    // Waits until a request has reached the server, so that the cancel meets a transfer under way
    // and not an entry still waiting to start.
    ASSERT_TRUE(processEventsUntil([&] { return server.heldCount() >= 1; }));
    downloads.cancelDownload(*entry);
    // The entry was copied before the cancel, yet it shows the new status because its task is
    // reached through a pointer. No events are processed in between, so the status must change
    // within the call itself.
    EXPECT_EQ(entry->task->status.value(), DownloadStatus::canceled);
    EXPECT_TRUE(container.read(downloadManager).isEmpty());
    server.releaseAllHeld();
    ASSERT_TRUE(processEventsUntil([&] {
        // Released again on each pass, since a request that arrives after the first release would
        // be held too and keep the worker alive.
        server.releaseAllHeld();
        return container.read(downloadManagerInstance)->activeWorkers() == 0;
    }));
    // Checked a second time because the worker has ended since then, and its late result must not
    // replace the cancelled status.
    EXPECT_EQ(entry->task->status.value(), DownloadStatus::canceled);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

namespace {

// The resident memory of this process in kB (VmRSS of /proc/self/status); -1 when unreadable.
qint64 residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The label is six characters long, so "VmRSS:   51200 kB" becomes "51200 kB" after
        // trimming, and the part before the space gives 51200.
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The system's temporary folder, where downloads make their folders, is `folder` while this lives.
class ScopedDownloadTempFolder {
public:
    // The old value is saved in the initializer list, before the body overwrites the variable.
    explicit ScopedDownloadTempFolder(const QString& folder) : previous_(qgetenv("TMPDIR")) {
        QDir().mkpath(folder);
        qputenv("TMPDIR", folder.toLocal8Bit());
    }
    ~ScopedDownloadTempFolder() {
        // A null array means the variable was not set at all, which differs from set but empty.
        // Unsetting it restores the first case exactly.
        if (previous_.isNull()) qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous_);
    }
    // A copy would restore the variable a second time, possibly while another scope is still in
    // force.
    ScopedDownloadTempFolder(const ScopedDownloadTempFolder&) = delete;
    ScopedDownloadTempFolder& operator=(const ScopedDownloadTempFolder&) = delete;

private:
    QByteArray previous_;
};

// Counts only direct subfolders whose names start with the download prefix. A folder that does not
// exist yet counts as 0.
int downloadFolderCount(const QString& temp) {
    return static_cast<int>(
        QDir(temp).entryList({QStringLiteral("halyx-download-*")}, QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

// Gives each test a listening server and a temporary folder of its own, so that the folder counts
// cover only downloads started by that test.
class HalyxDownloadManagerQueueTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        // If this fails, the test body is skipped but TearDown still runs; resetting the empty
        // tempFolder pointer there does nothing.
        ASSERT_TRUE(server.listen());
        temp = path(QStringLiteral("tmp"));
        tempFolder = std::make_unique<ScopedDownloadTempFolder>(temp);
    }
    void TearDown() override {
        // The environment variable is put back before the base fixture tears down.
        tempFolder.reset();
        SettingsFolderTest::TearDown();
    }

    // Waits for the settings update to finish, so the limit is in place before the first download
    // is added.
    void allowAtOnce(ProviderContainer& container, int limit) {
        waitForTask(container.notifier(appSettings).update([limit](const Settings& settings) {
            return settings.copyWith([limit](Settings& s) { s.maxHttpRequestsAtOnce = limit; });
        }));
    }
    // Cancels what is left, waits until every run ended and gives the container up.
    void cancelEverything(std::unique_ptr<ProviderContainer> container) {
        auto& downloads = container->notifier(downloadManager);
        // A copy of the list, because each cancel changes the published one while the loop is
        // running.
        const QList<Download> left = container->read(downloadManager);
        for (const Download& entry : left) downloads.cancelDownload(entry);
        const auto engine = container->read(downloadManagerInstance);
        EXPECT_TRUE(runUntil(
            [&] {
                server.releaseAllHeld();
                return engine->activeWorkers() == 0;
            },
            std::chrono::seconds(180)));
        // Folders may vanish somewhat later than the workers end, so they get a wait of their own.
        EXPECT_TRUE(runUntil([&] { return downloadFolderCount(temp) == 0; }, std::chrono::seconds(60)))
            << downloadFolderCount(temp);
        retireDrained(std::move(container));
    }

    LocalHttpServer server;
    QString temp;
    // Held by pointer because its folder is known only in SetUp, and because it has to end before
    // the base TearDown.
    std::unique_ptr<ScopedDownloadTempFolder> tempFolder;
};

TEST_F(HalyxDownloadManagerQueueTest, TwoThousandDownloadsWaitAsEntriesAndOnlyRunningOnesHoldAFolder) {
    server.setFallback([](const LocalHttpRequest&) { return LocalHttpResponse::bytes("zip", "application/zip"); });
    auto owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    allowAtOnce(container, 4);
    auto owner = std::make_unique<QObject>();
    // The shell's follower of the list: the activity button, panel and history hear every change.
    connectDownloadsToActivity(container, owner.get());
    auto& downloads = container.notifier(downloadManager);
    int installed = 0;
    // Stands in for the real installer. It counts a download only if the file is still on disk
    // when it is called, so a folder removed too early would stop the count from rising.
    downloads.setInstaller([&installed](QString file, std::shared_ptr<BatchDownload>, bool) -> QCoro::Task<void> {
        if (QFileInfo(file).isFile()) ++installed;
        co_return;
    });
    const auto engine = container.read(downloadManagerInstance);

    const qint64 before = residentKilobytes();
    // An unreadable value is -1, which would make the later difference meaningless.
    ASSERT_GT(before, 0);
    constexpr int queued = 2000;
    for (int index = 0; index < queued; ++index) {
        ASSERT_TRUE(downloads.downloadAndInstallMod(
            QStringLiteral("Mod %1").arg(index), server.url(QStringLiteral("/mod-%1.zip").arg(index)), std::nullopt));
    }
    EXPECT_EQ(container.read(downloadManager).size(), queued);

    // At every sampled moment: no folder without a running download (or its installation), and
    // no more downloads running than the setting allows.
    int worstFolders = 0;
    int worstRunning = 0;
    int mostAtOnce = 0;
    const bool progressed = runUntil(
        [&] {
            int installing = 0;
            for (const Download& entry : container.read(downloadManager)) {
                // A completed download has no worker any more but still needs its folder until the
                // installation ends, so it is counted next to the active workers.
                if (entry.taskStatus == DownloadStatus::completed && !entry.isInstallComplete) ++installing;
            }
            const int folders = downloadFolderCount(temp);
            // Keeps the sample with the largest surplus of folders over downloads that may own
            // one. Four folders for three workers and one installation give 0 and are not
            // recorded; five folders for the same four give 1, and the check after the loop fails.
            if (folders - (engine->activeWorkers() + installing) > worstFolders - worstRunning) {
                worstFolders = folders;
                worstRunning = engine->activeWorkers() + installing;
            }
            mostAtOnce = std::max(mostAtOnce, engine->activeWorkers());
            // Stopping after a dozen installations leaves nearly all of the 2000 entries waiting,
            // which is the state to be measured.
            return installed >= 12;
        },
        std::chrono::seconds(120));
    const qint64 after = residentKilobytes();
    EXPECT_TRUE(progressed) << installed << " installed";
    EXPECT_LE(worstFolders, worstRunning) << "folders with " << worstRunning << " running";
    EXPECT_LE(mostAtOnce, 4);
    // The bound is 307200 kB, or about 154 kB for each of the 2000 downloads.
    EXPECT_LT(after - before, 300 * 1024) << before << " kB before, " << after << " kB after";
    // The entries that wait are only entries.
    EXPECT_GT(engine->queuedRequests(), queued / 2);

    // Without the follower, which would record each cancelled download in the history.
    owner.reset();
    cancelEverything(std::move(owned));
}

TEST_F(HalyxDownloadManagerQueueTest, AsManyDownloadsRunAtOnceAsTheSettingAllows) {
    // Bodies wait until released: the runs stay running.
    server.setFallback([](const LocalHttpRequest& request) {
        LocalHttpResponse response = LocalHttpResponse::bytes("zip", "application/zip");
        // Requests for the single first byte, those with this short user agent and those that are
        // not GET are answered at once. Only the remaining GETs are held, so the held count stands
        // for running downloads.
        const bool body = request.method == "GET" && request.header("range") != "bytes=0-0" &&
                          request.header("user-agent") != "Mozilla/5.0";
        if (body) response.held();
        return response;
    });
    auto owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    allowAtOnce(container, 3);
    auto& downloads = container.notifier(downloadManager);
    for (int index = 0; index < 10; ++index) {
        ASSERT_TRUE(downloads.downloadAndInstallMod(
            QStringLiteral("Mod %1").arg(index), server.url(QStringLiteral("/held-%1.zip").arg(index)), std::nullopt));
    }
    const auto engine = container.read(downloadManagerInstance);
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 3; }, std::chrono::seconds(30))) << server.heldCount();
    EXPECT_EQ(engine->activeWorkers(), 3);
    // Ten were added and three are running, so seven wait.
    EXPECT_EQ(engine->queuedRequests(), 7);
    EXPECT_EQ(downloadFolderCount(temp), 3);

    // A cancelled running download takes its folder along; the next one starts in a new one.
    const Download first = container.read(downloadManager).first();
    // Guards the dereference below: a running download already has its target file, and the parent
    // of that file is the download's own folder.
    ASSERT_TRUE(first.task->file.value().has_value());
    const QString firstFolder = QFileInfo(*first.task->file.value()).absolutePath();
    EXPECT_TRUE(QFileInfo(firstFolder).fileName().startsWith(QLatin1String("halyx-download-")))
        << firstFolder.toStdString();
    downloads.cancelDownload(first);
    // The cancel does not have to finish its cleanup before it returns, so both the removal of the
    // folder and the held requests are waited for.
    ASSERT_TRUE(
        runUntil([&] { return !QFileInfo::exists(firstFolder) && server.heldCount() >= 3; }, std::chrono::seconds(30)));
    EXPECT_LE(downloadFolderCount(temp), 3);

    // The running downloads are still held at this point; the helper releases them while it waits
    // for the workers to end.
    cancelEverything(std::move(owned));
}
