/*
 * Covers the order of the navigation entries from stored JSON to the visible list. A stored order
 * is read, reconciled with the known tools so that each reorderable one and a single divider
 * appear exactly once, and held by the controller, which stores moves back into the settings.
 * Drops in the visible list are first translated to positions in the full order, because hidden
 * pages keep their place there. Orders are written as compact text such as "ships,|", with text()
 * and parse() converting both ways. The last test covers the separate, fixed page indexes of the
 * shell.
 */
#include "halyx/shell/nav_order.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/shell/shell_pages.h"
#include "utils/json/record_mapping.h"
#include "support/record_text_check.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

NavOrderEntry tool(HalyxTools t) {
    return NavToolEntry{t};
}
const NavOrderEntry divider = NavDividerEntry{};

// Compact text of an order for readable failures: "dashboard,|,ships".
QString text(const QList<NavOrderEntry>& entries) {
    QStringList parts;
    for (const NavOrderEntry& entry : entries) {
        const auto* t = std::get_if<NavToolEntry>(&entry);
        parts << (t ? HalyxToolsMapper::encode(t->tool) : QStringLiteral("|"));
    }
    return parts.join(QLatin1Char(','));
}

// The reverse of text(): "|" becomes the divider and any other part is decoded as a tool. Empty
// parts are skipped, so an empty text gives an empty list.
QList<NavOrderEntry> parse(const char* compact) {
    QList<NavOrderEntry> entries;
    for (const QString& part : QString::fromLatin1(compact).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entries << (part == QLatin1String("|") ? divider : tool(HalyxToolsMapper::decode(part)));
    }
    return entries;
}

// Fourteen tools and the divider, 15 entries in all, with the divider at index 5. The move tests
// below count positions in this list, so a change here shifts their numbers.
const char* defaultText =
    "dashboard,modManager,modProfiles,catalog,brannix,|,codex,ships,weapons,hullmods,factions,sectorMap,portraits,"
    "vramEstimator,tips";

class NavOrderTest : public SettingsFolderTest {
protected:
    // Tests that need a stored order must write the settings file before the first read through
    // this container.
    ProviderContainer container;
};

TEST_F(NavOrderTest, DefaultOrderHoldsEveryPageButSettingsAndOneDivider) {
    EXPECT_EQ(text(defaultNavOrder()), QString::fromLatin1(defaultText));
    // Settings is the one page that cannot be reordered, which accounts for the difference of one.
    EXPECT_EQ(reorderableNavTools.size(), allHalyxTools.size() - 1);
}

