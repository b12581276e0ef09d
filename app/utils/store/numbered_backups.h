#pragma once

// The numbered backups of one of Halyx's own files, kept beside it:
// "<name>_backup_<number>.bak", which packing replaces by "<name>_backup_<number>.7z".

#include "utils/state/provider_container.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class NumberedBackups {
public:
    // How many backups of one file are kept; older ones are removed once a newer one exists.
    static constexpr int kept = 5;

    // The backups of `file` (its folder and name).
    explicit NumberedBackups(QString file);

    QString backupFile(int number) const;
    QString backupArchiveFile(int number) const;

    // The lowest number that is free in both forms (a gap is filled first).
    int nextNumber() const;

    // Writes a new backup holding `bytes`, or a copy of the file when no bytes are given,
    // under the next number, then removes the backups beyond the newest `kept`. Returns the
    // new backup's path. Throws FileSystemException (DiskFullException on a full disk).
    QString create(const std::optional<QByteArray>& bytes = std::nullopt) const;

    // The newest modification time among the backups, packed or not; none without backups.
    std::optional<QDateTime> newestTime() const;

    // Removes all but the newest `kept` backups, by their modification time (`newest`, the
    // number just written, counts as the newest); both forms of a number go together. A backup
    // that cannot be removed is logged and left.
    void removeOldest(std::optional<int> newest = std::nullopt) const;

private:
    QString file_;
};

// Packs a fresh backup copy into an archive beside it and never fails (a failure is logged and
// the copy stays). The archive tool lies above the stores, so the application fills each of its
// containers with it (compression/compress_backup_file.h); without one a copy stays unpacked.
using BackupPacker = QCoro::Task<> (*)(QString backupFile);
extern const StateProvider<BackupPacker> backupPacker;
