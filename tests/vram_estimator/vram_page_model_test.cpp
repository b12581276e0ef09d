/*
 * Checks the functions that turn an estimator state into what the VRAM page shows: labels,
 * selections, sums, colours and table texts. States and mods come from the in-memory fixtures and
 * are passed straight in, so no scan runs and no notifier is involved. Most expected byte counts
 * are taken from textureBytesUsed, which leaves its formula to be pinned elsewhere; here it
 * matters which images and mods are added up and how the result is worded.
 */
#include "vram_estimator/vram_page_model.h"

#include "vram_estimator/vram_page_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Reduces mods to their zuliIds in the order given, so one comparison checks both selection and
// sorting. The id differs between versions, which lets a test tell two variants of one mod apart.
QStringList idsOf(const QList<VramModPtr>& mods) {
    QStringList ids;
    for (const VramModPtr& mod : mods) ids.append(mod->info.zuliId());
    return ids;
}

// While idle the label depends on the count passed in, with a singular for 1 and a text of its own
// for 0. During a run that count is ignored and the state's own progress is shown.
TEST(VramPageModelTest, ScanButtonLabelFollowsTheCountAndTheRun) {
    VramEstimatorManagerState idle;
    EXPECT_EQ(vramScanButtonLabel(idle, 1), QStringLiteral("Scan 1 mod"));
    EXPECT_EQ(vramScanButtonLabel(idle, 3), QStringLiteral("Scan 3 mods"));
    EXPECT_EQ(vramScanButtonLabel(idle, 0), QStringLiteral("All mods scanned"));

    VramEstimatorManagerState running;
    running.isScanning = true;
    EXPECT_EQ(vramScanButtonLabel(running, 5), QStringLiteral("Scanning"));
    // A name that is set but empty is treated like no name, so the label does not end in a bare
    // colon.
    running.currentlyScanningModName = QString();
    EXPECT_EQ(vramScanButtonLabel(running, 5), QStringLiteral("Scanning"));
    running.currentlyScanningModName = QStringLiteral("VIC");
    running.totalModsToScan = 4;
    running.modsScannedThisRun = 1;
    EXPECT_EQ(vramScanButtonLabel(running, 5), QStringLiteral("Scanning: VIC (1/4)"));

    // A single scanned mod is enough to turn the wording into a re-scan.
    EXPECT_EQ(vramScanAllLabel(idle), QStringLiteral("Scan all mods"));
    addScan(idle, fixtureScan(fixtureVariant(QStringLiteral("a"), QStringLiteral("1")), fixtureImages(1)));
    EXPECT_EQ(vramScanAllLabel(idle), QStringLiteral("Re-scan all mods"));
}

// Three steps are covered: choosing one variant per mod, limiting to enabled variants, and the
// text filter.
TEST(VramPageModelTest, ShownModsKeepTheHigherVersionTheEnabledVariantAndTheFilter) {
    const ModVariant oldAlpha =
        fixtureVariant(QStringLiteral("alpha"), QStringLiteral("1.0"), QStringLiteral("My ABC Mod"));
    const ModVariant newAlpha =
        fixtureVariant(QStringLiteral("alpha"), QStringLiteral("2.0"), QStringLiteral("My ABC Mod"));
    const ModVariant beta = fixtureVariant(QStringLiteral("xabcx"), QStringLiteral("1.0"), QStringLiteral("Beta"));
    const ModVariant gamma = fixtureVariant(QStringLiteral("gamma"), QStringLiteral("1.0"), QStringLiteral("Gamma"));
    // The image counts rise from 1 to 4, so weight alone fixes the order: gamma, then beta, then
    // the newer alpha. The older alpha has the same mod id and a lower version, so it is dropped.
    VramEstimatorManagerState state;
    addScan(state, fixtureScan(oldAlpha, fixtureImages(1)));
    addScan(state, fixtureScan(newAlpha, fixtureImages(2)));
    addScan(state, fixtureScan(beta, fixtureImages(3)));
    addScan(state, fixtureScan(gamma, fixtureImages(4)));

    EXPECT_EQ(idsOf(vramModsToShow(state.modVramInfo, std::nullopt, {})),
              (QStringList{gamma.zuliId(), beta.zuliId(), newAlpha.zuliId()}));
    // Only the enabled variant's entry: the older version when that is the enabled one.
    EXPECT_EQ(idsOf(vramModsToShow(state.modVramInfo, QSet<QString>{oldAlpha.zuliId()}, {})),
              QStringList{oldAlpha.zuliId()});
    // An empty set means that nothing is enabled and shows no mod; nullopt means that there is no
    // such limit.
    EXPECT_TRUE(vramModsToShow(state.modVramInfo, QSet<QString>{}, {}).isEmpty());
    // The filter is trimmed and ignores case. Beta is found by its id, xabcx, and alpha by its
    // name, My ABC Mod. Spaces alone act as no filter.
    EXPECT_EQ(idsOf(vramModsToShow(state.modVramInfo, std::nullopt, QStringLiteral(" abc "))),
              (QStringList{beta.zuliId(), newAlpha.zuliId()}));
    EXPECT_EQ(vramModsToShow(state.modVramInfo, std::nullopt, QStringLiteral("   ")).size(), 3);
    EXPECT_TRUE(vramModsToShow(state.modVramInfo, std::nullopt, QStringLiteral("zzz")).isEmpty());
}

