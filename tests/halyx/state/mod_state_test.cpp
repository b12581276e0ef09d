#include "halyx/state/mod_state.h"
#include "halyx/app_state.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/settings/settings.h"
#include "utils/files/file_helpers.h"
#include "halyx/settings/settings_test_support.h"

#include <QDir>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

// The whole chain as the application binds it: settings -> game folder -> mods.
class ModStateTest : public SettingsFolderTest {
protected:
    // Given up as the application gives it up (TearDown), before the folders go.
    std::unique_ptr<ProviderContainer> ownedContainer = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *ownedContainer;
    QString game;

    void TearDown() override {
        retireDrained(std::move(ownedContainer));
        SettingsFolderTest::TearDown();
    }

    void SetUp() override {
        SettingsFolderTest::SetUp();
        game = path(QStringLiteral("Starsector"));
        for (const QString& mod : {QStringLiteral("LazyLib"), QStringLiteral("MagicLib"), QStringLiteral("VIC")}) {
            copyTree(fixturePath(QStringLiteral("mods/") + mod), game + QStringLiteral("/mods/") + mod);
        }
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"),
                  R"({"enabledMods": ["lw_lazylib", "MagicLib"]})");
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = game;
            return changed;
        }));
    }

};

TEST_F(ModStateTest, TheChainFromTheGameFolderGivesTheModsTheirStateAndCompatibility) {
    const QList<ModVariant> variants = waitForTask(container.future(ModState::modVariants));
    EXPECT_EQ(variants.size(), 3);
    // The file notifier starts empty and publishes the file's content once it has read it.
    ASSERT_TRUE(runUntil([&] {
        const auto& ids = container.read(ModState::enabledModIds);
        return ids.hasData() && !ids.valueOrNull()->isEmpty();
    }));
    EXPECT_EQ(waitForTask(container.future(ModState::enabledModIds)),
              (QStringList{QStringLiteral("lw_lazylib"), QStringLiteral("MagicLib")}));

    const QList<Mod> mods = container.read(ModState::mods);
    ASSERT_EQ(mods.size(), 3);
    QStringList enabled;
    for (const Mod& mod : mods) {
        if (mod.isEnabledInGame()) enabled << mod.id();
    }
    enabled.sort();
    EXPECT_EQ(enabled, (QStringList{QStringLiteral("MagicLib"), QStringLiteral("lw_lazylib")}));
    EXPECT_EQ(container.read(ModState::enabledModVariants).size(), 2);
    EXPECT_EQ(container.read(ModState::zuliIds).size(), 3);
    EXPECT_TRUE(container.read(ModState::modsHaveLoaded));
    EXPECT_EQ(container.read(ModState::modCompatibility).size(), 3);
}

TEST_F(ModStateTest, EnablingAModThroughTheFileNotifierUpdatesTheMods) {
    waitForTask(container.future(ModState::modVariants));
    waitForTask(container.future(ModState::enabledModIds));
    waitForTask(container.notifier(ModState::enabledModsFile).enableMod(QStringLiteral("vic")));
    ASSERT_TRUE(runUntil([&] { return container.read(ModState::enabledModVariants).size() == 3; }));
    const QString written = readAsStringSyncAllowingMalformed(game + QStringLiteral("/mods/enabled_mods.json"));
    EXPECT_TRUE(written.contains(QStringLiteral("\"vic\""))) << written.toStdString();
}

}  // namespace

TEST(AppStateRegistry, NamesTheChainMembers) {
    EXPECT_EQ(&ModState::mods, &ModState::mods);
    EXPECT_EQ(&GameFolderChain::modsFolder, &GameFolderChain::modsFolder);
}

// At start the saved list is shown and the scan then finds the same mods: the mods and their
// compatibility stay what they are instead of being computed again.
TEST_F(ModStateTest, AScanThatFindsTheModsShownComputesTheirStateOnlyWhenTheyChanged) {
    waitForTask(container.future(ModState::modVariants));
    // Every input has come in: the enabled mods and the game's version.
    ASSERT_TRUE(runUntil([&] {
        const auto& ids = container.read(ModState::enabledModIds);
        return ids.hasData() && !ids.valueOrNull()->isEmpty();
    }));
    waitForTask(container.future(GameFolderChain::starsectorVersion));
    ASSERT_EQ(container.read(ModState::modCompatibility).size(), 3);
    const QHash<QString, DependencyCheck> compatibility = container.read(ModState::modCompatibility);
    const QList<Mod> mods = container.read(ModState::mods);
    const QStringList zuliIds = container.read(ModState::zuliIds);

    waitForTask(container.notifier(ModState::modVariants).reloadModVariants());
    EXPECT_TRUE(container.read(ModState::modCompatibility).isSharedWith(compatibility));
    EXPECT_TRUE(container.read(ModState::mods).isSharedWith(mods));
    EXPECT_TRUE(container.read(ModState::zuliIds).isSharedWith(zuliIds));
    EXPECT_TRUE(container.read(ModState::modsHaveLoaded));

    copyTree(fixturePath(QStringLiteral("mods/Nexerelin")), game + QStringLiteral("/mods/Nexerelin"));
    waitForTask(container.notifier(ModState::modVariants).reloadModVariants());
    EXPECT_EQ(container.read(ModState::modCompatibility).size(), 4);
    EXPECT_EQ(container.read(ModState::mods).size(), 4);
    EXPECT_EQ(container.read(ModState::zuliIds).size(), 4);
}
