#include "compression/archive_extraction.h"

#include "utils/files/file_helpers.h"
#include "utils/store/atomic_write.h"
#include "utils/files/file_path.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/platform/platform_file_operations.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace {

constexpr int maxRenameAttempts = 10;
constexpr std::chrono::milliseconds renameRetryPause(200);

// Tells concurrent extractions' temporary folders apart in a listing of the temp folder.
std::atomic<int> extractionCounter{0};

// Whether another program can hold a file so that it cannot be renamed or replaced for a while
// (a virus scanner, an indexer): only on Windows. Elsewhere an open file moves like any other,
// and the test of opening each file for writing only fails for files that are read-only,
// which no waiting changes (it would stall every such install for the whole time limit).
#ifdef Q_OS_WIN
constexpr bool otherProgramsMayHoldFiles = true;
#else
constexpr bool otherProgramsMayHoldFiles = false;
#endif

void listExtractedFolder(int folderFd, const QString& prefix, QSet<QString>& paths) {
    DIR* folder = ::fdopendir(folderFd);
    if (folder == nullptr) {
        ::close(folderFd);
        return;
    }
    const int fd = ::dirfd(folder);
    while (const dirent* item = ::readdir(folder)) {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool isFolder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) isFolder = S_ISDIR(status.st_mode);
        }
        const QString path = prefix + QFile::decodeName(name);
        paths.insert(path);
        if (!isFolder) continue;
        // Never through a link: only what lies inside the folder itself counts.
        const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) listExtractedFolder(child, path + u'/', paths);
    }
    ::closedir(folder);
}

// What an extraction left in its temporary folder, by relative path ("a/b.txt"), read with one
// listing per folder instead of one look per entry. A path it does not name may still exist
// (written differently, below a link, or in a folder that could not be listed), so its
// absence is only a reason to look again.
QSet<QString> listExtractedTree(const QString& root) {
    QSet<QString> paths;
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) listExtractedFolder(fd, QString(), paths);
    return paths;
}

// Moves folders of the extraction into place as a whole, with one rename each, where that
// gives the same result as moving their files one by one: every entry below the folder was
// chosen and lands at the same relative place below the folder's destination, and nothing is
// at the destination yet. Answers the indices (into `selected`) of the folders moved.
QList<qsizetype> moveWholeFolders(const QList<ArchiveEntry>& allEntries, const QList<ArchiveEntry>& selected,
                                  const QStringList& relativeDestinations, const QString& temporaryFolder,
                                  const QString& destinationFolder) {
    QHash<QString, qsizetype> selectedIndex;
    for (qsizetype i = 0; i < selected.size(); ++i) selectedIndex.insert(selected[i].path, i);
    QList<qsizetype> folders;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        if (selected[i].isFolder && !selected[i].isLink && !selected[i].path.contains(u'\\')) folders.append(i);
    }
    // Outermost first.
    std::sort(folders.begin(), folders.end(),
              [&](qsizetype a, qsizetype b) { return selected[a].path.size() < selected[b].path.size(); });
    QList<qsizetype> moved;
    for (qsizetype folder : folders) {
        const QString& folderPath = selected[folder].path;
        const QString prefix = folderPath + u'/';
        bool coveredAlready = false;
        for (qsizetype outer : moved) coveredAlready = coveredAlready || folderPath.startsWith(selected[outer].path + u'/');
        if (coveredAlready) continue;
        const QString destinationPrefix = relativeDestinations[folder] + u'/';
        bool consistent = true;
        for (const ArchiveEntry& entry : allEntries) {
            if (!entry.path.startsWith(prefix)) continue;
            const auto at = selectedIndex.constFind(entry.path);
            if (at == selectedIndex.constEnd() ||
                relativeDestinations[*at] != destinationPrefix + entry.path.mid(prefix.size())) {
                consistent = false;
                break;
            }
        }
        if (!consistent) continue;
        const QString source = temporaryFolder + u'/' + folderPath;
        const QString destination = destinationFolder + u'/' + relativeDestinations[folder];
        const QFileInfo sourceInfo(source);
        const QFileInfo destinationInfo(destination);
        if (!sourceInfo.isDir() || sourceInfo.isSymLink() || destinationInfo.exists() || destinationInfo.isSymLink()) {
            continue;
        }
        QDir().mkpath(destinationInfo.absolutePath());
        if (QDir().rename(source, destination)) moved.append(folder);
    }
    return moved;
}


}  // namespace

ExtractionPlan planExtraction(const ArchiveListing& listing, const QString& destinationFolder,
                              const ArchiveExtractOptions& options) {
    ExtractionPlan plan;
    plan.allEntries = listing.entries;
    plan.destinationFolder = destinationFolder;
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        const ArchiveEntry& entry = listing.entries[i];
        if (options.fileFilter && !options.fileFilter(entry)) continue;
        plan.selected.append(entry);
        plan.selectedIndices.append(i);
        std::optional<QString> transformed;
        if (options.pathTransform) transformed = options.pathTransform(entry);
        plan.relativeDestinations.append(transformed.value_or(entry.path));
    }
    return plan;
}

