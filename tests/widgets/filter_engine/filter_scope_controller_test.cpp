/*
 * Checks a FilterScopeController over a list of weapons together with the settings that hold its
 * saved group states. Saved entries sit under keys made of scope and group id, such as
 * "weapons::main::mod"; a controller loads them, holds chip choices back until a list offers their
 * values, and then filters lists with them. The fixture owns a provider container, and both the
 * persistence object and the saved groups are read through it, so a test sees its own writes.
 * Tests that need stored entries write the settings file before anything reads the settings, and
 * load before they merge. The language test at the end works without settings and checks that a
 * page keeps its filter objects when their texts change.
 */
#include "widgets/filter_engine/filter_scope_controller.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One filtered item. A missing range differs from a low one: such a weapon falls out of the result
// as soon as a range is set.
struct Weapon {
    QString id;
    QString mod;
    QStringList tags;
    std::optional<double> range;
};

using WeaponChips = ChipFilterGroup<Weapon>;
using WeaponRange = RangeFilterGroup<Weapon>;

// Keeps the list's order, so comparing ids checks the order of a result as well as its contents.
QStringList weaponIds(const QList<Weapon>& weapons) {
    QStringList ids;
    for (const Weapon& weapon : weapons) ids << weapon.id;
    return ids;
}

// A controller over the "weapons"/"main" scope: a mod chip group, a tag chip group and a range.
struct WeaponFilters {
    std::shared_ptr<WeaponChips> mod = std::make_shared<WeaponChips>(QStringLiteral("mod"), QStringLiteral("Mod"),
                                                                     [](const Weapon& weapon) { return weapon.mod; });
    // A weapon can carry several tags, so the single-value getter returns an empty string and
    // valuesGetter supplies the list that is matched.
    std::shared_ptr<WeaponChips> tags = std::make_shared<WeaponChips>(
        QStringLiteral("tags"), QStringLiteral("Tags"), [](const Weapon&) { return QString(); },
        WeaponChips::Options{.valuesGetter = [](const Weapon& weapon) { return weapon.tags; }});
    std::shared_ptr<WeaponRange> range = std::make_shared<WeaponRange>(
        QStringLiteral("range"), QStringLiteral("Range"), [](const Weapon& weapon) { return weapon.range; });
    // Declared after the groups because members are initialised in this order. Placed above them,
    // it would be handed pointers that are not constructed yet.
    FilterScopeController<Weapon> controller;

    // With false, the controller neither loads nor saves, even when the store holds an entry for
    // one of its groups.
    explicit WeaponFilters(bool persistenceEnabled = true)
        : controller({mod, tags, range}, FilterScope{QStringLiteral("weapons"), QStringLiteral("main")},
                     persistenceEnabled) {}
};

// The expectations below rest on these values: each mod has two weapons, "kinetic" occurs on flak
// alone, and mine has neither tags nor a range.
const QList<Weapon> arsenal{{"laser", "core", {"beam"}, 600},
                            {"flak", "core", {"pd", "kinetic"}, 400},
                            {"lance", "vic", {"beam", "pd"}, 800},
                            {"mine", "vic", {}, std::nullopt}};

class FilterScopeControllerTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        // The base class goes first here and last in TearDown, so the container exists only while
        // the settings folder is set up.
        SettingsFolderTest::SetUp();
        container = std::make_unique<ProviderContainer>();
    }
    void TearDown() override {
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    // Writes a settings file holding nothing but the saved groups. The argument must be the text
    // of a whole JSON object, since it is spliced in without quoting.
    void storeGroups(const char* groups) {
        writeFile(QStringLiteral("config/halyx_settings-v1.json"),
                  QByteArray(R"({"persistedFilterGroups": )") + groups + "}");
    }
    // Reads the file itself, not the provider's state. A file that cannot be opened gives an empty
    // text, so polling it before the first save simply finds nothing.
    QByteArray savedSettingsText() const {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Looked up in the container at each call, so it follows along when a test replaces the
    // container.
    FilterGroupPersistence& persistence() { return *container->read(filterGroupPersistenceProvider); }
    // Returned by value, so a copy taken before a change can be compared with the state after it.
    Json savedGroups() { return container->read(appSettings).persistedFilterGroups; }

    // Held by pointer so that a test can swap in a fresh one halfway and thereby act out a
    // restart.
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(FilterScopeControllerTest, AllForScopeTakesOnlyItsOwnScopesEntries) {
    // "ships::main2::mod" starts with "ships::main" but not with "ships::main::", so the scope's
    // prefix has to include the closing colons to keep it out.
    storeGroups(R"({"ships::main::mod": {"schemaVersion": 2, "selections": {"vic": true}},
                    "ships::main2::mod": {"schemaVersion": 2, "selections": {"core": true}},
                    "ships::main::a::b": {"schemaVersion": 2, "selections": {}},
                    "weapons::main::mod": {"schemaVersion": 2, "selections": {}}})");
    const QHash<QString, PersistedFilterGroup> entries =
        persistence().allForScope(FilterScope{QStringLiteral("ships"), QStringLiteral("main")});
    // The group id is all that follows the scope's prefix, further colons included:
    // "ships::main::a::b" is listed as "a::b".
    EXPECT_EQ(entries.keys().size(), 2);
    ASSERT_TRUE(entries.contains(QStringLiteral("mod")));
    EXPECT_EQ(entries.value(QStringLiteral("mod")).selections, Json::parse(R"({"vic": true})"));
    EXPECT_TRUE(entries.contains(QStringLiteral("a::b")));
    EXPECT_EQ(persistence()
                  .read(FilterScope{QStringLiteral("ships"), QStringLiteral("main2")}, QStringLiteral("mod"))
                  ->selections,
              Json::parse(R"({"core": true})"));
}

TEST_F(FilterScopeControllerTest, PendingChipSelectionsMergeWhenTheirValueAppearsAndSurviveClearAll) {
    // No weapon in the arsenal has the mod "later", and no group of the controller is called
    // "gone".
    storeGroups(R"({"weapons::main::mod": {"schemaVersion": 2, "selections": {"vic": true, "later": false}},
                    "weapons::main::tags": {"schemaVersion": 2, "selections": {"beam": true, "_logic": "all"}},
                    "weapons::main::range": {"schemaVersion": 2, "selections": {"min": 500, "max": 9000}},
                    "weapons::main::gone": {"schemaVersion": 2, "selections": {"x": true}}})");
    WeaponFilters filters;
    filters.controller.loadPersisted(persistence());
    EXPECT_TRUE(filters.controller.loaded());
    // Chips wait for their values; the logic mode and the range bounds are taken at once.
    EXPECT_TRUE(filters.mod->selections().isEmpty());
    EXPECT_EQ(filters.tags->logicMode(), ChipLogicMode::all);
    EXPECT_EQ(filters.range->pendingMin(), 500.0);
    EXPECT_EQ(filters.controller.pendingChipSelections().value(QStringLiteral("mod")),
              (ChipSelections{{"vic", true}, {"later", false}}));

    // A choice the user made meanwhile wins over the saved one.
    filters.tags->setSelections({{"beam", false}});
    // A pending choice moves into its group once the list holds its value: "vic" moves, "later"
    // goes on waiting. The saved "beam" stops waiting too, although the user's false is what stays
    // in the group.
    filters.controller.applyPendingChipMerge(arsenal);
    // The weapons' ranges run from 400 to 800. The saved minimum of 500 lies inside and is kept,
    // while the saved maximum of 9000 is cut to 800.
    filters.controller.updateRanges(arsenal);
    EXPECT_EQ(filters.mod->selections(), (ChipSelections{{"vic", true}}));
    EXPECT_EQ(filters.tags->selections(), (ChipSelections{{"beam", false}}));
    EXPECT_EQ(filters.controller.pendingChipSelections().keys(), QStringList{"mod"});
    EXPECT_EQ(filters.range->currentMin(), 500);
    EXPECT_EQ(filters.range->currentMax(), 800);

    // Clearing empties what the groups select now but leaves "later" waiting, as its value has not
    // been offered yet.
    filters.controller.clearAll();
    EXPECT_EQ(filters.controller.activeCount(), 0);
    ASSERT_TRUE(filters.controller.hasPendingChipSelections());
    QList<Weapon> more = arsenal;
    // The first weapon whose mod is "later". The merge then brings in that choice alone; "vic"
    // left the pending ones in the first merge, so clearing it was final.
    more.append(Weapon{"torpedo", "later", {}, 1000});
    filters.controller.applyPendingChipMerge(more);
    EXPECT_EQ(filters.mod->selections(), (ChipSelections{{"later", false}}));
    EXPECT_FALSE(filters.controller.hasPendingChipSelections());

    // A second load changes nothing; the entry of a group the page lacks stays saved.
    filters.controller.clearAll();
    // Were the entries read again, "vic" and "later" would be pending once more.
    filters.controller.loadPersisted(persistence());
    EXPECT_FALSE(filters.controller.hasPendingChipSelections());
    EXPECT_TRUE(savedGroups().contains("weapons::main::gone"));
}

