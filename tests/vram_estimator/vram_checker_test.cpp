/*
 * Runs the VRAM checker over small PNG files in a temp folder and compares its results, callbacks
 * and summary text. The fixture writes mods and describes them as variants, runInputs() turns
 * these into a run, and waitForTask() blocks until check() is done, which keeps the locals
 * captured by the callbacks alive. Tests that concern threading loop over both modes, since the
 * two must agree on results but differ on cancelling. The pool size, the headroom warning and the
 * counting of shared images are tested as plain functions without files.
 */
#include "vram_estimator/vram_checker.h"

#include "support/test_support.h"
#include "vram_estimator/vram_test_images.h"
#include "vram_estimator/vram_usage.h"

#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class VramCheckerTest : public TempFolderTest {
protected:
    // Writes the images and returns the variant describing them. The info is filled in by hand, so
    // the mod_info.json on disk can stay an empty object. The name is the id in capitals, which
    // lets the summary test tell the two apart.
    ModVariant checkerVariant(const QString& id, const QList<std::pair<QString, QSize>>& images) {
        for (const auto& [name, size] : images)
            writeFile(QStringLiteral("mods/%1/%2").arg(id, name), vramTestPng(size.width(), size.height()));
        writeFile(QStringLiteral("mods/%1/mod_info.json").arg(id), "{}");
        ModInfo info;
        info.id = id;
        info.name = id.toUpper();
        info.version = Version::parse(QStringLiteral("1.0"));
        return ModVariant{info, std::nullopt, path(QStringLiteral("mods/") + id), true, path(QStringLiteral("core"))};
    }
    // Listed neither largest first nor smallest first, so a sorted result cannot come from the
    // input order. The cancelling test also relies on small being first.
    QList<ModVariant> threeMods() {
        return {checkerVariant(QStringLiteral("small"), {{QStringLiteral("graphics/a.png"), {64, 64}}}),
                checkerVariant(QStringLiteral("large"), {{QStringLiteral("graphics/a.png"), {2048, 2048}},
                                                         {QStringLiteral("graphics/b.png"), {512, 512}}}),
                checkerVariant(QStringLiteral("middle"), {{QStringLiteral("graphics/a.png"), {1024, 1024}}})};
    }
    // Only large is enabled, whichever variants are passed in; a test that wants none has to clear
    // the list itself.
    VramRunInputs runInputs(QList<ModVariant> variants, bool multithreaded) {
        return {.variantsToCheck = std::move(variants),
                .enabledModIds = QStringList{QStringLiteral("large")},
                .gameCoreFolder = path(QStringLiteral("core")),
                .selectorId = VramSelectorId::folderScan,
                .multithreaded = multithreaded,
                .processorCount = 8};
    }
};

QStringList checkerIds(const QList<std::shared_ptr<const VramMod>>& mods) {
    QStringList ids;
    for (const auto& mod : mods) ids.append(mod->info.modId());
    return ids;
}

TEST(VramCheckerPoolTest, LeavesOneProcessorFreeAndUsesAtMostFour) {
    // One less than the processors, kept between 1 and 4: 1 gives 0 and is raised to 1, 3 gives 2,
    // and 16 gives 15 and is cut to 4.
    for (const auto& [processors, size] : {std::pair{1, 1}, {2, 1}, {3, 2}, {5, 4}, {16, 4}})
        EXPECT_EQ(vramPoolSize(processors), size) << processors;
}

