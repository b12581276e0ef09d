/*
 * Drives the ships page controller through its public calls and checks the rows, chips, settings
 * and search fields it gives. The fixture puts ships, mods, hullmods and module data into one
 * state provider that the controller watches, so a test changes the inputs by setting that
 * provider. A pass goes from the whole list through the general filters and the module rule to
 * shipsBeforeGridFilter, then through the chips and the query to filteredShips. Short lists are
 * read right after a call; for lists of thousands the search runs on a pool, so those tests wait
 * for it.
 */
#include "ship_viewer/ships_page_controller.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "widgets/filter_engine/filter_group_persistence.h"

#include <gtest/gtest.h>

namespace {

ModVariant shipPageVariant(const QString& id, const QString& name) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modInfo.version = Version::parse(QStringLiteral("1.0"));
    variant.modFolder = QStringLiteral("/mods/") + id;
    variant.hasNonBrickedModInfo = true;
    return variant;
}

Json slot(const char* id, const char* type, const char* size, const char* mount = "TURRET") {
    return Json{{"id", id}, {"type", type}, {"size", size}, {"mount", mount}};
}

// Sets the mod variant even when there is none; a ship without one is shown under Vanilla.
Ship pageShip(Json map, const std::optional<ModVariant>& variant) {
    Ship ship = Ship::fromMap(map);
    ship.setModVariant(variant);
    return ship;
}

Hullmod pageHullmod(const char* id, const char* name) { return Hullmod::fromMap(Json{{"id", id}, {"name", name}}); }

class ShipsPageControllerTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        vic = shipPageVariant(QStringLiteral("vic"), QStringLiteral("VIC"));
        const ModVariant off = shipPageVariant(QStringLiteral("off"), QStringLiteral("Disabled Mod"));
        ShipsPageInputs inputs;
        // Nine ships, many with a trait that one rule looks for: core_secret, core_threat and
        // core_hidden are held back by the spoiler level, core_pod by the module rule, and
        // off_ship by its disabled mod. The two spellings of High Tech matter to the chips, the
        // decorative slot of core_wolf to the slot counts.
        inputs.ships = std::make_shared<const QList<Ship>>(QList<Ship>{
            pageShip({{"id", "core_wolf"},
                      {"name", "Wolf"},
                      {"hullsize", "FRIGATE"},
                      {"shield type", "FRONT"},
                      {"tech/manufacturer", "High Tech"},
                      {"max speed", 160},
                      {"builtinmods", {"advancedoptics"}},
                      {"weaponslots",
                       {slot("WS1", "BALLISTIC", "SMALL"), slot("WS2", "COMPOSITE", "SMALL"),
                        slot("WS3", "ENERGY", "MEDIUM", "HARDPOINT"), slot("WS4", "DECORATIVE", "LARGE")}}},
                     std::nullopt),
            pageShip({{"id", "core_onslaught"},
                      {"name", "Onslaught"},
                      {"hullsize", "CAPITAL_SHIP"},
                      {"tech/manufacturer", "high tech"},
                      {"max speed", 30},
                      {"weaponslots", {slot("WL1", "BALLISTIC", "LARGE")}}},
                     std::nullopt),
            pageShip({{"id", "core_secret"}, {"tags", "CODEX_UNLOCKABLE"}, {"hullsize", "CRUISER"}}, std::nullopt),
            pageShip({{"id", "core_threat"}, {"tags", "Threat"}, {"hullsize", "CRUISER"}}, std::nullopt),
            pageShip({{"id", "core_hidden"}, {"hints", "Hide_In_Codex"}, {"hullsize", "CRUISER"}}, std::nullopt),
            pageShip({{"id", "core_station"},
                      {"hints", "STATION"},
                      {"hullsize", "CAPITAL_SHIP"},
                      {"weaponslots", {slot("M1", "STATION_MODULE", "LARGE", "HIDDEN")}}},
                     std::nullopt),
            pageShip({{"id", "core_pod"}, {"hullsize", "FRIGATE"}}, std::nullopt),
            pageShip({{"id", "vic_kobal"},
                      {"name", "Kobal"},
                      {"hullsize", "DESTROYER"},
                      {"tech/manufacturer", "VIC"},
                      {"builtinmods", {"vic_ld"}},
                      {"builtinweapons", {{"WS1", "vic_gun"}}}},
                     vic),
            pageShip({{"id", "off_ship"}, {"hullsize", "FRIGATE"}, {"tech/manufacturer", "High Tech"}}, off),
        });
        // Slot M1 leads to pod_V, and pod_V to the hull core_pod, which makes that frigate a
        // module ship.
        const QMap<QString, QString> modules{{QStringLiteral("M1"), QStringLiteral("pod_V")}};
        inputs.moduleVariants = {
            {QStringLiteral("core_station_Standard"),
             ShipVariant{QStringLiteral("core_station_Standard"), QStringLiteral("core_station"), modules}}};
        inputs.variantHullIds = {{QStringLiteral("pod_V"), QStringLiteral("core_pod")}};
        inputs.mods = {Mod(QStringLiteral("vic"), true, {vic}), Mod(QStringLiteral("off"), false, {off})};
        container->notifier(inputsState).set(std::move(inputs));
    }
    void TearDown() override {
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    ShipsPageController& controller() { return container->notifier(page); }
    QStringList shownIds() {
        QStringList ids;
        for (const Ship& ship : container->read(page).filteredShips) ids.append(ship.id);
        return ids;
    }
    static QStringList idsOf(const QList<Ship>& ships) {
        QStringList ids;
        for (const Ship& ship : ships) ids.append(ship.id);
        return ids;
    }
    // Module data is cleared so that the module rule hides none of the new ships. The read at the
    // end makes the page take the list now, and not at the test's next look.
    void setLongList(const QList<Ship>& ships) {
        ShipsPageInputs inputs = container->read(inputsState);
        inputs.ships = std::make_shared<const QList<Ship>>(ships);
        inputs.moduleVariants.clear();
        container->notifier(inputsState).set(std::move(inputs));
        container->read(page);
    }
    // Once no work on our pool is on its way back to the page.
    bool settled() {
        return runUntil([this] { return container->computationsInFlight() == 0; });
    }
    // Reads the rows straight after the query, which fits the fixture's nine ships; with a long
    // list the result could still be on its way.
    QStringList idsFor(const QString& query) {
        controller().updateSearchQuery(query);
        return shownIds();
    }
    std::shared_ptr<CompositeFilterGroup<Ship>> general() {
        return std::dynamic_pointer_cast<CompositeFilterGroup<Ship>>(
            controller().filters().findGroup(QStringLiteral("general")));
    }
    // Gives the live field of the filter group, so callers that set it follow with onGroupChanged
    // to have the list filtered again. A field of another type makes the reference cast throw
    // std::bad_cast.
    BoolField<Ship>& boolField(const char* id) {
        return dynamic_cast<BoolField<Ship>&>(*general()->fieldById(QLatin1String(id)));
    }
    void setSpoilers(SpoilerLevel level) {
        dynamic_cast<EnumField<Ship, SpoilerLevel>&>(*general()->fieldById(QStringLiteral("spoiler"))).setValue(level);
        controller().onGroupChanged(QStringLiteral("general"));
    }
    // Clearing the filters brings in the module ships but not the spoilers, so the level is raised
    // separately.
    void showEverything() {
        controller().clearAllFilters();
        setSpoilers(SpoilerLevel::showAllSpoilers);
    }
    // Labels of the chips a group offers, in their order. The values come from the ships left
    // before the chips are applied, so ships hidden by the spoiler level or the module rule add
    // none.
    QStringList chipsOf(const char* id) {
        auto group =
            std::dynamic_pointer_cast<ChipFilterGroup<Ship>>(controller().filters().findGroup(QLatin1String(id)));
        QStringList labels;
        for (const QString& value : group->valuesOnOffer(container->read(page).shipsBeforeGridFilter)) {
            labels.append(group->displayName(value));
        }
        return labels;
    }
    void setHullmods(HullmodsById hullmods) {
        ShipsPageInputs inputs = container->read(inputsState);
        inputs.hullmods = std::move(hullmods);
        container->notifier(inputsState).set(std::move(inputs));
    }

    ModVariant vic;
    StateProvider<ShipsPageInputs> inputsState{QStringLiteral("shipsPageInputs"), ShipsPageInputs{}};
    // The controller gets its inputs through a callback that watches two providers, so a change in
    // either gives new inputs. The enabled-only switch is taken from the shared setting and
    // overrides what the state holds.
    NotifierProvider<ShipsPageController> page{QStringLiteral("shipsPage"), [this] {
                                                   return std::make_unique<ShipsPageController>([this](Ref& ref) {
                                                       ShipsPageInputs inputs = ref.watch(inputsState);
                                                       inputs.onlyEnabled = ref.watch(onlyEnabledModsProvider);
                                                       return inputs;
                                                   });
                                               }};
    // Declared after the providers it refers to, so it is destroyed before them.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace

TEST(ShipSpoilers, TagsAndHintsByLevel) {
    // Each row gives the tags, whether the ship is hidden from the codex, and the answer expected
    // at the three levels. A threat or dweller tag needs the highest level, and threat outweighs
    // codex_unlockable in either order; letter case does not matter.
    const struct {
        QStringList tags;
        bool hidden;
        bool none, slight, all;
    } cases[] = {
        {{}, false, true, true, true},
        {{"Codex_Unlockable"}, false, false, true, true},
        {{"THREAT"}, false, false, false, true},
        {{"dweller"}, false, false, false, true},
        {{"threat", "codex_unlockable"}, false, false, false, true},
        {{"codex_unlockable", "threat"}, false, false, false, true},
        {{}, true, false, false, true},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(tagsMatchShipSpoilerLevel(entry.tags, SpoilerLevel::showNone, entry.hidden), entry.none)
            << entry.tags.join(',').toStdString();
        EXPECT_EQ(tagsMatchShipSpoilerLevel(entry.tags, SpoilerLevel::showSlightSpoilers, entry.hidden), entry.slight)
            << entry.tags.join(',').toStdString();
        EXPECT_EQ(tagsMatchShipSpoilerLevel(entry.tags, SpoilerLevel::showAllSpoilers, entry.hidden), entry.all);
    }
    Ship hidden = Ship::fromMap(Json{{"id", "h"}, {"hints", "HIDE_IN_CODEX"}});
    EXPECT_FALSE(shipMatchesSpoilerLevel(hidden, SpoilerLevel::showSlightSpoilers));
    EXPECT_TRUE(shipMatchesSpoilerLevel(hidden, SpoilerLevel::showAllSpoilers));
    EXPECT_TRUE(shipMatchesSpoilerLevel(Ship::fromMap(Json{{"id", "plain"}}), SpoilerLevel::showNone));
}

TEST_F(ShipsPageControllerTest, FirstStartHidesModulesAndSpoilersAndClearAllShowsModules) {
    // Of nine ships four are missing: three for spoilers and core_pod as a module. Those two rules
    // are also the two active filters counted next, though the test has set none.
    EXPECT_EQ(shownIds(), (QStringList{"core_wolf", "core_onslaught", "core_station", "vic_kobal", "off_ship"}));
    EXPECT_EQ(controller().activeFilterCount(), 2);
    EXPECT_EQ(controller().spoilerLevel(), SpoilerLevel::showNone);
    EXPECT_FALSE(controller().showModuleShips());
    EXPECT_EQ(container->read(page).persisted, ShipsPageStatePersisted{});

    // Clearing means different things for the two rules: module ships appear, while the spoiler
    // level stays at showNone and still counts as active.
    controller().clearAllFilters();
    EXPECT_TRUE(controller().showModuleShips());
    EXPECT_EQ(controller().spoilerLevel(), SpoilerLevel::showNone);
    EXPECT_EQ(controller().activeFilterCount(), 1);
    EXPECT_TRUE(shownIds().contains(QStringLiteral("core_pod")));

    setSpoilers(SpoilerLevel::showSlightSpoilers);
    EXPECT_TRUE(shownIds().contains(QStringLiteral("core_secret")));
    EXPECT_FALSE(shownIds().contains(QStringLiteral("core_threat")));
    setSpoilers(SpoilerLevel::showAllSpoilers);
    // The highest level holds nothing back, so the group counts as inactive.
    EXPECT_EQ(controller().activeFilterCount(), 0);
    EXPECT_FALSE(general()->isActive());
    EXPECT_EQ(shownIds().size(), 9);
}

TEST_F(ShipsPageControllerTest, ModuleRuleWithoutModuleDataKeepsEveryShip) {
    ShipsPageInputs inputs = container->read(inputsState);
    inputs.moduleVariants.clear();
    container->notifier(inputsState).set(std::move(inputs));
    // With no module variants there is no way to tell that core_pod is a module, so it stays in
    // the list although the switch is off.
    EXPECT_TRUE(shownIds().contains(QStringLiteral("core_pod")));
    EXPECT_FALSE(controller().showModuleShips());
}

TEST_F(ShipsPageControllerTest, GeneralSwitchesFilterTheirShips) {
    showEverything();
    boolField("hasModules").setValue(true);
    controller().onGroupChanged(QStringLiteral("general"));
    EXPECT_EQ(shownIds(), QStringList{"core_station"});
    // Switched off first, since both switches together would ask for a ship with modules and
    // built-in weapons, and the list has none.
    boolField("hasModules").setValue(false);
    boolField("hasBuiltInWeapons").setValue(true);
    controller().onGroupChanged(QStringLiteral("general"));
    EXPECT_EQ(shownIds(), QStringList{"vic_kobal"});
}

TEST_F(ShipsPageControllerTest, OnlyEnabledModsWritesTheSharedSettingNotTheGroup) {
    // Saving of "general" switched on, as the panel does.
    container->read(filterGroupPersistenceProvider)
        ->write(FilterScope{QStringLiteral("ships"), QStringLiteral("main")}, QStringLiteral("general"),
                Json::object());
    container->read(page);
    boolField("showEnabled").setValue(true);
    controller().onGroupChanged(QStringLiteral("general"));
    // The setting is not there at once after the change, so the test waits for it.
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).onlyEnabledMods; }));
    // The group's saved selections stay empty: the switch lives in the setting alone, so a stored
    // copy cannot disagree with it.
    EXPECT_EQ(container->read(filterGroupPersistenceProvider)
                  ->read(FilterScope{QStringLiteral("ships"), QStringLiteral("main")}, QStringLiteral("general"))
                  ->selections,
              Json::object());
    EXPECT_FALSE(shownIds().contains(QStringLiteral("off_ship")));
    EXPECT_TRUE(shownIds().contains(QStringLiteral("core_wolf")));

    // Clearing leaves the switch at the setting, so a chip change afterwards keeps it on.
    controller().clearAllFilters();
    EXPECT_TRUE(boolField("showEnabled").value());
    controller().setChipSelections(ChipSelections{{QStringLiteral("VIC"), true}});
    controller().onGroupChanged(QStringLiteral("mod"));
    EXPECT_EQ(shownIds(), QStringList{"vic_kobal"});
    EXPECT_TRUE(container->read(appSettings).onlyEnabledMods);
}

