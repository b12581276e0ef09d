#pragma once

#include "utils/files/file_path.h"

#include <QString>

#include <optional>

class Platform;

// Where the game keeps its parts, derived from the game folder the user chose. Pure text
// derivations unless a comment says the disk is read; each takes the platform whose layout
// it gives (the one Halyx runs on by default).
//
// Windows: core data in "starsector-core", "starsector.exe", the runtime in "jre", the log in
// the core folder. Linux: core data in the game folder itself, "starsector.sh", the runtime
// in "jre_linux", the log in the game folder.

// The core data folder: joined as written, not normalised (on Linux the game folder itself).
QString generateGameCorePath(const QString& gameFolder, OsPlatform platform = currentPlatform());
QString generateModsFolderPath(const QString& gameFolder, OsPlatform platform = currentPlatform());
QString generateSavesFolderPath(const QString& gameFolder, OsPlatform platform = currentPlatform());
QString getDefaultGameExecutable(const QString& gameFolder, OsPlatform platform = currentPlatform());
// The game's executable is a file, so a custom executable is tested as an existing file.
bool isGameExecutableADirectory(OsPlatform platform = currentPlatform());
// The game's own Java runtime folder.
QString getJreDir(const QString& gameFolder, OsPlatform platform = currentPlatform());
// The java program of a Java runtime folder.
QString getJavaExecutable(const QString& jreFolder, OsPlatform platform = currentPlatform());
QString getLogPath(const QString& gameFolder, OsPlatform platform = currentPlatform());

// The mod's "data/campaign/rules.csv" when it exists (reads the disk).
std::optional<QString> getRulesCsvInModFolder(const QString& modFolder);

// The suggested game folder: the folder the platform's settings name (the registry on
// Windows) when it exists; otherwise on Windows the usual install folder, whether it exists
// or not, and on Linux none. A failed lookup is logged as a warning.
std::optional<QString> defaultGamePath(Platform& system, OsPlatform platform = currentPlatform());
std::optional<QString> defaultGamePath();

// Whether the text names a game folder: the game's executable exists in it (reads the disk).
bool validateGameRootFolderPath(const QString& path, OsPlatform platform = currentPlatform());
