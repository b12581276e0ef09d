/*
 * Gives the viewer cache tests a game folder, a private config folder and a provider container
 * that can be replaced in the middle of a test. SetUp() creates the files; a test then builds
 * inputs with readyInputs(), stores them through setInputs(), and providers that use watchInputs
 * follow each change. restart() drops everything held in memory but leaves the disk alone, so a
 * test can see what comes back from the cache.
 */
#pragma once

// A tiny game core and copies of the four real fixture mods, with the inputs a viewer build
// watches held in one state provider the test sets.

#include "halyx/state/mod_list.h"
#include "halyx/state/mod_state_test_support.h"
#include "halyx/state/mod_variants_notifier.h"
#include "models/models_test_support.h"
#include "support/test_support.h"
#include "utils/constants.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>

class ViewerCacheFixture : public TempFolderTest {
protected:
    void SetUp() override {
        // The config folder path is state shared by the whole process, so it is cleared before it
        // is set and again in TearDown(), or it would reach the next test.
        Constants::resetConfigDataFolderPathForTests();
        Constants::setConfigDataFolderPath(path(QStringLiteral("config")));
        coreFolder = path(QStringLiteral("game/starsector-core"));
        // A header without rows: the file exists but lists no ships.
        writeFile(QStringLiteral("game/starsector-core/data/hulls/ship_data.csv"), "id\n");
        writeFile(QStringLiteral("game/starsector-core/data/weapons/weapon_data.csv"), "id\n");
        writeFile(QStringLiteral("game/starsector-core/graphics/ships/onslaught.png"), "png");
        for (const char* mod : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) {
            linkTree(fixtureModsCopy() + QLatin1Char('/') + QLatin1String(mod), modFolder(QLatin1String(mod)));
        }
    }
    void TearDown() override {
        // Done here and not left to the destructor: members of a derived fixture, such as its
        // providers, are destroyed before those of this class, and the container must not outlive
        // them.
        retireDrained(std::move(container));
        Constants::resetConfigDataFolderPathForTests();
    }

    QString modFolder(const QString& name) const { return path(QStringLiteral("game/mods/") + name); }
    QString cacheFolder(const QString& domain) const { return path(QStringLiteral("config/cache/viewer/") + domain); }
    // The cache files of a domain, by name, with their modification times.
    std::map<QString, qint64> cacheFiles(const QString& domain) const {
        std::map<QString, qint64> files;
        // Takes the files directly in the folder, hidden ones included, and no subfolders. A
        // folder that does not exist gives an empty map.
        for (const QFileInfo& file : QDir(cacheFolder(domain)).entryInfoList(QDir::Files | QDir::Hidden)) {
            files.emplace(file.fileName(), file.lastModified().toMSecsSinceEpoch());
        }
        return files;
    }

    // The mods folders named, read as the application reads them, in merge order.
    OrderedSources sourcesOf(const QStringList& modNames, const QStringList& enabledIds = {}) const {
        QStringList folders;
        for (const QString& name : modNames) folders.append(modFolder(name));
        const QList<ModVariant> variants = waitForTask(readModVariantsInFolders(folders, coreFolder));
        // With the default empty enabledIds every mod is disabled, and the sources still include
        // them.
        return computeOrderedSources(getModsFromVariants(variants, enabledIds), false, nullptr);
    }
    ViewerBuildInputs readyInputs(const QStringList& modNames,
                                  std::optional<QString> version = QStringLiteral("0.97a")) const {
        ViewerBuildInputs inputs;
        inputs.sources = sourcesOf(modNames);
        inputs.modsHaveLoaded = true;
        inputs.gameCoreFolder = std::optional<QString>(coreFolder);
        // Passing std::nullopt as the version gives inputs that are complete except for the game
        // version.
        inputs.gameVersion = std::move(version);
        return inputs;
    }
    // Replaces all inputs at once. They live in the container, so after restart() they are back to
    // a default ViewerBuildInputs and have to be set again.
    void setInputs(ViewerBuildInputs inputs) { container->notifier(inputsState).set(std::move(inputs)); }
    // A new container, as at the next start of the application.
    void restart() {
        // The old container is retired before the new one is made, so the two do not work on the
        // same cache files side by side.
        retireDrained(std::move(container));
        container = std::make_unique<ProviderContainer>();
    }
    static void setModified(const QString& file, qint64 milliseconds) {
        QFile handle(file);
        // Qt needs an open file to set its time. ReadWrite keeps the content, where WriteOnly
        // alone would truncate it, but it also creates a missing file, so a wrong path is not
        // reported here.
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            handle.setFileTime(QDateTime::fromMSecsSinceEpoch(milliseconds), QFileDevice::FileModificationTime));
    }

    static inline const QStringList fixtureMods{QStringLiteral("LazyLib"), QStringLiteral("MagicLib"),
                                                QStringLiteral("Nexerelin"), QStringLiteral("VIC")};

    QString coreFolder;
    LogRecorder log;
    StateProvider<ViewerBuildInputs> inputsState{QStringLiteral("viewerInputs"), ViewerBuildInputs{}};
    ViewerInputsWatcher watchInputs = [this](Ref& ref) { return ref.watch(inputsState); };
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};
