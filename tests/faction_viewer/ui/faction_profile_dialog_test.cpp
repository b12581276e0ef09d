/*
 * Covers a faction's profile dialog, the list and text helpers behind it, and the search for the
 * file that set a spawn weight. The helper tests use plain values; the dialog test writes real
 * files into the settings test folder, opens the dialog and its menu, and reads widgets by object
 * name. The weight file tests share one layout of present and absent files from weightSources().
 * There, fileThatSetWeight answers for one entry from the disk, while SpawnWeightFiles finds the
 * answers for a whole table in advance, and the second is checked against the first.
 */
#include "faction_viewer/ui/faction_profile_dialog.h"

#include "faction_viewer/ui/spawn_weights_view.h"
#include "halyx/settings/settings_test_support.h"
#include "starsector_json/starsector_json_reader.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/tooltip/text_halyx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

ModVariant variantAt(const QString& folder, const QString& id, const QString& name) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modFolder = folder;
    return variant;
}

class FactionProfileDialogTest : public SettingsFolderTest {
protected:
    // The dialogs are locals of the tests and are destroyed before this runs, so none still uses
    // the container.
    void TearDown() override {
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    // The pirates of the core and a mod "M" whose ship roles file exists but whose copy of the
    // faction file does not.
    struct WeightSources {
        QString core;
        Faction faction;
        SharedShipRoles roles;
    };
    // Makes the files and the data that point at them together. The lookups only ask whether a
    // file is there, so "{}" is enough content.
    WeightSources weightSources() {
        WeightSources made{path(QStringLiteral("core")), {}, {}};
        writeFile(QStringLiteral("core/data/world/factions/pirates.faction"), "{}");
        writeFile(QStringLiteral("mod/data/world/factions/default_ship_roles.json"), "{}");
        // The merge key doubles as the file name: the lookup expects pirates.faction under
        // data/world/factions in the source's folder.
        made.faction.mergeKey = QStringLiteral("pirates");
        made.faction.sources = {FactionSource{QStringLiteral("Vanilla"), std::nullopt, true},
                                FactionSource{QStringLiteral("M"), variantAt(path("mod"), "m", "M"), false}};
        // Filled while it can still be changed, then handed on as the shared roles. The map goes
        // from a source's name to its roles file, and the core has no entry in it.
        auto roles = std::make_shared<MergedShipRoles>();
        roles->files.insert(QStringLiteral("M"),
                            path(QStringLiteral("mod/data/world/factions/default_ship_roles.json")));
        made.roles = roles;
        return made;
    }
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace

TEST(FactionProfileTexts, FlagNamesAndChips) {
    // A capital after a small letter starts a new word, which is then written small.
    EXPECT_EQ(formatFlagName(QStringLiteral("showInIntelTab")), QStringLiteral("show in intel tab"));
    // A run of capitals is not taken apart, so "AICore" stays one word and keeps its case.
    EXPECT_EQ(formatFlagName(QStringLiteral("AICoreValueMult")), QStringLiteral("AICore value mult"));
    const Json flags = parseStarsectorJson(QStringLiteral(
        R"({"showInIntelTab": false, "pirateBehavior": true, "weight": 1.5, "count": 3, "name": "x", "o": {}})"));
    QStringList texts;
    QList<std::optional<bool>> marks;
    // The chips are expected in the order the keys are written above, so the parser has to keep
    // that order and not sort by key.
    for (auto it = flags.begin(); it != flags.end(); ++it) {
        // Only booleans and numbers become chips; the text "name" and the object "o" give none and
        // are passed over.
        if (const std::optional<FlagChip> chip = flagChip(fromStd(it.key()), it.value())) {
            texts.append(chip->text);
            marks.append(chip->mark);
        }
    }
    // A boolean's value goes into the mark and its text is the name alone. A number has no mark
    // and carries its value in the text.
    EXPECT_EQ(texts, (QStringList{"show in intel tab", "pirate behavior", "weight: 1.5", "count: 3"}));
    EXPECT_EQ(marks, (QList<std::optional<bool>>{false, true, std::nullopt, std::nullopt}));
}

TEST(FactionFleetLists, IdsFromTagsAndGroupsBySource) {
    // Explicit a and b, the tag Pirate: c (pirate) joins, a (PIRATE) is not repeated.
    EXPECT_EQ(effectiveFleetIds({"a", "b"}, {"Pirate"}, {{"c", {"pirate"}}, {"a", {"PIRATE"}}, {"d", {"other"}}}),
              (QStringList{"a", "b", "c"}));
    // Explicit ids are passed through as they are, repeats included, and without tags no tagged id
    // joins. Only ids added through a tag are checked against those already there.
    EXPECT_EQ(effectiveFleetIds({"a", "a"}, {}, {{"c", {"x"}}}), (QStringList{"a", "a"}));

    // Sources A and B listed; B named for w1, C for w3; w2 goes to the first listed source.
    const QList<QPair<QString, QStringList>> groups =
        groupFleetIds({{"A", 1}, {"B", 1}}, {{"w1", "B"}, {"w3", "C"}}, {"w1", "w2", "w3"});
    // C is not among the listed sources but is named for an id, so it gets a group of its own
    // after the listed ones and its id is not lost.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0], (QPair<QString, QStringList>{"A", {"w2"}}));
    EXPECT_EQ(groups[1], (QPair<QString, QStringList>{"B", {"w1"}}));
    EXPECT_EQ(groups[2], (QPair<QString, QStringList>{"C", {"w3"}}));
    // A listed source without ids is left out.
    EXPECT_EQ(groupFleetIds({{"A", 1}, {"B", 1}}, {{"w1", "B"}}, {"w1"}).size(), 1);
}

TEST(FactionFleetLists, PortraitFoldersRunFromTheLastSourceToTheCore) {
    Faction faction;
    faction.sources = {FactionSource{QStringLiteral("Vanilla"), std::nullopt, true},
                       FactionSource{QStringLiteral("A"), variantAt("/m/a", "a", "A"), false},
                       FactionSource{QStringLiteral("B"), variantAt("/m/b", "b", "B"), false}};
    // Later sources come first, so that a mod's portrait is found before the core's file of the
    // same path.
    EXPECT_EQ(factionPortraitFolders(faction, QStringLiteral("/core"), {}), (QStringList{"/m/b", "/m/a", "/core"}));
    // The core has no mod folder of its own, so without a known game folder it simply drops out of
    // the list.
    EXPECT_EQ(factionPortraitFolders(faction, std::nullopt, {}), (QStringList{"/m/b", "/m/a"}));
    faction.sources.clear();
    // A faction without sources falls back to the folders given last, in their order, and the core
    // folder is not repeated.
    EXPECT_EQ(factionPortraitFolders(faction, QStringLiteral("/core"), {"/m/x", "/core"}),
              (QStringList{"/m/x", "/core"}));
}

TEST_F(FactionProfileDialogTest, HeaderMenuPortraitsBehaviourAndSourcesOfAFactionOfTwoFiles) {
    const QString core = path(QStringLiteral("core"));
    const QString mod = path(QStringLiteral("mod"));
    // Both sources have a copy of the faction file on disk, which is what gives the menu two pairs
    // of entries below.
    writeFile(QStringLiteral("core/data/world/factions/f.faction"), "{}");
    writeFile(QStringLiteral("mod/data/world/factions/f.faction"), "{}");
    QImage portrait(8, 10, QImage::Format_ARGB32);
    portrait.fill(Qt::blue);
    // The empty file makes the folders that QImage::save would not create. Of all the portraits
    // named in this test only m0 exists.
    writeFile(QStringLiteral("mod/graphics/p/m0.png"), QByteArray());
    ASSERT_TRUE(portrait.save(path(QStringLiteral("mod/graphics/p/m0.png"))));
    QStringList male;
    // 25 is more than the dialog shows at once, so the limit on tiles and the count of the rest
    // both come into play.
    for (int i = 0; i < 25; ++i) male.append(QStringLiteral("graphics/p/m%1.png").arg(i));
    Json json = parseStarsectorJson(QStringLiteral(R"({"id": "f", "displayName": "Eff", "shipNamePrefix": "EFS",
        "logo": "../outside.png", "factionDoctrine": {"aggression": 3},
        "portraits": {"standard_female": ["graphics/p/f0.png", "graphics/p/f1.png", "graphics/p/f2.png"]},
        "custom": {"offersCommissions": true, "caresAboutAtrocities": false, "weight": 1.5, "name": "x",
                   "punitiveExpeditionData": {"vsCompetitors": true}},
        "illegalCommodities": ["drugs", "organs"]})"));
    Json males = Json::array();
    for (const QString& file : male) males.push_back(toStd(file));
    // The male portraits are added in code next to the three female ones in the text above, 28 in
    // all.
    json["portraits"]["standard_male"] = males;
    // Neither source is marked as adding the faction, which leads to the wording checked at the
    // end of this test.
    const Faction faction =
        buildFactionFromJson(QStringLiteral("f"), json,
                             {FactionSource{QStringLiteral("Vanilla"), std::nullopt, false},
                              FactionSource{QStringLiteral("Mod A"), variantAt(mod, "moda", "Mod A"), false}},
                             {}, {});

    FactionProfileDialog dialog(*container, faction, core, false);
    dialog.show();
    // The dialog has to be on screen before the click, because the menu opens at a place worked
    // out from the button.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.findChild<TextHalyx*>(QStringLiteral("profileName"))->text(), QStringLiteral("Eff"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("profilePrefix"))->text(), QStringLiteral("Ship prefix: EFS"));
    // A logo path that leads out of its folder finds nothing: the flag shows.
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("profileLogo"))->property("flagIcon").toBool());

