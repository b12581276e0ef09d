/*
 * Drives the weapons page controller through a provider container and checks the rows, chips,
 * suggestions and stored switches it gives. Weapons and mods enter through one state provider, the
 * only-enabled switch through the app settings; a change in either builds the page state again.
 * Filter fields are set first and take effect with onGroupChanged(), while a search goes through
 * updateSearchQuery(). Short lists are filtered at once, but the last test's thousands of weapons
 * are searched in the background, so it has to wait before it reads rows.
 */
#include "weapon_viewer/weapons_page_controller.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "weapon_viewer/weapon_list_building.h"
#include "weapon_viewer/weapon_source_parsing.h"

#include <gtest/gtest.h>

namespace {

ModVariant pageVariant(const QString& id, const QString& name) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modInfo.version = Version::parse(QStringLiteral("1.0"));
    variant.modFolder = QStringLiteral("/mods/") + id;
    variant.hasNonBrickedModInfo = true;
    return variant;
}

// Without a variant the weapon belongs to the game itself and falls under the "Vanilla" chip.
Weapon pageWeapon(const char* json, const std::optional<ModVariant>& variant) {
    Weapon weapon = Weapon::fromMap(Json::parse(json));
    weapon.setModVariant(variant);
    return weapon;
}

class WeaponsPageControllerTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        const ModVariant vic = pageVariant(QStringLiteral("vic"), QStringLiteral("VIC"));
        const ModVariant off = pageVariant(QStringLiteral("off"), QStringLiteral("Disabled Mod"));
        // The DECORATIVE mount and the SYSTEM hint make a weapon hidden, and the unlockable tag
        // makes it a spoiler, even with blanks and mixed case. off_gun is an ordinary weapon of a
        // disabled mod. Ammo is 0 for core_gun and not given for off_gun, which the search must
        // treat alike.
        setWeapons({
            pageWeapon(R"({"id": "core_gun", "mounttype": "BALLISTIC", "size": "SMALL", "ammo": 0,
                "hints": "PD, SHOW_IN_CODEX", "ops": 5, "range": 600, "damage/shot": 50})",
                       std::nullopt),
            pageWeapon(R"({"id": "core_deco", "mounttype": "DECORATIVE", "size": "SMALL"})", std::nullopt),
            pageWeapon(R"({"id": "core_system", "hints": "SYSTEM", "mounttype": "ENERGY"})", std::nullopt),
            pageWeapon(R"({"id": "core_secret", "tags": " Codex_Unlockable ", "mounttype": "ENERGY",
                "size": "LARGE"})",
                       std::nullopt),
            pageWeapon(R"({"id": "vic_dual", "mounttype": "ENERGY", "size": "MEDIUM", "barrelmode": "DUAL_LINKED",
                "ammo": 20, "ops": 12})",
                       vic),
            pageWeapon(R"({"id": "vic_linked", "mounttype": "MISSILE", "size": "LARGE", "barrelmode": "LINKED",
                "turretoffsets": [1, 2, 3, 4], "mounttypeoverride": "HYBRID", "ammo": 4})",
                       vic),
            pageWeapon(R"({"id": "off_gun", "mounttype": "BALLISTIC", "size": "MEDIUM"})", off),
        });
        // Read again after setWeapons(), so that setting the mods keeps the list just stored.
        WeaponsPageInputs inputs = container->read(inputsState);
        inputs.mods = {Mod(QStringLiteral("vic"), true, {vic}), Mod(QStringLiteral("off"), false, {off})};
        container->notifier(inputsState).set(std::move(inputs));
    }
    void TearDown() override {
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    void setWeapons(QList<Weapon> weapons) {
        WeaponsPageInputs inputs = container->read(inputsState);
        // The list is shared and const, so a test replaces it as a whole and never edits it in
        // place.
        inputs.weapons = std::make_shared<const QList<Weapon>>(std::move(weapons));
        container->notifier(inputsState).set(std::move(inputs));
    }

    WeaponsPageController& controller() { return container->notifier(page); }
    QStringList shownIds() {
        QStringList ids;
        for (const Weapon& weapon : container->read(page).filteredWeapons) ids.append(weapon.id);
        return ids;
    }
    // The rows are read straight after the query, which works only for lists short enough to be
    // filtered at once. Long ones must settle first.
    QStringList idsFor(const QString& query) {
        controller().updateSearchQuery(query);
        return shownIds();
    }
    std::shared_ptr<CompositeFilterGroup<Weapon>> general() {
        return std::dynamic_pointer_cast<CompositeFilterGroup<Weapon>>(
            controller().filters().findGroup(QStringLiteral("general")));
    }
    // The cast to a reference throws std::bad_cast for a field of another type, so a wrong id of
    // that kind can't pass quietly. Setting the value filters nothing until onGroupChanged() is
    // called.
    BoolField<Weapon>& boolField(const char* id) {
        return dynamic_cast<BoolField<Weapon>&>(*general()->fieldById(QLatin1String(id)));
    }
    // The call at the end filters again for the whole "general" group, so it also applies other
    // fields of the group set just before, such as showHidden.
    void setSpoilers(WeaponSpoilerLevel level) {
        dynamic_cast<EnumField<Weapon, WeaponSpoilerLevel>&>(*general()->fieldById(QStringLiteral("spoiler")))
            .setValue(level);
        controller().onGroupChanged(QStringLiteral("general"));
    }

    StateProvider<WeaponsPageInputs> inputsState{QStringLiteral("weaponsPageInputs"), WeaponsPageInputs{}};
    NotifierProvider<WeaponsPageController> page{QStringLiteral("weaponsPage"), [this] {
                                                     return std::make_unique<WeaponsPageController>([this](Ref& ref) {
                                                         WeaponsPageInputs inputs = ref.watch(inputsState);
                                                         // The setting replaces whatever onlyEnabled the
                                                         // inputs hold, so tests switch it through the
                                                         // settings and not through inputsState.
                                                         inputs.onlyEnabled = ref.watch(onlyEnabledModsProvider);
                                                         return inputs;
                                                     });
                                                 }};
    // Declared after the providers: members are destroyed in reverse order, so the container goes
    // before them even if TearDown() has not taken it.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace

TEST_F(WeaponsPageControllerTest, FirstOpenHidesHiddenAndSpoilersAndClearAllShowsHidden) {
    // Of the seven weapons, core_deco and core_system are hidden and core_secret is a spoiler,
    // which leaves four. The two active filters are the hidden rule and the spoiler level.
    EXPECT_EQ(shownIds(), (QStringList{"core_gun", "vic_dual", "vic_linked", "off_gun"}));
    EXPECT_EQ(controller().activeFilterCount(), 2);
    EXPECT_FALSE(controller().showHidden());
    EXPECT_EQ(controller().weaponSpoilerLevel(), WeaponSpoilerLevel::noSpoilers);

    controller().clearAllFilters();
    // Clearing doesn't reset the spoiler level, so that still counts as one filter and core_secret
    // stays out.
    EXPECT_EQ(controller().activeFilterCount(), 1);
    EXPECT_TRUE(controller().showHidden());
    EXPECT_EQ(shownIds(), (QStringList{"core_gun", "core_deco", "core_system", "vic_dual", "vic_linked", "off_gun"}));

    setSpoilers(WeaponSpoilerLevel::showAllSpoilers);
    EXPECT_TRUE(shownIds().contains(QStringLiteral("core_secret")));
    EXPECT_EQ(controller().activeFilterCount(), 0);
}

TEST_F(WeaponsPageControllerTest, OnlyEnabledModsIsTheSharedSettingAndClearAllKeepsIt) {
    boolField("showEnabled").setValue(true);
    controller().onGroupChanged(QStringLiteral("general"));
    // The switch went to the setting, which builds the page again over the enabled mods.
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).onlyEnabledMods; }));
    EXPECT_TRUE(controller().showEnabled());
    // core_gun stays although it belongs to no mod; only off_gun leaves.
    EXPECT_EQ(shownIds(), (QStringList{"core_gun", "vic_dual", "vic_linked"}));

    controller().clearAllFilters();
    // The switch is a shared setting, so clearing brings back the hidden core_deco but not the
    // disabled mod's off_gun.
    EXPECT_TRUE(boolField("showEnabled").value());
    EXPECT_FALSE(shownIds().contains(QStringLiteral("off_gun")));
    EXPECT_TRUE(shownIds().contains(QStringLiteral("core_deco")));
}

