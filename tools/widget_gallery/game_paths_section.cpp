// The game paths panel over a made-up game folder in a temporary folder: the gallery's own
// configuration folder lies there too, so looking at the panel never touches the user's settings.

#include "gallery_sections.h"

#include "halyx/settings/settings.h"
#include "halyx/settings/settings_file_manager.h"
#include "halyx/settings/ui/game_paths_widget.h"
#include "utils/constants.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void galleryWriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

QTemporaryDir& galleryFolder() {
    static QTemporaryDir folder;
    return folder;
}

}  // namespace

void prepareGamePathsSection() {
    const QTemporaryDir& folder = galleryFolder();
    const QString game = folder.path() + QStringLiteral("/Starsector");
    galleryWriteFile(game + QStringLiteral("/starsector.sh"), "#!/bin/sh\n");
    // The memory settings the launch preview shows: two files that disagree.
    galleryWriteFile(game + QStringLiteral("/vmparams"), "java.exe -Xms2048m -Xmx2048m -Xss2048k -classpath a.jar Main\n");
    galleryWriteFile(game + QStringLiteral("/starsector-core/fr.vmparams"), "-Xms4g -Xmx4g -Xss2048k\n");
    QDir().mkpath(game + QStringLiteral("/mods"));
    const QString config = folder.path() + QStringLiteral("/config");
    QDir().mkpath(config);
    Constants::setConfigDataFolderPath(config);

    Settings settings;
    settings.gameDir = game;
    settings.gameCoreDir = game;
    settings.modsDir = game + QStringLiteral("/mods");
    // One override on whose folder is missing, to show the warning.
    settings.useCustomSavesPath = true;
    settings.customSavesPath = folder.path() + QStringLiteral("/old saves");
    settings.isRulesHotReloadEnabled = true;
    settings.enableDirectLaunch = true;
    SettingsFileManager(config).writeSync(settings);
}

QString galleryModsFolder() { return galleryFolder().path() + QStringLiteral("/Starsector/mods"); }

QWidget* buildGamePathsSection(const GalleryOptions& options) { return new GamePathsWidget(*options.container); }
