#include "vram_estimator/vram_scan.h"

#include "utils/background_pool.h"
#include "utils/number_utils.h"
#include "vram_estimator/image_reader/image_header.h"
#include "vram_estimator/selectors/references/graphics_lib_references.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QStringBuilder>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The scan's own stop, turned into a cancelled outcome.
class VramScanCancelled : public HalyxException {
public:
    VramScanCancelled() : HalyxException(QStringLiteral("Cancelled")) {}
};

// Threads of the background pool that help a mod's scan beside its own, first listing its
// folders, then reading its image headers: one per core beside the scanning thread's, at most
// three. Each folder and image costs a few calls into the kernel that other cores can share;
// more helpers than this gained nothing on the fixture mods, and a helper without a core of
// its own only makes the scanning thread do its work again.
int scanHelpers() { return std::clamp(QThread::idealThreadCount() - 1, 0, 3); }

// The scans under way in this process. Several at once keep the cores busy themselves, so they
// take no helpers: there helpers only cost hand-overs (a run over 1,000 small mods on four
// workers took half as long again).
std::atomic<int> scansUnderWay = 0;

struct FolderEntry {
    QString name;
    bool isFolder = false;
    bool isLink = false;
};

// Folders this deep or deeper are opened by their full path, so a deep tree holds at most this
// many open folders while it is listed.
constexpr int folderDepthHeldOpen = 32;

