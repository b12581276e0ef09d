/*
 * Pins the order and names of the tools, their stored form, and the value that unknown stored
 * input falls back to.
 */
#include "halyx/halyx_tools.h"

#include <gtest/gtest.h>

TEST(HalyxTools, MembersKeepTheirOrderAndNames) {
    const char* names[] = {"dashboard", "modManager", "modProfiles", "vramEstimator", "brannix",
                           "portraits", "weapons",    "ships",       "hullmods",      "factions",
                           "settings",  "catalog",    "tips",        "sectorMap",     "codex"};
    // An assertion that stops the test, because the loop runs to the size of allHalyxTools and
    // uses the same index on names.
    ASSERT_EQ(std::size(names), allHalyxTools.size());
    for (std::size_t index = 0; index < allHalyxTools.size(); ++index) {
        const HalyxTools tool = allHalyxTools[index];
        SCOPED_TRACE(names[index]);
        EXPECT_EQ(static_cast<std::size_t>(tool), index);
        EXPECT_EQ(HalyxToolsMapper::encode(tool).toStdString(), names[index]);
        EXPECT_EQ(HalyxToolsMapper::decode(HalyxToolsMapper::encode(tool)), tool);
        EXPECT_EQ(toString(tool).toStdString(), std::string("HalyxTools.") + names[index]);
        const Json stored = tool;
        EXPECT_EQ(stored, Json(names[index]));
        EXPECT_EQ(stored.get<HalyxTools>(), tool);
    }
}

TEST(HalyxTools, AnythingThatNamesNoMemberReadsAsTheDashboard) {
    EXPECT_EQ(HalyxToolsMapper::decode(QStringLiteral("brannix")), HalyxTools::brannix);
    EXPECT_EQ(HalyxToolsMapper::decode(Json("codex")), HalyxTools::codex);
    // Names must match exactly: a capital, a leading space or the prefix that toString adds is
    // enough to miss. A number is not taken as an index, so 4 gives the dashboard and not brannix,
    // which has that value.
    for (const Json& stored : {Json("Settings"), Json(""), Json("HalyxTools.settings"), Json(" settings"), Json(4),
                               Json(nullptr), Json::array({"settings"}), Json(true)}) {
        SCOPED_TRACE(stored.dump());
        EXPECT_EQ(HalyxToolsMapper::decode(stored), HalyxTools::dashboard);
    }
}