TEST_F(VramCheckerTest, BothModesGiveTheSameSortedResultsAndSummary) {
    // The total of 65620 bytes expected below is 65536 + 84. The first image counts as 2048 x 8 at
    // 4 bytes a pixel, its width of 1025 rounded up to a power of two. The second counts as 4 x 4
    // with its smaller levels, 64 + 16 + 4.
    writeFile(QStringLiteral("core/graphics/ui/x.png"), vramTestPng(1025, 8));
    writeFile(QStringLiteral("core/data/y.png"), vramTestPng(3, 3));
    const QList<ModVariant> variants = threeMods();
    QStringList summaries;
    QList<QStringList> orders;
    for (bool multithreaded : {false, true}) {
        SCOPED_TRACE(multithreaded);
        QString summary;
        QStringList debug;
        QStringList events;
        VramRunCallbacks callbacks;
        // The callbacks write to plain variables without a lock, so the test depends on their
        // being delivered one at a time, in the pool mode too.
        callbacks.summaryLog = [&](const QString& text) { summary = text; };
        callbacks.debugLog = [&](const QString& line) { debug.append(line); };
        callbacks.onModStart = [&](const VramCheckerMod& mod) {
            events.append(QStringLiteral("start ") + mod.modId());
        };
        callbacks.onModEnd = [&](const VramCheckerMod& mod) { events.append(QStringLiteral("end ") + mod.modId()); };
        VramChecker checker(runInputs(variants, multithreaded), callbacks);
        EXPECT_EQ(checker.usesPool(), multithreaded);
        const auto results = waitForTask(checker.check());
        orders.append(checkerIds(results));
        EXPECT_TRUE(debug.contains(QStringLiteral("Scanned 2 vanilla images, total 65620 bytes")));
        // Three mods with a start and an end each. How different mods interleave is left open, as
        // the pool may mix them; just the order within a mod is checked.
        EXPECT_EQ(events.size(), 6);
        for (const QString& id : {QStringLiteral("small"), QStringLiteral("large"), QStringLiteral("middle")}) {
            EXPECT_LT(events.indexOf(QStringLiteral("start ") + id), events.indexOf(QStringLiteral("end ") + id));
        }
        // The duration differs from run to run, so it is cut out before the two summaries are
        // compared.
        summaries.append(summary.remove(QRegularExpression(QStringLiteral("Time taken: \\d+ ms"))));
    }
    // Largest first: large has 2048 x 2048 and 512 x 512 images, middle one of 1024 x 1024 and
    // small one of 64 x 64.
    EXPECT_EQ(orders.first(),
              (QStringList{QStringLiteral("large"), QStringLiteral("middle"), QStringLiteral("small")}));
    EXPECT_EQ(orders.first(), orders.last());
    EXPECT_EQ(summaries.first(), summaries.last());
    EXPECT_TRUE(summaries.first().contains(QStringLiteral("  Enabled Mods\n    LARGE 1.0 (large)\n")));
    EXPECT_TRUE(summaries.first().contains(QStringLiteral("Enabled Mods w/ Vanilla              ")));
}

TEST_F(VramCheckerTest, CancellingStopsEachModeItsOwnWay) {
    for (bool multithreaded : {false, true}) {
        SCOPED_TRACE(multithreaded);
        VramRunInputs inputs = runInputs(threeMods(), multithreaded);
        // The flag is shared, and this copy has to be taken before the inputs are moved into the
        // checker.
        const std::shared_ptr<std::atomic_bool> cancel = inputs.cancelled;
        QStringList scanned;
        VramRunCallbacks callbacks;
        // Cancel as the first mod is done: the rest are not taken.
        callbacks.onModScanned = [&](const std::shared_ptr<const VramMod>& mod) {
            scanned.append(mod->info.modId());
            cancel->store(true);
        };
        VramChecker checker(std::move(inputs), callbacks);
        if (multithreaded) {
            // Whatever finished is given back.
            QStringList ids = checkerIds(waitForTask(checker.check()));
            std::sort(ids.begin(), ids.end());
            std::sort(scanned.begin(), scanned.end());
            EXPECT_EQ(ids, scanned);
        } else {
            // One at a time, the run ends with an exception and gives no results. The flag is set
            // during the first mod, so small is the only one scanned.
            EXPECT_THROW(waitForTask(checker.check()), VramRunCancelled);
            EXPECT_EQ(scanned, QStringList{QStringLiteral("small")});
        }
        EXPECT_LE(scanned.size(), 3);
    }
}

TEST_F(VramCheckerTest, EachModsProgressArrivesCoalescedAndCompleteBeforeItsEnd) {
    QList<std::pair<QString, QSize>> images;
    // Enough files that reporting each one separately would show up as 200 deliveries.
    for (int i = 0; i < 200; ++i) images.append({QStringLiteral("graphics/i%1.png").arg(i), {8, 8}});
    QList<ModVariant> variants{checkerVariant(QStringLiteral("many"), images),
                               checkerVariant(QStringLiteral("one"), {{QStringLiteral("graphics/a.png"), {4, 4}}})};
    for (bool multithreaded : {false, true}) {
        SCOPED_TRACE(multithreaded);
        QHash<QString, QList<std::pair<qint64, qint64>>> progress;
        QHash<QString, std::pair<qint64, qint64>> atEnd;
        VramRunCallbacks callbacks;
        callbacks.onFileProgress = [&](const VramCheckerMod& mod, qint64 done, qint64 total,
                                       const std::optional<QString>&) {
            progress[mod.modId()].append({done, total});
        };
        callbacks.onModEnd = [&](const VramCheckerMod& mod) {
            // Keeps the last progress seen when the end arrives, so a final report that came too
            // late would be missed and fail the test. With no report at all, value(-1) gives {0,
            // 0}, which fails as well.
            atEnd.insert(mod.modId(), progress.value(mod.modId()).value(progress.value(mod.modId()).size() - 1));
        };
        VramChecker checker(runInputs(variants, multithreaded), callbacks);
        waitForTask(checker.check());
        EXPECT_EQ(atEnd.value(QStringLiteral("many")), (std::pair<qint64, qint64>{200, 200}));
        EXPECT_EQ(atEnd.value(QStringLiteral("one")), (std::pair<qint64, qint64>{1, 1}));
        const QList<std::pair<qint64, qint64>> many = progress.value(QStringLiteral("many"));
        // Pairs compare by files done first and then by total, so the count must never go
        // backwards.
        EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
        // Not one delivery per file.
        EXPECT_LT(many.size(), 200);
    }
}