TEST(VramPageModelTest, UnscannedCountsTheStandingVariantOfEveryMod) {
    const ModVariant scanned = fixtureVariant(QStringLiteral("a"), QStringLiteral("1"));
    const ModVariant other = fixtureVariant(QStringLiteral("b"), QStringLiteral("1"));
    VramEstimatorManagerState state;
    addScan(state, fixtureScan(scanned, fixtureImages(1)));
    // The third mod has no variant, so there is nothing to scan and it does not count; only b is
    // left.
    const QList<Mod> mods{Mod(QStringLiteral("a"), false, {scanned}), Mod(QStringLiteral("b"), false, {other}),
                          Mod(QStringLiteral("c"), false, {})};
    EXPECT_EQ(unscannedModCount(mods, state.modVramInfo), 1);
}

TEST(VramPageModelTest, UsageBarCountsEveryEnabledModAndColoursTheThresholds) {
    const ModVariant enabled = fixtureVariant(QStringLiteral("a"), QStringLiteral("1"));
    const ModVariant disabled = fixtureVariant(QStringLiteral("b"), QStringLiteral("1"));
    VramEstimatorManagerState state;
    state.vanillaVramBytes = 1000;
    addScan(state, fixtureScan(enabled, fixtureImages(1)));
    addScan(state, fixtureScan(disabled, fixtureImages(1)));
    const QList<Mod> mods{Mod(QStringLiteral("a"), true, {enabled}), Mod(QStringLiteral("b"), false, {disabled})};
    const qint64 oneImage = textureBytesUsed(256, 256, ImageType::texture);
    // One 256 x 256 image takes 349524 bytes, so the used amount is 349524 + 1000 = 350524 and a
    // capacity four times as large gives 0.25. The disabled mod has the same scan and would push
    // the figure up if it were counted.
    const VramUsageBar bar = vramUsageBar(mods, state, std::nullopt, 4 * (oneImage + 1000));
    EXPECT_EQ(bar.usedBytes, oneImage + 1000);
    EXPECT_DOUBLE_EQ(bar.fraction, 0.25);
    EXPECT_TRUE(bar.text.startsWith(QStringLiteral("Estimated VRAM Usage: ")));
    // A capacity of 0 gives a fraction of 0 rather than a division by zero.
    EXPECT_EQ(vramUsageBar(mods, state, std::nullopt, 0).fraction, 0);
    // Without a measured vanilla share the default one counts.
    state.vanillaVramBytes.reset();
    EXPECT_EQ(vramUsageBar(mods, state, std::nullopt, 1).usedBytes, oneImage + defaultVanillaVramBytes);

    const QColor progress(Qt::blue);
    // Each threshold belongs to the colour above it: 0.79 keeps the normal colour, while exactly
    // 0.8 and exactly 0.9 already change it. fromRgba reads the value as alpha, red, green, blue.
    EXPECT_EQ(vramUsageBarColor(0.79, progress), progress);
    EXPECT_EQ(vramUsageBarColor(0.8, progress), QColor::fromRgba(0xFFFDD418));
    EXPECT_EQ(vramUsageBarColor(0.9, progress), QColor::fromRgba(0xFFFC6300));
}

