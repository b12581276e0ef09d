// The activity panel pinned beside a page, with a running download, an installation and a
// history over several days, and the update toast following a running self-update.

#include "gallery_sections.h"

#include "april_fools_2026_toast.h"
#include "halyx/activity/activity_history.h"
#include "halyx/activity/download_activity.h"
#include "halyx/activity/ui/activity_panel.h"
#include "halyx/activity/ui/companion_mod_update_toast.h"
#include "halyx/app_state.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/self_update/self_updater.h"
#include "l10n/app_localizations.h"
#include "halyx/self_update/ui/self_update_toast.h"
#include "widgets/toast_displayer.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// The name serves as the id too, so two entries need different names to stay apart. It also ends
// the source address: "Nexerelin" gives "Nexerelin.zip". The error text is set for a failed entry
// alone.
ActivityHistoryEntry historyEntry(const QString& name, const QString& version, const QDateTime& time,
                                  ActivityStatus status, ActivitySourceType source) {
    ActivityHistoryEntry entry;
    entry.id = name;
    entry.modName = name;
    entry.modVersion = version;
    entry.timestamp = time;
    entry.status = status;
    entry.sourceType = source;
    entry.sourceDetail = QStringLiteral("https://example.org/files/") + name + QStringLiteral(".zip");
    if (status == ActivityStatus::failed) entry.errorMessage = QStringLiteral("This link points to a web page, not a mod file.");
    return entry;
}

}  // namespace

// Puts a layout on the window, which must not have one yet. The downloads and the toasts are set
// up at once, while the history is filled by a coroutine that may still be running when this
// function returns.
void showActivityPreview(ProviderContainer& container, QWidget* window) {
    auto* row = new QHBoxLayout(window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* page = new QLabel(QStringLiteral("Mods"));
    page->setAlignment(Qt::AlignCenter);
    // With a stretch of 1 the page takes all the width that the panel's fixed 340 pixels leave.
    row->addWidget(page, 1);
    auto* panel = new ActivityPanel(container);
    panel->setFixedWidth(340);
    row->addWidget(panel);

    // Connected before the sample downloads are added, so that their arrival and changes reach the
    // activity list.
    connectDownloadsToActivity(container, window);
    // 3,545,728 of 9,437,184 bytes, so the bar stands at about 38 percent.
    galleryDownloadEntry(container, QStringLiteral("LazyLib 3.0"), QStringLiteral("https://example.org/files/LazyLib.zip"),
                         DownloadStatus::downloading, 3 * 1048576 + 400000, 9 * 1048576);
    // The download is complete, 5 of 5 MiB, and the installation is what still runs: 40 of 120
    // files, a third. The progress is set on the local entry first, and updateDownload() then
    // hands it to the manager.
    Download installing = galleryDownloadEntry(container, QStringLiteral("MagicLib 1.4"),
                                               QStringLiteral("https://example.org/files/MagicLib.7z"),
                                               DownloadStatus::completed, 5 * 1048576, 5 * 1048576);
    installing.installProgress =
        HalyxDownloadProgress{40, 120, false, QStringLiteral("40 / 120") + appText("install.progress.files"_msg)};
    container.notifier(downloadManager).updateDownload(installing);

    const QDateTime now = QDateTime::currentDateTime();
    // Listed from the oldest to the newest, the order in which they are recorded below. The times
    // count back from now, so the entries keep their ages whenever the gallery is run; started at
    // 00:05, even the one from ten minutes ago belongs to the day before.
    const QList<ActivityHistoryEntry> history{
        historyEntry(QStringLiteral("Old Favourite"), QStringLiteral("0.9"), now.addDays(-3), ActivityStatus::canceled,
                     ActivitySourceType::download),
        historyEntry(QStringLiteral("Shipyard Expansion"), QStringLiteral("2.1.0"), now.addDays(-1), ActivityStatus::completed,
                     ActivitySourceType::archive),
        historyEntry(QStringLiteral("Broken Link"), QStringLiteral("1.0"), now.addSecs(-3600), ActivityStatus::failed,
                     ActivitySourceType::download),
        historyEntry(QStringLiteral("Nexerelin"), QStringLiteral("0.12.1"), now.addSecs(-600), ActivityStatus::completed,
                     ActivitySourceType::download),
    };
    // The lambda captures nothing, because it is gone at the end of this statement while its
    // coroutine may still be waiting. Parameters live in the coroutine's own frame: the entries
    // are copied there, but the container is a reference and must outlive the work. QCoro keeps a
    // running coroutine going after its Task object is destroyed.
    auto recording = [](ProviderContainer& container, QList<ActivityHistoryEntry> entries) -> QCoro::Task<> {
        // Loading comes before clearing: entries read from disk after the clearing could otherwise
        // appear again. The clearing keeps the samples from piling up from one run to the next.
        auto loading = container.future(AppState::activityHistoryStore);
        co_await loading;
        auto clearing = container.notifier(AppState::activityHistoryStore).clearHistory();
        co_await clearing;
        for (const ActivityHistoryEntry& entry : entries) {
            // Waiting for one entry before adding the next keeps them in the order of the list.
            auto adding = container.notifier(AppState::activityHistoryStore).recordCompletion(entry);
            co_await adding;
        }
    }(container, history);

    Release release;
    release.tagName = QStringLiteral("1.8.0");
    Asset asset;
    asset.name = QStringLiteral("Halyx-1.8.0-linux.zip");
    asset.size = 48 * 1048576;
    release.assets = {asset};
    SelfUpdateToast::showIn(page, container, release);
    // Set after the toast is up, so the toast has to follow the state. 12 of 48 MiB is a quarter,
    // and the total matches the size of the asset above.
    SelfUpdateState downloading;
    downloading.phase = SelfUpdateState::Phase::downloading;
    downloading.progress = HalyxDownloadProgress{12 * 1048576, 48 * 1048576, false, std::nullopt};
    container.notifier(AppState::selfUpdate).setState(downloading);
    // The companion mod's offer below it.
    ToastDisplayer::of(page)->showToast(new CompanionModUpdateToast(container, Version::parse(QStringLiteral("1.0.3"))));
    // And the one-day toast of 1 April 2026.
    ToastDisplayer::of(page)->showToast(new AprilFools2026Toast([](bool) {}));
}
