/*
 * Drives the toolbar's drop-down selectors by calling a choice's callback directly instead of
 * opening a menu. The grouping selectors write to the app settings and read back from them, so one
 * selector's choice changes what the other offers. The profile selector works on a source of three
 * callbacks, which lets the test supply the profiles and record the requested switch.
 */
#include "mod_manager/ui/mods_toolbar_selectors.h"

#include "mod_manager/ui/mod_menus_test_support.h"
#include "mod_manager/mods_toolbar_test_support.h"

namespace {


class ModsToolbarSelectorsTest : public ModManagerWindowFixture {
protected:
    const OxleGridState& gridState() { return container->read(appSettings).modsGridState; }
};

// Marks the current choice with a trailing star, so one list comparison checks labels, order and
// selection together, as in "None*".
QStringList choiceLabels(const ToolbarSelector& selector) {
    QStringList labels;
    for (const auto& choice : selector.choices()) labels.append(choice.label + (choice.isCurrent ? "*" : ""));
    return labels;
}

}  // namespace

TEST_F(ModsToolbarSelectorsTest, GroupByAndThenByStoreTheGridState) {
    start();
    // Both selectors exist before anything is chosen, so the later checks show that they follow
    // the settings without being rebuilt.
    auto* groupBy = buildGroupBySelector(*container, pageGroupings(), window.get());
    auto* thenBy = buildThenBySelector(*container, pageGroupings(), window.get());
    EXPECT_EQ(groupBy->current(), QStringLiteral("Enabled"));

    groupBy->choices()[2].onChosen();
    ASSERT_TRUE(runUntil([&] { return groupBy->current() == QStringLiteral("Author"); }));
    EXPECT_EQ(gridState().groupingSetting->currentGroupedByKey, QStringLiteral("author"));
    // The first level, Author, is left out and "None" comes first, so index 2 below is Category.
    EXPECT_EQ(choiceLabels(*thenBy), (QStringList{"None*", "Enabled", "Category", "Mod Type", "Game Version"}));

    thenBy->choices()[2].onChosen();
    ASSERT_TRUE(runUntil([&] { return thenBy->current() == QStringLiteral("Category"); }));
    EXPECT_EQ(gridState().groupingSetting->secondaryGroupedByKey, QStringLiteral("category"));

    // Grouping by the second level keeps it stored, and Then By shows "None".
    groupBy->choices()[3].onChosen();
    ASSERT_TRUE(runUntil([&] { return groupBy->current() == QStringLiteral("Category"); }));
    EXPECT_EQ(gridState().groupingSetting->secondaryGroupedByKey, QStringLiteral("category"));
    EXPECT_EQ(thenBy->current(), QStringLiteral("None"));

    // With one grouping there is nothing to offer as a second level.
    auto* lonely = buildThenBySelector(*container, pageGroupings().mid(0, 1), window.get());
    EXPECT_TRUE(lonely->isHidden());
}

TEST_F(ModsToolbarSelectorsTest, ProfileSelectorShowsTheActiveProfileAndAsksBeforeSwitching) {
    start();
    QList<ToolbarProfile> profiles;
    std::optional<QString> active;
    QStringList asked;
    // The callbacks capture by reference, so later assignments to the locals are seen through the
    // same source. The last one only records the id.
    ToolbarProfileSource source{[&] { return std::optional<QList<ToolbarProfile>>(profiles); }, [&] { return active; },
                                [&](const QString& id) { asked.append(id); }};
    auto* empty = buildProfileSelector(*container, source, window.get());
    EXPECT_EQ(empty->current(), QStringLiteral("(none)"));
    EXPECT_TRUE(empty->choices().isEmpty());

    profiles = {{QStringLiteral("a"), QStringLiteral("Twenty-five characters!!!"), 3}, {QStringLiteral("b"), QStringLiteral("Vanilla"), 0}};
    active = QStringLiteral("a");
    auto* selector = buildProfileSelector(*container, source, window.get());
    // The name has 25 characters; the closed selector shows the first 20 and an ellipsis, while
    // the list keeps it whole.
    EXPECT_EQ(selector->current(), QStringLiteral("Twenty-five characte") + QChar(0x2026));
    EXPECT_EQ(choiceLabels(*selector), (QStringList{"Twenty-five characters!!! (3 mods)*", "Vanilla (0 mods)"}));
    selector->choices()[1].onChosen();
    EXPECT_EQ(asked, QStringList{QStringLiteral("b")});
    // Choosing a profile only calls the source; the stored active profile stays unset.
    EXPECT_EQ(container->read(appSettings).activeModProfileId, std::nullopt);
}
