/*
 * Reads and copies the files of a mod from an archive or a folder, and turns exceptions into text.
 * Both sources answer with SourcedFile entries that tie a name in the source to a file on disk. To
 * create files, they ask the caller's fileFilter which paths to take and pathTransform where these
 * go below the destination. The archive source leaves the writing to the ArchiveInterface and
 * compares the outcome with its listing, while the folder source plans its copies first and then
 * runs them in the background.
 */
#include "mod_manager/install/mod_install_source.h"

#include "compression/archive_safety.h"
#include "l10n/app_localizations.h"
#include "utils/store/atomic_write.h"
#include "utils/files/file_system_exception.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QString missingFilesText(const QStringList& missingFiles) {
    return QStringLiteral("Missing files:\n") + missingFiles.join(u'\n');
}

// Plain files only: no folders, no links (a link could copy what lies outside the folder).
QStringList listPlainFiles(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info = it.fileInfo();
        // QDir::Files still lets links to files through, so they are sorted out here.
        if (info.isSymLink() || !info.isFile()) continue;
        files.append(file);
    }
    // QDirIterator promises no order; sorting gives the copies and their progress the same order
    // on each run.
    files.sort();
    return files;
}

void copyReplacing(const QString& from, const QString& to) {
    const QString parent = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(parent)) {
        throw FileSystemException(QStringLiteral("Could not create folder ") + parent, parent);
    }
    // Every write checked: a full disk fails the install instead of leaving empty files.
    copyFileAtomically(from, to);
}

}  // namespace

// The base class is initialised before missingFiles_, so the text is built before the list is
// moved away.
ModInstallValidationException::ModInstallValidationException(QStringList missingFiles)
    : HalyxException(missingFilesText(missingFiles)), missingFiles_(std::move(missingFiles)) {}

