/*
 * Finds out for each source of a batch which mods it holds, or why it cannot be installed. scanAll
 * keeps several scans going at a time; each lists the source's paths, keeps those that may be
 * descriptors, gets them as files on disk and parses them. The outcome is written into the shared
 * entry: a scan result with its install source, or a failed status with a message. Installed
 * versions are compared with the list given at construction, so mods installed later do not show
 * in it.
 */
#include "mod_manager/install/batch_pre_scanner.h"

#include "compression/archive_file_names.h"
#include "l10n/app_localizations.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <vector>

namespace {

// For failures that are an answer about the source itself: `error` is left untouched, unlike in
// the catch-all of scanArchive, which also stores the exception.
void failEntry(BatchEntry& entry, const QString& message) {
    entry.status = BatchEntryStatus::failed;
    entry.errorMessage = message;
}

QString lastSegment(const QString& path) {
    // Both slashes separate, whatever the platform: `Mod\data/x.json` gives `x.json`.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList segments = path.split(separators);
    return segments.isEmpty() ? path : segments.last();
}

}  // namespace

bool isModInfoCandidate(const QString& path) {
    // The whole path is searched, so `Mod/mod_info.json.bak` passes as well, while
    // `Mod/._mod_info.json` falls to the check of its last segment. A wrong guess costs little: a
    // file that does not parse is skipped by the scan.
    if (!path.contains(QLatin1String("mod_info.json"), Qt::CaseInsensitive)) return false;
    const QString name = lastSegment(path);
    return !name.startsWith(u'.') && !name.startsWith(u'_');
}

BatchPreScanner::BatchPreScanner(std::shared_ptr<ArchiveInterface> archive, QList<ModVariant> installedVariants)
    : archive_(std::move(archive)), installedVariants_(std::move(installedVariants)) {}

QCoro::Task<void> BatchPreScanner::scanAll(QList<std::shared_ptr<BatchEntry>> entries,
                                           std::function<void(const std::shared_ptr<BatchEntry>&)> onScanned) {
    QList<std::shared_ptr<BatchEntry>> queue = entries;
    // runOne holds references to `running` and `slotFreed`, which live in this coroutine, so
    // scanAll must not end before `running` is back at 0.
    int running = 0;
    Completer<> slotFreed;
    const auto runOne = [this, &running, &slotFreed, &onScanned](std::shared_ptr<BatchEntry> entry) -> QCoro::Task<void> {
        // Relies on scanArchive not throwing: an exception here would skip the decrement, and the
        // loop below would wait for a slot that is never given back.
        co_await scanArchive(entry);
        if (onScanned) onScanned(entry);
        --running;
        slotFreed.complete();
    };
    std::vector<QCoro::Task<void>> tasks;
    // With 8 entries, six scans start and the other two follow as slots come free; the queue is
    // then empty, but the loop goes on until the last scan has ended.
    while (!queue.isEmpty() || running > 0) {
        while (!queue.isEmpty() && running < maxConcurrentScans) {
            ++running;
            tasks.push_back(runOne(queue.takeFirst()));
        }
        if (running > 0) {
            // Each wait needs a fresh completer, since the previous one may already be completed
            // and would not hold the loop back.
            slotFreed = Completer<>();
            if (running > 0) {
                auto freed = slotFreed.future();
                co_await freed;
            }
        }
    }
}

