// The download toast in each of its states, shown in the toast area of an empty window: queued,
// downloading, failed, installing, an installation that failed, and a mod installed next to an
// older enabled version (with its icon, sizes, Open and Enable).

#include "gallery_sections.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/ui/mod_download_toast.h"
#include "models/version.h"
#include "utils/logging.h"
#include "utils/state/provider_container.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {

// Puts a small installed mod on disk and returns a variant pointing at it. The variant's id, name
// and version are set by hand and must agree with the mod_info.json written here.
ModVariant toastVariant() {
    const QString folder = galleryModsFolder() + QStringLiteral("/Shipyard-2.1.0");
    QDir().mkpath(folder + QStringLiteral("/data"));
    QFile info(folder + QStringLiteral("/mod_info.json"));
    if (info.open(QIODevice::WriteOnly)) info.write(R"({"id": "shipyard", "name": "Shipyard Expansion", "version": "2.1.0"})");
    QFile data(folder + QStringLiteral("/data/hulls.csv"));
    // 3 * 1048576 + 180000 is 3325728 bytes, a little under 3.2 MiB, so the folder has a size
    // worth showing.
    if (data.open(QIODevice::WriteOnly)) data.write(QByteArray(3 * 1048576 + 180000, 'h'));
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(QColor(0xFF1565C0));
    // The painter is a temporary and ends with this statement, so the drawing is finished before
    // the icon is saved.
    QPainter(&icon).fillRect(10, 18, 28, 12, QColor(0xFFFFB300));
    icon.save(folder + QStringLiteral("/icon.png"));
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("shipyard");
    variant.modInfo.name = QStringLiteral("Shipyard Expansion");
    variant.modInfo.version = Version::parse(QStringLiteral("2.1.0"));
    variant.modFolder = folder;
    return variant;
}

}  // namespace

// Makes a download look under way without transferring anything: the task is only constructed, and
// its status and byte counts are set by hand. The entry is added to the manager's list and also
// returned. The name doubles as the id, so each call needs a different one.
Download galleryDownloadEntry(ProviderContainer& container, const QString& name, const QString& url, DownloadStatus status,
                              qint64 received, qint64 total) {
    Download download;
    download.id = name;
    download.displayName = name;
    download.task = std::make_shared<DownloadTask>(DownloadRequest{url, {}});
    // Status and amounts exist both on the task and on the entry below; both are set from the same
    // arguments so that they agree.
    download.task->status.set(status);
    download.task->downloaded.set(DownloadedAmount{received, total});
    download.url = url;
    download.taskStatus = status;
    download.bytesReceived = received;
    download.bytesTotal = total;
    // Works on a copy of the list and hands it back through setState, which keeps the entries
    // added by earlier calls.
    QList<Download> list = container.read(downloadManager);
    list.append(download);
    container.notifier(downloadManager).setState(list);
    return download;
}

// Each toast gets its entry in the manager first and is shown after that. The hour-long duration
// keeps the early ones from running out while the others are looked at.
void showDownloadToastsPreview(ProviderContainer& container, QWidget* window) {
    const auto duration = std::chrono::hours(1);
    const auto show = [&](const Download& download) { ModDownloadToast::show(window, container, download, duration); };
    show(galleryDownloadEntry(container, QStringLiteral("Nexerelin 0.12.1"), QStringLiteral("https://example.org/files/Nexerelin.zip"),
                      DownloadStatus::queued, 0, 0));
    // 3545728 of 9437184 bytes, so about 38 percent done.
    show(galleryDownloadEntry(container, QStringLiteral("LazyLib 3.0"), QStringLiteral("https://example.org/files/LazyLib.zip"),
                      DownloadStatus::downloading, 3 * 1048576 + 400000, 9 * 1048576));
    Download failed = galleryDownloadEntry(container, QStringLiteral("Old Mod 1.0"), QStringLiteral("https://example.org/thread/123"),
                                   DownloadStatus::failed, 0, 0);
    // The task is held by a shared pointer, so the entry in the manager's list gets this error
    // too, with no update call.
    failed.task->error = std::make_exception_ptr(HalyxException(
        QStringLiteral("This link points to a web page or folder, not a mod file.")));
    show(failed);
    Download installing = galleryDownloadEntry(container, QStringLiteral("MagicLib 1.4"), QStringLiteral("https://example.org/MagicLib.7z"),
                                       DownloadStatus::completed, 5 * 1048576, 5 * 1048576);
    // Unlike the task, this field belongs to the local copy, so the manager's entry changes only
    // through updateDownload.
    installing.installProgress = HalyxDownloadProgress{40, 120, false, std::nullopt};
    container.notifier(downloadManager).updateDownload(installing);
    show(installing);
    Download installed = galleryDownloadEntry(container, QStringLiteral("Shipyard Expansion 2.1.0"),
                                      QStringLiteral("https://example.org/files/Shipyard-2.1.0.zip"),
                                      DownloadStatus::completed, 2 * 1048576 + 300000, 2 * 1048576 + 300000);
    show(installed);
    // The toast is already showing when the variant arrives, so it goes from downloaded to
    // installed by way of the manager. toastVariant() has written the folder and icon by the time
    // the update is sent.
    installed.installedVariant = toastVariant();
    installed.isInstallComplete = true;
    container.notifier(downloadManager).updateDownload(installed);
}