TEST_F(FilterScopeControllerTest, AppliesEachKindOfGroupAndKnowsValuesFromTheListItIsGiven) {
    WeaponFilters filters;
    filters.controller.updateRanges(arsenal);
    // Without a selected chip the list passes whole, the weapon without tags included.
    const QList<Weapon> unchanged = filters.controller.applyChipFilters(arsenal);
    EXPECT_EQ(weaponIds(unchanged), weaponIds(arsenal));

    // Both bounds belong to the range: lance at exactly 800 stays, flak at 400 is too low, and
    // mine has no range to compare.
    filters.range->setRange(500, 800);
    // The two calls agree because the range is this controller's one group that is not made of
    // chips.
    EXPECT_EQ(weaponIds(filters.controller.applyNonChipFilters(arsenal)), (QStringList{"laser", "lance"}));
    EXPECT_EQ(weaponIds(filters.controller.applyRangeFilters(arsenal)), (QStringList{"laser", "lance"}));

    // "kinetic" occurs only in flak: once flak is gone from the list, all of beam and kinetic
    // asks only for beam.
    filters.tags->setSelections({{"beam", true}, {"kinetic", true}});
    filters.tags->setLogicMode(ChipLogicMode::all);
    const QList<Weapon> withoutFlak{arsenal[0], arsenal[2], arsenal[3]};
    EXPECT_EQ(weaponIds(filters.controller.applyChipFilters(withoutFlak)), (QStringList{"laser", "lance"}));
    // With flak back in the list "kinetic" counts again, and no weapon carries it together with
    // "beam".
    EXPECT_EQ(weaponIds(filters.controller.applyChipFilters(arsenal)), QStringList());

    filters.controller.setChipSelections(QStringLiteral("mod"), {{"vic", true}});
    // An id that no group has is ignored.
    filters.controller.setChipSelections(QStringLiteral("nope"), {{"vic", true}});
    // With the tags cleared, the mod choice alone decides. The range set above plays no part in
    // applyChipFilters, so mine passes without one.
    filters.tags->clear();
    EXPECT_EQ(weaponIds(filters.controller.applyChipFilters(arsenal)), (QStringList{"lance", "mine"}));
    // Counts the mod group and the range, which is still narrowed to 500 and up.
    EXPECT_EQ(filters.controller.activeCount(), 2);
}