QCoro::Task<void> BatchPreScanner::scanArchive(std::shared_ptr<BatchEntry> entry) {
    entry->status = BatchEntryStatus::scanning;
    const QString source = entry->source;
    try {
        const QFileInfo info(source);
        std::shared_ptr<ModInstallSource> installSource;
        QStringList filePaths;
        if (info.isDir()) {
            auto directory = std::make_shared<DirectoryModInstallSource>(source);
            auto listing = directory->listFilePaths();
            filePaths = co_await listing;
            installSource = directory;
        } else if (info.isFile()) {
            // Checked before the archive tool is asked, so that a file of another kind gets its
            // own message instead of a listing error.
            if (!hasArchiveFileEnding(source)) {
                failEntry(*entry, appText("install.scan.notArchive"_msg));
                co_return;
            }
            auto listing = archive_->listFiles(source);
            const QList<ArchiveEntry> archiveEntries = co_await listing;
            for (const ArchiveEntry& archiveEntry : archiveEntries) filePaths.append(archiveEntry.path);
            installSource = std::make_shared<ArchiveModInstallSource>(source);
        } else {
            failEntry(*entry, appText("install.scan.sourceMissing"_msg));
            co_return;
        }

        QStringList candidates;
        for (const QString& path : filePaths) {
            if (isModInfoCandidate(path)) candidates.append(path);
        }
        if (candidates.isEmpty()) {
            failEntry(*entry, appText("install.scan.noModInfo"_msg));
            co_return;
        }

        // The copies of an archive's descriptors live only as long as this scan, whichever way
        // it ends: the folder goes with the scan.
        const QTemporaryDir scratch;
        if (!scratch.isValid()) {
            throw FileSystemException(QStringLiteral("Could not create a temporary folder: ") + scratch.errorString(),
                                      scratch.path());
        }
        auto gettingFiles = installSource->getActualFiles(candidates, archive_, scratch.path());
        const QList<SourcedFile> files = co_await gettingFiles;
        QList<ExtractedModInfo> mods;
        for (const SourcedFile& file : files) {
            // One unreadable descriptor does not fail the source: with three files of which one
            // does not parse, the two others are still offered.
            try {
                const QString text = readAsStringSyncAllowingMalformed(file.diskFile);
                const ModInfo modInfo = ModInfo::fromJson(parseStarsectorJson(text));
                mods.append(ExtractedModInfo{file, modInfo});
            } catch (const std::exception& error) {
                Fimber::w(QStringLiteral("Failed to parse mod_info.json from ") + file.sourceFile +
                          QStringLiteral(": ") + QString::fromUtf8(error.what()));
            }
        }
        // A descriptor that never arrived was not unreadable: its name could not be passed back
        // to the archive tool (a line break, bytes of an old code page).
        QStringList notExtracted;
        if (info.isFile()) {
            // Starts with all candidates and strikes out one for each file that arrived, so three
            // candidates and two files leave one. This needs `sourceFile` to be spelled exactly as
            // the path was listed.
            notExtracted = candidates;
            for (const SourcedFile& file : files) notExtracted.removeOne(file.sourceFile);
        }
        for (const QString& path : notExtracted) {
            Fimber::w(QStringLiteral("Could not extract ") + path + QStringLiteral(" from ") + source);
        }
        if (mods.isEmpty()) {
            // Reached only when no descriptor could be read. A missing one takes precedence in the
            // message, even if others arrived and failed to parse; next to a readable mod it is
            // just logged.
            failEntry(*entry, notExtracted.isEmpty() ? appText("install.scan.unparsable"_msg)
                                                     : appText("install.scan.notExtracted"_msg).arg(notExtracted.first()));
            co_return;
        }

        ScannedArchive scanned;
        scanned.modInfo = mods.first().modInfo;
        // Only the first mod is compared with the installed ones; for a source with several, the
        // result says nothing about the rest.
        scanned.existingVariant = getModVariantForModInfo(scanned.modInfo, installedVariants_);
        scanned.hasMultipleMods = mods.size() >= 2;
        scanned.mods = mods;
        scanned.filePaths = filePaths;
        entry->status = BatchEntryStatus::scanned;
        entry->installSource = installSource;
        entry->scanResult = std::move(scanned);
    } catch (...) {
        // Takes in everything thrown by listing, extracting or the temporary folder, so the entry
        // ends as failed and scanAll gets its slot back.
        const std::exception_ptr error = std::current_exception();
        Fimber::e(QStringLiteral("Error scanning source ") + source, error, stackTraceOfException(error));
        entry->status = BatchEntryStatus::failed;
        entry->error = error;
        entry->errorMessage = exceptionText(error);
    }
}
