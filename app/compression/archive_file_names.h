#pragma once

#include <QString>
#include <QStringList>

// The file endings of the archive formats the installer takes: ".zip", ".7z", ".rar", ".tar",
// ".gz", ".bz2". Whatever picks files to install (a drop, a batch) asks here, so that every
// way in accepts the same archives.
const QStringList& archiveFileEndings();

// Whether the name ends in one of archiveFileEndings, in any letter case.
bool hasArchiveFileEnding(const QString& name);
