/*
 * Covers the table that maps each tool to its page in the shell. One test builds the page of every
 * tool and checks its class, or the placeholder label where no page class is listed; the other
 * counts the table's rows. The pages read from the container that the fixture owns, so it has to
 * outlive both them and the loads they start.
 */
#include "ui/page_table.h"

#include "halyx/app_state.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/shell/navigation.h"
#include "support/test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

class PageTableTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        // The pages start the state's loads (themes, mods); they must end before the container goes.
        (void)container.read(AppState::themeData);
        // The read above makes sure the state exists even if no page asked for it, so this wait
        // always has a load to follow.
        ASSERT_TRUE(waitUntil([&] { return !container.read(AppState::themeData).isLoading(); }));
        retireDrained(std::move(ownedContainer));
        SettingsFolderTest::TearDown();
    }

    // Declared before the reference below: members initialise in declaration order, and the
    // reference binds to the object made here.
    std::unique_ptr<ProviderContainer> ownedContainer = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *ownedContainer;
};

TEST_F(PageTableTest, EachRowBuildsItsFeaturesPageAndAPageWithoutARowShowsItsName) {
    const std::map<HalyxTools, QString> builtPages{
        {HalyxTools::dashboard, QStringLiteral("Dashboard")},
        {HalyxTools::modManager, QStringLiteral("ModsGridPage")},
        {HalyxTools::modProfiles, QStringLiteral("ModProfilePage")},
        {HalyxTools::brannix, QStringLiteral("BrannixApp")},
        {HalyxTools::settings, QStringLiteral("SettingsPage")},
        {HalyxTools::catalog, QStringLiteral("CatalogPage")},
        {HalyxTools::tips, QStringLiteral("TipsPage")},
        {HalyxTools::vramEstimator, QStringLiteral("VramEstimatorPage")},
        {HalyxTools::portraits, QStringLiteral("PortraitsPage")},
        {HalyxTools::hullmods, QStringLiteral("HullmodsPage")},
        {HalyxTools::weapons, QStringLiteral("WeaponsPage")},
        {HalyxTools::factions, QStringLiteral("FactionViewerPage")},
        {HalyxTools::ships, QStringLiteral("ShipsPage")},
    };
    for (const HalyxTools tool : allHalyxTools) {
        SCOPED_TRACE(toString(tool).toStdString());
        // The page has no parent, so the unique_ptr deletes it at the end of each round, well
        // before TearDown retires the container.
        const std::unique_ptr<QWidget> page(createShellPage(container, tool));
        ASSERT_NE(page, nullptr);
        // The class is compared by its meta-object name, so no page header is needed. A tool left
        // out of the map must give a QLabel showing its tooltip text.
        if (const auto built = builtPages.find(tool); built != builtPages.end()) {
            EXPECT_EQ(QString::fromLatin1(page->metaObject()->className()), built->second);
        } else {
            const auto* placeholder = qobject_cast<const QLabel*>(page.get());
            ASSERT_NE(placeholder, nullptr);
            EXPECT_EQ(placeholder->text(), HalyxToolsUI::tooltip(tool));
        }
    }
}

TEST_F(PageTableTest, EveryPageHasExactlyOneRow) {
    std::map<HalyxTools, int> rows;
    // operator[] starts a count at 0, so a missing row shows up as 0 and a doubled one as 2.
    for (const ShellPageRow& row : shellPageTable()) ++rows[row.tool];
    for (const HalyxTools tool : allHalyxTools) EXPECT_EQ(rows[tool], 1) << toString(tool).toStdString();
}

}  // namespace
