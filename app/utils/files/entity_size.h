#pragma once

#include <QString>
#include <QtGlobal>

#include <stop_token>

// The size on disk of a file, or of a folder as the sum of the lengths of every file below it.
// A link given as `path` is followed; links below it are not (they add nothing, so a link loop
// ends). Read one entry after another; meant for a background thread.
//
// Throws FileSystemException when a folder cannot be listed, a file cannot be read (no read
// permission) or an entry vanishes during the walk, and
// when `path` is neither a file nor a folder. Throws HalyxException once `stop` is requested,
// so an abandoned walk of a large folder ends early.
qint64 fileSystemEntitySize(const QString& path, std::stop_token stop = {});
