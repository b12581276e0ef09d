#pragma once

// The steps every archive tool shares around its own extraction: choosing the entries and
// their destinations, a private temporary folder to extract into, and moving what arrived
// there into place.

#include "compression/archive_safety.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// One extraction: what the archive holds, which entries go where.
struct ExtractionPlan {
    // Every entry of the archive, chosen or not.
    QList<ArchiveEntry> allEntries;
    QList<ArchiveEntry> selected;
    // For each selected entry, its index in allEntries.
    QList<qsizetype> selectedIndices;
    // For each selected entry, its path below the destination.
    QStringList relativeDestinations;
    QString destinationFolder;
    // Where the tool extracted to; set once the folder exists.
    QString temporaryFolder;
};

// The entries the options choose and their destinations (the transformed path, else the
// entry's own).
ExtractionPlan planExtraction(const ArchiveListing& listing, const QString& destinationFolder,
                              const ArchiveExtractOptions& options);

// A new folder for one extraction inside the system's temporary folder, absolute and
// normalised. Throws ArchiveException when it cannot be made.
QString createExtractionFolder(const QString& archiveFile);
// Removes it with everything in it; a failure is logged, never thrown.
void deleteExtractionFolder(const QString& folder);

// Moves the selected entries, extracted below the plan's temporary folder, to their
// destinations (reporting the phase "Moving into place"), in listing order, and answers what
// arrived. The temporary folder is removed at the end, also when a move fails; a failed
// move is told to onError and propagates.
QCoro::Task<QList<ArchiveExtractedFile>> moveExtractedEntries(ExtractionPlan plan, ArchiveExtractOptions options);