TEST_F(FilterScopeControllerTest, SavesOnlyGroupsWhoseSavingIsOnAndOnlyChanges) {
    // An entry with empty selections is enough to mark saving as on. The mod group has one, the
    // tags group has none.
    storeGroups(R"({"weapons::main::mod": {"schemaVersion": 2, "selections": {}}})");
    WeaponFilters filters;
    filters.controller.loadPersisted(persistence());
    const Json before = savedGroups();

    filters.tags->setSelections({{"beam", true}});
    // Neither call writes, for opposite reasons: the tags have changed but are not being saved,
    // and the mod group is being saved but has not changed.
    filters.controller.maybePersist(QStringLiteral("tags"), persistence());
    filters.controller.maybePersist(QStringLiteral("mod"), persistence());
    EXPECT_EQ(savedGroups(), before);

    filters.mod->setSelections({{"vic", true}});
    filters.controller.maybePersist(QStringLiteral("mod"), persistence());
    EXPECT_EQ(savedGroups()["weapons::main::mod"], Json::parse(R"({"schemaVersion": 2, "selections": {"vic": true}})"));

    // This controller shares the store, where saving is on for the mod group, yet its "core" must
    // not replace the saved "vic".
    WeaponFilters offline(false);
    offline.mod->setSelections({{"core", true}});
    offline.controller.maybePersist(QStringLiteral("mod"), persistence());
    offline.controller.loadPersisted(persistence());
    EXPECT_FALSE(offline.controller.loaded());
    EXPECT_EQ(savedGroups()["weapons::main::mod"]["selections"], Json::parse(R"({"vic": true})"));

    // Removes the key itself. Left behind with empty selections, the entry would still mean that
    // saving is on.
    persistence().clear(filters.controller.scope(), QStringLiteral("mod"));
    EXPECT_FALSE(savedGroups().contains("weapons::main::mod"));
}

TEST_F(FilterScopeControllerTest, ASavedGroupSurvivesARestartThroughTheSettingsFile) {
    WeaponFilters filters;
    filters.controller.loadPersisted(persistence());
    filters.mod->setSelections({{"vic", false}});
    // The save toggle switches saving on with the group's state.
    persistence().write(filters.controller.scope(), QStringLiteral("mod"), filters.mod->serialize());
    // The file follows the provider's state with some delay. A restart before the key has arrived
    // there would find nothing to load.
    ASSERT_TRUE(runUntil([&] { return savedSettingsText().contains("weapons::main::mod"); }));

    // With a new container and a reset file manager, the file is the one place the selection can
    // still come from.
    container = std::make_unique<ProviderContainer>();
    SettingsFileManager::resetInstanceForTests();
    WeaponFilters restarted;
    restarted.controller.loadPersisted(persistence());
    restarted.controller.applyPendingChipMerge(arsenal);
    EXPECT_EQ(restarted.mod->selections(), (ChipSelections{{"vic", false}}));
    // An excluded value is enough to filter by: without any included mod, everything but "vic"
    // passes.
    EXPECT_EQ(weaponIds(restarted.controller.applyChipFilters(arsenal)), (QStringList{"laser", "flak"}));
}

// Versions are judged entry by entry: the mod group's version 1 goes, while the tags from the same
// file are loaded. The log counts the dropped ones, here 1.
TEST_F(FilterScopeControllerTest, AnEntryOfAnOlderSchemaIsDroppedWhenTheSettingsLoad) {
    storeGroups(R"({"weapons::main::mod": {"schemaVersion": 1, "selections": {"vic": true}},
                    "weapons::main::tags": {"schemaVersion": 2, "selections": {"pd": true}}})");
    WeaponFilters filters;
    filters.controller.loadPersisted(persistence());
    filters.controller.applyPendingChipMerge(arsenal);
    EXPECT_TRUE(filters.mod->selections().isEmpty());
    EXPECT_EQ(filters.tags->selections(), (ChipSelections{{"pd", true}}));
    EXPECT_EQ(countLogLines(QStringLiteral("Dropped 1 pre-v2 persisted filter group entries on load.")), 1);
}

