/*
 * Checks how the state of a mod's download button is worked out from two inputs: the list of
 * downloads and the marks left by recent clicks. A click gives a starting phase at once, a
 * matching download then takes over, and a finished or failed one leads back to idle. Further
 * tables cover the progress text and fraction, and the sorting of picked files into mod info files
 * and archives.
 */
#include "widgets/mod_controls/mod_download_status.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "support/test_support.h"
#include "utils/state/provider_container.h"

#include <gtest/gtest.h>

namespace {

// Builds a download that differs between cases only in status and byte counts, so the expected
// phase depends on those alone.
Download modControlsDownload(DownloadStatus status, qint64 received = 0, qint64 total = 0) {
    Download download;
    download.id = QStringLiteral("d");
    download.displayName = QStringLiteral("Mod A");
    download.url = QStringLiteral("https://example.invalid/a.zip");
    download.taskStatus = status;
    download.bytesReceived = received;
    download.bytesTotal = total;
    return download;
}

// Only the name is filled in, and it equals the displayName of the downloads above; that is the
// one value by which the two can be matched.
const DownloadTarget modControlsTarget{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Mod A")};

}  // namespace

TEST(ModDownloadStatus, PhasesFromTheDownloadList) {
    // The messages at the end are compared as English text, so the language is fixed for this
    // test.
    ScopedAppLanguage english(QLocale::English);
    struct Case {
        const char* what;
        Download download;
        ModDownloadStatus status;
    };
    Download installed = modControlsDownload(DownloadStatus::completed);
    // A completed transfer alone still counts as installing; this flag is what turns it into idle.
    installed.isInstallComplete = true;
    // Only a running download with a known total has a fraction: 1 of 4 bytes gives 0.25. Queued
    // and paused ones carry the same 1 of 4 and still give none, and a total of 0 cannot be
    // divided by.
    const QList<Case> cases{
        {"downloading with a total", modControlsDownload(DownloadStatus::downloading, 1, 4),
         {ModDownloadPhase::downloading, 0.25}},
        {"a total of 0 is indeterminate", modControlsDownload(DownloadStatus::downloading, 5, 0),
         {ModDownloadPhase::downloading, std::nullopt}},
        {"queued is indeterminate", modControlsDownload(DownloadStatus::queued, 1, 4),
         {ModDownloadPhase::downloading, std::nullopt}},
        {"paused is indeterminate", modControlsDownload(DownloadStatus::paused, 1, 4),
         {ModDownloadPhase::downloading, std::nullopt}},
        {"completed, installation running", modControlsDownload(DownloadStatus::completed),
         {ModDownloadPhase::installing, std::nullopt}},
        {"installed", installed, {ModDownloadPhase::idle, std::nullopt}},
        {"failed", modControlsDownload(DownloadStatus::failed), {ModDownloadPhase::idle, std::nullopt}},
    };
    // The second argument is empty, meaning no click is pending, so the phase comes from the list
    // alone.
    for (const auto& c : cases) EXPECT_EQ(modDownloadStatusOf({c.download}, {}, modControlsTarget), c.status) << c.what;

    EXPECT_EQ((ModDownloadStatus{ModDownloadPhase::idle, std::nullopt}.message()), std::nullopt);
    EXPECT_EQ((ModDownloadStatus{ModDownloadPhase::starting, std::nullopt}.message()), QStringLiteral("Starting…"));
    EXPECT_EQ((ModDownloadStatus{ModDownloadPhase::downloading, std::nullopt}.message()), QStringLiteral("Downloading…"));
    EXPECT_EQ((ModDownloadStatus{ModDownloadPhase::installing, std::nullopt}.message()), QStringLiteral("Installing…"));
}

TEST(ModDownloadStatus, PressedTargetStartsAtOnceThenIdlesWhenTheMarkExpires) {
    ProviderContainer container;
    // Both providers are read again on each call, so each check sees the state of that moment.
    const auto status = [&] {
        return modDownloadStatusOf(container.read(downloadManager), container.read(pendingDownloadClicks),
                                   modControlsTarget);
    };
    EXPECT_EQ(status().phase, ModDownloadPhase::idle);
    container.notifier(pendingDownloadClicks).markClicked(modControlsTarget);
    EXPECT_EQ(status().phase, ModDownloadPhase::starting);
    // The mark has to expire by itself, with no download ever appearing. The wait runs in real
    // time and allows up to 40 seconds.
    ASSERT_TRUE(runUntil([&] { return status().phase == ModDownloadPhase::idle; }, std::chrono::seconds(40)));

    // A matching download in the list takes over from the mark, and its end returns to idle.
    container.notifier(pendingDownloadClicks).markClicked(modControlsTarget);
    container.notifier(downloadManager).setState({modControlsDownload(DownloadStatus::downloading, 3, 4)});
    EXPECT_EQ(status(), (ModDownloadStatus{ModDownloadPhase::downloading, 0.75}));
    // The mark is gone once the download is seen. Were it still there, the canceled download below
    // could fall back to starting instead of idle.
    EXPECT_TRUE(container.read(pendingDownloadClicks).isEmpty());
    container.notifier(downloadManager).setState({modControlsDownload(DownloadStatus::canceled)});
    EXPECT_EQ(status().phase, ModDownloadPhase::idle);
}

TEST(ModDownloadStatus, ProgressLineInMegabytes) {
    struct Case {
        qint64 received;
        qint64 total;
        std::optional<QString> custom;
        QString text;
    };
    // A megabyte is 1048576 bytes here, so 1572864 gives 1.50 and 3145728 gives 3.00. When both
    // counts are equal only one figure is shown, 3 bytes round to 0.00, and two zeros give an
    // empty text. A custom status replaces the figures altogether.
    const QList<Case> cases{
        {1572864, 3145728, std::nullopt, QStringLiteral("1.50 MB / 3.00 MB")},
        {3, 3, std::nullopt, QStringLiteral("0.00 MB")},
        {0, 0, std::nullopt, QString()},
        {0, 2097152, std::nullopt, QStringLiteral("0.00 MB / 2.00 MB")},
        {1572864, 3145728, QStringLiteral("Extracting"), QStringLiteral("Extracting")},
    };
    for (const auto& c : cases) {
        HalyxDownloadProgress progress;
        progress.bytesReceived = c.received;
        progress.bytesTotal = c.total;
        progress.customStatus = c.custom;
        EXPECT_EQ(downloadProgressText(progress), c.text) << c.received << " of " << c.total;
    }
    // 10 of 4 would be 2.5, but the fraction is capped at 1.0.
    HalyxDownloadProgress over{10, 4, false, std::nullopt};
    EXPECT_EQ(downloadProgressFraction(over), 1.0);
    // With the flag set there is no fraction, whatever the byte counts say.
    HalyxDownloadProgress unknown{10, 4, true, std::nullopt};
    EXPECT_EQ(downloadProgressFraction(unknown), std::nullopt);
}

TEST(ModDownloadStatus, PickedModInfoFilesStandForTheirFoldersAndTheRestAreArchives) {
    const QStringList picked{QStringLiteral("/a/x.zip"),
                             QStringLiteral("/m/one/mod_info.json.disabled"),
                             QStringLiteral("/m/two/mod_info.json"),
                             QStringLiteral("/b/y.7z"),
                             QStringLiteral("/m/three/mod_info.json.disabled-by-ZULI"),
                             QStringLiteral("/m/four/mod_info.json.disabled-by-Halyx"),
                             QStringLiteral("/m/five/Mod_Info.json"),
                             QStringLiteral("/m/six/mod_info.json.bak")};
    const PickedModFiles split = splitPickedModFiles(picked);
    // The file name has to match exactly, including case, and may carry one of the known disabled
    // suffixes. The order of picking is kept.
    EXPECT_EQ(split.modInfoFiles,
              (QStringList{QStringLiteral("/m/one/mod_info.json.disabled"), QStringLiteral("/m/two/mod_info.json"),
                           QStringLiteral("/m/three/mod_info.json.disabled-by-ZULI"),
                           QStringLiteral("/m/four/mod_info.json.disabled-by-Halyx")}));
    // Whatever is not recognised lands here, whether or not it looks like an archive: the
    // capitalised name and the .bak copy do too. No path is dropped, as 8 picked files become 4
    // and 4.
    EXPECT_EQ(split.archives, (QStringList{QStringLiteral("/a/x.zip"), QStringLiteral("/b/y.7z"),
                                           QStringLiteral("/m/five/Mod_Info.json"),
                                           QStringLiteral("/m/six/mod_info.json.bak")}));
}
