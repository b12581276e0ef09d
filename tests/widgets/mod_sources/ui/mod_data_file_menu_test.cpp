/*
 * Checks the menu entry and button that open mod data files, and the view that names an item's
 * sources. The fixture swaps the real file opener for one that records paths in `opened`, so a
 * test runs an entry's callback and then reads which file it asked for. Labels are compared
 * literally, so each test first fixes the app language to English.
 */
#include "widgets/mod_sources/ui/mod_data_file_menu.h"

#include "support/test_support.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <gtest/gtest.h>

#include <QLabel>

class ModDataFileMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        setModDataFileOpener([this](const QString& file) { opened.append(file); });
    }
    // The recording opener captures this fixture, so it is replaced before `opened` is destroyed.
    void TearDown() override { setModDataFileOpener({}); }
    QStringList opened;
    // The last field differs on purpose: the entry with false is the one expected to read "Vanilla
    // (also applied)".
    QList<ModDataFile> two{{QStringLiteral("Mod A"), std::nullopt, QStringLiteral("/a.wpn"), true},
                           {QStringLiteral("Vanilla"), std::nullopt, QStringLiteral("/v.wpn"), false}};
};

TEST_F(ModDataFileMenuTest, EntriesOpenTheirFilesAndAnEmptyListGivesNoButton) {
    ScopedAppLanguage english(QLocale::English);
    EXPECT_EQ(buildOpenModDataFileButton({}, QStringLiteral("Open .wpn file")), nullptr);

    auto single = buildOpenModDataFileMenuItem({two.first()}, QStringLiteral("Open .wpn file"));
    EXPECT_FALSE(single->hasSubmenu());
    single->onSelected();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/a.wpn")});

    auto several = buildOpenModDataFileMenuItem(two, QStringLiteral("Open .wpn file"));
    ASSERT_TRUE(several->hasSubmenu());
    EXPECT_EQ(static_cast<MenuItem*>(several.get())->label, QStringLiteral("Open .wpn file (2)"));
    ASSERT_EQ(several->items->size(), 2);
    auto* second = static_cast<CheckableMenuItem*>(several->items->at(1).get());
    EXPECT_EQ(second->label, QStringLiteral("Vanilla (also applied)"));
    second->onSelected();
    EXPECT_EQ(opened.last(), QStringLiteral("/v.wpn"));

    std::unique_ptr<QWidget> button(buildOpenModDataFileButton(two, QStringLiteral("Open .wpn file")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(MovingTooltip::of(button.get())->text(), QStringLiteral("Open .wpn file (stats affected by 2 files)"));
}

TEST_F(ModDataFileMenuTest, SourcesViewEscapesNamesAndShowsBareVanilla) {
    ScopedAppLanguage english(QLocale::English);
    ItemModSources vanilla;
    // With no stats row the view is the bold name alone, without the "Mod: " prefix, hence exactly
    // one label.
    vanilla.hasStatsRow = false;
    std::unique_ptr<QWidget> plain(
        mergeModSourcesView(&vanilla, QStringLiteral("Vanilla"), QStringLiteral("Weapon file")));
    const auto labels = plain->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("<b>Vanilla</b>"));

    std::unique_ptr<QWidget> hostile(
        mergeModSourcesView(nullptr, QStringLiteral("<i>x</i>"), QStringLiteral("Weapon file")));
    // The name is escaped before it is placed between the view's own bold tags, so those stay the
    // only markup.
    EXPECT_EQ(hostile->findChild<QLabel*>()->text(), QStringLiteral("Mod: <b>&lt;i&gt;x&lt;/i&gt;</b>"));
}
