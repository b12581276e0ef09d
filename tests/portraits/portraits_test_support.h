#pragma once

// A game folder of the test's own with a game core and copies of real mods, the application
// state bound to it with a known game version, and what the companion mod wrote.

#include "companion_mod/companion_mod_manager.h"
#include "halyx/state/game_folder_chain.h"
#include "mod_manager/mod_manager_test_support.h"
#include "portraits/portrait_replacements.h"

#include <QDir>
#include <QDirIterator>

class PortraitsFixture : public ModManagerFixture {
protected:
    void TearDown() override {
        if (started) waitForTask(replacements().settingsManager().waitForPendingWrites());
        ModManagerFixture::TearDown();
    }
    // The game's folders with the game version known, then the mods loaded.
    void startGame() {
        waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
            Settings changed = settings;
            changed.lastStarsectorVersion = QStringLiteral("0.98a-RC8");
            return changed;
        }));
        start();
        waitForTask(container->future(GameFolderChain::starsectorVersion));
    }
    void copyFixtureMod(const QString& name) {
        copyTree(fixturePath(QStringLiteral("mods/") + name), mods + QLatin1Char('/') + name);
    }
    PortraitReplacementsNotifier& replacements() { return container->notifier(portraitReplacementsManager); }
    QString companionFolder() const { return mods + QStringLiteral("/Halyx-Mod"); }
    Json companionModInfo() const {
        return Json::parse(readAllBytes(companionFolder() + QStringLiteral("/mod_info.json")).toStdString());
    }
    Json replacementList() const {
        return Json::parse(readAllBytes(CompanionModManager::replacementsFile(companionFolder())).toStdString());
    }
    // Temporary files an interrupted write left behind.
    QStringList leftoverTemporaries() const {
        QStringList found;
        QDirIterator it(mods, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (file.contains(QLatin1String(".tmp"))) found << file;
        }
        return found;
    }
};