TEST_F(ShipsPageControllerTest, SwitchesAndTheSearchHistoryGoToTheSettings) {
    container->read(page);
    // Two toggles end where they began, yet leave the whole page state stored with its five keys,
    // defaults included.
    controller().toggleSplitPane();
    controller().toggleSplitPane();
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).shipsPageState.has_value(); }));
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).shipsPageState->size() == 5; }));
    EXPECT_EQ(*container->read(appSettings).shipsPageState,
              Json::parse(R"({"splitPane": false, "showFilters": false, "useContainFit": false,
                              "alwaysShowEngineGlow": false, "advancedFilters": false})"));
    const Settings before = container->read(appSettings);
    // A value that is already set leaves the settings as they were.
    controller().setAdvancedMode(false);
    EXPECT_EQ(container->read(appSettings), before);
    controller().toggleAlwaysShowEngineGlow();
    EXPECT_TRUE(container->read(page).persisted.alwaysShowEngineGlow);
    ASSERT_TRUE(runUntil([&] {
        const auto& stored = container->read(appSettings).shipsPageState;
        return stored && stored->value("alwaysShowEngineGlow", false);
    }));

    container->notifier(appSettings).updateUnawaited([](const Settings& settings) {
        Settings next = settings;
        next.shipsSearchHistory = {"q9", "wolf", "q8", "q7", "q6", "q5", "q4", "q3", "q2", "q1"};
        return next;
    });
    // The query is trimmed before it is stored. wolf is in the history already, so it moves to the
    // front and the count stays at ten.
    controller().updateSearchQuery(QStringLiteral("  wolf  "));
    controller().submitSearchQuery();
    EXPECT_EQ(container->read(appSettings).shipsSearchHistory,
              (QStringList{"wolf", "q9", "q8", "q7", "q6", "q5", "q4", "q3", "q2", "q1"}));
    // A new query would make eleven entries, so the last one, q1, is dropped from the end.
    controller().updateSearchQuery(QStringLiteral("new"));
    controller().submitSearchQuery();
    EXPECT_EQ(container->read(appSettings).shipsSearchHistory.size(), 10);
    EXPECT_EQ(container->read(appSettings).shipsSearchHistory.first(), QStringLiteral("new"));
    EXPECT_FALSE(container->read(appSettings).shipsSearchHistory.contains(QStringLiteral("q1")));
    // Spaces alone filter nothing and are not recorded.
    controller().updateSearchQuery(QStringLiteral("   "));
    EXPECT_EQ(shownIds().size(), 5);
    controller().submitSearchQuery();
    EXPECT_EQ(container->read(appSettings).shipsSearchHistory.first(), QStringLiteral("new"));
}

