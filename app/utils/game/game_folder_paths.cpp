/*
 * Derives the places of the game's parts by joining fixed names onto a given folder, with the
 * platform argument choosing both the names and the path rules. Results are normalised except for
 * the core folder and the rules file. The later functions also ask the disk or the system: they
 * suggest a game folder and test a chosen one by looking for the executable derived here.
 */
#include "utils/game/game_folder_paths.h"

#include "utils/logging.h"
#include "utils/platform/platform.h"

#include <QFileInfo>

namespace {

bool isWindows(OsPlatform platform) { return platform == OsPlatform::windows; }

// Joins before normalising, so slashes in the fixed names are converted too: "C:\jre" with
// "bin/java.exe" gives "C:\jre\bin\java.exe".
QString normalizedChild(const QString& folder, const QString& relative, OsPlatform platform) {
    return normalizePath(joinPath(folder, relative, platform), platform);
}

const QString windowsFallbackGameFolder = QStringLiteral("C:/Program Files (x86)/Fractal Softworks/Starsector");

}  // namespace

QString generateGameCorePath(const QString& gameFolder, OsPlatform platform) {
    if (!isWindows(platform)) return gameFolder;
    return joinPath(gameFolder, QStringLiteral("starsector-core"), platform);
}

QString generateModsFolderPath(const QString& gameFolder, OsPlatform platform) {
    return normalizedChild(gameFolder, QStringLiteral("mods"), platform);
}

QString generateSavesFolderPath(const QString& gameFolder, OsPlatform platform) {
    return normalizedChild(gameFolder, QStringLiteral("saves"), platform);
}

QString getDefaultGameExecutable(const QString& gameFolder, OsPlatform platform) {
    return normalizedChild(gameFolder,
                           isWindows(platform) ? QStringLiteral("starsector.exe") : QStringLiteral("starsector.sh"),
                           platform);
}

bool isGameExecutableADirectory(OsPlatform) { return false; }

QString getJreDir(const QString& gameFolder, OsPlatform platform) {
    return normalizedChild(gameFolder, isWindows(platform) ? QStringLiteral("jre") : QStringLiteral("jre_linux"),
                           platform);
}

QString getJavaExecutable(const QString& jreFolder, OsPlatform platform) {
    return normalizedChild(jreFolder,
                           isWindows(platform) ? QStringLiteral("bin/java.exe") : QStringLiteral("bin/java"), platform);
}

// Goes through the core folder, so "C:\Game" gives "C:\Game\starsector-core\starsector.log" and
// "/g" on Linux gives "/g/starsector.log".
QString getLogPath(const QString& gameFolder, OsPlatform platform) {
    return normalizedChild(generateGameCorePath(gameFolder, platform), QStringLiteral("starsector.log"), platform);
}

std::optional<QString> getRulesCsvInModFolder(const QString& modFolder) {
    const QString rules = joinPath(modFolder, QStringLiteral("data/campaign/rules.csv"));
    if (QFileInfo(rules).isFile()) return rules;
    return std::nullopt;
}

std::optional<QString> defaultGamePath(Platform& system, OsPlatform platform) {
    try {
        const std::optional<QString> stored = system.registryGameFolder();
        // A stored folder counts only while it exists on disk; an empty or stale one falls through
        // to the fallback, as does a lookup that throws.
        if (stored && !stored->isEmpty() && QFileInfo(*stored).isDir()) return *stored;
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error reading registry: ") + QString::fromUtf8(error.what()), error);
    }
    if (isWindows(platform)) return windowsFallbackGameFolder;
    return std::nullopt;
}

std::optional<QString> defaultGamePath() { return defaultGamePath(Platform::instance()); }

bool validateGameRootFolderPath(const QString& path, OsPlatform platform) {
    // An empty folder would leave just the executable's name, which normalising places in the
    // working folder, so the test could succeed there by chance.
    if (path.isEmpty()) return false;
    try {
        return QFileInfo(getDefaultGameExecutable(path, platform)).isFile();
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error validating game folder path"), error);
        return false;
    }
}
