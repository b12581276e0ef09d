/*
 * Runs the VRAM estimator's notifier against a temporary game folder holding real image files. The
 * fixture installs two small mods, points the settings at that folder and waits until mods and
 * enabled ids are known, since the estimator takes its work from them. Each test loads the state
 * once, starts runs through the notifier and then reads the published state, the cache file or the
 * exported JSON. The tasks are awaited before the results are read, because runs and writes finish
 * later than the calls that start them.
 */
#include "vram_estimator/vram_estimator_state.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/mod_state.h"
#include "halyx/state/mod_variants_notifier.h"
#include "halyx/state/enabled_mods_notifier.h"
#include "utils/constants.h"
#include "utils/store/msgpack.h"

#include "vram_estimator/vram_test_images.h"

#include <gtest/gtest.h>

namespace {

// One enabled mod, alpha, and one that is installed but not enabled, beta. The folder-scan
// selector is set before any test body runs, so a test wanting the other one changes it and then
// calls onSelectorOrConfigChanged.
class VramEstimatorNotifierTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        installMod(QStringLiteral("alpha"), 512);
        installMod(QStringLiteral("beta"), 64);
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), R"({"enabledMods": ["alpha"]})");
        writeFile(QStringLiteral("Starsector/graphics/ui/core.png"), vramTestPng(16, 16));
        changeSettings([&](Settings& s) {
            s.gameDir = path(QStringLiteral("Starsector"));
            s.vramEstimatorSelectorId = VramSelectorId::folderScan;
        });
        // The files are written and gameDir is set before the reload, which finds the mods by that
        // folder. The wait that follows is for the derived providers, which need not have caught
        // up when the two tasks end.
        waitForTask(container->notifier(ModState::modVariants).reloadModVariantsFromFolders(std::nullopt));
        waitForTask(container->notifier(ModState::enabledModsFile).future());
        ASSERT_TRUE(runUntil([&] {
            return container->read(ModState::mods).size() == 2 && container->read(ModState::enabledModIds).hasData();
        }));
    }
    // Pending writes are finished before the base class tears down, so that no delayed save is
    // left waiting at that point.
    void TearDown() override {
        waitForTask(GenericAsyncSettingsManagerBase::flushAllPendingWrites());
        SettingsFolderTest::TearDown();
    }
    // The image is a square with the given side, so the side decides how many bytes the mod adds.
    // The id serves as folder name, mod id and display name alike.
    void installMod(const QString& id, int side) {
        writeFile(
            QStringLiteral("Starsector/mods/%1/mod_info.json").arg(id),
            QStringLiteral(R"({"id": "%1", "name": "%1", "version": "1.0", "gameVersion": "0.98a"})").arg(id).toUtf8());
        writeFile(QStringLiteral("Starsector/mods/%1/graphics/a.png").arg(id), vramTestPng(side, side));
    }
    // The update callback receives const settings, so the change is made on a copy. Waiting here
    // also keeps the captured reference to the caller's function valid for as long as the update
    // needs it.
    void changeSettings(const std::function<void(Settings&)>& change) {
        waitForTask(container->notifier(appSettings).update([&](const Settings& settings) {
            Settings changed = settings;
            change(changed);
            return changed;
        }));
    }
    VramEstimatorNotifier& notifier() { return container->notifier(AppState::vramEstimatorProvider); }
    // The future is awaited first because valueOrNull is dereferenced without a check. The result
    // is a copy, so a state kept by a test does not change when a later run publishes.
    VramEstimatorManagerState loaded() {
        waitForTask(container->future(AppState::vramEstimatorProvider));
        return *container->read(AppState::vramEstimatorProvider).valueOrNull();
    }
    // The selector is part of the name: "folder-scan" gives
    // Halyx-VRAM_CheckerCache-folder-scan.mp, which is how each selector keeps results of its own.
    QString cacheFile(const char* selector) const {
        return QDir(Constants::cacheDirPath())
            .filePath(QStringLiteral("Halyx-VRAM_CheckerCache-%1.mp").arg(QLatin1String(selector)));
    }

    // Lives from the fixture's construction until after TearDown, so references returned by
    // notifier() hold for a whole test.
    ScopedContainer container;
};

