#pragma once

// A game folder of the test's own with hand-made mods that carry tips files, the application
// state bound to it, and the tips notifier over it.

#include "halyx/app_state.h"
#include "mod_manager/mod_manager_test_support.h"
#include "tips/tips_notifier.h"
#include "utils/files/file_helpers.h"

#include <gtest/gtest.h>

#include <QFile>

class TipsFixture : public ModManagerFixture {
protected:
    void TearDown() override {
        if (started) waitForTask(tips().storage().waitForPendingWrites());
        ModManagerFixture::TearDown();
    }

    TipsNotifier& tips() { return container->notifier(AppState::tipsProvider); }
    // The tips once the load for the current mods has ended.
    QList<ModTip> loaded() {
        const QList<ModTip> list = waitForTask(container->future(AppState::tipsProvider));
        return list;
    }
    QList<ModTip> currentTips() {
        const auto& value = container->read(AppState::tipsProvider);
        return value.hasValue() ? *value.valueOrNull() : QList<ModTip>();
    }
    // A variant `folder` of the mod with its tips file.
    void addTipsVariant(const QString& folder, const QString& id, const QString& version, const QByteArray& tipsFile) {
        addVariant(folder, QStringLiteral("mod_info.json"), modInfo(id, version));
        if (!tipsFile.isNull()) writeTips(folder, tipsFile);
    }
    QString writeTips(const QString& folder, const QByteArray& content) {
        return writeFile(QStringLiteral("Starsector/mods/") + folder + QStringLiteral("/data/strings/tips.json"),
                         content);
    }
    QString tipsFile(const QString& folder) const {
        return mods + QLatin1Char('/') + folder + QStringLiteral("/data/strings/tips.json");
    }
    QByteArray tipsBytes(const QString& folder) const { return readAllBytes(tipsFile(folder)); }
    // The entries of a folder's file as "text=freq/originalFreq".
    QStringList entries(const QString& folder) const {
        QStringList texts;
        const std::optional<Tips> read = readTipsFile(tipsFile(folder));
        if (!read || !read->tips) return texts;
        for (const Tip& tip : *read->tips) {
            texts << tip.tip.value_or(QStringLiteral("-")) + QLatin1Char('=') + tip.freq.value_or(QStringLiteral("-")) +
                         QLatin1Char('/') + tip.originalFreq.value_or(QStringLiteral("-"));
        }
        return texts;
    }
    QString storeFile() const { return configFolder() + QStringLiteral("/halyx_removed_tip_hashcodes-v1.json"); }
    // The stored keys as the file holds them, once the store's write is done.
    QStringList storedOnDisk() {
        waitForTask(tips().storage().waitForPendingWrites());
        if (!QFile::exists(storeFile())) return {QStringLiteral("(no file)")};
        const Json json = Json::parse(readAllBytes(storeFile()).toStdString());
        QStringList keys;
        for (auto it = json.begin(); it != json.end(); ++it) {
            EXPECT_EQ(it.value(), Json(true));
            keys << fromStd(it.key());
        }
        return keys;
    }
    ModTip tipWithText(const QList<ModTip>& list, const QString& text) {
        for (const ModTip& tip : list) {
            if (tip.tipObj.tip == text) return tip;
        }
        ADD_FAILURE() << "no tip " << text.toStdString();
        return {};
    }
    QStringList freqs(const QList<ModTip>& list) {
        QStringList texts;
        for (const ModTip& tip : list)
            texts << tip.tipObj.tip.value_or("-") + QLatin1Char('=') + tip.tipObj.freq.value_or("-");
        return texts;
    }
    // A new container over the same folders, as after a restart of Halyx.
    void restart() {
        waitForTask(tips().storage().waitForPendingWrites());
        runFor(std::chrono::milliseconds(20));
        waitForTask(container->notifier(ModState::modVariants).cache().flush());
        waitForTask(container->notifier(modAudit).settingsManager().waitForPendingWrites());
        runUntil([this] { return backupsPacked(configFolder(), *container); }, std::chrono::seconds(5));
        retireDrained(std::move(container));
        SettingsFileManager::resetInstanceForTests();
        container = std::make_unique<ProviderContainer>();
        start();
    }
    // Waits for the mods to show the variant folders, after a change in the mods folder.
    void reloadMods() { waitForTask(container->notifier(ModState::modVariants).reloadModVariants()); }
};