TEST_F(ShipsPageControllerTest, SearchFieldsInOrder) {
    const QList<SearchFieldMeta> metas = controller().searchFieldsMeta();
    QStringList keys;
    for (const SearchFieldMeta& meta : metas) keys.append(meta.key);
    // The last 31 keys are slot counts: three by size, seven by type, then the 21 pairs of size
    // and type, from index 61 to 81.
    EXPECT_EQ(keys.size(), 82);
    EXPECT_EQ(keys.mid(0, 12), (QStringList{"size", "shield", "system", "defense", "manufacturer", "designation",
                                            "style", "mod", "hullmod", "hint", "tag", "hp"}));
    EXPECT_EQ(keys.mid(48, 3), (QStringList{"builtinweapons", "builtinmods", "builtinwings"}));
    EXPECT_EQ(keys.mid(51, 11),
              (QStringList{"smallSlots", "mediumSlots", "largeSlots", "ballisticSlots", "energySlots", "missileSlots",
                           "compositeSlots", "hybridSlots", "synergySlots", "universalSlots", "smallBallistic"}));
    EXPECT_EQ(keys.last(), QStringLiteral("largeUniversal"));
    // The pair at 61 counts slots of that very type, while the type alone at 54 counts the slots
    // such a weapon can be mounted in.
    EXPECT_EQ(metas[61].description, QStringLiteral("Small ballistic slots; supports numeric operators"));
    EXPECT_EQ(metas[54].description, QStringLiteral("Ballistic mountable slots; supports numeric operators"));
    EXPECT_FALSE(metas[7].isNumeric);
    EXPECT_TRUE(metas[11].isNumeric);
    // Vanilla is not among the suggestions, though it is among the mod chips.
    EXPECT_EQ(metas[7].valueSuggestions(), (QStringList{"Disabled Mod", "VIC"}));
}

