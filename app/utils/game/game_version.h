#pragma once

#include "utils/files/file_system_exception.h"
#include "utils/logging.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The installed game's version. The game publishes it in no plain file, so it is read from
// the launcher class inside the game's program archive, or else from the game's log.

// 7-Zip failed on the game's archive, or its launcher class ends inside the version text.
class GameVersionException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// Reads the version from "starfarer_obf.jar" in the game's core folder, through the 7-Zip
// program (the platform's, unless one is given). None when the archive has no launcher class
// or the class names no version. Throws FileSystemException ("<jar> not found.") when the
// archive is missing, and GameVersionException when 7-Zip fails or the version text runs to
// the end of the class.
QCoro::Task<std::optional<QString>> getStarsectorVersionFromObf(QString gameCoreFolder,
                                                                QString sevenZipProgram = {});

// "<jar> not found." for a core folder without "starfarer_obf.jar", made without a throw (a copy
// of the game folder may lack it); none when the jar is there.
std::optional<FileSystemException> missingObfJar(const QString& gameCoreFolder);

// Reads the version from the first launch line ("Starting Starsector <version> launcher") of
// the game's log. None when no line names it; throws FileSystemException when the log cannot
// be read.
QCoro::Task<std::optional<QString>> readStarsectorVersionFromLog(QString gameFolder);

// The same reading, with its failure as a value: a game that was never started has no log, and
// that is no reason for a throw. The log is read off the calling thread.
struct GameLogVersion {
    std::optional<QString> version;
    std::optional<FileSystemException> failure;
};
QCoro::Task<GameLogVersion> lookUpStarsectorVersionInLog(QString gameFolder);

// The version in the text of the launcher class: after "Starting Starsector ", from the first
// digit or full stop up to the first character that is not a letter, digit, "." or "-".
// Throws GameVersionException when no such character ends it.
std::optional<QString> findStarsectorVersionInLauncherClass(const QString& classText);
