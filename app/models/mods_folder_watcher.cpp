/*
 * Reports which entries of one folder were created, deleted or modified, by comparing dated
 * listings of it. A system notification leads to a listing on a worker, whose result is compared
 * with the held one and then replaces it. Notifications during a listing are merged into one
 * further round. The callback may destroy the watch, so code that runs after a callback or a
 * suspension must check the lifetime token or use local copies.
 */
#include "models/mods_folder_watcher.h"

#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<DatedFolderListing> datedFolderListing(const QString& folder, int* openError) {
    // O_DIRECTORY makes a plain file fail with ENOTDIR, and O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        // The error number is copied before close, which may overwrite errno. The descriptor is
        // closed by hand because a failed fdopendir does not take it over; after success, closedir
        // closes it.
        if (openError) *openError = errno;
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    DatedFolderListing entries;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        struct stat status {};
        // The first call follows links. The second describes the link itself, so a dangling link
        // stays in the listing.
        if (::fstatat(::dirfd(dir), name, &status, 0) != 0 &&
            ::fstatat(::dirfd(dir), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // Gone since it was listed.
        }
        // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005. Two
        // changes within the same second can thus still differ.
        entries.insert(QFile::decodeName(name),
                       FolderEntryStamp{qint64(status.st_mtim.tv_sec) * 1000000000 + qint64(status.st_mtim.tv_nsec),
                                        qint64(status.st_size), S_ISDIR(status.st_mode)});
    }
    ::closedir(dir);
    return entries;
}

ModsFolderWatch::ModsFolderWatch(const QString& modsFolder, Callback onChanged)
    : folder_(QDir(modsFolder).absolutePath()),
      onChanged_(std::move(onChanged)),
      watcher_(std::make_unique<QFileSystemWatcher>()) {
    // A folder that cannot be listed counts as empty, so entries found later are reported as
    // created.
    entries_ = datedFolderListing(folder_).value_or(DatedFolderListing());
    arm();
}

ModsFolderWatch::ModsFolderWatch(const QString& modsFolder, DatedFolderListing baseline, Callback onChanged)
    : folder_(QDir(modsFolder).absolutePath()), onChanged_(std::move(onChanged)), entries_(std::move(baseline)),
      watcher_(std::make_unique<QFileSystemWatcher>()) {
    // Armed first, then listed: a change after the baseline was taken is either in this
    // listing or reported by the system afterwards.
    if (arm()) folderChanged();
}

ModsFolderWatch::~ModsFolderWatch() {
    // The watch may end from inside its own report; the watcher goes once that is over.
    QObject::disconnect(watcher_.get(), nullptr, nullptr, nullptr);
    // release() keeps the unique_ptr from deleting the watcher at once, which could happen while
    // it is still emitting its signal.
    watcher_.release()->deleteLater();
}

bool ModsFolderWatch::arm() {
    if (!watcher_->addPath(folder_)) {
        Fimber::w(QStringLiteral("Error watching mods folder: cannot watch ") + folder_ + QLatin1Char('.'));
        return false;
    }
    // The lambda holds a bare `this`, so the destructor must cut this connection before the object
    // goes.
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(),
                     [this](const QString&) { folderChanged(); });
    return true;
}

void ModsFolderWatch::folderChanged() {
    // Three reports during one listing set the same flag and cause one more listing, not three.
    if (listing_) {
        listAgain_ = true;
        return;
    }
    relist();
}

QCoro::Task<> ModsFolderWatch::relist() {
    // The weak pointer lives in the coroutine and outlives the watch, so it can be asked whether
    // the members still exist.
    const std::weak_ptr<int> alive = alive_;
    listing_ = true;
    do {
        // Cleared before the listing starts: a report that arrives during it sets the flag again
        // and is not lost.
        listAgain_ = false;
        int openError = 0;
        // The worker gets its own copy of the path, since the watch may be destroyed while it
        // runs.
        const QString folder = folder_;
        auto listing = runInBackground([folder, &openError] { return datedFolderListing(folder, &openError); });
        std::optional<DatedFolderListing> current = co_await listing;
        if (alive.expired()) co_return;
        if (!current && (openError == ENOENT || openError == ENOTDIR)) {
            Fimber::w(QStringLiteral("Error watching mods folder: ") + folder_ + QStringLiteral(" no longer exists."));
        }
        // A failed listing is compared as an empty one, so each held entry is reported as deleted.
        compareWith(current.value_or(DatedFolderListing()));
        // The report may have ended the watch.
        if (alive.expired()) co_return;
    } while (listAgain_);
    listing_ = false;
}

void ModsFolderWatch::compareWith(DatedFolderListing current) {
    QStringList changed;
    // This pass finds deleted and modified entries, the next one created entries. From {a, b} to
    // {b with a new stamp, c} the result is a, b, c.
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        const auto now = current.constFind(it.key());
        if (now == current.cend() || !(now.value() == it.value())) changed.append(it.key());
    }
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!entries_.contains(it.key())) changed.append(it.key());
    }
    // The new listing is stored before any callback runs, because the members may be gone
    // afterwards.
    entries_ = std::move(current);
    // Hash order is arbitrary; sorting gives the reports of one round a fixed order.
    std::sort(changed.begin(), changed.end());
    // The callback may end this watch; keep what it needs.
    const QString folder = folder_;
    const Callback onChanged = onChanged_;
    // If one call ends the watch, the remaining names are still reported, from the local copies.
    for (const QString& name : changed) onChanged(QStringList{folder + QLatin1Char('/') + name});
}

std::unique_ptr<ModsFolderWatch> addModsFolderFileWatcher(const QString& modsFolder,
                                                          ModsFolderWatch::Callback onChanged) {
    return std::make_unique<ModsFolderWatch>(modsFolder, std::move(onChanged));
}

std::unique_ptr<ModsFolderWatch> addModsFolderFileWatcher(const QString& modsFolder, DatedFolderListing baseline,
                                                          ModsFolderWatch::Callback onChanged) {
    return std::make_unique<ModsFolderWatch>(modsFolder, std::move(baseline), std::move(onChanged));
}