TEST_F(ShipsPageControllerTest, SearchFieldsByKey) {
    showEverything();
    // Gives vic_ld a name to search by; advancedoptics has no record and is found by its id.
    setHullmods({{QStringLiteral("vic_ld"), pageHullmod("vic_ld", "Laidlaw Tech")}});
    // Text fields differ in strictness: size needs the whole value, so capital finds nothing,
    // while mod and hullmod accept a part of the name. A word where a number is expected matches
    // no ship, and its negation therefore all nine; the operators tried on text fields match none
    // either. Slot counts leave out decorative and module slots, so core_wolf has 3 of its 4 and
    // core_station 0.
    const struct {
        const char* query;
        QStringList ids;
    } cases[] = {
        {"size:capital_ship", {"core_onslaught", "core_station"}},
        {"size:CAPITAL_SHIP", {"core_onslaught", "core_station"}},
        {"size:capital", {}},
        {"mod:vi", {"vic_kobal"}},
        {"mod:disabled", {"off_ship"}},
        {"hullmod:laidlaw", {"vic_kobal"}},
        {"hullmod:optics", {"core_wolf"}},
        {"speed:fast", {}},
        {"-speed:fast",
         {"core_wolf", "core_onslaught", "core_secret", "core_threat", "core_hidden", "core_station", "core_pod",
          "vic_kobal", "off_ship"}},
        {"speed:>=100", {"core_wolf"}},
        {"slots:0", {"core_secret", "core_threat", "core_hidden", "core_station", "core_pod", "vic_kobal", "off_ship"}},
        {"slots:3", {"core_wolf"}},
        {"smallBallistic:1", {"core_wolf"}},
        {"smallComposite:1", {"core_wolf"}},
        {"largeSlots:>=1", {"core_onslaught"}},
        {"builtinmods:1", {"core_wolf", "vic_kobal"}},
        {"builtinweapons:>0", {"vic_kobal"}},
        {"size:>frigate", {}},
        {"tag:>threat", {}},
        {"mod:>vic", {}},
        {"hullmod:<laidlaw", {}},
        {"tag:threat", {"core_threat"}},
        {"hint:station", {"core_station"}},
        {"shield:front", {"core_wolf"}},
        {"manufacturer:vic", {"vic_kobal"}},
    };
    for (const auto& entry : cases) EXPECT_EQ(idsFor(QString::fromLatin1(entry.query)), entry.ids) << entry.query;
}

TEST_F(ShipsPageControllerTest, HullmodsArrivingAfterTheShipsFilterTheSearchAgain) {
    showEverything();
    // The name is not known yet, so the search has nothing to match.
    EXPECT_TRUE(idsFor(QStringLiteral("hullmod:laidlaw")).isEmpty());
    // No new query is sent: the arrival of the hullmods alone must run the stored one again.
    setHullmods({{QStringLiteral("vic_ld"), pageHullmod("vic_ld", "Laidlaw Tech")}});
    EXPECT_EQ(shownIds(), QStringList{"vic_kobal"});
}

TEST_F(ShipsPageControllerTest, ChipsAreNamedAndOrdered) {
    showEverything();
    EXPECT_EQ(chipsOf("type"), (QStringList{"Base Hull"}));
    // Sizes stand in the order in which the ships bring them up. core_station is a CAPITAL_SHIP by
    // its hull size but is offered under a chip of its own, Station.
    EXPECT_EQ(chipsOf("hullSize"), (QStringList{"Frigate", "Capital", "Cruiser", "Station", "Destroyer"}));
    EXPECT_EQ(chipsOf("weaponSize"), (QStringList{"Small", "Medium", "Large"}));
    // DECORATIVE and STATION_MODULE slots give no chip, nor does the HIDDEN mount of the module
    // slot below.
    EXPECT_EQ(chipsOf("weaponSlotType"), (QStringList{"Ballistic", "Composite", "Energy"}));
    EXPECT_EQ(chipsOf("mountType"), (QStringList{"Hardpoint", "Turret"}));
    // Vanilla leads and the mods follow by name.
    EXPECT_EQ(chipsOf("mod"), (QStringList{"Vanilla", "Disabled Mod", "VIC"}));
    // Two ships write "High Tech" and one "high tech": one chip, named the way most write it.
    EXPECT_EQ(chipsOf("techManufacturer"), (QStringList{"High Tech", "VIC"}));
    EXPECT_EQ(controller().filterGroups().size(), 23);
}

