/*
 * Tests the manager that holds the selected vmparams files and their RAM as a provider's state. A
 * test writes files into the game folder, sets that folder in the settings and waits for the first
 * state. It then changes the RAM or the selection through the notifier and reads the result from
 * the provider, the settings and the files.
 */
#include "vmparams/vmparams_manager.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/game_folder_chain.h"
#include "utils/files/file_helpers.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class VmparamsManagerTest : public SettingsFolderTest {
protected:
    // The container is retired before the base class takes down its part.
    void TearDown() override {
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    // Call it after writing the files a test wants in its first state.
    void useGame() {
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = path(QStringLiteral("game"));
            return changed;
        }));
    }
    VmparamsManagerState loaded() { return waitForTask(container.future(vmparamsManagerProvider)); }

    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
};

TEST_F(VmparamsManagerTest, ChangingTheRamRewritesEverySelectedFileAndRebuilds) {
    const QString vmparams = writeFile(QStringLiteral("game/vmparams"), "java.exe -Xms1536m -Xmx1536m -Xss2048k\n");
    const QString fr = writeFile(QStringLiteral("game/starsector-core/fr.vmparams"), "-Xms2g -Xmx2g\n");
    useGame();
    VmparamsManagerState state = loaded();
    EXPECT_EQ(state.selectedVmparamsFiles, (QStringList{vmparams, fr}));
    // 2g is 2048 and differs from 1536; the current amount comes from the first file.
    EXPECT_TRUE(state.isRamMismatch);
    EXPECT_EQ(container.read(currentRamAmountInMb), QStringLiteral("1536"));

    waitForTask(container.notifier(vmparamsManagerProvider).changeRamAmount(4096));
    // No further wait is needed: the task ends after the state has been rebuilt. The dereference
    // relies on that state having a value.
    state = *container.read(vmparamsManagerProvider).valueOrNull();
    EXPECT_FALSE(state.isRamMismatch);
    EXPECT_EQ(state.currentRamInMb, QStringLiteral("4096"));
    EXPECT_EQ(container.read(currentRamAmountInMb), QStringLiteral("4096"));
    EXPECT_EQ(readStrictUtf8(vmparams), QStringLiteral("java.exe -Xms4096m -Xmx4096m -Xss2048k\n"));
    EXPECT_EQ(readStrictUtf8(fr), QStringLiteral("-Xms4096m -Xmx4096m\n"));
}

TEST_F(VmparamsManagerTest, TheSelectionIsStoredAndAnEmptyOneMeansTheDefault) {
    const QString vmparams = writeFile(QStringLiteral("game/vmparams"), "-Xmx2048m \n");
    const QString fr = writeFile(QStringLiteral("game/starsector-core/fr.vmparams"), "-Xmx4096m \n");
    useGame();
    (void)loaded();
    // The path is given and stored relative to the game folder, while the state has the full path.
    waitForTask(container.notifier(vmparamsManagerProvider).setSelectedFiles({QStringLiteral("starsector-core/fr.vmparams")}));
    EXPECT_EQ(container.read(appSettings).vmparamsFilePaths, QStringList{QStringLiteral("starsector-core/fr.vmparams")});
    EXPECT_EQ(container.read(vmparamsManagerProvider).valueOrNull()->selectedVmparamsFiles, QStringList{fr});
    EXPECT_EQ(container.read(currentRamAmountInMb), QStringLiteral("4096"));

    // A stored file that goes drops out of the selection; the setting keeps it.
    QFile::remove(fr);
    waitForTask(container.notifier(vmparamsManagerProvider).setSelectedFiles({QStringLiteral("starsector-core/fr.vmparams")}));
    // The default does not step in here: a stored selection whose files are gone gives an empty
    // one, although game/vmparams exists.
    EXPECT_TRUE(container.read(vmparamsManagerProvider).valueOrNull()->selectedVmparamsFiles.isEmpty());
    EXPECT_EQ(container.read(currentRamAmountInMb), std::nullopt);

    // An empty list does bring the default back. It holds just vmparams, since fr.vmparams was
    // removed above.
    waitForTask(container.notifier(vmparamsManagerProvider).setSelectedFiles({}));
    EXPECT_EQ(container.read(vmparamsManagerProvider).valueOrNull()->selectedVmparamsFiles, QStringList{vmparams});
}

TEST_F(VmparamsManagerTest, WithoutAGameFolderNothingIsFoundOrWritable) {
    // useGame() is not called, so the settings name no folder; loading still completes, with the
    // default state.
    EXPECT_EQ(loaded(), VmparamsManagerState{});
    EXPECT_FALSE(waitForTask(container.future(GameFolderChain::canWriteToStarsectorFolder)));
}

}  // namespace