QString exceptionText(const std::exception_ptr& error) {
    // std::rethrow_exception must not be given a null pointer, so no error yields an empty text.
    if (!error) return {};
    try {
        // Rethrowing is how the type of a stored exception is found. Handlers are tried from top
        // to bottom, so a full disk gets its own text before the general handlers can take it.
        std::rethrow_exception(error);
    } catch (const DiskFullException& full) {
        return appText("install.error.diskFull"_msg).arg(full.folder());
    } catch (const HalyxException& halyxError) {
        return halyxError.message();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// ---- Archive -------------------------------------------------------------------------------------

QCoro::Task<QList<SourcedFile>> ArchiveModInstallSource::getActualFiles(QStringList paths,
                                                                        std::shared_ptr<ArchiveInterface> archive,
                                                                        QString scratchFolder) {
    const QSet<QString> wanted(paths.begin(), paths.end());
    ArchiveExtractOptions options;
    // Paths must match exactly as the archive names its entries. A wanted path that matches none
    // is passed over here without an error.
    options.fileFilter = [wanted](const ArchiveEntry& entry) { return !entry.isFolder && wanted.contains(entry.path); };
    auto extraction = archive->extractEntriesInArchive(entity(), scratchFolder, std::move(options));
    const QList<ArchiveExtractedFile> extracted = co_await extraction;
    QList<SourcedFile> files;
    for (const ArchiveExtractedFile& file : extracted) {
        files.append(SourcedFile{file.entry.path, file.destinationFile, file.entry.path});
    }
    co_return files;
}

QCoro::Task<QList<SourcedFile>> ArchiveModInstallSource::createFilesAtDestination(
    QString destination, std::shared_ptr<ArchiveInterface> archive, ModInstallCallbacks callbacks) {
    // The listing comes first to learn which paths should arrive. The same filter then drives the
    // extraction, so the two can be compared.
    auto listing = archive->listFiles(entity());
    const QList<ArchiveEntry> entries = co_await listing;
    QStringList expected;
    for (const ArchiveEntry& entry : entries) {
        if (callbacks.fileFilter(entry.path)) expected.append(entry.path);
    }
    ArchiveExtractOptions options;
    options.fileFilter = [filter = callbacks.fileFilter](const ArchiveEntry& entry) { return filter(entry.path); };
    options.pathTransform = [transform = callbacks.pathTransform](const ArchiveEntry& entry) {
        return std::optional<QString>(transform(entry.path));
    };
    options.onError = callbacks.onError;
    options.onProgress = callbacks.onProgress;
    options.onPhaseChanged = callbacks.onPhaseChanged;
    auto extraction = archive->extractEntriesInArchive(entity(), destination, std::move(options));
    const QList<ArchiveExtractedFile> extracted = co_await extraction;

    QList<SourcedFile> files;
    QSet<QString> arrived;
    for (const ArchiveExtractedFile& file : extracted) {
        files.append(SourcedFile{file.entry.path, file.destinationFile, file.entry.path});
        arrived.insert(file.entry.path);
    }
    QStringList missing;
    for (const QString& path : expected) {
        if (!arrived.contains(path)) missing.append(path);
    }
    // The caller still gets the files that did arrive. ModInstaller::installMod collects this
    // error and fails the install on it.
    if (!missing.isEmpty() && callbacks.onError) {
        callbacks.onError(std::make_exception_ptr(ModInstallValidationException(missing)), std::nullopt);
    }
    co_return files;
}

// ---- Folder --------------------------------------------------------------------------------------

QCoro::Task<QStringList> DirectoryModInstallSource::listFilePaths() {
    // Copied out, so the background work does not reach into this object.
    const QString folder = entity();
    auto listing = runInBackground([folder] { return listPlainFiles(folder); });
    QStringList files = co_await listing;
    co_return files;
}

QCoro::Task<QList<SourcedFile>> DirectoryModInstallSource::getActualFiles(QStringList paths,
                                                                          std::shared_ptr<ArchiveInterface>, QString) {
    QList<SourcedFile> files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A path that is gone or names a folder is left out. The name in the source is the disk
        // path already, so all three fields are equal here, relativePath included.
        if (info.isFile()) files.append(SourcedFile{path, path, path});
    }
    co_return files;
}

QCoro::Task<QList<SourcedFile>> DirectoryModInstallSource::createFilesAtDestination(QString destination,
                                                                                    std::shared_ptr<ArchiveInterface>,
                                                                                    ModInstallCallbacks callbacks) {
    QList<SourcedFile> created;
    try {
        auto listing = listFilePaths();
        const QStringList listed = co_await listing;
        struct Copy {
            QString from;
            QString to;
            QString relativePath;
        };
        // All targets are worked out and checked before the first copy, so a refused path stops
        // the operation with nothing written.
        QList<Copy> copies;
        const QString prefix = entity() + u'/';
        for (const QString& file : listed) {
            if (!callbacks.fileFilter(file)) continue;
            const QString transformed = callbacks.pathTransform(file);
            if (!staysInsideFolder(transformed)) {
                throw FileSystemException(QStringLiteral("Refusing to copy ") + file + QStringLiteral(" to \"") +
                                              transformed + QStringLiteral("\": outside the destination."),
                                          file);
            }
            QString relative = file;
            // For the folder /d/Mod, /d/Mod/data/a.csv becomes data/a.csv.
            if (const qsizetype at = relative.indexOf(prefix); at >= 0) relative.remove(at, prefix.size());
            copies.append(Copy{file, destination + u'/' + transformed, relative});
        }
        const int total = static_cast<int>(copies.size());
        // Copied off the event loop in slices, so progress still arrives while a big mod copies.
        constexpr qsizetype sliceSize = 200;
        for (qsizetype start = 0; start < copies.size(); start += sliceSize) {
            // With 450 files the slices hold 200, 200 and 50, as mid() stops at the end of the
            // list.
            const QList<Copy> slice = copies.mid(start, sliceSize);
            auto copying = runInBackground([slice] {
                for (const Copy& copy : slice) copyReplacing(copy.from, copy.to);
            });
            co_await copying;
            // Runs once the whole slice is copied, so created holds no file of a slice that
            // failed. The count goes on across slices: the first file of the second one reports
            // 200 + 0 + 1 = 201.
            for (qsizetype i = 0; i < slice.size(); ++i) {
                created.append(SourcedFile{slice[i].from, slice[i].to, slice[i].relativePath});
                if (callbacks.onProgress) callbacks.onProgress(static_cast<int>(start + i + 1), total);
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (callbacks.onError) callbacks.onError(error, stackTraceOfException(error));
        throw;
    }
    co_return created;
}