QString createExtractionFolder(const QString& archiveFile) {
    QTemporaryDir temporaryDir(QDir::tempPath() + QStringLiteral("/Halyx-") + QString::number(++extractionCounter) +
                               QStringLiteral("-XXXXXX"));
    if (!temporaryDir.isValid()) {
        throw ArchiveException(QStringLiteral("Could not create a temporary folder for extracting ") + archiveFile +
                               QStringLiteral(": ") + temporaryDir.errorString());
    }
    // Removed by hand, so that a failed removal is logged.
    temporaryDir.setAutoRemove(false);
    return normalizePath(temporaryDir.path());
}

void deleteExtractionFolder(const QString& folder) {
    try {
        deleteRecursively(folder, QFileInfo(folder).absolutePath());
    } catch (const std::exception& error) {
        Fimber::e(QStringLiteral("Error deleting temporary folder: ") + folder, error);
    }
}

QCoro::Task<QList<ArchiveExtractedFile>> moveExtractedEntries(ExtractionPlan plan, ArchiveExtractOptions options) {
    const QList<ArchiveEntry>& selected = plan.selected;
    const QStringList& relativeDestinations = plan.relativeDestinations;
    const QString temporaryFolder = plan.temporaryFolder;
    const QString destinationFolder = plan.destinationFolder;
    QList<ArchiveExtractedFile> extracted;
    QStringList movedOnTheirOwn;
    try {
        if (options.onPhaseChanged) options.onPhaseChanged(QStringLiteral("Moving into place"));
        auto listingExtracted = runInBackground([temporaryFolder] { return listExtractedTree(temporaryFolder); });
        const QSet<QString> extractedPaths = co_await listingExtracted;
        if (otherProgramsMayHoldFiles) {
            QStringList extractedFiles;
            for (const ArchiveEntry& entry : selected) {
                // A folder cannot be opened for writing, nor a link to one: waiting would only time out.
                if (!entry.isFolder && !entry.isLink) extractedFiles.append(temporaryFolder + u'/' + entry.path);
            }
            co_await waitForFilesToBeAccessible(extractedFiles);
        }

        const QList<qsizetype> movedFolders =
            moveWholeFolders(plan.allEntries, selected, relativeDestinations, temporaryFolder, destinationFolder);
        QStringList movedPrefixes;
        for (qsizetype folder : movedFolders) movedPrefixes.append(selected[folder].path + u'/');
        const auto movedWithFolder = [&](const ArchiveEntry& entry) {
            for (const QString& prefix : movedPrefixes) {
                if (entry.path.startsWith(prefix) || QStringView(prefix).chopped(1) == entry.path) return true;
            }
            return false;
        };

        for (qsizetype i = 0; i < selected.size(); ++i) {
            const ArchiveEntry& entry = selected[i];
            if (!movedFolders.isEmpty() && movedWithFolder(entry)) {
                const QString destination = destinationFolder + u'/' + relativeDestinations[i];
                // What the folder held when it was read moved with it.
                const auto arrived = [&]() {
                    if (entry.isFolder || extractedPaths.contains(entry.path)) return true;
                    const QFileInfo destinationInfo(destination);
                    return destinationInfo.exists() || destinationInfo.isSymLink();
                };
                if (arrived()) extracted.append(ArchiveExtractedFile{entry, destination});
                continue;
            }
            try {
                const QString source = temporaryFolder + u'/' + entry.path;
                const QString destination = destinationFolder + u'/' + relativeDestinations[i];
                const QFileInfo sourceInfo(source);
                // A link moves as itself, whether or not what it points to has moved already.
                const bool sourceIsLink = sourceInfo.isSymLink();
                const bool sourceIsFolder = !sourceIsLink && (entry.isFolder || sourceInfo.isDir());
                const bool sourceExists = sourceIsLink || sourceInfo.exists();
                if (source != destination && sourceExists && !sourceIsFolder) {
                    for (int attempt = 1;; ++attempt) {
                        try {
                            renameSafely(source, destination);
                            break;
                        } catch (const FileSystemException& error) {
                            if (attempt >= maxRenameAttempts) throw;
                            Fimber::w(QStringLiteral("Rename attempt %1 failed. Retrying...").arg(attempt), error);
                        }
                        co_await QCoro::sleepFor(renameRetryPause);
                    }
                } else if (!sourceIsFolder) {
                    Fimber::i(source +
                              QStringLiteral(" did not exist or was already in place (same as transformed path). Skipped."));
                }
                if (!sourceIsFolder) {
                    const QFileInfo destinationInfo(destination);
                    if (!destinationInfo.exists() && !destinationInfo.isSymLink()) continue;
                }
                extracted.append(ArchiveExtractedFile{entry, destination});
                // A file that moved inside a renamed folder is the file checked before the move;
                // one moved on its own is checked again where it is now.
                if (!entry.isFolder && !entry.isLink) movedOnTheirOwn.append(destination);
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                if (options.onError) options.onError(error, stackTraceOfException(error));
                throw;
            }
        }
    } catch (...) {
        deleteExtractionFolder(temporaryFolder);
        throw;
    }

    deleteExtractionFolder(temporaryFolder);
    try {
        if (otherProgramsMayHoldFiles) co_await waitForFilesToBeAccessible(movedOnTheirOwn);
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error waiting for files to be accessible after extraction."), error);
    }
    co_return extracted;
}