TEST_F(ShipsPageControllerTest, ASavedModChipWaitsForItsShips) {
    ShipsPageInputs inputs = container->read(inputsState);
    const ShipList ships = inputs.ships;
    // A null list means the ships are not loaded yet. The saved chip is written in that time,
    // before the page is first read, and must survive a pass in which no ship offers it; if it
    // were dropped, all five default ships would show at the end.
    inputs.ships = nullptr;
    container->notifier(inputsState).set(inputs);
    container->read(filterGroupPersistenceProvider)
        ->write(FilterScope{QStringLiteral("ships"), QStringLiteral("main")}, QStringLiteral("mod"),
                Json{{"VIC", true}});
    EXPECT_TRUE(shownIds().isEmpty());
    inputs.ships = ships;
    container->notifier(inputsState).set(inputs);
    EXPECT_EQ(shownIds(), QStringList{"vic_kobal"});
}

TEST_F(ShipsPageControllerTest, HullNamesById) {
    const ShipsPageState& state = container->read(page);
    EXPECT_EQ(state.hullNameById(QStringLiteral("core_wolf")), QStringLiteral("Wolf"));
    // core_pod has no name and falls back to its id, as does an id that no ship has.
    EXPECT_EQ(state.hullNameById(QStringLiteral("core_pod")), QStringLiteral("core_pod"));
    EXPECT_EQ(state.hullNameById(QStringLiteral("nowhere")), QStringLiteral("nowhere"));
}

// Each pass keeps the list's order and the stages' meaning: the general group and the module
// rule before the chips (which the panel counts over), then the chips and the query.
TEST_F(ShipsPageControllerTest, FilterPassesByTable) {
    // The field before is what the general group and the module rule leave, and shown is what the
    // chips and the query leave of that. A chip set to true keeps its mod's ships and one set to
    // false removes them: in the case "chip and query" Vanilla is excluded, and the two ships with
    // a speed, core_wolf and core_onslaught, go with it.
    const struct {
        const char* name;
        SpoilerLevel spoilers;
        bool showModules;
        ChipSelections mods;
        const char* query;
        QStringList before;
        QStringList shown;
    } cases[] = {
        {"defaults",
         SpoilerLevel::showNone,
         false,
         {},
         "",
         {"core_wolf", "core_onslaught", "core_station", "vic_kobal", "off_ship"},
         {"core_wolf", "core_onslaught", "core_station", "vic_kobal", "off_ship"}},
        {"free word",
         SpoilerLevel::showNone,
         false,
         {},
         "o",
         {"core_wolf", "core_onslaught", "core_station", "vic_kobal", "off_ship"},
         {"core_wolf", "core_onslaught", "core_station", "vic_kobal", "off_ship"}},
        {"field term",
         SpoilerLevel::showSlightSpoilers,
         true,
         {},
         "size:cruiser",
         {"core_wolf", "core_onslaught", "core_secret", "core_station", "core_pod", "vic_kobal", "off_ship"},
         {"core_secret"}},
        {"negated term",
         SpoilerLevel::showAllSpoilers,
         true,
         {},
         "-size:cruiser",
         {"core_wolf", "core_onslaught", "core_secret", "core_threat", "core_hidden", "core_station", "core_pod",
          "vic_kobal", "off_ship"},
         {"core_wolf", "core_onslaught", "core_station", "core_pod", "vic_kobal", "off_ship"}},
        {"mod chip",
         SpoilerLevel::showNone,
         false,
         {{QStringLiteral("Vanilla"), true}},
         "",
         {"core_wolf", "core_onslaught", "core_station", "vic_kobal", "off_ship"},
         {"core_wolf", "core_onslaught", "core_station"}},
        {"chip and query",
         SpoilerLevel::showAllSpoilers,
         true,
         {{QStringLiteral("Vanilla"), false}},
         "speed:>0",
         {"core_wolf", "core_onslaught", "core_secret", "core_threat", "core_hidden", "core_station", "core_pod",
          "vic_kobal", "off_ship"},
         {}},
        {"nothing matches",
         SpoilerLevel::showNone,
         false,
         {},
         "zzz",
         {"core_wolf", "core_onslaught", "core_station", "vic_kobal", "off_ship"},
         {}},
    };
    for (const auto& entry : cases) {
        controller().clearAllFilters();
        setSpoilers(entry.spoilers);
        // Set in each case, because clearing the filters has just turned module ships on.
        boolField("showModuleShips").setValue(entry.showModules);
        controller().onGroupChanged(QStringLiteral("general"));
        controller().setChipSelections(entry.mods);
        controller().updateSearchQuery(QString::fromLatin1(entry.query));
        const ShipsPageState& state = container->read(page);
        EXPECT_EQ(idsOf(state.shipsBeforeGridFilter), entry.before) << entry.name;
        EXPECT_EQ(shownIds(), entry.shown) << entry.name;
        // The query alone gives the same rows as a whole pass.
        controller().onGroupChanged(QStringLiteral("type"));
        EXPECT_EQ(shownIds(), entry.shown) << entry.name;
        controller().updateSearchQuery(QString());
    }
}

