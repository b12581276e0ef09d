#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// What a folder's entry looked like when its folder was listed: links as what they point to
// (a dangling link as itself).
struct FolderEntryStamp {
    qint64 modifiedNs = 0;
    qint64 size = 0;
    bool isFolder = false;
    bool operator==(const FolderEntryStamp&) const = default;
};

// A folder's entries by name, with their stamps.
using DatedFolderListing = QHash<QString, FolderEntryStamp>;

// Every entry of the folder (hidden ones too, not "." or ".."), with raw modification times:
// cheap enough for a folder of thousands of mods. None when the folder cannot be opened; then
// `openError`, when given, holds the system's error number.
std::optional<DatedFolderListing> datedFolderListing(const QString& folder, int* openError = nullptr);

// A watch on the mods folder itself (not its subfolders). The system reports only that the
// folder changed, so each report is compared with the previous listing: every entry created,
// deleted or modified is passed to the callback on its own, as a one-element list holding its
// path. A renamed entry shows as the deletion of its old name and the creation of its new one.
// Ends when destroyed.
//
// The listings after a report are taken on a worker thread, one at a time; a report that comes
// while one is taken gets a new listing after it, so no change goes unseen and the changes are
// passed on in the order they were seen.
class ModsFolderWatch {
public:
    using Callback = std::function<void(const QStringList& changedFiles)>;

    // Lists the folder now, on the calling thread, and compares later listings with that.
    ModsFolderWatch(const QString& modsFolder, Callback onChanged);
    // Starts from a listing taken earlier (by the scan that read the folder, on its worker):
    // once armed, the folder is listed again on a worker, so what changed since `baseline` is
    // reported too.
    ModsFolderWatch(const QString& modsFolder, DatedFolderListing baseline, Callback onChanged);
    ~ModsFolderWatch();
    ModsFolderWatch(const ModsFolderWatch&) = delete;
    ModsFolderWatch& operator=(const ModsFolderWatch&) = delete;

    const QString& folder() const { return folder_; }

private:
    bool arm();
    void folderChanged();
    QCoro::Task<> relist();
    // Reports what differs from the held listing, then holds `current`.
    void compareWith(DatedFolderListing current);

    QString folder_;
    Callback onChanged_;
    DatedFolderListing entries_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    // Expires with the watch: a listing still on its worker is then dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool listing_ = false;
    bool listAgain_ = false;
};

// Starts watching the mods folder; a folder that cannot be watched is logged as a warning
// ("Error watching mods folder: ..."). With a baseline, see its constructor.
std::unique_ptr<ModsFolderWatch> addModsFolderFileWatcher(const QString& modsFolder,
                                                          ModsFolderWatch::Callback onChanged);
std::unique_ptr<ModsFolderWatch> addModsFolderFileWatcher(const QString& modsFolder, DatedFolderListing baseline,
                                                          ModsFolderWatch::Callback onChanged);