// The extension is compared without regard to case, so .JSON is kept and no second one is added.
TEST(VramPageModelTest, ExportPathAddsTheExtensionOnlyWhenMissing) {
    EXPECT_EQ(vramExportPath(QStringLiteral("/tmp/cache.JSON")), QStringLiteral("/tmp/cache.JSON"));
    EXPECT_EQ(vramExportPath(QStringLiteral("/tmp/cache")), QStringLiteral("/tmp/cache.json"));
    // Parts of the date and time are padded to two digits, so names of the same form sort by time:
    // 4 March 2026, 05:06:07 becomes 20260304-050607.
    EXPECT_EQ(proposedVramExportName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
              QStringLiteral("Halyx-VRAM_CheckerCache-20260304-050607.json"));
}

TEST(VramPageModelTest, ProgressTexts) {
    VramEstimatorManagerState state;
    state.isScanning = true;
    EXPECT_EQ(progressOverallText(state), QStringLiteral("0 mods"));
    // With a total of 0 there is nothing to divide by, so no fraction is given.
    EXPECT_FALSE(progressFraction(0, 0));
    state.totalModsToScan = 4;
    state.modsScannedThisRun = 1;
    EXPECT_EQ(progressOverallText(state), QStringLiteral("1 of 4 mods  (25%)"));
    EXPECT_EQ(progressTitle(1), QStringLiteral("Progress  •  1 scan active"));
    EXPECT_EQ(progressTitle(0), QStringLiteral("Progress  •  0 scans active"));
    // The numbers after the name are the images done and the images found: 140 of 350 is 40%. With
    // none found yet the text says that files are still being looked for, instead of showing a
    // percentage of 0.
    EXPECT_EQ(activeScanProgressText({QStringLiteral("m"), 140, 350}), QStringLiteral("350 / 40% (140)"));
    EXPECT_EQ(activeScanProgressText({QStringLiteral("m"), 0, 0}), QStringLiteral("discovering image files…"));

    // The keys would give beta, Zed, alpha. Zed comes first because it already has images to work
    // on, and the two still at zero follow by name.
    state.activeScans.insert(QStringLiteral("1"), {QStringLiteral("beta"), 0, 0});
    state.activeScans.insert(QStringLiteral("2"), {QStringLiteral("Zed"), 1, 5});
    state.activeScans.insert(QStringLiteral("3"), {QStringLiteral("alpha"), 0, 0});
    QStringList order;
    for (const ActiveModScan& scan : orderedActiveScans(state)) order.append(scan.modName);
    EXPECT_EQ(order, (QStringList{QStringLiteral("Zed"), QStringLiteral("alpha"), QStringLiteral("beta")}));
}