// A pass that keeps the same ships hands out the same lists, so the page sees its rows unchanged;
// every ship kept is the list's own record.
TEST_F(ShipsPageControllerTest, UnchangedPassesShareTheirLists) {
    showEverything();
    const ShipsPageState first = container->read(page);
    // Sharing is tested by storage, not by equal contents: with nothing filtered the rows are the
    // full list itself.
    EXPECT_TRUE(first.filteredShips.isSharedWith(first.allShips));
    controller().updateSearchQuery(QStringLiteral("size:frigate"));
    const QList<Ship> frigates = container->read(page).filteredShips;
    EXPECT_EQ(idsOf(frigates), (QStringList{"core_wolf", "core_pod", "off_ship"}));
    controller().onGroupChanged(QStringLiteral("type"));
    EXPECT_TRUE(container->read(page).filteredShips.isSharedWith(frigates));
    // The added space makes a different query text with the same rows, so the list must not be
    // replaced.
    controller().updateSearchQuery(QStringLiteral("size:frigate "));
    EXPECT_TRUE(container->read(page).filteredShips.isSharedWith(frigates));
    controller().updateSearchQuery(QString());
    EXPECT_TRUE(container->read(page).filteredShips.isSharedWith(first.allShips));
}

// Thousands of ships are tested in blocks on the pool: the rows and their order are those of a
// plain pass over the list.
// Thousands of ships: the search texts and each query's pass run on our pool.
QList<Ship> longShipList(const ModVariant& vic, int count, const QString& renamed = {}) {
    QList<Ship> ships;
    for (int n = 0; n < count; ++n) {
        const bool frigate = n % 3 == 0;
        Json map{{"id", "ship_" + std::to_string(n)},
                 {"name", n == 42 && !renamed.isEmpty() ? renamed.toStdString() : "Hull " + std::to_string(n)},
                 {"hullsize", frigate ? "FRIGATE" : "CRUISER"},
                 {"hitpoints", 100 + n % 700},
                 {"tags", n % 11 ? "" : "threat"}};
        if (n % 5 == 0) map["builtinmods"] = {"vic_ld"};
        ships.append(pageShip(map, n % 2 ? std::optional(vic) : std::nullopt));
    }
    return ships;
}

TEST_F(ShipsPageControllerTest, ALongListFiltersInItsOrder) {
    const QList<Ship> ships = longShipList(vic, 5000);
    QStringList frigatesWithSeven;
    for (const Ship& ship : ships) {
        // The expected rows are worked out by a plain loop: frigates without the threat tag, which
        // the default spoiler level hides, whose search text holds a 7.
        if (ship.hullSize == QStringLiteral("FRIGATE") && !ship.tags->contains(QStringLiteral("threat")) &&
            searchTextOf(ship.toSearchMap()).contains(QLatin1Char('7'))) {
            frigatesWithSeven.append(ship.id);
        }
    }
    // Guards against a comparison of lists too short to show a wrong order.
    ASSERT_GT(frigatesWithSeven.size(), 100);
    setLongList(ships);
    controller().updateSearchQuery(QStringLiteral("size:frigate 7"));
    // The rows arrive from the pool, so the test polls until they are the expected ones.
    ASSERT_TRUE(runUntil([&] { return shownIds() == frigatesWithSeven; }));
    controller().onGroupChanged(QStringLiteral("type"));
    EXPECT_EQ(shownIds(), frigatesWithSeven);
}