TEST_F(WeaponsPageControllerTest, SearchFieldsByKey) {
    // The first-open rules apply to every case, so only core_gun, vic_dual, vic_linked and off_gun
    // can match; that is why type:energy finds vic_dual alone. No ammo and 0 ammo both count as
    // "none", which is also below 10. Two barrels come from DUAL_LINKED in vic_dual, and in
    // vic_linked from LINKED with four turret offsets. The mount override HYBRID is found in place
    // of MISSILE. Plain "linked" also finds vic_dual, whose id doesn't contain it.
    const struct {
        const char* query;
        QStringList ids;
    } cases[] = {
        {"ammo:none", {"core_gun", "off_gun"}},
        {"ammo:<10", {"core_gun", "vic_linked", "off_gun"}},
        {"ammo:>none", {}},
        {"ammo:>=20", {"vic_dual"}},
        {"barrels:2", {"vic_dual", "vic_linked"}},
        {"mount:hybrid", {"vic_linked"}},
        {"mount:ballistic", {"core_gun", "off_gun"}},
        {"mount:turret", {}},
        {"type:energy", {"vic_dual"}},
        {"mod:Vi", {"vic_dual", "vic_linked"}},
        {"-mod:vic", {"core_gun", "off_gun"}},
        {"hint:show_in_codex", {"core_gun"}},
        {"op:>10", {"vic_dual"}},
        {"range:600", {"core_gun"}},
        {"linked", {"vic_dual", "vic_linked"}},
    };
    // Each query replaces the one before, so nothing has to be cleared between cases.
    for (const auto& row : cases) EXPECT_EQ(idsFor(QLatin1String(row.query)), row.ids) << row.query;

    const QList<SearchFieldMeta> metas = controller().searchFieldsMeta();
    // The fields are checked by position, so adding or moving a search field means changing the
    // count and the indexes here.
    ASSERT_EQ(metas.size(), 49);
    EXPECT_EQ(metas[1].key, QStringLiteral("ammo"));
    EXPECT_EQ(metas[1].valueSuggestions(), QStringList{"none"});
    // Suggestions come from the whole list, not from the rows shown: "system" is offered though
    // core_system is hidden.
    EXPECT_EQ(metas[8].valueSuggestions(), (QStringList{"pd", "show_in_codex", "system"}));
    // Vanilla weapons add no suggestion here, while the chips below do have a "Vanilla" entry.
    EXPECT_EQ(metas[10].valueSuggestions(), (QStringList{"Disabled Mod", "VIC"}));
    EXPECT_TRUE(metas[5].description.endsWith(QStringLiteral("; supports numeric operators")));
    EXPECT_EQ(metas[48].key, QStringLiteral("cost"));
}