// Below ten seconds one decimal is shown, below a minute whole seconds, then minutes and seconds:
// 125000 ms is 2 * 60 + 5 seconds. The form is chosen before rounding, so 9999 ms is still in the
// first range and becomes 10.0s, not 10s.
TEST(VramPageModelTest, ScanDurations) {
    const QList<std::pair<qint64, QString>> cases{{4230, QStringLiteral("4.2s")},
                                                  {42000, QStringLiteral("42s")},
                                                  {125000, QStringLiteral("2m 5s")},
                                                  {9999, QStringLiteral("10.0s")},
                                                  {60000, QStringLiteral("1m 0s")}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(formatScanDuration(ms), text) << ms;
}

// Follows one state from the summary of the last scan to the cohorts and on to the text behind
// each cohort.
TEST(VramPageModelTest, IdleSummaryCohortsAndTheirBreakdown) {
    VramEstimatorManagerState state;
    // A state that has never been scanned has no summary at all, rather than one full of zeros.
    EXPECT_FALSE(lastScanSummary(state));
    QList<Mod> mods;
    // Mods 0 and 1 are enabled but not scanned; 2, 3 and 4 are disabled and scanned. Enabled and
    // scanned mods do not overlap, so every cohort gets a different result.
    for (int i = 0; i < 5; ++i) {
        const ModVariant variant = fixtureVariant(QStringLiteral("m%1").arg(i), QStringLiteral("1"));
        mods.append(Mod(variant.modInfo.id, i < 2, {variant}));
        if (i >= 2) addScan(state, fixtureScan(variant, fixtureImages(1)));
    }
    state.lastUpdated = QDateTime::currentDateTimeUtc();
    state.lastScanDurationMs = 4230;
    const std::optional<VramLastScan> last = lastScanSummary(state);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->modCount, QStringLiteral("3 mods"));
    EXPECT_EQ(last->took, QStringLiteral("took 4.2s"));

    // The order is enabled, disabled, all. Two enabled mods lack a scan, the three disabled ones
    // are complete, and the whole set of five is again short of two.
    const QList<VramCohortSummary> cohorts = vramCohorts(mods, state, std::nullopt);
    ASSERT_EQ(cohorts.size(), 3);
    EXPECT_EQ(cohorts[0].label, QStringLiteral("Enabled"));
    EXPECT_FALSE(cohorts[0].isComplete());
    EXPECT_EQ(cohortUnscannedText(cohorts[0]), QStringLiteral("(2 unscanned)"));
    EXPECT_TRUE(cohorts[1].isComplete());
    EXPECT_EQ(cohortModCountText(cohorts[1]), QStringLiteral("(3 mods)"));
    EXPECT_EQ(cohortUnscannedText(cohorts[2]), QStringLiteral("(2 unscanned)"));
    // A cohort without mods is complete and shows the vanilla share.
    const QList<VramCohortSummary> none = vramCohorts({}, state, std::nullopt);
    EXPECT_TRUE(none[0].isComplete());
    EXPECT_EQ(none[0].estimate.totalBytes(), defaultVanillaVramBytes);

    // Without a GraphicsLib configuration the breakdown has neither a settings text nor a
    // GraphicsLib line among its sums.
    VramCohortBreakdown plain = cohortBreakdown(cohorts[1], std::nullopt);
    EXPECT_EQ(plain.heading, QStringLiteral("Estimated VRAM use by: disabled"));
    EXPECT_FALSE(plain.settings);
    EXPECT_FALSE(plain.sums.contains(QStringLiteral("GraphicsLib")));
    GraphicsLibConfig effects;
    effects.areAnyEffectsEnabled = true;
    // The cohorts are computed again with this configuration, because the estimate and the text
    // must be based on the same one.
    const QList<VramCohortSummary> flat = vramCohorts(mods, state, effects);
    const VramCohortBreakdown rough = cohortBreakdown(flat[1], effects);
    EXPECT_TRUE(rough.sums.contains(QStringLiteral("added by your GraphicsLib settings (roughly)")));
    EXPECT_TRUE(rough.settings->startsWith(QStringLiteral("Enabled: yes\nGenerate Normal maps: off")));
    EXPECT_TRUE(rough.maps);
}

// Covers the edges of the charts: a maximum of 0, a scan without an unreferenced table, and a mod
// that weighs nothing.
TEST(VramPageModelTest, ChartsBarsLabelsAndPieSlices) {
    EXPECT_DOUBLE_EQ(barFraction(5, 5), 1.0);
    EXPECT_DOUBLE_EQ(barFraction(0, 5), 0.0);
    // When the heaviest mod has 0 bytes the maximum is 0 as well, and the bar stays empty instead
    // of dividing by it.
    EXPECT_DOUBLE_EQ(barFraction(0, 0), 0.0);
    const ModVariant variant = fixtureVariant(QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_FALSE(unreferencedLabel(*fixtureScan(variant, fixtureImages(1))));
    // An empty table still gets a label, since the scan looked for unreferenced images and found
    // none. Without a table there is nothing to say.
    EXPECT_EQ(unreferencedLabel(*fixtureScan(variant, fixtureImages(1), QList<FixtureImage>{})),
              QStringLiteral("+0.00 MB unreferenced"));
    const VramModPtr empty = fixtureScan(fixtureVariant(QStringLiteral("e"), QStringLiteral("1")), {});
    const VramModPtr full = fixtureScan(variant, fixtureImages(1));
    // A mod without images would be a slice of no width, so it is left out; the others keep their
    // place.
    EXPECT_EQ(pieVisibleMods({full, empty}), QList<VramModPtr>{full});
}

TEST(VramPageModelTest, SliceColourIsFixedForATextAndFollowsThePrimaryColour) {
    const QColor primary(0x3F, 0x51, 0xB5);
    const QColor first = generateColorFromText(QStringLiteral("vic-1.0-123"), primary);
    // A value worked out once: qHash or a library's distributions would change it per process
    // or per platform.
    EXPECT_EQ(first.name(), generateColorFromText(QStringLiteral("vic-1.0-123"), primary).name());
    EXPECT_EQ(first.name(), QStringLiteral("#2b3181"));
    // The text decides the variation and the primary colour the starting point, so another primary
    // colour gives another slice colour for the same text.
    EXPECT_NE(generateColorFromText(QStringLiteral("vic-1.0-123"), QColor(0xE9, 0x1E, 0x63)).name(), first.name());
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("lazylib-2.8-1")}) {
        const QColor color = generateColorFromText(text, primary);
        // Hues lie on a circle, so the distance is taken the shorter way round: 350 and 10 degrees
        // are 20 apart, not 340.
        double delta = std::abs(color.toHsl().hslHueF() * 360.0 - primary.toHsl().hslHueF() * 360.0);
        delta = std::min(delta, 360.0 - delta);
        EXPECT_LE(delta, 30.5) << text.toStdString();
    }
    // Each channel is scaled alone, to 80% for shade 700 and 60% for shade 900: 100, 50, 10 become
    // 80, 40, 8 and 60, 30, 6.
    EXPECT_EQ(swatchShade700(QColor(100, 50, 10)), QColor(80, 40, 8));
    EXPECT_EQ(swatchShade900(QColor(100, 50, 10)), QColor(60, 30, 6));
}