TEST_F(NavOrderTest, ReconcilesStoredOrders) {
    struct Case {
        const char* name;
        std::optional<QList<NavOrderEntry>> stored;
        const char* expected;
        QStringList logLines;
    };
    // Repairs keep the first of each duplicate and append missing tools in default order. For
    // "ships,|,dashboard,ships,|" the second ships and the second divider go, two tools remain,
    // and the other 12 of 14 are added at the end. A divider already stored keeps its place; a
    // missing one is added after the appended tools.
    const Case cases[] = {
        {"none stored", std::nullopt, defaultText, {}},
        {"empty list", QList<NavOrderEntry>{}, defaultText, {}},
        {"the default itself", defaultNavOrder(), defaultText, {}},
        {"settings entry dropped", parse(QStringLiteral("settings,").append(defaultText).toLatin1()), defaultText,
         {QStringLiteral("Dropping non-reorderable tool from stored nav order: HalyxTools.settings")}},
        {"duplicates dropped, missing appended behind the divider",
         parse("ships,|,dashboard,ships,|"),
         "ships,|,dashboard,modManager,modProfiles,catalog,brannix,codex,weapons,hullmods,factions,sectorMap,"
         "portraits,vramEstimator,tips",
         {QStringLiteral("Dropping duplicate nav entry: HalyxTools.ships"),
          QStringLiteral("Dropping duplicate nav divider entry"),
          QStringLiteral("Appending 12 missing tool(s) to nav order: [HalyxTools.modManager, "
                         "HalyxTools.modProfiles, HalyxTools.catalog, HalyxTools.brannix, HalyxTools.codex, "
                         "HalyxTools.weapons, HalyxTools.hullmods, HalyxTools.factions, HalyxTools.sectorMap, "
                         "HalyxTools.portraits, HalyxTools.vramEstimator, HalyxTools.tips]")}},
        {"no divider: one added at the very end", parse("dashboard,modManager"),
         "dashboard,modManager,modProfiles,catalog,brannix,codex,ships,weapons,hullmods,factions,sectorMap,"
         "portraits,vramEstimator,tips,|",
         {QStringLiteral("Appending 12 missing tool(s) to nav order: [HalyxTools.modProfiles, HalyxTools.catalog, "
                         "HalyxTools.brannix, HalyxTools.codex, HalyxTools.ships, HalyxTools.weapons, "
                         "HalyxTools.hullmods, HalyxTools.factions, HalyxTools.sectorMap, HalyxTools.portraits, "
                         "HalyxTools.vramEstimator, HalyxTools.tips]")}},
        {"only a divider", parse("|"), "|,dashboard,modManager,modProfiles,catalog,brannix,codex,ships,weapons,"
                                       "hullmods,factions,sectorMap,portraits,vramEstimator,tips",
         {QStringLiteral("Appending 14 missing tool(s)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, lines from earlier cases would be counted again below.
        logLines.clear();
        const QList<NavOrderEntry> result = reconcileNavOrder(c.stored);
        EXPECT_EQ(text(result), QString::fromLatin1(c.expected));
        for (const QString& line : c.logLines) {
            // Exactly one, so a repair reported twice fails too. The last case gives only the
            // beginning of its line.
            EXPECT_EQ(countLogLines(line), 1) << line.toStdString();
        }
        // An order that needs no repair must also leave no message about it.
        if (c.logLines.isEmpty()) {
            EXPECT_EQ(countLogLines(QStringLiteral("nav")), 0);
        }
    }
}

TEST_F(NavOrderTest, ReordersAsAListViewReportsADrop) {
    struct Case {
        int oldIndex;
        int newIndex;
        const char* expected;  // null: nothing changes
    };
    // The new index is a gap counted before the entry is taken out, so it runs from 0 to 15 while
    // the old one ends at 14. Moving 2 to 5 removes modProfiles and puts it at 4, right before the
    // divider. Moving up, as from 5 to 2, needs no such correction. Gaps 3 and 4 both leave entry
    // 3 where it is, so they count as no change, just like positions out of range.
    const Case cases[] = {
        {2, 5, "dashboard,modManager,catalog,brannix,modProfiles,|,codex,ships,weapons,hullmods,factions,sectorMap,"
               "portraits,vramEstimator,tips"},
        {5, 2, "dashboard,modManager,|,modProfiles,catalog,brannix,codex,ships,weapons,hullmods,factions,sectorMap,"
               "portraits,vramEstimator,tips"},
        {0, 15, "modManager,modProfiles,catalog,brannix,|,codex,ships,weapons,hullmods,factions,sectorMap,"
                "portraits,vramEstimator,tips,dashboard"},
        {14, 0, "tips,dashboard,modManager,modProfiles,catalog,brannix,|,codex,ships,weapons,hullmods,factions,"
                "sectorMap,portraits,vramEstimator"},
        {3, 4, nullptr},
        {3, 3, nullptr},
        {14, 15, nullptr},
        {-1, 3, nullptr},
        {15, 3, nullptr},
        {3, -1, nullptr},
        {3, 16, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldIndex << " -> " << c.newIndex);
        const auto moved = reorderedNavOrder(defaultNavOrder(), c.oldIndex, c.newIndex);
        if (c.expected) {
            ASSERT_TRUE(moved.has_value());
            EXPECT_EQ(text(*moved), QString::fromLatin1(c.expected));
        } else {
            EXPECT_FALSE(moved.has_value());
        }
    }
}

TEST_F(NavOrderTest, EntriesRoundTripThroughTheirJsonForm) {
    const QList<Json> json = navOrderToJson(parse("ships,|"));
    // Stops the test here on a wrong size, since the next lines read both elements.
    ASSERT_EQ(json.size(), 2);
    // The order of the keys is part of the check: type comes first, although sorting by name would
    // put tool before it.
    EXPECT_EQ(json[0].dump(), R"({"type":"tool","tool":"ships"})");
    EXPECT_EQ(json[1].dump(), R"({"type":"divider"})");
    EXPECT_EQ(text(navOrderFromJson(json)), QStringLiteral("ships,|"));
    // A page that names no member reads as the dashboard.
    EXPECT_EQ(text({navOrderEntryFromJson(Json{{"type", "tool"}, {"tool", "spaceships"}})}),
              QStringLiteral("dashboard"));
    // An unknown page falls back to the dashboard, but an unknown type is refused, and the message
    // has to name the record, the key and the value.
    try {
        navOrderEntryFromJson(Json{{"type", "spacer"}});
        FAIL() << "an unknown type was read";
    } catch (const RecordMappingException& ex) {
        const QString message = ex.message();
        EXPECT_TRUE(message.contains(QStringLiteral("NavOrderEntry"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("\"type\""))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("spacer"))) << message.toStdString();
    }
}

TEST_F(NavOrderTest, AnUnreadableEntryFailsWithItsMessage) {
    // A missing type key is reported as null, for an array as well as for an empty object, and a
    // value that is not text is shown in its JSON form.
    expectRefusals<RecordMappingException>(
        {
        {Json::array(), "Could not read NavOrderEntry: unknown value of key \"type\": null"},
        {Json::object(), "Could not read NavOrderEntry: unknown value of key \"type\": null"},
        {Json{{"type", "spacer"}}, "Could not read NavOrderEntry: unknown value of key \"type\": \"spacer\""},
        {Json{{"type", 1}}, "Could not read NavOrderEntry: unknown value of key \"type\": 1"},
        },
        [](const Json& json) { navOrderEntryFromJson(json); });
    // A tool entry without its page, or a divider with extra keys, still reads.
    EXPECT_EQ(text({navOrderEntryFromJson(Json{{"type", "tool"}})}), QStringLiteral("dashboard"));
    EXPECT_EQ(text({navOrderEntryFromJson(Json{{"type", "divider"}, {"tool", "ships"}})}), QStringLiteral("|"));
}

TEST_F(NavOrderTest, ControllerStartsFromTheStoredOrderWithoutWritingItBack) {
    Settings settings;
    // Holds an entry that reconciling drops and lacks most tools, so the controller's list must
    // differ from the stored one.
    settings.navIconOrder = navOrderToJson(parse("ships,settings,|,dashboard"));
    SettingsFileManager(configFolder()).writeSync(settings);

    const NavOrderState state = container.read(navOrderProvider);
    EXPECT_FALSE(state.isInDragMode);
    // The first 20 characters are enough to show that settings is gone and that the missing tools
    // follow from modManager on.
    EXPECT_EQ(text(state.entries).left(20), QStringLiteral("ships,|,dashboard,mo"));
    EXPECT_EQ(state.entries.size(), 15);
    // The stored order still has its settings entry: repairs stay in memory until the user moves
    // something.
    EXPECT_EQ(container.read(appSettings).navIconOrder, settings.navIconOrder);
}

TEST_F(NavOrderTest, AnUnreadableStoredOrderCountsAsNone) {
    Settings settings;
    // The first entry is readable, yet one bad entry discards the whole order; otherwise ships
    // would lead the list.
    settings.navIconOrder = QList<Json>{Json{{"type", "tool"}, {"tool", "ships"}}, Json{{"type", "gap"}}};
    SettingsFileManager(configFolder()).writeSync(settings);
    EXPECT_EQ(text(container.read(navOrderProvider).entries), QString::fromLatin1(defaultText));
}

TEST_F(NavOrderTest, MovesAreStoredAndTheResetClearsTheStoredOrder) {
    auto& controller = container.notifier(navOrderProvider);
    EXPECT_FALSE(controller.isCustomized());

    controller.reorder(2, 5);
    EXPECT_TRUE(controller.isCustomized());
    const QList<NavOrderEntry> moved = container.read(navOrderProvider).entries;
    // Read without waiting, so the setting must already have changed when reorder() returns.
    EXPECT_EQ(container.read(appSettings).navIconOrder, navOrderToJson(moved));

    // Back to where it was: the default list is stored, not cleared.
    controller.reorder(4, 2);
    EXPECT_FALSE(controller.isCustomized());
    EXPECT_EQ(container.read(appSettings).navIconOrder, navOrderToJson(defaultNavOrder()));

    controller.reorder(0, 15);
    controller.toggleDragMode();
    waitForTask(controller.resetToDefault());
    EXPECT_FALSE(controller.isCustomized());
    EXPECT_TRUE(container.read(navOrderProvider).isInDragMode);  // a reset keeps rearrange mode
    EXPECT_EQ(container.read(appSettings).navIconOrder, std::nullopt);
    // The file can be written later than the setting in memory changes, so it is read again until
    // the order is gone. A file that cannot be opened counts as not yet.
    EXPECT_TRUE(waitUntil([&] {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) &&
               Settings::fromJson(Json::parse(file.readAll().toStdString())).navIconOrder == std::nullopt;
    }));

    // A move that changes nothing stores nothing.
    controller.reorder(3, 4);
    EXPECT_EQ(container.read(appSettings).navIconOrder, std::nullopt);
}

TEST_F(NavOrderTest, DragModeToggles) {
    auto& controller = container.notifier(navOrderProvider);
    // Leaving a mode that is not on must do nothing, whereas a toggle would switch it on.
    controller.exitDragMode();
    EXPECT_FALSE(container.read(navOrderProvider).isInDragMode);
    controller.toggleDragMode();
    EXPECT_TRUE(container.read(navOrderProvider).isInDragMode);
    controller.toggleDragMode();
    EXPECT_FALSE(container.read(navOrderProvider).isInDragMode);
    controller.toggleDragMode();
    controller.exitDragMode();
    EXPECT_FALSE(container.read(navOrderProvider).isInDragMode);
}

}  // namespace

namespace {

TEST_F(NavOrderTest, DropsInTheVisibleListMoveEntriesOfTheFullOrder) {
    // Without debug mode the sector map and the codex are hidden.
    const QList<VisibleNavEntry> visible = visibleNavEntries(defaultNavOrder(), false);
    // The 15 entries less the two hidden ones; the divider counts as visible.
    ASSERT_EQ(visible.size(), 13);
    EXPECT_EQ(visible[6].entry, tool(HalyxTools::ships));
    // The hidden codex sits at 6 in the full order, so ships is at 7 there but at 6 in the visible
    // list.
    EXPECT_EQ(visible[6].fullIndex, 7);
    EXPECT_EQ(visibleNavEntries(defaultNavOrder(), true).size(), 15);

    struct Case {
        const char* name;
        int oldVisible;
        int newVisible;
        const char* expected;  // null: out of range
    };
    const Case cases[] = {
        {"ships into the gap before the divider", 6, 5,
         "dashboard,modManager,modProfiles,catalog,brannix,ships,|,codex,weapons,hullmods,factions,sectorMap,"
         "portraits,vramEstimator,tips"},
        {"after the last visible: very end", 0, 13,
         "modManager,modProfiles,catalog,brannix,|,codex,ships,weapons,hullmods,factions,sectorMap,portraits,"
         "vramEstimator,tips,dashboard"},
        {"old position out of range", 13, 0, nullptr},
        {"negative target", 0, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 15 is the length of the full order, used when the target lies behind the last
        // visible entry. Dropping ships from 6 to 5 gives 7 and 5 in the full order; dropping the
        // dashboard from 0 to 13 gives 0 and 15, behind tips.
        const auto indexes = fullIndexesForVisibleReorder(visible, 15, c.oldVisible, c.newVisible);
        if (!c.expected) {
            EXPECT_FALSE(indexes.has_value());
            continue;
        }
        ASSERT_TRUE(indexes.has_value());
        // The translated pair goes through the same move as before, so the hidden codex and sector
        // map must still be in the result.
        const auto moved = reorderedNavOrder(defaultNavOrder(), indexes->first, indexes->second);
        ASSERT_TRUE(moved.has_value());
        EXPECT_EQ(text(*moved), QString::fromLatin1(c.expected));
    }
}

// These numbers are the positions of the pages in the shell's stack and do not follow the
// navigation order: ships is 6 here but 7 in the default order.
TEST(ShellPagesTest, PagesKeepTheirFixedStackIndexes) {
    EXPECT_EQ(shellPageIndex(HalyxTools::dashboard), 0);
    EXPECT_EQ(shellPageIndex(HalyxTools::ships), 6);
    EXPECT_EQ(shellPageIndex(HalyxTools::weapons), 7);
    EXPECT_EQ(shellPageIndex(HalyxTools::settings), 10);
    EXPECT_EQ(shellPageIndex(HalyxTools::codex), 14);
    // Going there and back for each tool also shows that no two pages share an index.
    for (const HalyxTools t : allHalyxTools) {
        EXPECT_EQ(shellPageAt(shellPageIndex(t)), t) << toString(t).toStdString();
    }
    // An index without a page falls back to the dashboard.
    EXPECT_EQ(shellPageAt(99), HalyxTools::dashboard);
}

}  // namespace