TEST_F(WeaponsPageControllerTest, ChipsAreTitledAndOrdered) {
    // Hidden weapons and spoilers are let in first, so the chips are worked out from all seven
    // weapons.
    controller().clearAllFilters();
    setSpoilers(WeaponSpoilerLevel::showAllSpoilers);
    const auto chipsOf = [&](const char* id) {
        auto group =
            std::dynamic_pointer_cast<ChipFilterGroup<Weapon>>(controller().filters().findGroup(QLatin1String(id)));
        QStringList labels;
        // The values come from the list as it was before the grid filters.
        for (const QString& value : group->valuesOnOffer(container->read(page).weaponsBeforeGridFilter)) {
            labels.append(group->displayName(value));
        }
        return labels;
    };
    EXPECT_EQ(chipsOf("size"), (QStringList{"Large", "Medium", "Small"}));
    EXPECT_EQ(chipsOf("hint"), (QStringList{"Pd", "Show In Codex", "System"}));
    // "Vanilla" stands ahead of the mod names, which follow in alphabetical order.
    EXPECT_EQ(chipsOf("mod"), (QStringList{"Vanilla", "Disabled Mod", "VIC"}));

    controller().setChipSelections(ChipSelections{{QStringLiteral("Vanilla"), true}});
    // The four weapons without a mod variant remain.
    EXPECT_EQ(shownIds(), (QStringList{"core_gun", "core_deco", "core_system", "core_secret"}));
}

TEST_F(WeaponsPageControllerTest, TheSameQueryDoesNotFilterAgain) {
    controller().updateSearchQuery(QStringLiteral("gun"));
    const QList<Weapon> first = container->read(page).filteredWeapons;
    controller().updateSearchQuery(QStringLiteral("gun"));
    // isSharedWith() compares the storage, not the contents, so a list filtered again into equal
    // rows would fail here.
    EXPECT_TRUE(container->read(page).filteredWeapons.isSharedWith(first));
}