int openFolder(int parentFd, const QString& name, const QString& path) {
    int fd = -1;
    if (parentFd >= 0) {
        do {
            fd = ::openat(parentFd, QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) return fd;
    }
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The open folder's files and folders (links followed; anything else, or a broken link, left
// out), sorted by name as QDir::Name sorts them. Read with getdents64 into the caller's
// buffer: the listing itself tells a file from a folder, so only links cost a look-up, and no
// folder costs a buffer or a stat of its own. A folder that cannot be read lists nothing, as
// QDir's does.
QList<FolderEntry> folderEntries(int fd, QByteArray& buffer) {
    QList<FolderEntry> entries;
    while (true) {
        const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.constData() + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            bool isFolder = entry->d_type == DT_DIR;
            bool isLink = entry->d_type == DT_LNK;
            if (entry->d_type == DT_UNKNOWN || isLink) {
                struct stat target {};
                if (entry->d_type == DT_UNKNOWN) {
                    if (::fstatat(fd, name, &target, AT_SYMLINK_NOFOLLOW) != 0) continue;
                    isLink = S_ISLNK(target.st_mode);
                }
                if (::fstatat(fd, name, &target, 0) != 0) continue;
                if (!S_ISDIR(target.st_mode) && !S_ISREG(target.st_mode)) continue;
                isFolder = S_ISDIR(target.st_mode);
            } else if (!isFolder && entry->d_type != DT_REG) {
                continue;
            }
            entries.append({QFile::decodeName(name), isFolder, isLink});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

struct FolderListing {
    const std::function<bool()>& isCancelled;
    qsizetype limit;
    QSet<QString> entered = {};
    QList<VramModFile> files = {};
    QByteArray buffer = QByteArray(32 * 1024, Qt::Uninitialized);
};

// `canonical` is the folder's path with every link resolved: a plain sub-folder's is its
// parent's and its name, so only links cost a lookup. `folder` is absolute and clean, and
// `relative` its path below the mod folder with a trailing slash (empty at the top). The
// folder is opened through its parent's open folder while that is held.
void listVramFolder(int parentFd, const QString& name, const QString& folder, const QString& relative,
                    const QString& canonical, int depth, FolderListing& listing) {
    if (canonical.isEmpty() || listing.entered.contains(canonical)) return;
    listing.entered.insert(canonical);
    int fd = openFolder(parentFd, name, folder);
    if (fd < 0) return;
    const QList<FolderEntry> entries = folderEntries(fd, listing.buffer);
    if (depth + 1 >= folderDepthHeldOpen) {
        ::close(fd);
        fd = -1;
    }
    const auto closeFolder = qScopeGuard([fd] {
        if (fd >= 0) ::close(fd);
    });
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const FolderEntry& entry : entries) {
        if (listing.limit >= 0 && listing.files.size() >= listing.limit) return;
        if (listing.isCancelled()) throw VramScanCancelled();
        const QString path = prefix % entry.name;
        if (entry.isFolder) {
            const QString inner =
                entry.isLink ? QFileInfo(path).canonicalFilePath() : canonical % QLatin1Char('/') % entry.name;
            listVramFolder(fd, entry.name, path, relative % entry.name % QLatin1Char('/'), inner, depth + 1, listing);
        } else {
            listing.files.append({path, relative % entry.name});
        }
    }
}

// An open folder, closed once the last of its sub-folders listed ahead has been opened through
// it.
struct FolderHandle {
    explicit FolderHandle(int folderFd) : fd(folderFd) {}
    ~FolderHandle() { ::close(fd); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    const int fd;
};

// A plain folder of the mod (no link) and its entries, listed ahead by any thread of the scan.
struct AheadFolder {
    // `takenOver`: claimed by a helper, then listed again by the scanning thread, which needs it
    // and has nothing else to do; whoever ends first publishes its listing.
    enum State { waiting, claimed, takenOver, listed };

    QString name;
    QString path;  // absolute and clean
    int depth = 0;
    // Moved to the claimer with the claim.
    std::shared_ptr<const FolderHandle> parent;
    std::atomic<int> state = waiting;
    // Set once, with the state becoming `listed`: the entries, and the entries that are plain
    // folders, in the entries' order.
    QList<FolderEntry> entries;
    std::vector<AheadFolder*> plainFolders;
};

// A mod's plain folders listed by the scanning thread and helpers of the background pool at
// once, a folder's sub-folders waiting as soon as it is listed. Only the listing of folders is
// shared: the walk that puts the files together in order, decides which folder is entered
// and checks for a cancel stays on the scanning thread (`listAheadFolder`). It never sleeps
// on a helper: it lists the folder it needs next when that one still waits, else another
// waiting one, else the needed one again, as its helper may be waiting for a core on a busy
// machine. Links are left to the walk, so what a link leads to is listed once and a link loop
// ends. A helper keeps this alive while it works; once the walk has stopped it claims nothing
// more. Every state change happens under the mutex.
class FolderTreeListing {
public:
    FolderTreeListing(const QString& root, int helpers) : maxHelpers_(helpers) {
        AheadFolder& top = folders_.emplace_back();
        top.path = root;
        waiting_.push_back(&top);
    }

    AheadFolder& root() { return folders_.front(); }
    void stop() {
        stopped_.store(true);
        { const std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

    // Lists waiting folders until none is waiting or being listed, or the walk has stopped.
    void listWhileAny() {
        QByteArray buffer(32 * 1024, Qt::Uninitialized);
        std::unique_lock lock(mutex_);
        while (!stopped_.load()) {
            if (AheadFolder* folder = claimWaiting()) {
                list(*folder, std::exchange(folder->parent, {}), AheadFolder::claimed, buffer, lock);
            } else if (active_ == 0) {
                return;
            } else {
                changed_.wait(lock);
            }
        }
    }

    // The folder once it is listed; on the scanning thread, which starts helpers while there
    // is work for them.
    AheadFolder& await(AheadFolder& folder, QByteArray& buffer, const std::shared_ptr<FolderTreeListing>& self) {
        std::unique_lock lock(mutex_);
        while (folder.state.load() != AheadFolder::listed) {
            if (folder.state.load() == AheadFolder::waiting) {
                folder.state.store(AheadFolder::claimed);
                list(folder, std::exchange(folder.parent, {}), AheadFolder::claimed, buffer, lock);
            } else if (AheadFolder* other = claimWaiting()) {
                list(*other, std::exchange(other->parent, {}), AheadFolder::claimed, buffer, lock);
            } else {
                // Its parent's handle went with the helper's claim: opened by its path.
                folder.state.store(AheadFolder::takenOver);
                list(folder, nullptr, AheadFolder::takenOver, buffer, lock);
            }
            startHelpers(self, lock);
        }
        return folder;
    }

private:
    AheadFolder* claimWaiting() {
        while (!waiting_.empty()) {
            AheadFolder* folder = waiting_.back();
            waiting_.pop_back();
            if (folder->state.load() == AheadFolder::waiting) {
                folder->state.store(AheadFolder::claimed);
                return folder;
            }
        }
        return nullptr;
    }

    // Lists a folder claimed in `claimedAs` with the lock released. Unless another lister
    // published it first, publishes it and lets its sub-folders wait, the first on top: the
    // walk needs them in that order.
    void list(AheadFolder& folder, std::shared_ptr<const FolderHandle> parent, int claimedAs, QByteArray& buffer,
              std::unique_lock<std::mutex>& lock) {
        ++active_;
        lock.unlock();
        const int fd = openFolder(parent ? parent->fd : -1, folder.name, folder.path);
        parent.reset();
        QList<FolderEntry> entries;
        if (fd >= 0) entries = folderEntries(fd, buffer);
        std::shared_ptr<const FolderHandle> handle;
        if (fd >= 0 && folder.depth + 1 < folderDepthHeldOpen) {
            handle = std::make_shared<const FolderHandle>(fd);
        } else if (fd >= 0) {
            ::close(fd);
        }
        const QString prefix = folder.path.endsWith(QLatin1Char('/')) ? folder.path : folder.path + QLatin1Char('/');
        lock.lock();
        --active_;
        if (folder.state.load() == claimedAs) {
            folder.entries = std::move(entries);
            for (const FolderEntry& entry : folder.entries) {
                if (!entry.isFolder || entry.isLink) continue;
                AheadFolder& sub = folders_.emplace_back();
                sub.name = entry.name;
                sub.path = prefix % entry.name;
                sub.depth = folder.depth + 1;
                sub.parent = handle;
                folder.plainFolders.push_back(&sub);
            }
            for (auto it = folder.plainFolders.rbegin(); it != folder.plainFolders.rend(); ++it)
                waiting_.push_back(*it);
            folder.state.store(AheadFolder::listed);
        }
        changed_.notify_all();
    }

    void startHelpers(const std::shared_ptr<FolderTreeListing>& self, std::unique_lock<std::mutex>& lock) {
        // Only while more folders wait than the scanning thread takes next, and only helpers the
        // pool can start now: a queued one would only find the work done.
        if (helpers_ >= maxHelpers_ || waiting_.size() < 2 || stopped_.load()) return;
        ++helpers_;
        lock.unlock();
        const bool started = backgroundPool().tryStart([self] { self->listWhileAny(); });
        lock.lock();
        if (!started) helpers_ = maxHelpers_;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<AheadFolder> folders_;
    std::vector<AheadFolder*> waiting_;
    int active_ = 0;
    int helpers_ = 0;
    const int maxHelpers_;
    std::atomic_bool stopped_ = false;
};

struct TreeWalk {
    const std::shared_ptr<FolderTreeListing>& tree;
    QByteArray& buffer;
};

// As listVramFolder, for a plain folder listed ahead: the same files in the same order, the
// same folders entered and the same checks for a cancel, one before each entry.
void listAheadFolder(AheadFolder& ahead, const QString& relative, const QString& canonical, TreeWalk& walk,
                     FolderListing& listing) {
    const AheadFolder& folder = walk.tree->await(ahead, walk.buffer, walk.tree);
    const QString prefix = folder.path.endsWith(QLatin1Char('/')) ? folder.path : folder.path + QLatin1Char('/');
    std::size_t nextPlain = 0;
    for (const FolderEntry& entry : folder.entries) {
        if (listing.isCancelled()) throw VramScanCancelled();
        const QString path = prefix % entry.name;
        if (entry.isFolder && !entry.isLink) {
            AheadFolder& sub = *folder.plainFolders[nextPlain++];
            const QString inner = canonical % QLatin1Char('/') % entry.name;
            if (listing.entered.contains(inner)) continue;
            listing.entered.insert(inner);
            listAheadFolder(sub, relative % entry.name % QLatin1Char('/'), inner, walk, listing);
        } else if (entry.isFolder) {
            listVramFolder(-1, entry.name, path, relative % entry.name % QLatin1Char('/'),
                           QFileInfo(path).canonicalFilePath(), folder.depth + 1, listing);
        } else {
            listing.files.append({path, relative % entry.name});
        }
    }
}

struct ScannedRow {
    ModImageRow row;
    QString relativePath;
};

// One asset's header read: its row, or why it is no image.
struct AssetRead {
    std::optional<ScannedRow> row;
    QString failure;
};

AssetRead readAsset(const SelectedAsset& asset, ImageFolderCache& folders) {
    try {
        const ImageHeader header = readImageDeterminingBest(asset.file.file, &folders);
        const bool background = asset.file.relativePath.contains(QLatin1String("backgrounds")) &&
                                header.width >= 1024 && header.height >= 1024;
        ModImageRow row{.filePath = asset.file.file,
                        .textureHeight = nextPowerOfTwo(header.height),
                        .textureWidth = nextPowerOfTwo(header.width),
                        .bitsInAllChannelsSum = qint64(header.bitDepth) * header.numChannels,
                        .imageType = background ? ImageType::background : ImageType::texture,
                        .graphicsLibType = asset.mapType};
        if (asset.referencedBy && !asset.referencedBy->isEmpty()) row.referencedBy = asset.referencedBy;
        return {ScannedRow{std::move(row), asset.file.relativePath}, QString()};
    } catch (const std::exception& error) {
        return {std::nullopt, QString::fromUtf8(error.what())};
    }
}

// Assets read in a row from one folder after another, so each reader's folder stays open
// across most of a run of them.
constexpr qsizetype assetsPerRun = 16;

// A mod's header reads shared between the scanning thread and readers on the background pool.
// Readers claim runs of assets in order; the scanning thread takes each run's results in the
// assets' order, reading a run no one has claimed whenever the next one it needs is not done,
// and when every run is claimed, the asset it needs itself: the reader of that run may be
// waiting for a core on a busy machine, and one read costs less than that wait. So the scan
// never waits for a reader. A reader keeps this alive while it works; once the scan has
// stopped it claims nothing more.
class SharedHeaderReads {
public:
    explicit SharedHeaderReads(QList<SelectedAsset> assets)
        : assets_(std::move(assets)), reads_(std::size_t(assets_.size())),
          runs_((assets_.size() + assetsPerRun - 1) / assetsPerRun),
          runDone_(std::make_unique<std::atomic_bool[]>(std::size_t(runs_))) {}

    qsizetype runs() const { return runs_; }
    void stop() { stopped_.store(true); }

    // Claims and reads runs until none is left or the scan has stopped.
    void readWhileAny() {
        ImageFolderCache folders;
        while (readNextRun(folders)) {}
    }

    // The asset's read, once its run is done or read here.
    AssetRead awaitRead(qsizetype index, ImageFolderCache& folders) {
        const qsizetype run = index / assetsPerRun;
        while (!runDone_[std::size_t(run)].load(std::memory_order_acquire)) {
            if (!readNextRun(folders)) return readAsset(assets_.at(index), folders);
        }
        return std::move(reads_[std::size_t(index)]);
    }

private:
    bool readNextRun(ImageFolderCache& folders) {
        if (stopped_.load()) return false;
        const qsizetype run = nextRun_.fetch_add(1);
        if (run >= runs_) return false;
        const qsizetype end = std::min((run + 1) * assetsPerRun, assets_.size());
        for (qsizetype i = run * assetsPerRun; i < end && !stopped_.load(); ++i)
            reads_[std::size_t(i)] = readAsset(assets_.at(i), folders);
        runDone_[std::size_t(run)].store(true, std::memory_order_release);
        return true;
    }

    const QList<SelectedAsset> assets_;
    std::vector<AssetRead> reads_;
    const qsizetype runs_;
    std::unique_ptr<std::atomic_bool[]> runDone_;
    std::atomic<qsizetype> nextRun_ = 0;
    std::atomic_bool stopped_ = false;
};

// Of the backgrounds wider than the game's own, only the heaviest (the first of equals) adds
// memory; when there is one, every other background is dropped.
QList<ScannedRow> filterBackgroundsAgainstVanilla(const QList<ScannedRow>& rows,
                                                  const std::function<void(const QString&)>& log) {
    qsizetype largest = -1;
    qint64 largestBytes = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ModImageRow& row = rows.at(i).row;
        if (row.imageType != ImageType::background || row.textureWidth <= 2048) continue;
        const qint64 bytes = textureBytesUsed(row.textureWidth, row.textureHeight, row.imageType);
        if (bytes > largestBytes) {
            largest = i;
            largestBytes = bytes;
        }
    }
    if (largest < 0) return rows;
    QList<ScannedRow> kept;
    QStringList dropped;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).row.imageType == ImageType::background && i != largest) {
            dropped.append(rows.at(i).relativePath);
        } else {
            kept.append(rows.at(i));
        }
    }
    if (!dropped.isEmpty()) {
        log(QStringLiteral(
            "Skipping backgrounds that are not larger than vanilla and/or not the mod's largest background."));
        for (const QString& path : dropped) log(QStringLiteral("   ") + path);
    }
    return kept;
}

}  // namespace

QList<VramModFile> listVramModFiles(const QString& modFolder, const QString& modId,
                                    const std::function<bool()>& isCancelled) {
    FolderListing listing{.isCancelled = isCancelled,
                          .limit = modId == QLatin1String("illustrated_entities") ? 20 : -1};
    const QString root = QDir(QFileInfo(modFolder).absoluteFilePath()).absolutePath();
    const QString canonical = QFileInfo(root).canonicalFilePath();
    if (listing.limit >= 0) {
        // A few files from the first folders: nothing worth sharing.
        listVramFolder(-1, QString(), root, QString(), canonical, 0, listing);
        return std::move(listing.files);
    }
    if (canonical.isEmpty()) return {};
    listing.entered.insert(canonical);
    const auto tree = std::make_shared<FolderTreeListing>(root, scansUnderWay.load() > 1 ? 0 : scanHelpers());
    const auto stopHelpers = qScopeGuard([&tree] { tree->stop(); });
    TreeWalk walk{tree, listing.buffer};
    listAheadFolder(tree->root(), QString(), canonical, walk, listing);
    return std::move(listing.files);
}

VramScanOutcome scanOneMod(const VramCheckScanParams& params, const VramScanCallbacks& callbacks) {
    QString logBuffer;
    const auto log = [&](const QString& line) {
        logBuffer += line;
        logBuffer += QLatin1Char('\n');
    };
    const auto checkCancelled = [&] {
        if (callbacks.isCancelled()) throw VramScanCancelled();
    };
    ++scansUnderWay;
    const auto scanEnded = qScopeGuard([] { --scansUnderWay; });
    const VramCheckerMod& mod = params.modInfo;
    const QString name = mod.name();
    log(QString());
    log(QStringLiteral("Folder: ") + name);
    callbacks.onModStart(mod);
    try {
        checkCancelled();
        QElapsedTimer started;
        started.start();
        const QList<VramModFile> files = listVramModFiles(mod.modFolder, mod.modId(), callbacks.isCancelled);
        checkCancelled();

        const QList<GraphicsLibInfo> graphicsLibEntries = GraphicsLibReferences::parse(files, log);
        if (params.showPerformance) {
            log(QStringLiteral("Finished getting GraphicsLib images for %1 in %2 ms").arg(name).arg(started.elapsed()));
        }
        checkCancelled();

        QElapsedTimer selecting;
        selecting.start();
        const auto selector = VramAssetSelector::fromId(params.selectorId, params.selectorConfig);
        const VramSelectorContext context{.verboseOut = log,
                                          .isCancelled = callbacks.isCancelled,
                                          .showPerformance = params.showPerformance,
                                          .graphicsLibEntries = graphicsLibEntries};
        const QList<SelectedAsset> assets = selector->select(mod, files, context);
        if (params.showPerformance) {
            const QString id = vramSelectorWire(selector->id());
            const qint64 ms = selecting.elapsed();
            const auto referenced =
                std::count_if(assets.begin(), assets.end(), [](const SelectedAsset& a) { return a.isReferenced; });
            log(QStringLiteral("Selector '%1' returned %2 assets for %3 in %4 ms")
                    .arg(id)
                    .arg(assets.size())
                    .arg(name)
                    .arg(ms));
            log(QStringLiteral("[VramChecker] selector=%1 mod=%2 time=%3ms referenced=%4 unreferenced=%5 total=%6")
                    .arg(id, mod.modId())
                    .arg(ms)
                    .arg(referenced)
                    .arg(assets.size() - referenced)
                    .arg(assets.size()));
        }
        checkCancelled();

        const qint64 total = assets.size();
        callbacks.onFileProgress(0, total, std::nullopt);
        QElapsedTimer reading;
        reading.start();
        // Sized once: growing lists of a thousand rows copied them and touched new pages.
        const auto referencedCount =
            std::count_if(assets.begin(), assets.end(), [](const SelectedAsset& a) { return a.isReferenced; });
        QList<ScannedRow> referencedRows;
        referencedRows.reserve(referencedCount);
        QList<ModImageRow> unreferencedRows;
        unreferencedRows.reserve(total - referencedCount);
        qint64 done = 0;
        ImageFolderCache folders;
        const auto reads = std::make_shared<SharedHeaderReads>(assets);
        const auto stopReaders = qScopeGuard([&reads] { reads->stop(); });
        // Only readers the pool can start now: a queued one would only find the work done.
        for (int i = 0, helpers = scansUnderWay.load() > 1 ? 0 : scanHelpers(); i < helpers && i + 1 < reads->runs();
             ++i) {
            if (!backgroundPool().tryStart([reads] { reads->readWhileAny(); })) break;
        }
        for (qsizetype i = 0; i < assets.size(); ++i) {
            if (callbacks.isCancelled()) throw VramScanCancelled();
            const SelectedAsset& asset = assets.at(i);
            AssetRead read = reads->awaitRead(i, folders);
            if (read.row) {
                if (asset.isReferenced) {
                    referencedRows.append(std::move(*read.row));
                } else {
                    unreferencedRows.append(std::move(read.row->row));
                }
            } else if (params.showSkippedFiles) {
                log(QStringLiteral("Skipped non-image %1 (%2)").arg(asset.file.relativePath, read.failure));
            }
            callbacks.onFileProgress(++done, total, asset.file.relativePath);
        }
        if (params.showPerformance) {
            const qint64 ms = reading.elapsed();
            log(QStringLiteral("Finished getting file data for %1 in %2 ms").arg(mod.formattedName()).arg(ms));
            log(QStringLiteral("[VramChecker] headerRead mod=%1 refRows=%2 unrefRows=%3 time=%4ms")
                    .arg(mod.modId())
                    .arg(referencedRows.size())
                    .arg(unreferencedRows.size())
                    .arg(ms));
        }
        checkCancelled();

        QElapsedTimer calculating;
        calculating.start();
        QList<ScannedRow> counted = filterBackgroundsAgainstVanilla(referencedRows, log);
        QList<ModImageRow> finalRows;
        finalRows.reserve(counted.size());
        if (params.showCountedFiles) {
            qsizetype logged = logBuffer.size();
            for (const ScannedRow& scanned : counted) logged += scanned.relativePath.size() + 120;
            logBuffer.reserve(logged);
        }
        for (ScannedRow& scanned : counted) {
            ModImageRow& row = scanned.row;
            if (params.showCountedFiles) {
                const bool mipmaps = row.textureWidth <= 1024 && row.textureHeight <= 1024;
                // One line per image, put straight onto the log: chained arg() calls scan the
                // text again for each, and every + made a copy.
                logBuffer += scanned.relativePath % QLatin1String(" - TexHeight: ") %
                             QString::number(row.textureHeight) % QLatin1String(", TexWidth: ") %
                             QString::number(row.textureWidth) % QLatin1String(", Mipmaps: ") %
                             (mipmaps ? QLatin1String("true") : QLatin1String("false")) % QLatin1String("\n   --> ") %
                             QString::number(textureBytesUsed(row.textureWidth, row.textureHeight, row.imageType)) %
                             QLatin1String(" bytes added over vanilla\n");
            }
            if (params.vanillaAssets && row.imageType != ImageType::background) {
                row.vanillaReplacementCost =
                    params.vanillaAssets->value(PathNormalizer::normalize(scanned.relativePath), 0);
            }
            finalRows.append(std::move(row));
        }
        auto scanned = std::make_shared<const VramMod>(
            mod, params.enabledModIds.contains(mod.modId()), ModImageTable::fromRows(finalRows), graphicsLibEntries,
            unreferencedRows.isEmpty() ? std::nullopt : std::optional(ModImageTable::fromRows(unreferencedRows)),
            QDateTime::currentDateTime());
        if (params.showPerformance) {
            log(QStringLiteral("Finished calculating %1 file sizes for %2 in %3 ms")
                    .arg(finalRows.size())
                    .arg(mod.formattedName())
                    .arg(calculating.elapsed()));
        }
        log(bytesAsReadableMB(scanned->bytesNotIncludingGraphicsLib()));
        return VramScanOutcome::success(logBuffer, std::move(scanned));
    } catch (const VramScanCancelled&) {
        return VramScanOutcome::cancelledScan(logBuffer);
    } catch (const HalyxException& error) {
        return VramScanOutcome::failed(logBuffer, error.message(), error.stackTrace().toString());
    } catch (const std::exception& error) {
        return VramScanOutcome::failed(logBuffer, QString::fromUtf8(error.what()), QString());
    }
}