// A page's filters as its controller makes them, in the texts of one language.
struct LanguageFilters {
    std::unique_ptr<FilterScopeController<Weapon>> filters;
    // Shared with the composite group, so a value set here is the one the controller filters by.
    std::shared_ptr<BoolField<Weapon>> enabledOnly;
    QString language;
    // Counts the calls of make, which tells a language that was already shown from a new one.
    int made = 0;

    // Builds a whole new set of objects in the wanted language and overwrites both pointers with
    // it, without carrying over any selection.
    void make(bool chinese) {
        ++made;
        enabledOnly = std::make_shared<BoolField<Weapon>>(
            QStringLiteral("enabledOnly"), chinese ? QStringLiteral("仅已启用") : QStringLiteral("Enabled only"),
            [](const Weapon& weapon) { return weapon.mod == QStringLiteral("vic"); },
            BoolField<Weapon>::Options{.tooltip = chinese ? QStringLiteral("提示") : QStringLiteral("Tip")});
        QList<std::shared_ptr<FilterGroup<Weapon>>> groups{
            std::make_shared<WeaponChips>(QStringLiteral("mod"),
                                          chinese ? QStringLiteral("模组") : QStringLiteral("Mod"),
                                          [](const Weapon& weapon) { return weapon.mod; }),
            std::make_shared<CompositeFilterGroup<Weapon>>(QStringLiteral("general"),
                                                           chinese ? QStringLiteral("常规") : QStringLiteral("General"),
                                                           QList<std::shared_ptr<FilterField<Weapon>>>{enabledOnly})};
        filters = std::make_unique<FilterScopeController<Weapon>>(
            std::move(groups), FilterScope{QStringLiteral("weapons"), QStringLiteral("main")});
    }
    // Runs make only for a language other than the one shown. Although make overwrites the
    // pointers, after a switch both lead to the earlier objects again, which now carry the new
    // texts.
    void follow(const QString& shown) {
        makeFiltersInLanguage(
            shown, language, filters, [&] { make(shown == QStringLiteral("zh")); }, enabledOnly);
    }
};

TEST(FilterLanguageTest, ANewLanguageGivesTheGroupsInUseItsTextsAndKeepsWhatIsSelected) {
    LanguageFilters page;
    page.follow(QStringLiteral("en"));
    ASSERT_EQ(page.made, 1);
    // Both pointers are taken before the switch, to compare the objects' identity afterwards.
    FilterScopeController<Weapon>* const shown = page.filters.get();
    const std::shared_ptr<BoolField<Weapon>> field = page.enabledOnly;
    // These choices live in the first set of objects alone; a page that simply took the newly made
    // set would lose them.
    page.filters->setChipSelections(QStringLiteral("mod"), ChipSelections{{"vic", true}});
    field->setValue(true);

    page.follow(QStringLiteral("en"));
    EXPECT_EQ(page.made, 1) << "the same language makes nothing again";

    page.follow(QStringLiteral("zh"));
    EXPECT_EQ(page.made, 2);
    // The same groups and fields, so whatever points into them still does.
    EXPECT_EQ(page.filters.get(), shown);
    EXPECT_EQ(page.enabledOnly, field);
    EXPECT_EQ(page.filters->findGroup(QStringLiteral("mod"))->name(), QStringLiteral("模组"));
    EXPECT_EQ(page.filters->findGroup(QStringLiteral("general"))->name(), QStringLiteral("常规"));
    EXPECT_EQ(field->label(), QStringLiteral("仅已启用"));
    EXPECT_EQ(field->options().tooltip, QStringLiteral("提示"));
    EXPECT_TRUE(field->value());
    EXPECT_EQ(page.filters->findChipGroup(QStringLiteral("mod"))->selections(), (ChipSelections{{"vic", true}}));
    // The mod choice and the field both ask for "vic", so the kept state still filters as it did
    // before the switch.
    EXPECT_EQ(weaponIds(page.filters->applyNonChipFilters(page.filters->applyChipFilters(arsenal))),
              (QStringList{"lance", "mine"}));
}

}  // namespace