TEST_F(WeaponsPageControllerTest, APassPicksWeaponsWithoutCopyingThePublishedList) {
    // This refers to the list the inputs own, so it must not be read after setWeapons() below has
    // replaced that list.
    const QList<Weapon>& published = *container->read(inputsState).weapons;
    controller().clearAllFilters();
    setSpoilers(WeaponSpoilerLevel::showAllSpoilers);
    // Nothing left out: the grid reads the published records themselves.
    EXPECT_EQ(container->read(page).filteredWeapons.constData(), published.constData());
    EXPECT_EQ(container->read(page).weaponsBeforeGridFilter.constData(), published.constData());
    // Each id contains "_", so this search leaves nothing out and must hand back the published
    // list itself, not a copy.
    EXPECT_EQ(idsFor(QStringLiteral("_")).size(), published.size());
    EXPECT_EQ(container->read(page).filteredWeapons.constData(), published.constData());

    controller().updateSearchQuery(QString());
    // This takes effect only with the onGroupChanged() call inside setSpoilers() on the next line.
    boolField("showHidden").setValue(false);
    setSpoilers(WeaponSpoilerLevel::noSpoilers);
    const QList<Weapon> rulesKept = container->read(page).weaponsBeforeGridFilter;
    // The rules must leave something out here; otherwise the checks below would only compare the
    // published list with itself again.
    ASSERT_LT(rulesKept.size(), published.size());
    // Typing changes only the search: the rules' result stays the very same list, and a search
    // that keeps the same weapons hands out the list it gave before.
    EXPECT_EQ(idsFor(QStringLiteral("gun")), (QStringList{"core_gun", "off_gun"}));
    const QList<Weapon> guns = container->read(page).filteredWeapons;
    EXPECT_TRUE(container->read(page).weaponsBeforeGridFilter.isSharedWith(rulesKept));
    // A different query with the same two matches, so the earlier result is reused.
    EXPECT_EQ(idsFor(QStringLiteral("_gun")), (QStringList{"core_gun", "off_gun"}));
    EXPECT_TRUE(container->read(page).filteredWeapons.isSharedWith(guns));
    // All that the rules kept matches, so the search result and the rules' result share one list.
    EXPECT_EQ(idsFor(QStringLiteral("_")).size(), rulesKept.size());
    EXPECT_TRUE(container->read(page).filteredWeapons.isSharedWith(rulesKept));
    EXPECT_TRUE(container->read(page).weaponsBeforeGridFilter.isSharedWith(rulesKept));

    // A new list keeping the same places is picked afresh, not handed the last list's weapons.
    QList<Weapon> renamed = published;
    // Writing through the index detaches the copy, so the published list keeps its old id. Only
    // the id changes: the same positions pass the rules as before, which is what could wrongly
    // bring back the earlier result.
    renamed[0].id = QStringLiteral("core_cannon");
    setWeapons(renamed);
    EXPECT_EQ(shownIds(), (QStringList{"core_cannon", "vic_dual", "vic_linked", "off_gun"}));
    EXPECT_EQ(container->read(page).weaponsBeforeGridFilter.first().id, QStringLiteral("core_cannon"));
}