TEST(VramPageModelTest, BreakdownTabsSearchAndMethod) {
    const ModVariant variant = fixtureVariant(QStringLiteral("m"), QStringLiteral("1"));
    QList<FixtureImage> referenced;
    // Images 0 to 2 are named ship0 to ship2 and the other 37 start with x, so a query for
    // graphics/ship must pass three of the 40.
    for (int i = 0; i < 40; ++i) {
        referenced.append(
            {QStringLiteral("graphics/%1%2.png").arg(i < 3 ? QStringLiteral("ship") : QStringLiteral("x")).arg(i), 64,
             64, std::nullopt, ImageType::texture, QStringList{QStringLiteral("data/hulls/h.ship")}});
    }
    const VramModPtr mod = fixtureScan(variant, referenced, fixtureImages(5));
    // "ship" is in every row's attribution: a query of the path shows the filter.
    qsizetype passing = 0;
    for (const ModImageView& image : mod->images.toImageViews())
        passing += imageMatchesQuery(image, QStringLiteral("graphics/ship"), variant.modFolder);
    // The unreferenced images are named graphics/0.png to graphics/4.png and have no attribution,
    // so none of the five passes.
    qsizetype unreferencedPassing = 0;
    for (const ModImageView& image : mod->unreferencedImages->toImageViews())
        unreferencedPassing += imageMatchesQuery(image, QStringLiteral("graphics/ship"), variant.modFolder);
    EXPECT_EQ(breakdownTabLabel(false, passing, 40, true), QStringLiteral("Referenced (3 / 40)"));
    EXPECT_EQ(breakdownTabLabel(true, unreferencedPassing, 5, true), QStringLiteral("Unreferenced (0 / 5)"));
    // Without a query only the total is shown, since the passing count would repeat it.
    EXPECT_EQ(breakdownTabLabel(false, 40, 40, false), QStringLiteral("Referenced (40)"));
    // The attribution matches too.
    EXPECT_TRUE(imageMatchesQuery(mod->images.toImageViews().last(), QStringLiteral("hulls/h"), variant.modFolder));

    // A scan counts as selective when it has an unreferenced table or when its images carry
    // attributions; either one is enough.
    EXPECT_EQ(breakdownMethod(*mod), QStringLiteral("Selective Scan"));
    // A referenced scan with the unreferenced table suppressed is still a selective one.
    EXPECT_EQ(breakdownMethod(*fixtureScan(variant, referenced)), QStringLiteral("Selective Scan"));
    // Neither attributions nor an unreferenced table, which is what a plain folder scan leaves
    // behind.
    EXPECT_EQ(breakdownMethod(*fixtureScan(variant, fixtureImages(2))), QStringLiteral("Scan All"));
}