    // Two files: two pairs of entries, each naming its source, apart by a divider.
    auto* more = dialog.findChild<OverflowMenuButton*>(QStringLiteral("profileMoreOptions"));
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return more->openedMenu() != nullptr; }));
    // A guarded pointer, because the menu can close and be deleted while the test waits; the
    // condition below checks it before use.
    QPointer<ContextMenuRoute> route = more->openedMenu();
    // The menu's views are read further down, so the test waits until the menu has settled in its
    // final position.
    ASSERT_TRUE(runUntil([&] { return route && route->menuWidget()->state().isPositionVerified(); }));
    ContextMenuState& menu = route->menuWidget()->state();
    QStringList entries;
    int dividers = 0;
    // Dividers are counted and not read, since they have no title.
    for (const auto& entry : menu.menu().entries) {
        if (dynamic_cast<const MenuDivider*>(entry.get())) ++dividers;
        else {
            // The row that paints the title lies inside the entry's view.
            QWidget* view = menu.entryView(entry.get());
            // The entry's own accessible name is taken first; if it is empty, the first inner
            // widget that has one supplies the title.
            QString title = view->accessibleName();
            for (const QWidget* inner : view->findChildren<QWidget*>()) {
                if (title.isEmpty()) title = inner->accessibleName();
            }
            entries.append(title);
        }
    }
    // The last source comes first, because its file has the final say over the ones before it.
    EXPECT_EQ(entries, (QStringList{"Open .faction file (Mod A)", "Open faction folder (Mod A)",
                                    "Open .faction file (Vanilla)", "Open faction folder (Vanilla)"}));
    EXPECT_EQ(dividers, 1);

    // Aggression is the bar at index 5 here, while on the faction card it is the last of eight
    // rows.
    const QWidget* aggression = dialog.findChildren<QWidget*>(QStringLiteral("profileDoctrineBar")).at(5);
    // The text is read from a property and not from toolTip(), because the bar keeps its tooltip
    // there.
    EXPECT_EQ(aggression->property("tooltipText").toString(),
              QStringLiteral("Aggression: 3/5\nNote: May be changed by mods."));
    EXPECT_EQ(aggression->findChild<QWidget*>(QStringLiteral("profileDoctrinePips"))->property("filled").toInt(), 3);

    // The label counts the portraits the faction names, whether or not their files exist.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("profilePortraitCounts"))->text(),
              QStringLiteral("25 male, 3 female"));
    const QList<QLabel*> tiles = dialog.findChildren<QLabel*>(QStringLiteral("profilePortrait"));
    // At most 20 tiles are made; the other 8 of the 28 are only counted in the label checked
    // below.
    ASSERT_EQ(tiles.size(), 20);
    EXPECT_EQ(tiles.first()->property("file").toString(), mod + QStringLiteral("/graphics/p/m0.png"));
    // m1 has no file in any source folder, so its tile shows a person icon and still takes up a
    // place.
    EXPECT_TRUE(tiles.at(1)->property("personIcon").toBool());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("profilePortraitsMore"))->text(), QStringLiteral("+8 more"));

    // The custom block also has a text and a nested object, and neither turns into a chip.
    QStringList chips;
    for (QWidget* chip : dialog.findChildren<QWidget*>(QStringLiteral("profileFlagChip"))) {
        chips.append(chip->property("flagText").toString());
    }
    EXPECT_EQ(chips, (QStringList{"offers commissions", "cares about atrocities", "weight: 1.5"}));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("profileIllegal"))->text(),
              QStringLiteral("Illegal commodities: drugs, organs"));
    // Nobody registers it: the not-added text, then every source as a modifier.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("profileAddedBy"))->text(),
              QStringLiteral("Not added by any enabled mod. It may belong to a disabled mod."));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("profileModifiedBy"))->text(),
              QStringLiteral("Modified by: Vanilla, Mod A"));
    // No ships or role tables: the split is still being calculated.
    EXPECT_NE(dialog.findChild<QLabel*>(QStringLiteral("profileSpawnCalculating")), nullptr);
}

