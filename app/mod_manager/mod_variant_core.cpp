/*
 * Switches a mod folder on or off by renaming its marker file between the active name and a
 * disabled one. Each change goes through renameFile, which refuses to replace an existing file and
 * reports failure by throwing. Single folders are handled by the brick and unbrick calls, which do
 * nothing when there is nothing to rename. Batches go through applyRenames, which undoes its
 * finished steps if a later one fails.
 */
#include "mod_manager/mod_variant_core.h"

#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

QString markerIn(const QString& folder, const char* name) { return QDir(folder).filePath(QLatin1String(name)); }

bool markerPathTaken(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link itself is tested too;
    // its name is taken all the same.
    return info.exists() || info.isSymLink();
}

}  // namespace

bool ModVariantCore::hasActiveMarker(const QString& modFolder) {
    return QFileInfo(markerIn(modFolder, activeMarker)).isFile();
}

std::optional<QString> ModVariantCore::firstWritableDisabledMarker(const QString& modFolder) {
    // One after the other: the first writable one wins, later ones are not even opened.
    for (const char* name : disabledMarkers) {
        const QString candidate = markerIn(modFolder, name);
        if (QFileInfo(candidate).isFile() && isWritable(candidate)) return candidate;
    }
    return std::nullopt;
}

void ModVariantCore::brickModInfoFile(const QString& modFolder, const QString& zuliId) {
    const QString active = markerIn(modFolder, activeMarker);
    if (!QFileInfo(active).isFile()) {
        Fimber::i(QStringLiteral("Nothing to disable for '") + zuliId + QStringLiteral("': no mod_info.json in '") +
                  QFileInfo(modFolder).absoluteFilePath() + QStringLiteral("'. It's probably already disabled."));
        return;
    }
    // Throws if a file with the disabled name is already there, leaving the active marker in
    // place.
    renameFile(active, markerIn(modFolder, disabledMarker));
    Fimber::i(QStringLiteral("Disabled '") + zuliId + QStringLiteral("': renamed to 'mod_info.json.disabled'."));
}

void ModVariantCore::unbrickModInfoFile(const ModVariant& variant) {
    // The flag comes from the variant as it was read; the second test asks the disk, which may
    // have changed since.
    if (variant.hasNonBrickedModInfo || hasActiveMarker(variant.modFolder)) return;
    const std::optional<QString> candidate = firstWritableDisabledMarker(variant.modFolder);
    if (!candidate) return;
    renameFile(*candidate, markerIn(variant.modFolder, activeMarker));
    Fimber::i(QStringLiteral("Re-enabled ") + variant.zuliId() + QStringLiteral(": renamed ") +
              QFileInfo(*candidate).fileName() + QStringLiteral(" to mod_info.json."));
}

// With three renames of which the third fails, the second is undone, then the first, and the
// third's exception reaches the caller.
void ModVariantCore::applyRenames(const QList<MarkerRename>& renames) {
    QList<MarkerRename> applied;
    for (const MarkerRename& rename : renames) {
        try {
            renameFile(rename.from, rename.to);
        } catch (...) {
            // Kept before the rollback so that the caller receives this failure, whatever happens
            // while undoing.
            const std::exception_ptr failure = std::current_exception();
            Fimber::e(QStringLiteral("Renaming ") + rename.from + QStringLiteral(" to ") +
                          QFileInfo(rename.to).fileName() + QStringLiteral(" failed; undoing ") +
                          QString::number(applied.size()) + QStringLiteral(" earlier renames."),
                      failure);
            rollBackRenames(applied);
            std::rethrow_exception(failure);
        }
        Fimber::i(QStringLiteral("Renamed ") + QFileInfo(rename.from).fileName() + QStringLiteral(" to ") +
                  QFileInfo(rename.to).fileName() + QStringLiteral(" for '") + rename.label + QStringLiteral("'."));
        // Recorded only after success, so the rollback never touches the rename that failed.
        applied.append(rename);
    }
}

void ModVariantCore::rollBackRenames(const QList<MarkerRename>& applied) {
    // Newest first, because a later rename may have taken a name that an earlier one freed: after
    // a to b and c to a, a must be vacated before b can return.
    for (auto it = applied.crbegin(); it != applied.crend(); ++it) {
        try {
            renameFile(it->to, it->from);
        } catch (...) {
            // A failed undo is logged and not thrown, so the remaining renames are still undone.
            Fimber::e(QStringLiteral("Could not undo the rename of ") + it->from + QStringLiteral(" to ") + it->to,
                      std::current_exception());
        }
    }
}

void ModVariantCore::renameFile(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the kernel check and rename in one step, failing with EEXIST if the
    // target exists.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return;
    // Saved at once, since later calls may overwrite errno.
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without no-replace renames: look first, then rename.
        if (markerPathTaken(to)) {
            // Plain rename would silently replace the target, so a taken name is reported with the
            // same error the kernel would give.
            error = EEXIST;
        } else if (::rename(source.constData(), target.constData()) == 0) {
            return;
        } else {
            error = errno;
        }
    }
    if (error == EEXIST) {
        // This exception carries the target path, the file in the way; the general one below
        // carries the source.
        throw FileSystemException(QStringLiteral("Will not replace the existing file '") + QFileInfo(to).fileName() +
                                      QStringLiteral("'."),
                                  to, error);
    }
    throw FileSystemException(QStringLiteral("Renaming to '") + QFileInfo(to).fileName() +
                                  QStringLiteral("' failed: ") + QString::fromLocal8Bit(std::strerror(error)),
                              from, error);
}