// Follows three images, one replacing a vanilla file, one background and one normal map, through
// the rows and then through the totals, where they are treated differently.
TEST(VramPageModelTest, BreakdownRowsAndTotals) {
    const ModVariant variant = fixtureVariant(QStringLiteral("m"), QStringLiteral("1"));
    const qint64 texture = textureBytesUsed(256, 256, ImageType::texture);
    // The first image's replacement cost equals its own 349524 bytes, so its row has nothing left
    // to show.
    const VramModPtr mod = fixtureScan(
        variant,
        {{QStringLiteral("graphics/replaced.png"), 256, 256, std::nullopt, ImageType::texture, std::nullopt, texture},
         {QStringLiteral("graphics/bg.png"), 4096, 4096, std::nullopt, ImageType::background},
         {QStringLiteral("graphics/n.png"), 256, 256, MapType::Normal}});
    const QList<ModImageView> rows = mod->images.toImageViews();
    EXPECT_EQ(imageShownBytes(rows[0]), 0);
    EXPECT_EQ(imageExplanationLabel(rows[0], false), QStringLiteral("Replaces vanilla, no extra VRAM"));
    EXPECT_TRUE(imageTooltipText(rows[0], variant.modFolder, false, std::nullopt)
                    .contains(QStringLiteral("Replaces a vanilla file already counted")));
    EXPECT_EQ(imageGraphicsLibCell(rows[1]), QStringLiteral("bg"));
    EXPECT_EQ(imageExplanationLabel(rows[1], false), QStringLiteral("background"));
    // The background row is not marked as counting, although its bytes are part of the first
    // totals line further down.
    EXPECT_FALSE(imageRowCounts(rows[1], std::nullopt));
    EXPECT_EQ(imageGraphicsLibCell(rows[2]), QStringLiteral("normal"));
    // Being unreferenced takes precedence over the map kind in the explanation.
    EXPECT_EQ(imageExplanationLabel(rows[2], true), QStringLiteral("(unreferenced)"));
    EXPECT_EQ(relativeImagePath(rows[2], variant.modFolder), QStringLiteral("graphics/n.png"));

    GraphicsLibConfig streamed;
    streamed.areAnyEffectsEnabled = true;
    streamed.areGfxLibNormalMapsEnabled = true;
    // Normal maps are enabled but not preloaded. They still get a line, dimmed and with the
    // reason, but their bytes stay out of the sum.
    const QList<VramTotalsLine> totals = breakdownTotals(*mod, streamed);
    ASSERT_EQ(totals.size(), 3);
    // The replaced image counts fully in the totals.
    EXPECT_EQ(totals[0].bytes, texture + textureBytesUsed(4096, 4096, ImageType::background));
    EXPECT_EQ(totals[1].label,
              QStringLiteral("GraphicsLib Normal maps (streamed on-demand by GraphicsLib; not counted)"));
    EXPECT_TRUE(totals[1].dimmed);
    // The last line is the sum of what counts. The streamed maps add nothing, so it equals the
    // first line: 349524 for the replaced image plus 67108864 - 12582912 = 54525952 for the
    // background, 54875476 in all.
    EXPECT_EQ(totals[2].bytes, totals[0].bytes);
    EXPECT_TRUE(totals[2].bold);
    EXPECT_EQ(graphicsLibRowReason(MapType::Normal, streamed),
              QStringLiteral("GraphicsLib loads/unloads Normal maps on-demand when preloadAllMaps is off"));
    // The same line gets another reason when there is no GraphicsLib configuration at all.
    EXPECT_EQ(breakdownTotals(*mod, std::nullopt)[1].label,
              QStringLiteral("GraphicsLib Normal maps (GraphicsLib not enabled)"));
}

// The images come in the order of topImagesByBytesUsed, heaviest first, and only the file name is
// shown, without its folder.
TEST(VramPageModelTest, HeaviestImagesTableAlignsItsColumns) {
    EXPECT_EQ(heaviestImagesTable({}), QStringLiteral("No images."));
    const ModVariant variant = fixtureVariant(QStringLiteral("m"), QStringLiteral("1"));
    const VramModPtr mod =
        fixtureScan(variant, {{QStringLiteral("a/long_file_name.png"), 2048, 2048}, {QStringLiteral("b.png"), 64, 32}});
    const QStringList lines = heaviestImagesTable(mod->topImagesByBytesUsed(std::nullopt)).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    // Equal length and an equal position of the first separator show the padding: "b.png" is
    // filled up to the width of "long_file_name.png", which is why two spaces follow the longer
    // name as well.
    EXPECT_EQ(lines[0].size(), lines[1].size());
    EXPECT_EQ(lines[0].indexOf(QStringLiteral(" | ")), lines[1].indexOf(QStringLiteral(" | ")));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("long_file_name.png  ")));
    // The dimensions are padded on the left: the line is as long as the one ending in 2048x2048
    // and still ends in 64x32. The expected text is trimmed, so no trailing spaces are allowed.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("64x32  ").trimmed()));
}