TEST_F(WeaponsPageControllerTest, SwitchesAndTheSearchHistoryGoToTheSettings) {
    container->read(page);
    controller().toggleAlwaysShowGlow();
    EXPECT_TRUE(container->read(page).persisted.alwaysShowGlow);
    // The page state changes at once, but the setting is stored later, so the test has to wait for
    // it.
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).weaponsPageState.has_value(); }));
    EXPECT_EQ(*container->read(appSettings).weaponsPageState,
              Json::parse(R"({"splitPane": false, "useContainFit": false, "showFilters": false,
                              "alwaysShowGlow": true, "advancedFilters": false})"));
    const Settings before = container->read(appSettings);
    // Advanced mode is already off, so this must leave the settings as they are.
    controller().setAdvancedMode(false);
    EXPECT_EQ(container->read(appSettings), before);
    controller().setAdvancedMode(true);
    ASSERT_TRUE(runUntil([&] {
        const auto& stored = container->read(appSettings).weaponsPageState;
        // A stored state without the key counts as off, so the wait goes on until the new value
        // arrives.
        return stored && stored->value("advancedFilters", false);
    }));

    container->notifier(appSettings).updateUnawaited([](const Settings& settings) {
        Settings next = settings;
        // Ten entries fill the history, with "vic" in second place.
        next.weaponsSearchHistory = {"q9", "vic", "q8", "q7", "q6", "q5", "q4", "q3", "q2", "q1"};
        return next;
    });
    // The query is trimmed, and as it is in the history already it moves to the front instead of
    // being added twice: still ten entries.
    controller().updateSearchQuery(QStringLiteral("  vic  "));
    controller().submitSearchQuery();
    EXPECT_EQ(container->read(appSettings).weaponsSearchHistory,
              (QStringList{"vic", "q9", "q8", "q7", "q6", "q5", "q4", "q3", "q2", "q1"}));
    controller().updateSearchQuery(QStringLiteral("new"));
    controller().submitSearchQuery();
    // "new" would be the eleventh entry, so an old one drops out.
    EXPECT_EQ(container->read(appSettings).weaponsSearchHistory.size(), 10);
    EXPECT_EQ(container->read(appSettings).weaponsSearchHistory.first(), QStringLiteral("new"));
    // A query of blanks alone is not recorded, so "new" stays in front.
    controller().updateSearchQuery(QStringLiteral("   "));
    controller().submitSearchQuery();
    EXPECT_EQ(container->read(appSettings).weaponsSearchHistory.first(), QStringLiteral("new"));
}

TEST_F(WeaponsPageControllerTest, AStoredStateWithoutAdvancedModeReadsItAsOff) {
    // Keys that are not stored keep their defaults, and no stored state at all gives the default
    // state.
    EXPECT_EQ(WeaponsPageStatePersisted::fromJson(Json::parse(R"({"splitPane": true})")),
              (WeaponsPageStatePersisted{.splitPane = true}));
    EXPECT_EQ(WeaponsPageStatePersisted::fromJson(std::nullopt), WeaponsPageStatePersisted{});
}

TEST_F(WeaponsPageControllerTest, WithoutAListTheStateIsEmptyAndFollowsTheLoadingFlag) {
    WeaponsPageInputs inputs = container->read(inputsState);
    // No list at all, as opposed to an empty one: the state must still be readable, with empty
    // lists and the loading flag passed on.
    inputs.weapons = nullptr;
    inputs.isLoading = true;
    container->notifier(inputsState).set(std::move(inputs));
    EXPECT_TRUE(container->read(page).allWeapons.isEmpty());
    EXPECT_TRUE(container->read(page).filteredWeapons.isEmpty());
    EXPECT_TRUE(container->read(page).isLoading);
}

TEST_F(WeaponsPageControllerTest, NoDecorativeVicWeaponIsListedWhileHiddenOnesAreLeftOut) {
    copyTree(fixturePath("mods/VIC/data/weapons"), path("VIC/data/weapons"));
    ModVariant vic = pageVariant(QStringLiteral("vic"), QStringLiteral("VIC"));
    vic.modFolder = path("VIC");
    const MergeSource source{vic.zuliId(), QStringLiteral("VIC"), vic, false};
    ParseRecorder recorder(vic.modFolder);
    // The payload is scanned under the key of the source passed to buildWeapons(), so the two
    // belong together.
    const WeaponScanResult scanned = scanWeaponsFolder(vic.modFolder, source.key, source.name, recorder);
    ASSERT_TRUE(scanned.payload);
    GameFileResolver resolver({});
    QList<Weapon> weapons = buildWeapons({*scanned.payload}, {source}, resolver);
    // Counted before the list is moved away. With no decorative weapon in the data, the last loop
    // would prove nothing, hence the ASSERT.
    int decorative = 0;
    for (const Weapon& weapon : weapons) {
        if (weapon.weaponType && weapon.weaponType->toLower() == QLatin1String("decorative")) ++decorative;
    }
    ASSERT_GT(decorative, 0);
    setWeapons(std::move(weapons));
    for (const Weapon& weapon : container->read(page).filteredWeapons) {
        EXPECT_NE(weapon.weaponType.value_or(QString()).toLower(), QLatin1String("decorative"))
            << weapon.id.toStdString();
    }
}