// A query over a long list is tested on our pool; the rows it gives are those the full pass on
// this thread gives for the same query, and a result equal to a list the page holds is that list.
TEST_F(ShipsPageControllerTest, ALongListSearchedInTheBackgroundShowsWhatAFullPassShows) {
    setHullmods({{QStringLiteral("vic_ld"), pageHullmod("vic_ld", "Laidlaw Tech")}});
    setLongList(longShipList(vic, 5000));
    // The first wait lets the work started by the new list end, so that the queries below start
    // from a quiet page.
    ASSERT_TRUE(settled());
    const struct {
        const char* query;
        // False where all ships pass: hull is part of the name Hull n, and the empty query asks
        // for nothing. The rows are then the very list from before the chips, not a copy.
        bool narrows;
    } cases[] = {
        {"size:frigate 7", true},   {"hull 12", true},   {"-size:cruiser", true},
        {"hp:>650", true},          {"mod:vic 3", true}, {"hullmod:laidlaw", true},
        {"nothing_has_this", true}, {"hull", false},     {"", false},
    };
    for (const auto& entry : cases) {
        const QString query = QString::fromLatin1(entry.query);
        controller().updateSearchQuery(query);
        // The page shows the query at once, without waiting for its rows.
        EXPECT_EQ(container->read(page).currentSearchQuery, query);
        ASSERT_TRUE(settled()) << entry.query;
        const ShipsPageState background = container->read(page);
        EXPECT_EQ(background.filteredShips.isSharedWith(background.shipsBeforeGridFilter), !entry.narrows)
            << entry.query;
        controller().onGroupChanged(QStringLiteral("type"));
        const ShipsPageState full = container->read(page);
        EXPECT_EQ(idsOf(background.filteredShips), idsOf(full.filteredShips)) << entry.query;
        // A narrowing query must give a different number of rows than came in; for the others -1
        // is a size no list has, so the check holds by itself.
        EXPECT_NE(background.filteredShips.size(), entry.narrows ? full.shipsBeforeGridFilter.size() : -1);
    }

    // Another query with the same ships hands the grid the list it has.
    controller().updateSearchQuery(QStringLiteral("size:frigate"));
    ASSERT_TRUE(settled());
    const QList<Ship> frigates = container->read(page).filteredShips;
    // These ships all have hull in their names, so the longer query keeps the same frigates.
    controller().updateSearchQuery(QStringLiteral("size:frigate hull"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(container->read(page).filteredShips.isSharedWith(frigates));
}

// Results that arrive after a newer query, a filter change or a newer list was asked for never
// replace what that newer request shows.
TEST_F(ShipsPageControllerTest, AStaleBackgroundResultNeverReplacesANewerOne) {
    setLongList(longShipList(vic, 5000));
    ASSERT_TRUE(settled());
    const auto sizesShown = [this] {
        QSet<QString> sizes;
        for (const Ship& ship : container->read(page).filteredShips) sizes.insert(ship.hullSize.value_or(QString()));
        return sizes;
    };
    for (int round = 0; round < 5; ++round) {
        // The second query goes out with no wait, so the first may still be on the pool; its rows
        // would include frigates such as ship_12, which the set of sizes would reveal.
        controller().updateSearchQuery(QStringLiteral("hull 1 2"));
        controller().updateSearchQuery(QStringLiteral("size:cruiser"));
        ASSERT_TRUE(settled());
        EXPECT_EQ(sizesShown(), QSet<QString>{QStringLiteral("CRUISER")});
        EXPECT_EQ(container->read(page).currentSearchQuery, QStringLiteral("size:cruiser"));
        // Back to the whole list, so the next round starts the same way.
        controller().updateSearchQuery(QString());
        ASSERT_TRUE(settled());
    }

    // The spoilers change while the frigates are searched for: the threats the new level shows stay.
    controller().updateSearchQuery(QStringLiteral("size:frigate"));
    setSpoilers(SpoilerLevel::showAllSpoilers);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sizesShown(), QSet<QString>{QStringLiteral("FRIGATE")});
    // ship_0 is a frigate with the threat tag, 0 being a multiple of 3 and of 11, so it is shown
    // only if the rows follow the new level.
    EXPECT_TRUE(idsOf(container->read(page).filteredShips).contains(QStringLiteral("ship_0")));

    // Two lists in a row: the texts of the second are the ones searched.
    controller().updateSearchQuery(QString());
    setLongList(longShipList(vic, 5000, QStringLiteral("Zanzibar")));
    // One ship longer than the list before, and set while the texts of that one may still be in
    // the making.
    setLongList(longShipList(vic, 5001, QStringLiteral("Zanzibar")));
    ASSERT_TRUE(settled());
    controller().updateSearchQuery(QStringLiteral("zanzibar"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownIds(), QStringList{QStringLiteral("ship_42")});
}

// Lists read again with the same records keep the maps the page shows, so its grid keeps its
// rows; a changed record gives the new map.
TEST_F(ShipsPageControllerTest, ListsReadAgainWithTheSameRecordsKeepTheirMaps) {
    setHullmods({{QStringLiteral("vic_ld"), pageHullmod("vic_ld", "Laidlaw Tech")}});
    // The copy shares the map's storage, so a later isSharedWith tells whether the page kept the
    // very same map.
    const HullmodsById shown = container->read(page).hullmodsMap;
    // A fresh map with an equal record: the page keeps the one it has.
    setHullmods({{QStringLiteral("vic_ld"), pageHullmod("vic_ld", "Laidlaw Tech")}});
    EXPECT_TRUE(container->read(page).hullmodsMap.isSharedWith(shown));
    setHullmods({{QStringLiteral("vic_ld"), pageHullmod("vic_ld", "Laidlaw Technology")}});
    EXPECT_FALSE(container->read(page).hullmodsMap.isSharedWith(shown));
    EXPECT_EQ(container->read(page).hullmodsMap.value(QStringLiteral("vic_ld")).name,
              std::optional<QString>(QStringLiteral("Laidlaw Technology")));
}