TEST_F(VramEstimatorNotifierTest, RunsOnceForTwoStartsAndKeepsTheResultsInTheCacheFile) {
    writeFile(QStringLiteral("config/cache/Halyx-VRAM_CheckerCache.json"), "{}");
    writeFile(QStringLiteral("config/cache/Halyx-VRAM_CheckerCache.mp_backup.bak"), "x");
    loaded();
    // Declared before the subscription that appends to it, so it is destroyed after that
    // subscription.
    QList<VramEstimatorManagerState> published;
    auto listening =
        container->listen(AppState::vramEstimatorProvider, [&](const AsyncValue<VramEstimatorManagerState>& value) {
            if (value.valueOrNull()) published.append(*value.valueOrNull());
        });
    // Both in one turn of the event loop: the second is refused.
    auto first = notifier().startEstimating();
    auto second = notifier().startEstimating();
    // The refused call is awaited first: it completes while the first run is still going, which
    // the isRunning check on the next line shows.
    waitForTask(std::move(second));
    EXPECT_TRUE(notifier().isRunning());
    waitForTask(std::move(first));
    EXPECT_FALSE(notifier().isRunning());
    const VramEstimatorManagerState state = loaded();
    ASSERT_EQ(state.modVramInfo.size(), 2);
    EXPECT_FALSE(state.isScanning);
    EXPECT_TRUE(state.lastScanDurationMs);
    EXPECT_EQ(state.vanillaVramBytes, textureBytesUsed(16, 16, ImageType::texture));
    EXPECT_EQ(state.totalModsToScan, 2);
    // A run begins with a state that is scanning but has no mod finished and none active. Exactly
    // one such state means that the second call published no start of its own.
    int startStates = 0;
    for (const auto& s : published) startStates += s.isScanning && s.modsScannedThisRun == 0 && s.activeScans.isEmpty();
    EXPECT_EQ(startStates, 1);

    // The orderly close writes it at once; the old single files are gone.
    waitForTask(GenericAsyncSettingsManagerBase::flushAllPendingWrites());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("config/cache/Halyx-VRAM_CheckerCache.json"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("config/cache/Halyx-VRAM_CheckerCache.mp_backup.bak"))));
    QFile file(cacheFile("folder-scan"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json stored = decodeMsgpack(file.readAll());
    EXPECT_EQ(stored.size(), 13u);
    const VramEstimatorManagerState read = VramEstimatorManagerState::fromJson(stored);
    EXPECT_EQ(read, state);
    // The images are stored as an object of columns, not as a list with one object per image.
    EXPECT_TRUE(stored["modVramInfo"].begin().value()["images"].is_object());
}

// Progress fields describe a run that ended with its process, so loading clears them, while
// results such as the last duration of 1234 ms stay.
TEST_F(VramEstimatorNotifierTest, AFileWrittenDuringARunReadsWithoutOne) {
    VramEstimatorManagerState during;
    during.isScanning = true;
    during.isCancelled = true;
    during.totalModsToScan = 5;
    during.modsScannedThisRun = 2;
    during.currentlyScanningModName = QStringLiteral("alpha");
    during.activeScans.insert(QStringLiteral("alpha"),
                              {QStringLiteral("alpha"), 3, 9, QStringLiteral("graphics/a.png")});
    during.lastScanDurationMs = 1234;
    // The file must be in place before loaded(), where this test first asks for the provider.
    writeFile(QStringLiteral("config/cache/Halyx-VRAM_CheckerCache-folder-scan.mp"), encodeMsgpack(toJson(during)));
    const VramEstimatorManagerState state = loaded();
    EXPECT_EQ(state, during.withProgressReset());
    EXPECT_FALSE(state.isScanning);
    EXPECT_TRUE(state.activeScans.isEmpty());
    EXPECT_EQ(state.lastScanDurationMs, 1234);
}

TEST_F(VramEstimatorNotifierTest, PublishesProgressAtMostEvery250Milliseconds) {
    for (int i = 0; i < 6; ++i) installMod(QStringLiteral("more%1").arg(i), 32);
    waitForTask(container->notifier(ModState::modVariants).reloadModVariantsFromFolders(std::nullopt));
    // Two mods from SetUp and the six added here make 8.
    ASSERT_TRUE(runUntil([&] { return container->read(ModState::mods).size() == 8; }));
    loaded();
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    auto listening =
        container->listen(AppState::vramEstimatorProvider, [&](const AsyncValue<VramEstimatorManagerState>& value) {
            if (value.valueOrNull() && value.valueOrNull()->isScanning && value.valueOrNull()->modsScannedThisRun > 0)
                times.append(clock.elapsed());
        });
    waitForTask(notifier().startEstimating());
    // Neighbouring progress states must be at least 200 ms apart. That is looser than the 250 in
    // the test's name, so a timer firing up to 50 ms early still passes.
    for (qsizetype i = 1; i < times.size(); ++i) EXPECT_GE(times.at(i) - times.at(i - 1), 200) << i;
    EXPECT_EQ(loaded().modVramInfo.size(), 8);
}

// Walks through four changes: an empty selector scans, a known one loads its file, a return to the
// other loads too, and changed options discard the results and scan anew.
TEST_F(VramEstimatorNotifierTest, EachSelectorKeepsItsOwnResultsAndNewOptionsScanAgain) {
    loaded();
    waitForTask(notifier().startEstimating());
    const VramEstimatorManagerState folderScan = loaded();
    ASSERT_EQ(folderScan.modVramInfo.size(), 2);

    // To the referenced selector: its file holds nothing, so it scans.
    changeSettings([](Settings& s) { s.vramEstimatorSelectorId = VramSelectorId::referenced; });
    waitForTask(notifier().onSelectorOrConfigChanged());
    const VramEstimatorManagerState referenced = loaded();
    ASSERT_EQ(referenced.modVramInfo.size(), 2);
    // The referenced selector fills the table of unreferenced images; the folder scan leaves it
    // unset, which tells the two kinds of result apart.
    EXPECT_TRUE(referenced.modVramInfo.begin().value()->unreferencedImages);

    // Back: the folder scan's results come from its file, without a run.
    changeSettings([](Settings& s) { s.vramEstimatorSelectorId = VramSelectorId::folderScan; });
    waitForTask(notifier().onSelectorOrConfigChanged());
    EXPECT_EQ(loaded().modVramInfo.size(), 2);
    // An equal duration shows that the figures were loaded, since a new run would have measured
    // its own.
    EXPECT_EQ(loaded().lastScanDurationMs, folderScan.lastScanDurationMs);
    EXPECT_FALSE(loaded().modVramInfo.begin().value()->unreferencedImages);

    // New options of the referenced selector: emptied and scanned again.
    changeSettings([](Settings& s) { s.vramEstimatorSelectorId = VramSelectorId::referenced; });
    waitForTask(notifier().onSelectorOrConfigChanged());
    changeSettings([](Settings& s) {
        ReferencedAssetsSelectorConfig config = ReferencedAssetsSelectorConfig::defaults();
        config.suppressUnreferenced = true;
        s.referencedAssetsSelectorConfig = config.toJson();
    });
    waitForTask(notifier().onSelectorOrConfigChanged());
    const VramEstimatorManagerState rescanned = loaded();
    EXPECT_EQ(rescanned.modVramInfo.size(), 2);
    // With suppressUnreferenced the table is absent, so its absence proves that the new options
    // reached this scan.
    for (const auto& mod : rescanned.modVramInfo) EXPECT_FALSE(mod->unreferencedImages);
}

TEST_F(VramEstimatorNotifierTest, ScansOnlyWhatIsMissingAndExportsJson) {
    loaded();
    const QList<ModVariant> variants = notifier().unscannedVariants();
    ASSERT_EQ(variants.size(), 2);
    // An explicit list limits the run to these variants; the other mod stays unscanned and is left
    // for scanUnscanned.
    waitForTask(notifier().startEstimating(QList<ModVariant>{variants.first()}));
    EXPECT_EQ(notifier().unscannedVariants().size(), 1);
    waitForTask(notifier().scanUnscanned());
    EXPECT_TRUE(notifier().unscannedVariants().isEmpty());
    // Dereferenced without a check, which holds because two runs have finished by now.
    const qint64 before = *loaded().lastScanDurationMs;
    waitForTask(notifier().scanUnscanned());  // nothing left: no run
    EXPECT_EQ(*loaded().lastScanDurationMs, before);

    const QString exported = path(QStringLiteral("export/vram.json"));
    QDir().mkpath(path(QStringLiteral("export")));
    notifier().exportAsJson(exported);
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Pins the two-space indentation and modVramInfo as the first key, neither of which the parsed
    // comparison below would notice.
    EXPECT_TRUE(text.startsWith("{\n  \"modVramInfo\": {"));
    EXPECT_EQ(VramEstimatorManagerState::fromJson(Json::parse(text.toStdString())), loaded());
}

}  // namespace
