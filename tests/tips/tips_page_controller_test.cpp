/*
 * Tests the state behind the tips page: which tips are visible under the search text and the
 * options, which are selected, and how they are grouped by mod. The page builds on the loaded
 * tips, so a test writes its mods, calls `start()` and in most cases waits with `loadedPage()`
 * before it acts. Actions go through the controller, and results are read from the page state. The
 * options are also kept in the settings, so their JSON form and their fallback for bad values are
 * tested here as well.
 */
#include "tips/tips_page_controller.h"

#include "tips/tips_test_support.h"

#include <gtest/gtest.h>

namespace {

class TipsPageControllerTest : public TipsFixture {
protected:
    TipsPageController& controller() { return container->notifier(tipsPageControllerProvider); }
    const TipsPageState& page() { return container->read(tipsPageControllerProvider); }
    // The page once the tips are loaded.
    const TipsPageState& loadedPage() {
        // Loaded tips do not yet mean a finished page, so both are waited for. The wait needs at
        // least one tip and would run out with no mods.
        loaded();
        EXPECT_TRUE(waitUntil([&] { return !page().isLoading && !page().allTips.isEmpty(); }));
        return page();
    }
    QStringList visibleTexts() {
        QStringList texts;
        // A tip without text appears as a hyphen, so it still takes its place in the list.
        for (const ModTip& tip : page().visibleTips) texts << tip.tipObj.tip.value_or(QStringLiteral("-"));
        return texts;
    }
    // Two mods: alpha (enabled, two variants of which 2.0 is disabled) and beta (not enabled).
    void addTwoMods() {
        addTipsVariant("Alpha-1", "alpha", "1.0", R"({"tips": ["Short", {"freq": 2, "tip": "A bit longer"}]})");
        // The file name with .disabled is what turns version 2.0 off, even though its mod id is on
        // the enabled list.
        addVariant("Alpha-2", "mod_info.json.disabled", modInfo("alpha", "2.0"));
        writeTips("Alpha-2", R"({"tips": ["Short", "Only in the disabled one"]})");
        addTipsVariant("Beta", "beta", "1.0", R"({"tips": ["The longest tip of them all"]})");
        writeEnabledMods({"alpha"});
    }
};

// The search covers more than the text. "freq" is a key that every tip's map contains, "alpha-2"
// matches a variant's folder and so finds "Short" through its second variant, and "freq: 2"
// matches a weight. "LONGER" ignores case but does not match "longest".
TEST_F(TipsPageControllerTest, SearchLooksInTheTipsMapFormsIgnoringCase) {
    addTwoMods();
    start();
    loadedPage();
    struct Case {
        const char* query;
        QStringList texts;
    };
    // The expected order runs from the longest text to the shortest: 27, 24, 12 and 5 characters.
    // An empty query shows everything.
    const Case cases[] = {
        {"freq", {"The longest tip of them all", "Only in the disabled one", "A bit longer", "Short"}},
        {"LONGER", {"A bit longer"}},
        {"beta", {"The longest tip of them all"}},
        {"/beta/data/strings", {"The longest tip of them all"}},
        {"alpha-2", {"Only in the disabled one", "Short"}},
        {"freq: 2", {"A bit longer"}},
        {"nothing like it", {}},
        {"", {"The longest tip of them all", "Only in the disabled one", "A bit longer", "Short"}},
    };
    for (const Case& c : cases) {
        controller().setSearchQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(visibleTexts(), c.texts) << c.query;
    }
}

TEST_F(TipsPageControllerTest, OptionsFilterHiddenTipsAndDisabledModsAndAreStored) {
    addTwoMods();
    start();
    loadedPage();
    controller().toggleOnlyEnabledMods();
    // "Short" is held by the enabled variant and the disabled one; the disabled one's own tip
    // and the mod that is not enabled go.
    EXPECT_EQ(visibleTexts(), (QStringList{"A bit longer", "Short"}));
    // Switched off again, which is why the stored options at the end hold false for it.
    controller().toggleOnlyEnabledMods();

    const ModTip longer = tipWithText(page().allTips, "A bit longer");
    controller().setSelected(longer, true);
    controller().hideTips({longer});
    // The selection is emptied at once, before the files are written. The hidden set follows later
    // and has to be waited for.
    EXPECT_TRUE(page().selectedTips.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return page().hiddenTips.size() == 1; }));
    EXPECT_EQ(visibleTexts(), (QStringList{"The longest tip of them all", "Only in the disabled one", "Short"}));
    controller().toggleShowHidden();
    EXPECT_EQ(visibleTexts(),
              (QStringList{"The longest tip of them all", "Only in the disabled one", "A bit longer", "Short"}));
    controller().setGrouping(TipsGrouping::mod);

    // An update that changes nothing returns the settings as they stand, and these must already
    // hold the options set above.
    const Settings stored = waitForTask(container->notifier(appSettings).update([](const Settings& s) { return s; }));
    ASSERT_TRUE(stored.tipsPageState);
    EXPECT_EQ(*stored.tipsPageState,
              Json::parse(R"({"onlyEnabledMods": false, "showHidden": true, "grouping": "mod"})"));
}