TEST_F(FactionProfileDialogTest, TheFileThatSetAWeightIsTheAttributedSourcesOwn) {
    const auto [core, faction, roles] = weightSources();
    // Two fields decide the answer: the origin says which kind of file set the weight, and the
    // attribution says whose.
    SpawnWeightEntry entry;
    entry.origin = WeightOrigin::factionFile;
    entry.attribution = QStringLiteral("Vanilla");
    // The result uses the platform's separators, so the expected path has to be converted as well.
    EXPECT_EQ(SpawnWeightsView::fileThatSetWeight(entry, faction, roles, core),
              QDir::toNativeSeparators(core + QStringLiteral("/data/world/factions/pirates.faction")));
    // The mod's copy of the faction file does not exist.
    entry.attribution = QStringLiteral("M");
    // M is a source of the faction, yet the path built for it leads to no file. The answer is then
    // nothing, not a path that cannot be opened.
    EXPECT_EQ(SpawnWeightsView::fileThatSetWeight(entry, faction, roles, core), std::nullopt);
    // With the same source but the other origin, the path comes from the merged roles and no
    // longer from the faction file's usual place.
    entry.origin = WeightOrigin::defaultShipRoles;
    EXPECT_EQ(SpawnWeightsView::fileThatSetWeight(entry, faction, roles, core),
              path(QStringLiteral("mod/data/world/factions/default_ship_roles.json")));
    entry.attribution.reset();
    // Without a source nothing is guessed, not even the core.
    EXPECT_EQ(SpawnWeightsView::fileThatSetWeight(entry, faction, roles, core), std::nullopt);
}

