/*
 * Runs the portrait scan over a small game folder on disk and checks what it publishes, logs and
 * caches: a first full scan, a restart served from the cache, one added mod, a changed game
 * version, and refreshes that end with or without their container. The helper scanned() starts the
 * work by reading the provider and turns the loop until both scanners are idle, so a test prepares
 * the game first. Before restartOver() replaces the container it waits for the old one's writes,
 * because the next run reads them. The PortraitsStreamMerge tests feed maps by hand and need no
 * container.
 */
#include "portraits/portrait_metadata_notifier.h"
#include "portraits/portraits_notifier.h"

#include "portraits/portrait_test_images.h"
#include "portraits/portraits_test_support.h"
#include "viewer_cache/cached_variant_store.h"

#include <gtest/gtest.h>

namespace {

class PortraitsNotifierTest : public PortraitsFixture {
protected:
    void SetUp() override {
        PortraitsFixture::SetUp();
        // A small core of our own (outside Windows the game folder itself): one portrait, one
        // texture, one faction naming a large image.
        writeFile(QStringLiteral("Starsector/graphics/portraits/core.png"), portraitTestPng(200, 200, 20000));
        // Three images are written for the core, and the first test expects one of them to count
        // ("core=1"). No faction names this 600 by 600 texture and it lies outside the portraits
        // folder.
        writeFile(QStringLiteral("Starsector/graphics/ships/hull.png"), portraitTestPng(600, 600, 20000));
        writeFile(QStringLiteral("Starsector/graphics/portraits/big.png"), portraitTestPng(300, 300, 20000));
        writeFile(QStringLiteral("Starsector/data/world/factions/hegemony.faction"),
                  R"({"id": "hegemony", "portraits": {"standard_male": ["graphics/portraits/big.png"]}})");
        copyFixtureMod(QStringLiteral("VIC"));
        copyFixtureMod(QStringLiteral("Nexerelin"));
    }
    void TearDown() override {
        // Cache writes can go on after a scan has ended, so they are waited for before the base
        // fixture tears down. A test that has already retired its container sets `started` to
        // false; otherwise this line would create the notifier in the fresh container just to
        // flush it.
        if (started) container->notifier(AppState::portraits).cache().flush().waitForFinished();
        PortraitsFixture::TearDown();
    }
    // The list once a run has ended.
    PortraitsBySource scanned() {
        // Reading the provider is what starts a scan that is not running yet; the loop below only
        // watches for its end.
        container->read(AppState::portraits);
        // A value can be there while a scan still runs, so a value alone is not enough: both
        // scanners must be idle and the value no longer loading in the same turn of the loop.
        EXPECT_TRUE(runUntil(
            [this] {
                const auto& value = container->read(AppState::portraits);
                return value.hasValue() && !container->notifier(AppState::portraits).isScanning() &&
                       !container->notifier(AppState::portraitMetadata).isScanning() && !value.isLoading();
            },
            std::chrono::seconds(60)));
        const auto& value = container->read(AppState::portraits);
        // After a timeout without a value the caller gets an empty map, so its own checks fail
        // with readable counts instead of a null being dereferenced.
        return value.hasValue() ? *value.valueOrNull() : PortraitsBySource();
    }
    // Gives sorted "id=size" lines, so a comparison does not depend on the order in which the
    // sources were scanned. A source without a variant is the core, and a source with an empty
    // list still gets its line, such as "lw_lazylib=0".
    static QStringList counts(const PortraitsBySource& map) {
        QStringList lines;
        for (const auto& [source, list] : map)
            lines << (source ? source->modInfo.id : QStringLiteral("core")) + QLatin1Char('=') +
                         QString::number(list.size());
        lines.sort();
        return lines;
    }
    // Acts as closing the application and opening it again on the same folder. All waits go
    // through the old container, since nothing could reach its notifiers once it is given away,
    // and the next run would then read a cache that is only partly written.
    void restartOver() {
        container->notifier(AppState::portraits).cache().flush().waitForFinished();
        waitForTask(replacements().settingsManager().waitForPendingWrites());
        runFor(std::chrono::milliseconds(20));
        waitForTask(container->notifier(ModState::modVariants).cache().flush());
        waitForTask(container->notifier(modAudit).settingsManager().waitForPendingWrites());
        // The result is not checked: after five seconds the restart goes on, whether or not the
        // backups are packed.
        runUntil([this] { return backupsPacked(configFolder(), *container); }, std::chrono::seconds(5));
        // The container is given away here, so nothing may use the member until the new one is set
        // below.
        retireDrained(std::move(container));
        // The settings file manager is not part of a container and would carry its state from the
        // old run into the new one.
        SettingsFileManager::resetInstanceForTests();
        container = std::make_unique<ProviderContainer>();
        logLines.clear();
    }
};

// The three stages share one folder and each builds on what the one before stored, so their order
// matters: full scan, restart, then one more mod.
TEST_F(PortraitsNotifierTest, EverySourceIsScannedThenTheCacheServesARestartAndNewModsAlone) {
    startGame();
    const PortraitsBySource first = scanned();
    // The core's faction names its large image, which is kept as a known path's portrait.
    EXPECT_EQ(counts(first),
              (QStringList{QStringLiteral("core=1"), QStringLiteral("nexerelin=10"), QStringLiteral("vic=51")}));
    EXPECT_TRUE(
        logLines.join(QLatin1Char('\n')).contains(QStringLiteral("Scanning all portraits for the first time.")));

    restartOver();
    startGame();
    const PortraitsBySource again = scanned();
    // Equal counts alone would also come from a second full scan. Only the log tells the two
    // apart: no first-scan line, and a differential scan with nothing removed or added.
    EXPECT_EQ(counts(again), counts(first));
    const QString log = logLines.join(QLatin1Char('\n'));
    EXPECT_FALSE(log.contains(QStringLiteral("Scanning all portraits for the first time."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Differential scan: removed 0 variants, added 0 variants.")));

    // A new mod is scanned alone.
    logLines.clear();
    copyFixtureMod(QStringLiteral("LazyLib"));
    // The reload brings the new variant into the mod list. The scan then compares that list with
    // what is stored and finds one variant more and none less.
    waitForTask(container->notifier(ModState::modVariants).reloadModVariants());
    const PortraitsBySource withLazyLib = scanned();
    // A scan that finds no images still leaves its source in the map, with an empty list, so
    // "scanned, nothing there" differs from "not scanned".
    EXPECT_TRUE(counts(withLazyLib).contains(QStringLiteral("lw_lazylib=0")));
    EXPECT_TRUE(logLines.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Differential scan: removed 0 variants, added 1 variants.")));
}

TEST_F(PortraitsNotifierTest, AfterAGameUpdateTheCoresPortraitsComeBack) {
    startGame();
    scanned();
    restartOver();
    // The version is written directly and start() is called below in place of startGame(), which
    // would set 0.98a-RC8 again and undo the update from that version to 0.99a-RC1.
    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        changed.lastStarsectorVersion = QStringLiteral("0.99a-RC1");
        return changed;
    }));
    start();
    const PortraitsBySource after = scanned();
    EXPECT_TRUE(counts(after).contains(QStringLiteral("core=1"))) << counts(after).join(QLatin1Char(' ')).toStdString();
}

TEST_F(PortraitsNotifierTest, TheStoredFormCarriesNoVariantAndACorruptEntryIsScannedAgain) {
    const Portrait portrait{
        std::nullopt, QStringLiteral("/a.png"), QStringLiteral("a.png"), 200, 200, QStringLiteral("00ff"), 5};
    const Json stored = Json::from_msgpack(PortraitsNotifier::encodePayload({portrait}).toStdString());
    // The whole text is compared, so key names, their order and the number form are all fixed
    // here. The variant has no key in it; decodePayload takes it as a second argument instead.
    EXPECT_EQ(
        stored.dump(),
        R"({"portraits":[{"imageFile":"/a.png","relativePath":"a.png","width":200,"height":200,"hash":"00ff","fileSizeInBytes":5}]})");
    // Unreadable bytes must throw. An empty list in their place would pass for a mod that has no
    // portraits.
    EXPECT_THROW(PortraitsNotifier::decodePayload(QByteArrayLiteral("not msgpack"), std::nullopt), std::exception);
}

}  // namespace

#include "portraits/portraits_page_controller.h"

namespace {

TEST_F(PortraitsNotifierTest, ARefreshStillRunningWhenTheStateGoesPublishesNothing) {
    startGame();
    waitForTask(container->future(AppState::portraits));
    // The page's refresh starts both rescans and returns; the state then goes before they end.
    container->read(portraitsPageControllerProvider);
    container->notifier(portraitsPageControllerProvider).refreshPortraits();
    // Had both scans ended by now, nothing would be running when the container goes and the test
    // would prove nothing, so it stops here.
    ASSERT_TRUE(container->notifier(AppState::portraitMetadata).isScanning() ||
                container->notifier(AppState::portraits).isScanning());
    // This wait is done by hand while the old container exists, because with `started` false the
    // fixture's TearDown leaves it out.
    waitForTask(replacements().settingsManager().waitForPendingWrites());
    started = false;
    // Retiring lets the running work end: the scans' last steps find their notifiers gone.
    retireDrained(std::move(container));
    // Gives the base fixture a container to tear down in place of the one just retired.
    container = std::make_unique<ProviderContainer>();
}

}  // namespace

namespace {

TEST_F(PortraitsNotifierTest, ARefreshThatFindsNothingNewStillEndsTheScanningThePageShows) {
    startGame();
    const PortraitsBySource before = scanned();
    ASSERT_FALSE(before.empty());
    // The first load must be over before listening starts, so that the changes recorded below
    // belong to the refresh.
    ASSERT_TRUE(runUntil([&] { return !container->read(portraitsPageControllerProvider).isLoading; }));
    QList<bool> seen;
    // Listening catches each change, even a scan too short for a poll to notice. `seen` is
    // declared before the subscription and so outlives the callback that appends to it.
    ProviderSubscription watching =
        container->listen(isScanningPortraits, [&seen](const bool& scanning) { seen.append(scanning); });

    // Nothing changed on disk: the scan publishes the list it already had.
    container->notifier(portraitsPageControllerProvider).refreshPortraits();
    // The start is waited for on its own, so the closing false found below is surely the end of
    // this refresh.
    ASSERT_TRUE(runUntil([&] { return seen.contains(true); }, std::chrono::seconds(30)));
    EXPECT_TRUE(runUntil(
        [&] {
            return !seen.isEmpty() && !seen.last() && !container->read(isScanningPortraits) &&
                   !container->notifier(AppState::portraits).isScanning() &&
                   !container->read(portraitsPageControllerProvider).isLoading;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(counts(scanned()), counts(before));
}

}  // namespace

namespace {

PortraitSource streamSource(const QString& id) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.version = Version::parse(QStringLiteral("1.0"));
    variant.modFolder = QStringLiteral("/mods/") + id;
    return variant;
}

QList<Portrait> streamImages(const QString& hash, int count) {
    QList<Portrait> images;
    for (int i = 0; i < count; ++i) {
        images.append(
            Portrait{std::nullopt, hash + QString::number(i) + QStringLiteral(".png"),
                     QStringLiteral("graphics/portraits/") + hash + QString::number(i) + QStringLiteral(".png"), 128,
                     128, hash + QString::number(i), 1000});
    }
    return images;
}

// Each step of a scan must give the map that putting the whole emitted map over the base gives.
TEST(PortraitsStreamMergeTest, EveryStepOfAScanGivesWhatPuttingTheWholeMapOverTheBaseGives) {
    const PortraitSource core = std::nullopt;
    const PortraitSource vic = streamSource(QStringLiteral("vic"));
    const PortraitSource nex = streamSource(QStringLiteral("nex"));
    const PortraitSource empty = streamSource(QStringLiteral("empty"));
    const struct {
        const char* name;
        // What was known before the scan, such as portraits named by the game's data. Sources the
        // scan has not reached yet must keep these lists.
        PortraitsBySource base;
        // The sources in scan order, each with what the scan found.
        PortraitsBySource scan;
    } cases[] = {
        {"from nothing", {}, {{vic, streamImages("v", 2)}, {empty, {}}, {core, streamImages("c", 1)}}},
        {"the scan replaces what the data named",
         {{nex, streamImages("known", 1)}, {core, streamImages("k", 1)}},
         {{vic, streamImages("v", 1)}, {nex, streamImages("n", 3)}, {empty, {}}, {core, {}}}},
        {"a source listed twice keeps its first place",
         {{vic, streamImages("old", 1)}},
         {{vic, streamImages("v", 1)}, {nex, {}}, {vic, streamImages("again", 2)}}},
    };
    // The scan's entries are handed over one by one in a growing map, and after each step the
    // merged map is compared with putPortraitsOver() worked out from scratch on the same input.
    for (const auto& c : cases) {
        PortraitsStreamMerge merge(c.base);
        PortraitsBySource emitted;
        for (const auto& entry : c.scan) {
            emitted.append(entry);
            // The result is the index of the first entry newly put. With two entries already taken
            // and a third appended the map has size 3 and the result is 2, so earlier entries are
            // not put again.
            const qsizetype from = merge.putOver(emitted);
            EXPECT_EQ(from, emitted.size() - 1) << c.name;
            const PortraitsBySource expected = putPortraitsOver(c.base, emitted);
            // The sizes must agree before the loop, which uses one index for both maps.
            ASSERT_EQ(merge.map().size(), expected.size()) << c.name;
            for (qsizetype i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(merge.map().at(i).first, expected.at(i).first) << c.name << " at " << i;
                EXPECT_EQ(merge.map().at(i).second, expected.at(i).second) << c.name << " at " << i;
                // Portraits compare by hash: the files must be the scan's too.
                for (qsizetype j = 0; j < expected.at(i).second.size(); ++j) {
                    EXPECT_EQ(merge.map().at(i).second.at(j).imageFile, expected.at(i).second.at(j).imageFile);
                }
            }
        }
    }
}

TEST(PortraitsStreamMergeTest, AMapThatIsNotTheNextOfTheStreamIsPutWhole) {
    const PortraitSource vic = streamSource(QStringLiteral("vic"));
    const PortraitSource nex = streamSource(QStringLiteral("nex"));
    PortraitsStreamMerge merge({});
    merge.putOver({{vic, streamImages("v", 1)}, {nex, streamImages("n", 1)}});
    // The second map starts with nex where the first started with vic, so it does not continue the
    // stream and is put from index 0. The vic entry stays at place 0, and nex at place 1 gets the
    // two new images.
    EXPECT_EQ(merge.putOver({{nex, streamImages("again", 2)}}), 0);
    ASSERT_EQ(merge.map().size(), 2);
    EXPECT_EQ(merge.map().at(1).second, streamImages("again", 2));
}

}  // namespace