TEST_F(TipsPageControllerTest, SelectionFollowsTheTipsAndCountsHiddenOnes) {
    addTwoMods();
    start();
    const TipsPageState& state = loadedPage();
    // Copied because `state` refers to the page held by the container, while the checks below need
    // the list as it was at this point.
    const QList<ModTip> all = state.allTips;
    controller().toggleSelectAll(all);
    EXPECT_EQ(page().selectedTips.size(), all.size());
    // The same call clears the selection when the given tips are all selected already.
    controller().toggleSelectAll(all);
    EXPECT_TRUE(page().selectedTips.isEmpty());

    const ModTip beta = tipWithText(all, "The longest tip of them all");
    const ModTip shortTip = tipWithText(all, "Short");
    waitForTask(tips().hideTips({shortTip}));
    controller().setSelected(beta, true);
    controller().setSelected(shortTip, true);
    // Two tips are selected and one of them is hidden. It is counted although `shortTip` was taken
    // before the hide and still carries its old weight.
    EXPECT_EQ(controller().selectedHiddenCount(), 1);

    // The mod goes: its tip leaves the selection with the next build.
    QDir(mods + QStringLiteral("/Beta")).removeRecursively();
    reloadMods();
    ASSERT_TRUE(waitUntil([&] { return !page().allTips.contains(beta); }, std::chrono::seconds(20)));
    // The hidden tip stays selected, since only tips that no longer exist are dropped.
    EXPECT_EQ(page().selectedTips, QSet<ModTip>{shortTip});
}

// Groups come in the order of the given mod list, not in that of the tips. Otherwise beta would
// lead, because its tip is the longest and comes first among the visible ones.
TEST_F(TipsPageControllerTest, GroupsByModInModOrderAndDropsTipsOfModsNoLongerInstalled) {
    addTwoMods();
    start();
    const TipsPageState& state = loadedPage();
    // This local list hides the fixture's `mods`, which is the path of the mods folder. It is a
    // copy, so removing beta below does not change the container.
    QList<Mod> mods = container->read(ModState::mods);
    const auto groups = TipsPageController::groupTipsByMod(state.visibleTips, mods);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first.id(), QStringLiteral("alpha"));
    EXPECT_EQ(groups[0].second.size(), 3);
    EXPECT_EQ(groups[1].first.id(), QStringLiteral("beta"));
    mods.removeIf([](const Mod& mod) { return mod.id() == QStringLiteral("beta"); });
    // Beta's tip is still passed in, but without its mod it is left out instead of getting a group
    // of its own.
    const auto without = TipsPageController::groupTipsByMod(state.visibleTips, mods);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(without[0].first.id(), QStringLiteral("alpha"));
}

// Each option falls back separately: "yes" is not a boolean and gives false, while the grouping
// beside it is still read. An unknown grouping becomes none and leaves `showHidden` at true.
TEST(TipsPageOptionsTest, ReadsTheStoredOptionsKeepingDefaultsForBadValues) {
    struct Case {
        const char* name;
        std::optional<Json> stored;
        TipsPageStatePersisted options;
    };
    const Case cases[] = {
        {"none stored", std::nullopt, {false, false, TipsGrouping::none}},
        {"all",
         Json::parse(R"({"onlyEnabledMods": true, "showHidden": true, "grouping": "mod"})"),
         {true, true, TipsGrouping::mod}},
        {"unknown grouping",
         Json::parse(R"({"showHidden": true, "grouping": "x"})"),
         {false, true, TipsGrouping::none}},
        {"keys missing", Json::parse(R"({"onlyEnabledMods": true})"), {true, false, TipsGrouping::none}},
        {"not a flag",
         Json::parse(R"({"onlyEnabledMods": "yes", "grouping": "mod"})"),
         {false, false, TipsGrouping::mod}},
    };
    for (const Case& c : cases) EXPECT_EQ(tipsPageOptionsOf(c.stored), c.options) << c.name;
    EXPECT_EQ(toJson(TipsPageStatePersisted{true, false, TipsGrouping::mod}),
              Json::parse(R"({"onlyEnabledMods": true, "showHidden": false, "grouping": "mod"})"));
}

TEST_F(TipsPageControllerTest, AnUnknownGroupingInTheSettingsFileKeepsTheOtherSettings) {
    // Has to be written before `start()`, so that the settings are first read with the unknown
    // grouping in them.
    writeFile(QStringLiteral("config/halyx_settings-v1.json"),
              R"({"tipsPageState": {"showHidden": true, "grouping": "x"}, "doubleClickForModsPanel": false})");
    addTwoMods();
    start();
    EXPECT_EQ(page().persisted, (TipsPageStatePersisted{false, true, TipsGrouping::none}));
    EXPECT_FALSE(container->read(appSettings).doubleClickForModsPanel);
    // The unknown value is still in the file, so reading it as none has not overwritten what was
    // stored.
    EXPECT_TRUE(readAllBytes(settingsFile()).contains("\"grouping\": \"x\""));
}

}  // namespace
