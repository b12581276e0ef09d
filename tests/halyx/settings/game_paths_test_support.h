#pragma once

// A settings folder of the test's own, a fake platform and a container, with Linux-layout game
// folders made on request: for the game paths state and its panel.

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "utils/files/file_path.h"
#include "utils/platform/fake_platform.h"

#include <QDir>

#include <functional>

class GamePathsTestBase : public SettingsFolderTest {
protected:
    // A Linux-layout game folder: the launcher script beside the core data, and a mods folder.
    QString pathsGameFolder(const QString& name) {
        writeFile(name + QStringLiteral("/starsector.sh"), "#!/bin/sh\n");
        QDir().mkpath(path(name + QStringLiteral("/mods")));
        return normalizePath(path(name));
    }
    // Stores the settings that `change` makes of the defaults, for the first build to read.
    void pathsStore(const std::function<void(Settings&)>& change) {
        Settings settings;
        change(settings);
        SettingsFileManager(configFolder()).writeSync(settings);
    }
    Settings settings() { return container.read(appSettings); }

    FakePlatformScope platform;
    ProviderContainer container;
};
