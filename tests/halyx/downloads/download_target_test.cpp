/*
 * Checks how a download in the list is tied to the thing that was clicked, and how click marks and
 * installation entries change with the list. The matching tests call free functions on hand-built
 * Download values. The others take notifiers from a ProviderContainer of their own, so no state
 * passes from one test to the next. Click marks and the download list meet in that container:
 * setting the list can end a mark. The ten-second tests run on the real clock, so they assert
 * lower bounds and use long limits against hanging.
 */
#include "halyx/downloads/batch_download.h"
#include "halyx/downloads/download.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"

#include "support/test_support.h"
#include "utils/state/provider_container.h"

#include <gtest/gtest.h>

namespace {

// The name also serves as the id, so entries with the same name share an id. modInfo stays unset
// unless a mod id is given, and that absence is what sends matching on from ids to addresses and
// names.
Download downloadsTestEntry(const QString& name, const QString& url, DownloadStatus status,
                            std::optional<QString> modId = std::nullopt) {
    Download download;
    download.id = name;
    download.displayName = name;
    download.url = url;
    download.taskStatus = status;
    if (modId) {
        ModInfo info;
        info.id = *modId;
        download.modInfo = info;
    }
    return download;
}

}  // namespace

TEST(DownloadTarget, MatchesByIdThenAddressThenName) {
    struct Case {
        const char* what;
        DownloadTarget target;
        Download download;
        bool matches;
    };
    const auto running = DownloadStatus::downloading;
    // The hint's name is unlike the entry's own name "nex-0.12.zip", so the catalog-name case
    // below can match through the hint alone.
    DownloadSourceHint hint;
    hint.modName = QStringLiteral("Nexerelin");
    Download withHint = downloadsTestEntry(QStringLiteral("nex-0.12.zip"), QStringLiteral("https://b/x.zip"), running);
    withHint.sourceHint = hint;
    // The target's fields stand in the order mod id, address, catalog name, display name. Where a
    // case leaves nullopt decides which rule it reaches. Two ids settle the answer by themselves;
    // if either side lacks one, the address is tried and then the names.
    const QList<Case> cases{
        {"ids equal after trimming and lower case",
         {QStringLiteral(" LW_Lazylib "), std::nullopt, std::nullopt, std::nullopt},
         downloadsTestEntry(QStringLiteral("a"), QStringLiteral("u"), running, QStringLiteral("lw_lazylib")),
         true},
        {"both ids present decide alone, even when the names agree",
         {QStringLiteral("one"), std::nullopt, std::nullopt, QStringLiteral("Same")},
         downloadsTestEntry(QStringLiteral("Same"), QStringLiteral("u"), running, QStringLiteral("two")),
         false},
        {"address equal after trimming",
         {std::nullopt, QStringLiteral(" https://host/mod.zip "), std::nullopt, std::nullopt},
         downloadsTestEntry(QStringLiteral("x"), QStringLiteral("https://host/mod.zip"), running),
         true},
        {"catalog name against the source hint",
         {std::nullopt, std::nullopt, QStringLiteral("nexerelin"), std::nullopt},
         withHint,
         true},
        {"display name against the download's name",
         {std::nullopt, QStringLiteral("https://a/other.zip"), std::nullopt, QStringLiteral(" Mod A ")},
         downloadsTestEntry(QStringLiteral("mod a"), QStringLiteral("https://b/x.zip"), running),
         true},
        {"another mod's download at the same address",
         {QStringLiteral("lw_lazylib"), QStringLiteral("https://host/mod.zip"), std::nullopt, std::nullopt},
         downloadsTestEntry(QStringLiteral("a"), QStringLiteral("https://host/mod.zip"), running,
                            QStringLiteral("magiclib")),
         false},
        {"a target with an id against a download without one falls back to the address",
         {QStringLiteral("lw_lazylib"), QStringLiteral("https://host/mod.zip"), std::nullopt, std::nullopt},
         downloadsTestEntry(QStringLiteral("a"), QStringLiteral("https://host/mod.zip"), running),
         true},
        {"a GitHub file page and its raw address are one address",
         {std::nullopt, QStringLiteral("https://github.com/o/r/blob/main/LazyLib.version"), std::nullopt, std::nullopt},
         downloadsTestEntry(QStringLiteral("a"),
                            QStringLiteral("https://raw.githubusercontent.com/o/r/main/LazyLib.version"), running),
         true},
        {"empty names never match",
         {std::nullopt, std::nullopt, QStringLiteral(" "), QString()},
         downloadsTestEntry(QString(), QString(), running),
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesDownload(c.target, c.download), c.matches) << c.what;
}

TEST(DownloadTarget, ActiveDownloadIsTheFirstInProgressThatMatches) {
    const DownloadTarget target{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Mod")};
    // Completed alone means the file has arrived. With isInstallComplete the entry is finished,
    // while the installing entry below has the same status without the flag and still counts as in
    // progress.
    Download installed = downloadsTestEntry(QStringLiteral("Mod"), QStringLiteral("1"), DownloadStatus::completed);
    installed.isInstallComplete = true;
    const Download failed = downloadsTestEntry(QStringLiteral("Mod"), QStringLiteral("2"), DownloadStatus::failed);
    const Download installing =
        downloadsTestEntry(QStringLiteral("Mod"), QStringLiteral("3"), DownloadStatus::completed);
    const Download paused = downloadsTestEntry(QStringLiteral("Mod"), QStringLiteral("4"), DownloadStatus::paused);

    EXPECT_EQ(findActiveDownload({installed, failed}, target), std::nullopt);
    // List order decides between two active matches: installing wins here because it stands before
    // paused, and with the order turned round in the next check paused wins.
    EXPECT_EQ(findActiveDownload({installed, failed, installing, paused}, target), installing);
    EXPECT_EQ(findActiveDownload({paused, installing}, target), paused);
}

TEST(PendingDownloadClicks, MarkEndsWhenAMatchingDownloadIsListedOrAfterTenSeconds) {
    ProviderContainer container;
    const DownloadTarget listed{QStringLiteral("listed"), std::nullopt, std::nullopt, std::nullopt};
    const DownloadTarget forgotten{QStringLiteral("forgotten"), std::nullopt, std::nullopt, std::nullopt};
    auto& clicks = container.notifier(pendingDownloadClicks);
    clicks.markClicked(listed);
    clicks.markClicked(forgotten);
    EXPECT_EQ(container.read(pendingDownloadClicks), (QSet<DownloadTarget>{listed, forgotten}));

    // The listed id differs from the mark's in case alone, and the comparison ignores that. The
    // mark is already gone when setState returns, because the next read happens without a turn of
    // the event loop.
    container.notifier(downloadManager)
        .setState({downloadsTestEntry(QStringLiteral("x"), QStringLiteral("u"), DownloadStatus::queued,
                                      QStringLiteral("LISTED"))});
    EXPECT_EQ(container.read(pendingDownloadClicks), QSet<DownloadTarget>{forgotten});

    // This clock starts slightly after the marks were made, and timers may fire a little early, so
    // 9000 ms is demanded rather than the full 10000.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runUntil([&] { return container.read(pendingDownloadClicks).isEmpty(); }, std::chrono::seconds(40)));
    EXPECT_GE(clock.elapsed(), 9000);
}

TEST(PendingDownloadClicks, MarkingAgainCountsTheTenSecondsFromTheSecondMark) {
    ProviderContainer container;
    const DownloadTarget target{std::nullopt, QStringLiteral("https://a/b.zip"), std::nullopt, std::nullopt};
    auto& clicks = container.notifier(pendingDownloadClicks);
    clicks.markClicked(target);
    // If the ten seconds still ran from the first mark, the mark would end about 7000 ms after the
    // second one, well under the 9500 asked for below.
    runFor(std::chrono::milliseconds(3000));
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    clicks.markClicked(target);
    ASSERT_TRUE(runUntil([&] { return container.read(pendingDownloadClicks).isEmpty(); }, std::chrono::seconds(40)));
    EXPECT_GE(sinceSecond.elapsed(), 9500);
}

TEST(PendingDownloadClicks, MarkingAgainRestartsTheMarkAndClearAllEndsEvery) {
    ProviderContainer container;
    const DownloadTarget target{std::nullopt, QStringLiteral("https://a/b.zip"), std::nullopt, std::nullopt};
    auto& clicks = container.notifier(pendingDownloadClicks);
    clicks.markClicked(target);
    // Marks are kept in a set, so an equal target is held once however often it is clicked.
    clicks.markClicked(target);
    EXPECT_EQ(container.read(pendingDownloadClicks).size(), 1);
    clicks.clearAll();
    EXPECT_TRUE(container.read(pendingDownloadClicks).isEmpty());
    // Lets queued events run after clearAll, so a late change that put the mark back would show.
    runFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(container.read(pendingDownloadClicks).isEmpty());
}

TEST(HalyxDownloadManager, InstallationEntryIsCompletedAndInProgressUntilInstalled) {
    ProviderContainer container;
    auto& manager = container.notifier(downloadManager);
    // A local file has nothing to fetch, so the entry begins as completed, with the file's path in
    // place of an address. It stays in progress until the installation is reported as over.
    Download entry = manager.addInstallation(QStringLiteral("mod_info.json"), QStringLiteral("/m/a/mod_info.json"));
    EXPECT_EQ(entry.taskStatus, DownloadStatus::completed);
    EXPECT_EQ(entry.url, QStringLiteral("/m/a/mod_info.json"));
    EXPECT_TRUE(entry.isInProgress());
    EXPECT_EQ(container.read(downloadManager), QList<Download>{entry});
    entry.isInstallComplete = true;
    // entry is a copy, so setting its flag changes nothing in the list until the copy is handed
    // back here.
    manager.updateDownload(entry);
    EXPECT_FALSE(container.read(downloadManager).first().isInProgress());
}

TEST(HalyxDownloadManager, AnInstallerReportingAfterTheListWentTouchesNothing) {
    // Declared outside the inner block so that it outlives the container and its manager. The
    // calls after that block would reach destroyed state if the report relied on either still
    // being there.
    std::shared_ptr<BatchDownload> report;
    {
        ProviderContainer container;
        auto& manager = container.notifier(downloadManager);
        Download entry = manager.addInstallation(QStringLiteral("a.zip"), QStringLiteral("/m/a.zip"));
        report = manager.batchDownloadFor(entry);
        report->setInstallComplete();
        EXPECT_FALSE(container.read(downloadManager).first().isInProgress());
    }
    // The installer outlives the window's state on a soft restart.
    report->setInstallComplete();
    // There is no value to compare here: the test passes if both late calls return without
    // touching the list that went.
    report->cancelInstallation();
}
