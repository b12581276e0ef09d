#pragma once

// The game's memory settings: the -Xmx and -Xms values in the text files its launchers read
// (the game folder's "vmparams", a launcher's ".vmparams", the Linux "starsector.sh"). Finding
// those files, reading the RAM they assign and rewriting only the values. Reads the disk;
// nothing here keeps state.

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// The value after "xmx" (any case) up to the next white space; it must begin with a digit, so
// prose such as "Xmx settings" is neither found nor rewritten. A value at the very end of a
// text, with no white space after it, is not found.
const QRegularExpression& maxRamInVmparamsRegex();
// The same for "xms".
const QRegularExpression& minRamInVmparamsRegex();

// The RAM of the text's first -Xmx value in MB, to the nearest whole number, as decimal text:
// the digits of the value (every other character dropped) read by its last letter: "g" times
// 1024, "t" times 1,048,576, "k" divided by 1024, no letter (bytes) divided by 1,048,576, any
// other ("m") as megabytes. None without a value, without digits, or with more than a whole
// number of megabytes holds.
std::optional<QString> getRamAmountFromVmparamsInMb(const QString& text);

// The text with every -Xmx and then every -Xms value replaced by the RAM to the nearest
// whole number followed by "m"; every other character stays. An -Xms value that runs on into
// an -Xmx option stays as it is.
QString replaceRamInVmparamsText(const QString& text, double ramInMb);

struct VmparamsScanStats {
    qint64 bytesRead = 0;
    int filesRead = 0;
};

// The vmparams-type files below `folder`: its files and those of its subfolders two levels
// down (never "mods", "saves" or ".git", never through a link), whose extension is ".txt",
// ".sh", ".bat", ".vmparams" or none, and whose whole text is valid UTF-8 holding an -Xmx
// value. In the order the system lists the folders. A folder that cannot be listed is logged
// and skipped.
QStringList scanForVmparamsFiles(const QString& folder, VmparamsScanStats* stats = nullptr);

struct VmparamsManagerState {
    // Absolute paths.
    QStringList allVmparamsFiles;
    QStringList selectedVmparamsFiles;
    // The RAM of the first selected file that has one.
    std::optional<QString> currentRamInMb;
    // The selected files assign more than one distinct RAM value.
    bool isRamMismatch = false;
    // By absolute path: every found or selected file; none when it has no readable value.
    QHash<QString, std::optional<QString>> ramInMbPerFile;

    bool operator==(const VmparamsManagerState&) const = default;
};

// The state for a game folder and the stored selection ("vmparamsFilePaths": paths relative
// to the game folder, or absolute). An empty selection means the default: the game folder's
// "vmparams" first when it exists, then every other found file; else every found file.
VmparamsManagerState buildVmparamsState(const std::optional<QString>& gameFolder, const QStringList& storedPaths,
                                        VmparamsScanStats* stats = nullptr);

// Rewrites the RAM of each file (see replaceRamInVmparamsText) through a temporary file
// renamed over it, keeping its permissions. A file that cannot be read as UTF-8, or that
// cannot be opened for writing (a read-only file stays read-only and unchanged), is
// left as it is and logged ("Error writing RAM to {path}"); the others go on. Returns the
// files that were rewritten.
QStringList changeRamInVmparamsFiles(const QStringList& files, double ramInMb);