// The game's own share belongs to the whole list, so only the header that is told it is the first
// adds it; otherwise several groups would each count it again.
TEST(VramPageModelTest, GroupSummaryAddsTheGameOnlyToTheFirstHeader) {
    const ModVariant scanned = fixtureVariant(QStringLiteral("a"), QStringLiteral("1"));
    const ModVariant unscanned = fixtureVariant(QStringLiteral("b"), QStringLiteral("1"));
    VramEstimatorManagerState state;
    addScan(state, fixtureScan(scanned, fixtureImages(2)));
    // The third mod has no variant and must appear neither among the variants nor among the
    // unscanned ones.
    const QList<Mod> mods{Mod(QStringLiteral("a"), true, {scanned}), Mod(QStringLiteral("b"), true, {unscanned}),
                          Mod(QStringLiteral("c"), true, {})};
    const VramGroupSummary first = vramGroupSummary(mods, state.modVramInfo, std::nullopt, true);
    // Only the scanned mod contributes: two images of 349524 bytes make 699048.
    EXPECT_EQ(first.modsBytes, 2 * textureBytesUsed(256, 256, ImageType::texture));
    EXPECT_EQ(first.unscanned, (QList<ModVariant>{unscanned}));
    EXPECT_EQ(first.variants, (QList<ModVariant>{scanned, unscanned}));
    EXPECT_EQ(first.total(), first.modsBytes + defaultVanillaVramBytes);
    // Before any scan, every variant of the group is unscanned, in the group's order.
    const VramGroupSummary none = vramGroupSummary(mods, {}, std::nullopt, false);
    EXPECT_EQ(none.unscanned, (QList<ModVariant>{scanned, unscanned}));
    EXPECT_EQ(none.variants, none.unscanned);
    EXPECT_EQ(none.modsBytes, 0);
    // Megabytes here are units of 1000000 bytes, shown with three decimals.
    EXPECT_EQ(vramGroupSummaryLabel(first),
              QStringLiteral("∑ ") + QString::number(first.total() / 1e6, 'f', 3) + QStringLiteral(" MB"));
    const VramGroupSummary other = vramGroupSummary(mods, state.modVramInfo, std::nullopt, false);
    EXPECT_EQ(other.total(), other.modsBytes);
    // A header's totals are the summary's own, with the count of unscanned mods and no lists.
    for (const auto& [estimates, firstHeader] :
         {std::pair{state.modVramInfo, true}, std::pair{VramModsByZuliId(), false}}) {
        // Both functions get the same arguments, once with scans as the first header and once
        // without scans as a later one. The header's version leaves its lists empty, so its count
        // has to come from unscannedCount.
        const VramGroupSummary listed = vramGroupSummary(mods, estimates, std::nullopt, firstHeader);
        const VramGroupSummary totals = vramGroupTotals(mods, estimates, std::nullopt, firstHeader);
        EXPECT_EQ(totals.total(), listed.total());
        EXPECT_EQ(totals.modsBytes, listed.modsBytes);
        EXPECT_EQ(totals.imageCount, listed.imageCount);
        EXPECT_EQ(totals.unscannedCount, listed.unscanned.size());
        EXPECT_EQ(listed.unscannedCount, listed.unscanned.size());
        EXPECT_TRUE(totals.unscanned.isEmpty());
        EXPECT_TRUE(totals.variants.isEmpty());
    }
    // Only the first line of the group's name goes into the heading, so "more" is dropped, and the
    // space around the name does not double the one before it. The summary comes from a later
    // header, which is why its sums do not mention the vanilla share.
    const VramCohortBreakdown tip = vramGroupSummaryTooltip(other, QStringLiteral(" Enabled\nmore "), std::nullopt);
    EXPECT_EQ(tip.heading, QStringLiteral("Estimated VRAM use by Enabled\n"));
    EXPECT_FALSE(tip.sums.contains(QStringLiteral("vanilla")));
}

}  // namespace
