/*
 * Keeps a bounded set of numbered copies beside one file, with the folder itself as the only
 * record: no counter or index is stored, so each listing and each search for a free number looks
 * at the disk again. Creating a backup takes a free number, writes the copy, and only then prunes,
 * so a write that throws leaves the older backups in place. Pruning and the newest time share one
 * listing, which merges the packed and unpacked forms of a number.
 */
#include "utils/store/numbered_backups.h"

#include "utils/store/atomic_write.h"
#include "utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

const StateProvider<BackupPacker> backupPacker(QStringLiteral("backupPacker"), nullptr);

namespace {

struct Backup {
    int number = 0;
    QDateTime modified;
    QStringList paths;
};

// Every backup of the file, each number once with the newest time of its forms.
std::vector<Backup> listBackups(const QString& file) {
    const QFileInfo info(file);
    // Escaped, since a dot in the file's name would otherwise match any character. The anchors
    // keep out longer names such as "a.json_backup_2.bak.tmp".
    const QRegularExpression backupName(QStringLiteral("^") + QRegularExpression::escape(info.fileName()) +
                                        QStringLiteral("_backup_(\\d+)\\.(bak|7z)$"));
    std::map<int, Backup> byNumber;
    for (const QFileInfo& entry : info.dir().entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = backupName.match(entry.fileName());
        if (!match.hasMatch()) continue;
        // The pattern accepts digit runs too long for an int. Such a file is left out here, so
        // pruning never touches it.
        bool ok = false;
        const int number = match.captured(1).toInt(&ok);
        if (!ok) continue;
        Backup& backup = byNumber[number];
        backup.number = number;
        backup.paths.append(entry.absoluteFilePath());
        const QDateTime modified = entry.lastModified();
        if (!backup.modified.isValid() || modified > backup.modified) backup.modified = modified;
    }
    std::vector<Backup> backups;
    for (auto& [number, backup] : byNumber) backups.push_back(std::move(backup));
    return backups;
}

}  // namespace

NumberedBackups::NumberedBackups(QString file) : file_(std::move(file)) {}

QString NumberedBackups::backupFile(int number) const { return file_ + QStringLiteral("_backup_%1.bak").arg(number); }

QString NumberedBackups::backupArchiveFile(int number) const {
    return file_ + QStringLiteral("_backup_%1.7z").arg(number);
}

int NumberedBackups::nextNumber() const {
    int number = 1;
    while (QFileInfo::exists(backupFile(number)) || QFileInfo::exists(backupArchiveFile(number))) ++number;
    return number;
}

QString NumberedBackups::create(const std::optional<QByteArray>& bytes) const {
    // Picked and written without a pause in between, so two backups never take one number.
    const int number = nextNumber();
    const QString backup = backupFile(number);
    if (bytes) {
        writeFileAtomically(backup, *bytes);
    } else {
        copyFileAtomically(file_, backup);
    }
    removeOldest(number);
    return backup;
}

std::optional<QDateTime> NumberedBackups::newestTime() const {
    std::optional<QDateTime> newest;
    for (const Backup& backup : listBackups(file_)) {
        if (!newest || backup.modified > *newest) newest = backup.modified;
    }
    return newest;
}

void NumberedBackups::removeOldest(std::optional<int> newest) const {
    std::vector<Backup> backups = listBackups(file_);
    if (backups.size() <= static_cast<std::size_t>(kept)) return;
    // Newest first. Numbers are reused, so only the time tells the age, and the clock of the
    // file system may give two backups one time: the one just made goes first in any case.
    std::stable_sort(backups.begin(), backups.end(), [newest](const Backup& a, const Backup& b) {
        // Without `newest` both comparisons are false, so the time alone decides.
        if ((a.number == newest) != (b.number == newest)) return a.number == newest;
        return a.modified > b.modified;
    });
    // With seven backups, indexes 5 and 6 are removed, each with all its paths.
    for (std::size_t i = kept; i < backups.size(); ++i) {
        for (const QString& path : backups[i].paths) {
            if (QFile::remove(path)) {
                Fimber::i(QStringLiteral("Removed old backup ") + path);
            } else if (QFileInfo::exists(path)) {
                // A file that vanished in the meantime also fails to be removed, but needs no
                // warning.
                Fimber::w(QStringLiteral("Could not remove old backup ") + path);
            }
        }
    }
}