TEST_F(VramCheckerTest, ACoreWithoutImagesCountsTheGameAsSixHundredMillionBytes) {
    QString summary;
    VramRunCallbacks callbacks;
    callbacks.summaryLog = [&](const QString& text) { summary = text; };
    // No core images are written and the mod has none either, so the fallback for the game is all
    // that the total contains.
    VramRunInputs inputs = runInputs({checkerVariant(QStringLiteral("only"), {})}, true);
    inputs.enabledModIds = QStringList{};
    VramChecker checker(std::move(inputs), callbacks);
    // Multithreading is asked for, but with a single mod to check no pool is expected.
    EXPECT_FALSE(checker.usesPool());
    const auto results = waitForTask(checker.check());
    ASSERT_EQ(results.size(), 1);
    // The mod was scanned and is among the results, yet it is not listed here because no id is
    // enabled.
    EXPECT_TRUE(summary.contains(QStringLiteral("  Enabled Mods\n    (none)\n")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Enabled Mods w/o Vanilla              0.00 MB")));
    // 600000000 / 1048576 is 572.2046, shown with two decimals.
    EXPECT_TRUE(summary.contains(QStringLiteral("Enabled Mods w/ Vanilla               572.20 MB")));
}

// With no mods the headroom is the adapter's memory less the game's default share. 299999 bytes
// left warns and exactly 300000 does not, so the limit itself is enough.
TEST(VramRunSummaryTest, WarnsBelow300000BytesOfHeadroom) {
    const struct {
        double adapter;
        bool warns;
    } cases[] = {
        {defaultVanillaVramBytes + 299999.0, true}, {defaultVanillaVramBytes + 300000.0, false}, {1e12, false}};
    for (const auto& c : cases) {
        const QString summary =
            vramRunSummary({}, {}, VramSelectorId::referenced, GPUInfo{c.adapter, QStringList{QStringLiteral("Card")}},
                           std::nullopt, 5);
        EXPECT_TRUE(summary.contains(QStringLiteral("  System\n    Card")));
        EXPECT_EQ(
            summary.contains(QStringLiteral("WARNING: You may not have enough free VRAM to run your current modlist.")),
            c.warns)
            << c.adapter;
    }
    // Without GPU information the System section is left out altogether.
    EXPECT_FALSE(vramRunSummary({}, {}, VramSelectorId::folderScan, std::nullopt, std::nullopt, 5)
                     .contains(QStringLiteral("System")));
}

TEST(VramRunSummaryTest, CountsEachImagePathOnceLessWhatItReplaces) {
    const auto scan = [](const QString& folder, QList<ModImageRow> rows) {
        return std::make_shared<const VramMod>(VramCheckerMod{{}, folder}, true, ModImageTable::fromRows(rows),
                                               std::nullopt, std::nullopt, std::nullopt);
    };
    ModImageRow replacing{
        .filePath = QStringLiteral("/m/a/x.png"), .textureHeight = 2, .textureWidth = 2, .bitsInAllChannelsSum = 32};
    replacing.vanillaReplacementCost = 30;  // more than it costs: adds nothing
    const ModImageRow shared{
        .filePath = QStringLiteral("/m/shared.png"), .textureHeight = 2, .textureWidth = 2, .bitsInAllChannelsSum = 32};
    // A 2 x 2 image at 32 bits costs 16 bytes plus 4 for its 1 x 1 level, 20 in all. The replacing
    // image comes to 20 - 30 and counts as 0, not -10, and the shared one counts once though both
    // mods have it: 0 + 20 = 20.
    EXPECT_EQ(bytesUsedByDedupedImages(
                  {scan(QStringLiteral("/m/a"), {replacing, shared}), scan(QStringLiteral("/m/b"), {shared})}),
              20);
    // The same path stored under another common prefix in each table is still one image.
    const auto image = [](const char* path) {
        return ModImageRow{
            .filePath = QString::fromLatin1(path), .textureHeight = 2, .textureWidth = 2, .bitsInAllChannelsSum = 32};
    };
    // Four rows name three different paths, as x.png is in both tables, so the sum is 3 x 20 = 60.
    // Comparing only the stored remainder of a path would miss the match.
    EXPECT_EQ(bytesUsedByDedupedImages({scan(QStringLiteral("/m/a"), {image("/m/a/x.png"), image("/m/a/y.png")}),
                                        scan(QStringLiteral("/m"), {image("/m/a/x.png"), image("/m/b.png")})}),
              60);
}

}  // namespace
