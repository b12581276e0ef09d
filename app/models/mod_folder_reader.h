#pragma once

#include "models/mod_info.h"
#include "models/version_checker_info.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <optional>

// Reading what a mod folder says about itself: its descriptor (mod_info.json, or one of the
// disabled names the game does not see) and its version-checker file. Nothing here reports a
// failure to its caller: a folder that cannot be read gives none, with a log line.

// The descriptor names, in the order they are tried. Only the first is seen by the game; a
// variant with only a disabled one is "bricked" (ModVariant::hasNonBrickedModInfo).
inline constexpr std::array<const char*, 4> modInfoFileNames = {
    "mod_info.json", "mod_info.json.disabled", "mod_info.json.disabled-by-Halyx",
    "mod_info.json.disabled-by-ZULI"};

// The folder's file that points at its version-checker file.
inline constexpr const char* versionFilesCsvPath = "data/config/version/version_files.csv";

// The first existing descriptor file of the folder (absolute path), or none.
std::optional<QString> getModInfoFile(const QString& modFolder);

// The folder's descriptor as a ModInfo. The read waits for the process-wide limit of open
// files (withFileHandleLimit) and runs off the calling thread. None, logged at verbose level,
// when the folder has no descriptor or it cannot be read or mapped. A descriptor that is not
// valid UTF-8 is read as Windows-1252, with a warning.
QCoro::Task<std::optional<ModInfo>> getModInfo(QString modFolder);

// The same read on the calling thread, which waits for the disk: for work that already runs
// off the event loop and holds a slot of the open-file limit for its reads.
std::optional<ModInfo> readModInfoBlocking(const QString& modFolder);

// The version-checker file that the folder's version_files.csv names (second row, first
// field, relative to the folder); it need not exist. A name in another letter case than the
// file on disk finds that file. None when there is no version_files.csv, and, logged as an
// error, when it cannot be read or names no file; a path leading out of the mod folder is
// ignored with a warning.
std::optional<QString> getVersionFile(const QString& modFolder);

// The version-checker file's content, with modThreadId reduced to its digits and dots (none
// when nothing but zeros is left). None when the file does not exist, and, logged as an error,
// when it cannot be read or mapped. A file that is not valid UTF-8 is read as Windows-1252,
// with a warning.
std::optional<VersionCheckerInfo> getVersionCheckerInfo(const QString& file);