namespace {

// All fields follow from the number, so the expected rows can be worked out. Weapon 42 is
// BALLISTIC (42 % 3 = 0), LARGE and vanilla because it is even, with 12 ops, and no spoiler since
// 42 % 13 = 3. Multiples of 13, weapon 0 among them, are spoilers. A given name replaces only that
// of weapon 42, so a search for it should find one row.
QList<Weapon> longWeaponList(int count, const QString& renamed = {}) {
    const ModVariant vic = pageVariant(QStringLiteral("vic"), QStringLiteral("VIC"));
    const char* const types[] = {"BALLISTIC", "ENERGY", "MISSILE"};
    QList<Weapon> weapons;
    for (int n = 0; n < count; ++n) {
        Json map{{"id", "weapon_" + std::to_string(n)},
                 {"name", n == 42 && !renamed.isEmpty() ? renamed.toStdString() : "Gun " + std::to_string(n)},
                 {"mounttype", types[n % 3]},
                 {"size", n % 2 ? "SMALL" : "LARGE"},
                 {"ops", n % 30},
                 {"tags", n % 13 ? "" : "codex_unlockable"}};
        Weapon weapon = Weapon::fromMap(map);
        weapon.setModVariant(n % 2 ? std::optional(vic) : std::nullopt);
        weapons.append(std::move(weapon));
    }
    return weapons;
}

QStringList weaponIdsOf(const QList<Weapon>& weapons) {
    QStringList ids;
    for (const Weapon& weapon : weapons) ids.append(weapon.id);
    return ids;
}

}  // namespace

// A query over thousands of weapons is tested on our pool: the rows are those the full pass on
// this thread gives, and results asked for before a newer query or list never replace its rows.
TEST_F(WeaponsPageControllerTest, ALongListSearchedInTheBackgroundShowsTheNewestQuerysRows) {
    // Waits until no computation is running; rows read earlier may still belong to the previous
    // query.
    const auto settled = [this] { return runUntil([this] { return container->computationsInFlight() == 0; }); };
    setWeapons(longWeaponList(4000));
    container->read(page);
    ASSERT_TRUE(settled());
    for (const char* query :
         {"type:energy 7", "gun 12", "-size:small", "ops:>20", "mod:vic 3", "nothing_has_this", "gun", ""}) {
        controller().updateSearchQuery(QString::fromLatin1(query));
        ASSERT_TRUE(settled()) << query;
        // Kept as a copy, because the next call replaces the page state. That call filters the
        // same query on this thread, so shownIds() then gives the rows to compare with.
        const WeaponsPageState background = container->read(page);
        controller().onGroupChanged(QStringLiteral("type"));
        EXPECT_EQ(weaponIdsOf(background.filteredWeapons), shownIds()) << query;
    }

    // The second query is set without waiting for the first, whose rows would include small
    // weapons. How far the two overlap depends on timing, so it is tried several times.
    for (int round = 0; round < 5; ++round) {
        controller().updateSearchQuery(QStringLiteral("gun 1 2"));
        controller().updateSearchQuery(QStringLiteral("size:large"));
        ASSERT_TRUE(settled());
        for (const Weapon& weapon : container->read(page).filteredWeapons) {
            EXPECT_EQ(weapon.size, std::optional<QString>(QStringLiteral("LARGE"))) << weapon.id.toStdString();
        }
        // Back to the full list, so each round starts from the same state.
        controller().updateSearchQuery(QString());
        ASSERT_TRUE(settled());
    }
    // The spoilers change while the large weapons are searched for: the new level's rows stay.
    controller().updateSearchQuery(QStringLiteral("size:large"));
    setSpoilers(WeaponSpoilerLevel::showAllSpoilers);
    ASSERT_TRUE(settled());
    // Weapon 0 is large but a spoiler, so it shows only if the rows for the new level are the ones
    // that stay.
    EXPECT_TRUE(shownIds().contains(QStringLiteral("weapon_0")));

    controller().updateSearchQuery(QString());
    setWeapons(longWeaponList(4000, QStringLiteral("Zanzibar")));
    // Reading the page makes it take up this list before the next one, longer by a weapon,
    // replaces it without a wait.
    container->read(page);
    setWeapons(longWeaponList(4001, QStringLiteral("Zanzibar")));
    container->read(page);
    ASSERT_TRUE(settled());
    controller().updateSearchQuery(QStringLiteral("zanzibar"));
    ASSERT_TRUE(settled());
    // Only the new lists have a weapon of this name, so rows picked from the old list could not
    // give this result.
    EXPECT_EQ(shownIds(), QStringList{QStringLiteral("weapon_42")});
}
