#pragma once

#include "compression/archive_interface.h"
#include "mod_manager/install/batch_entry.h"
#include "models/mod_variant.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// Finds the mods in a batch's sources before anything is installed: whether a source can be
// installed at all, its mod_info.json files and what they say, and whether the first mod is
// already installed in that version. Made for one run and then dropped.
class BatchPreScanner {
public:
    static constexpr int maxConcurrentScans = 6;

    BatchPreScanner(std::shared_ptr<ArchiveInterface> archive, QList<ModVariant> installedVariants);

    // Scans every entry, at most six at once; `onScanned` hears of each entry when its scan ends.
    QCoro::Task<void> scanAll(QList<std::shared_ptr<BatchEntry>> entries,
                              std::function<void(const std::shared_ptr<BatchEntry>&)> onScanned);
    // Scans one entry; never throws: the outcome is the entry's status.
    QCoro::Task<void> scanArchive(std::shared_ptr<BatchEntry> entry);

private:
    std::shared_ptr<ArchiveInterface> archive_;
    QList<ModVariant> installedVariants_;
};

// Whether a listed path may hold a mod_info.json: it contains the name anywhere (any case) and
// its file name does not start with "." or "_" (hidden copies made by other systems).
bool isModInfoCandidate(const QString& path);