TEST_F(FactionProfileDialogTest, ATablesWeightFilesAreLookedUpOncePerSourceAndKeptUntilReadAgain) {
    const auto [core, faction, roles] = weightSources();
    const auto entry = [](const char* variant, WeightOrigin origin, std::optional<QString> attribution) {
        SpawnWeightEntry made;
        made.variantId = QString::fromLatin1(variant);
        // The hull is the part of the variant id before the first underscore, so "a_1" belongs to
        // "a".
        made.hullId = made.variantId.section(QLatin1Char('_'), 0, 0);
        made.origin = origin;
        made.attribution = std::move(attribution);
        return made;
    };
    // Two hulls whose variants name the same sources again and again.
    const QList<SpawnShipGroup> groups = {
        {{entry("a_1", WeightOrigin::factionFile, QStringLiteral("Vanilla")),
          entry("a_2", WeightOrigin::defaultShipRoles, QStringLiteral("M")),
          entry("a_3", WeightOrigin::factionFile, QStringLiteral("M"))}},
        {{entry("b_1", WeightOrigin::factionFile, QStringLiteral("Vanilla")),
          entry("b_2", WeightOrigin::defaultShipRoles, QStringLiteral("M")),
          entry("b_3", WeightOrigin::factionFile, std::nullopt)}},
    };
    // Counts the looks at the disk. The lambda below holds it by reference, so it has to be
    // declared before the lookup that keeps using it.
    int checks = 0;
    const SpawnWeightFiles::IsFile counted = [&checks](const QString& file) {
        ++checks;
        return QFileInfo(file).isFile();
    };
    const SpawnWeightFiles files(groups, faction, roles, core, counted);
    // Six entries name three different pairs: the core's faction file, M's roles file and M's
    // faction file. Each pair is checked once, and the entry without a source needs no check.
    EXPECT_EQ(checks, 3);
    // Built again and again as the table scrolls: the same answers, and no more looks at the disk.
    for (int regroup = 0; regroup < 3; ++regroup) {
        for (const SpawnShipGroup& group : groups) {
            for (const SpawnWeightEntry& shown : group.entries) {
                // The direct lookup does not go through the counting function, so its own looks at
                // the disk leave the counter alone.
                EXPECT_EQ(files.of(shown), SpawnWeightsView::fileThatSetWeight(shown, faction, roles, core))
                    << shown.variantId.toStdString();
            }
        }
    }
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(files.of(groups[0].entries[0]),
              QDir::toNativeSeparators(core + QStringLiteral("/data/world/factions/pirates.faction")));
    // A file that was not found is remembered too. If only hits were kept, this entry would be
    // checked again each time it is shown.
    EXPECT_EQ(files.of(groups[0].entries[2]), std::nullopt);
    EXPECT_EQ(files.of(groups[1].entries[2]), std::nullopt);

    // A file gone since keeps its answer until the table's data is read again.
    ASSERT_TRUE(QFile::remove(core + QStringLiteral("/data/world/factions/pirates.faction")));
    // The entry is from the second group, but it names the same source as the first group's, so it
    // has the answer found before the file was removed.
    EXPECT_TRUE(files.of(groups[1].entries[0]).has_value());
    // A new lookup over the same groups, here with the default file check, sees that the file is
    // gone. Reading again therefore means building a new object, not refreshing the old one.
    EXPECT_EQ(SpawnWeightFiles(groups, faction, roles, core).of(groups[1].entries[0]), std::nullopt);
}
