#include "halyx/state/mod_state.h"
#include "halyx/app_state.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/derived_mod_lists.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_list.h"
#include "halyx/state/mod_list_cache.h"
#include "halyx/settings/settings.h"
#include "utils/constants.h"
#include "utils/files/file_helpers.h"
#include "halyx/settings/settings_test_support.h"

#include <QDir>
#include <QFile>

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

// A list published while the mods and their compatibility are in use comes with both (and the
// enabled variants), derived on a worker from the inputs they were last derived from: the providers take them, and they
// are what the event loop would derive. Once an input differs, the providers derive again.
TEST_F(ModStateTest, AListPublishedWhileTheModsAreInUseComesWithTheirValuesDerivedBeside) {
    waitForTask(container.future(ModState::modVariants));
    ASSERT_TRUE(runUntil([&] {
        const auto& ids = container.read(ModState::enabledModIds);
        return ids.hasData() && !ids.valueOrNull()->isEmpty();
    }));
    const std::optional<QString> version = waitForTask(container.future(GameFolderChain::starsectorVersion));
    // Read as the mods page reads them.
    container.read(ModState::mods);
    container.read(ModState::modCompatibility);

    copyTree(fixturePath(QStringLiteral("mods/Nexerelin")), game + QStringLiteral("/mods/Nexerelin"));
    auto& variantsNotifier = container.notifier(ModState::modVariants);
    waitForTask(variantsNotifier.reloadModVariants());
    const QList<ModVariant> variants = *container.read(ModState::modVariants).valueOrNull();
    const QStringList ids = *container.read(ModState::enabledModIds).valueOrNull();
    const std::optional<EnabledMods> enabledFile = container.read(ModState::enabledModsFile).optionalValue();
    const DerivedModLists::Lists* offered = variantsNotifier.derivedLists().offered();
    ASSERT_NE(offered, nullptr);
    const QList<Mod> offeredMods = offered->mods;
    ASSERT_EQ(variants.size(), 4);

    const QList<Mod> mods = container.read(ModState::mods);
    EXPECT_TRUE(mods.isSharedWith(offered->mods));
    EXPECT_TRUE(sameModsInEveryField(mods, getModsFromVariants(variants, ids)));
    const QHash<QString, DependencyCheck> compatibility = container.read(ModState::modCompatibility);
    EXPECT_TRUE(compatibility.isSharedWith(offered->compatibility));
    EXPECT_EQ(compatibility, computeModCompatibility(variants, enabledFile, version));
    EXPECT_EQ(compatibility.size(), 4);
    const QList<ModVariant> enabled = container.read(ModState::enabledModVariants);
    EXPECT_TRUE(enabled.isSharedWith(offered->enabledVariants));
    EXPECT_TRUE(sameVariantsInEveryField(enabled, enabledModVariantsOf(getModsFromVariants(variants, ids))));
    EXPECT_EQ(enabled.size(), 2);

    waitForTask(container.notifier(ModState::enabledModsFile).enableMod(QStringLiteral("nexerelin")));
    ASSERT_TRUE(runUntil([&] { return container.read(ModState::enabledModVariants).size() == 3; }));
    const QStringList changedIds = *container.read(ModState::enabledModIds).valueOrNull();
    const QList<Mod> changedMods = container.read(ModState::mods);
    EXPECT_FALSE(changedMods.isSharedWith(offeredMods));
    EXPECT_TRUE(sameModsInEveryField(changedMods, getModsFromVariants(variants, changedIds)));
    EXPECT_TRUE(
        sameVariantsInEveryField(container.read(ModState::enabledModVariants), enabledModVariantsOf(changedMods)));
    EXPECT_EQ(container.read(ModState::modCompatibility),
              computeModCompatibility(variants, container.read(ModState::enabledModsFile).optionalValue(), version));
}

// The run's first scan, started as soon as the folders are known, has its mods derived beside it
// from the enabled mods file as it read then. They are taken only when the ids the mods'
// provider reads agree: a file changed since gives the mods of the file as it is now.
TEST_F(ModStateTest, TheFirstScansModsDerivedBesideItAreTakenOnlyWhenTheEnabledModsAgree) {
    struct Case {
        const char* name;
        // Written after the scan, before the mods are first read; none: the file stays.
        std::optional<QString> laterFile;
        QStringList enabled;
    };
    const QList<Case> cases{
        {"the file stays", std::nullopt, {QStringLiteral("MagicLib"), QStringLiteral("lw_lazylib")}},
        {"the file changed", QStringLiteral(R"({"enabledMods": ["vic"]})"), {QStringLiteral("vic")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No list saved by the case before: a saved list shown first is another start.
        QFile::remove(QDir(Constants::cacheDirPath()).filePath(QLatin1String(ModListCache::fileName)));
        auto owned = std::make_unique<ProviderContainer>();
        ProviderContainer& state = *owned;
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"),
                  R"({"enabledMods": ["lw_lazylib", "MagicLib"]})");
        // Known before the list's provider is built: its scan starts ahead.
        waitForTask(state.future(GameFolderChain::gameFolder));
        waitForTask(state.future(GameFolderChain::modsFolder));
        waitForTask(state.future(GameFolderChain::gameCoreFolder));
        const QList<ModVariant> variants = waitForTask(state.future(ModState::modVariants));
        ASSERT_EQ(variants.size(), 3);
        const DerivedModLists::Lists* offered = state.notifier(ModState::modVariants).derivedLists().offered();
        ASSERT_NE(offered, nullptr);
        const QList<Mod> offeredMods = offered->mods;
        if (c.laterFile) writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), c.laterFile->toUtf8());

        // The file notifier starts empty and publishes the file's content once it has read it.
        ASSERT_TRUE(runUntil([&] {
            const auto& read = state.read(ModState::enabledModIds);
            return read.hasData() && !read.valueOrNull()->isEmpty();
        }));
        const QStringList ids = *state.read(ModState::enabledModIds).valueOrNull();
        const QList<Mod> mods = state.read(ModState::mods);
        EXPECT_TRUE(sameModsInEveryField(mods, getModsFromVariants(variants, ids)));
        QStringList enabled;
        for (const Mod& mod : mods) {
            if (mod.isEnabledInGame()) enabled << mod.id();
        }
        enabled.sort();
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(mods.isSharedWith(offeredMods), !c.laterFile);
        EXPECT_EQ(state.read(ModState::enabledModVariants).size(), c.enabled.size());
        retireDrained(std::move(owned));
    }
}
