#pragma once

// A game folder of the test's own with small mods: the descriptors of real fixture mods and
// hand-made variants, the application state bound to it through the settings, and the
// files of the mods folder as a snapshot for "nothing changed" checks.

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "halyx/state/mod_list.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "mod_manager/mod_manager_notifier.h"
#include "utils/files/file_helpers.h"
#include "mod_manager/audit_log.h"
#include "catalog/data/catalog_manager.h"
#include "mod_manager/version_checker_notifier.h"
#include "mod_tag_manager/category_manager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPointer>

#include <gtest/gtest.h>

// A descriptor as mod authors write them (a comment, a trailing comma).
inline QByteArray modInfo(const QString& id, const QString& version, const QString& dependencies = QStringLiteral("[]"),
                          const QString& gameVersion = QStringLiteral("0.98a-RC8")) {
    return (QStringLiteral("{\n  # by hand\n  \"id\": \"") + id + QStringLiteral("\",\n  \"name\": \"") + id +
            QStringLiteral("\",\n  \"version\": \"") + version + QStringLiteral("\",\n  \"gameVersion\": \"") +
            gameVersion + QStringLiteral("\",\n  \"dependencies\": ") + dependencies + QStringLiteral(",\n}\n"))
        .toUtf8();
}

class ModManagerFixture : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        game = path(QStringLiteral("Starsector"));
        mods = game + QStringLiteral("/mods");
        QDir().mkpath(mods);
    }
    void TearDown() override {
        // Pending store writes and reloads end before the folders go.
        if (started) {
            runFor(std::chrono::milliseconds(20));
            waitForTask(container->notifier(ModState::modVariants).cache().flush());
            waitForTask(container->notifier(modAudit).settingsManager().waitForPendingWrites());
            // The stores pack their start-up backups in the background; let them finish
            // before the folder goes.
            runUntil([this] { return backupsPacked(configFolder(), *container); }, std::chrono::seconds(5));
        }
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    // A real mod's descriptor (only the descriptor: the tests never need the rest).
    void addFixtureMod(const QString& name) {
        QDir().mkpath(mods + QLatin1Char('/') + name);
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("mods/") + name + QStringLiteral("/mod_info.json")),
                                mods + QLatin1Char('/') + name + QStringLiteral("/mod_info.json")));
        QFile::setPermissions(mods + QLatin1Char('/') + name + QStringLiteral("/mod_info.json"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // A hand-made variant in `folder`, its marker under `markerName`.
    void addVariant(const QString& folder, const QString& markerName, const QByteArray& content) {
        writeFile(QStringLiteral("Starsector/mods/") + folder + QLatin1Char('/') + markerName, content);
    }
    void writeEnabledMods(const QStringList& ids) {
        QStringList quoted;
        for (const QString& id : ids) quoted << QLatin1Char('"') + id + QLatin1Char('"');
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"),
                  (QStringLiteral("{\"enabledMods\": [") + quoted.join(QStringLiteral(", ")) + QStringLiteral("]}")).toUtf8());
    }

    // Points the settings at the game folder and waits until the variants and the game's
    // enabled mods are loaded.
    void start(bool autoFixDependencies = false) {
        started = true;
        waitForTask(container->notifier(appSettings).update([this, autoFixDependencies](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = game;
            changed.autoEnableAndDisableDependencies = autoFixDependencies;
            return changed;
        }));
        waitForTask(container->future(ModState::modVariants));
        const QString file = mods + QStringLiteral("/enabled_mods.json");
        const QStringList onDisk = QFile::exists(file) ? EnabledModsNotifier::readEnabledModsFile(file).enabledMods
                                                       : QStringList();
        ASSERT_TRUE(runUntil([&] {
            auto& variants = container->notifier(ModState::modVariants);
            const auto& enabled = container->read(ModState::enabledModsFile);
            return variants.hasLoaded() && !variants.isReloading() && enabled.hasData() &&
                   enabled.valueOrNull()->enabledMods == onDisk;
        }));
        // The audit log is read before the first change, so its own start is not part of one.
        waitForTask(container->future(modAudit));
        logLines.clear();
    }

    // What the mods page's rows show besides the mods, each of which builds the rows again when it
    // arrives: a test of which changes keep rows takes them only after all of it.
    void waitForEverythingTheRowsShow() {
        waitForTask(container->future(ModState::modsMetadata));
        // The store fills in the installed mods after its first state.
        ASSERT_TRUE(runUntil([&] {
            const auto& metadata = container->read(ModState::modsMetadata);
            if (!metadata.hasValue()) return false;
            for (const Mod& mod : container->read(ModState::mods)) {
                if (!metadata.valueOrNull()->baseMetadata.find(mod.id())) return false;
            }
            return true;
        }));
        waitForTask(container->future(categoryManagerProvider));
        waitForTask(container->future(versionCheckResultsProvider));
        // The game counts as running until the first check has answered.
        waitForTask(container->future(ModState::gameRunningChecker));
        // The catalog's first load (refused here) feeds the rows again when it ends.
        ASSERT_TRUE(runUntil([&] { return !container->read(isLoadingCatalog); }));
    }

    ModManagerNotifier& manager() { return container->notifier(modManager); }

    QStringList enabledIds() {
        const auto& value = container->read(ModState::enabledModsFile);
        return value.hasValue() ? value.valueOrNull()->enabledMods : QStringList();
    }
    QList<ModVariant> variants() {
        const auto& value = container->read(ModState::modVariants);
        return value.hasValue() ? *value.valueOrNull() : QList<ModVariant>();
    }
    // The mod as the application state groups it now.
    Mod modById(const QString& id) {
        for (const Mod& mod : getModsFromVariants(variants(), enabledIds())) {
            if (mod.id() == id) return mod;
        }
        ADD_FAILURE() << "no mod " << id.toStdString();
        return Mod();
    }
    ModVariant variantOf(const QString& id, const QString& version) {
        for (const ModVariant& variant : variants()) {
            if (variant.modInfo.id == id && variant.modInfo.version && variant.modInfo.version->toString() == version) {
                return variant;
            }
        }
        ADD_FAILURE() << "no variant " << id.toStdString() << " " << version.toStdString();
        return ModVariant();
    }
    QList<AuditEntry> audit() {
        const auto& value = container->read(modAudit);
        return value.hasValue() ? *value.valueOrNull() : QList<AuditEntry>();
    }
    // The enabled ids as the game reads them from the file.
    QStringList enabledIdsOnDisk() {
        return EnabledModsNotifier::readEnabledModsFile(mods + QStringLiteral("/enabled_mods.json")).enabledMods;
    }

    bool exists(const QString& relative) const { return QFileInfo::exists(mods + QLatin1Char('/') + relative); }

    // Every file below the mods folder with its bytes.
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> files;
        QDirIterator it(mods, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files.insert(QDir(mods).relativeFilePath(file), readAllBytes(file));
        }
        return files;
    }

    QString game;
    QString mods;
    bool started = false;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};
