#pragma once

#include "compression/archive_interface.h"
#include "utils/logging.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Where a mod is installed from: an archive or a plain folder. Both give chosen files as files
// on disk (to read a mod_info.json) and create chosen files below a destination (to install
// one mod).

// One file of a source.
struct SourcedFile {
    // The file as the source names it: an entry path of an archive, or the file in the folder.
    QString sourceFile;
    // The file on disk that holds the content.
    QString diskFile;
    // The path that identifies the file within the source.
    QString relativePath;

    bool operator==(const SourcedFile&) const = default;
};

// Files that were not installed where they were expected.
class ModInstallValidationException : public HalyxException {
public:
    explicit ModInstallValidationException(QStringList missingFiles);
    const QStringList& missingFiles() const { return missingFiles_; }

private:
    QStringList missingFiles_;
};

// What creating files takes besides the destination: all given by the caller.
struct ModInstallCallbacks {
    std::function<bool(const QString& path)> fileFilter;
    std::function<QString(const QString& path)> pathTransform;
    std::function<void(std::exception_ptr error, const std::optional<StackTrace>& stackTrace)> onError;
    std::function<void(const QString& phase)> onPhaseChanged;
    std::function<void(int done, int total)> onProgress;
};

class ModInstallSource {
public:
    explicit ModInstallSource(QString entity) : entity_(std::move(entity)) {}
    virtual ~ModInstallSource() = default;

    // The archive file or the folder.
    const QString& entity() const { return entity_; }

    // The given paths (as the source lists them) as files on disk, for those that exist, in the
    // source's order. What has to be copied out of the source goes below `scratchFolder`, which
    // the caller owns and removes.
    virtual QCoro::Task<QList<SourcedFile>> getActualFiles(QStringList paths, std::shared_ptr<ArchiveInterface> archive,
                                                           QString scratchFolder) = 0;
    // Creates the files the filter accepts below `destination`, each at its transformed path.
    // Failures go to onError, then propagate.
    virtual QCoro::Task<QList<SourcedFile>> createFilesAtDestination(QString destination,
                                                                     std::shared_ptr<ArchiveInterface> archive,
                                                                     ModInstallCallbacks callbacks) = 0;

private:
    QString entity_;
};

class ArchiveModInstallSource final : public ModInstallSource {
public:
    using ModInstallSource::ModInstallSource;
    // Extracts the wanted entries below the scratch folder.
    QCoro::Task<QList<SourcedFile>> getActualFiles(QStringList paths, std::shared_ptr<ArchiveInterface> archive,
                                                   QString scratchFolder) override;
    // Entries that the filter accepts but that did not arrive are reported to onError as one
    // ModInstallValidationException; the operation itself does not fail for them.
    QCoro::Task<QList<SourcedFile>> createFilesAtDestination(QString destination,
                                                             std::shared_ptr<ArchiveInterface> archive,
                                                             ModInstallCallbacks callbacks) override;
};

class DirectoryModInstallSource final : public ModInstallSource {
public:
    using ModInstallSource::ModInstallSource;
    // The paths of all plain files below the folder (the folder's path, "/", the path within).
    QCoro::Task<QStringList> listFilePaths();
    // The files where they lie; nothing is copied.
    QCoro::Task<QList<SourcedFile>> getActualFiles(QStringList paths, std::shared_ptr<ArchiveInterface> archive,
                                                   QString scratchFolder) override;
    // Copies the chosen files, replacing files already there. A transformed path that would
    // leave the destination is refused.
    QCoro::Task<QList<SourcedFile>> createFilesAtDestination(QString destination,
                                                             std::shared_ptr<ArchiveInterface> archive,
                                                             ModInstallCallbacks callbacks) override;
};

// The text of an exception for users and logs.
QString exceptionText(const std::exception_ptr& error);
