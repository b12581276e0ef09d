/*
 * Runs the faction viewer's controller inside a provider container and checks which factions stay
 * visible after filters, searches and view changes, and what ends up in the settings. The fixture
 * builds four factions from JSON and puts them in a state provider; the controller's provider
 * watches that state and the saved view state, so a change to either gives the controller new
 * inputs. Tests act through controller() and read the result through shown(). View choices travel
 * through the settings and back, so the tests wait with runUntil before they read them. The
 * gallery sort is a static function and is tested at the end without the fixture.
 */
#include "faction_viewer/faction_viewer_controller.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "starsector_json/starsector_json_reader.h"
#include "widgets/filter_engine/filter_group_persistence.h"

#include <gtest/gtest.h>

namespace {

ModVariant controllerVariant(const QString& id, const QString& name) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modFolder = QStringLiteral("/mods/") + id;
    return variant;
}

Faction controllerFaction(const QString& key, const char* json, QList<FactionSource> sources) {
    return buildFactionFromJson(key, parseStarsectorJson(QString::fromUtf8(json)), std::move(sources), {}, {});
}

class FactionViewerControllerTest : public SettingsFolderTest {
protected:
    // The container already exists from its member initialiser, so after the base fixture's own
    // setup this only has to fill the inputs.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        const FactionSource core{QStringLiteral("Vanilla"), std::nullopt, true};
        const FactionSource vic{QStringLiteral("VIC"), controllerVariant(QStringLiteral("vic"), QStringLiteral("VIC")),
                                true};
        const FactionSource nex{QStringLiteral("Nexerelin"),
                                controllerVariant(QStringLiteral("nexerelin"), QStringLiteral("Nexerelin")), false};
        // Each faction covers its own case: pirates have two sources, vic has a long name and the
        // most hulls, remnants are kept out of the intel tab, and neutral has neither doctrine nor
        // ships. The filtered list keeps this order, so the expected keys of the fixture's tests
        // follow it too.
        inputs.factions = std::make_shared<const QList<Faction>>(QList<Faction>{
            controllerFaction(QStringLiteral("pirates"), R"({"id": "pirates", "displayName": "Pirates",
                "knownShips": {"hulls": ["a", "b"]}, "factionDoctrine": {"aggression": 5}})",
                              {core, nex}),
            controllerFaction(QStringLiteral("vic"), R"({"id": "vic", "displayName": "VIC",
                "displayNameLong": "Volkov Industrial Conglomerate", "knownShips": {"hulls": ["a", "b", "c"]},
                "factionDoctrine": {"aggression": 4}})",
                              {vic}),
            controllerFaction(QStringLiteral("remnants"), R"({"id": "remnants", "showInIntelTab": false})", {nex}),
            controllerFaction(QStringLiteral("neutral"), R"({"id": "neutral", "displayName": "Neutral"})", {core}),
        });
        container->notifier(inputsState).set(inputs);
    }
    // The container goes before the base fixture is torn down, so that it does not outlive the
    // settings folder it works with.
    void TearDown() override {
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    FactionViewerController& controller() { return container->notifier(page); }
    QStringList shown() {
        QStringList keys;
        for (const Faction& faction : container->read(page).filteredFactions) keys.append(faction.mergeKey);
        return keys;
    }
    // The query stays set after the call, so a following call replaces it and a later view change
    // still works with the last one.
    QStringList shownFor(const QString& query) {
        controller().updateSearchQuery(query);
        return shown();
    }
    // Only the container is replaced. The settings folder stays, so whatever was saved has to be
    // loaded afresh, and the inputs must be set again because a new container starts from the
    // provider's empty default.
    void restart() {
        retireDrained(std::move(container));
        container = std::make_unique<ProviderContainer>();
        container->notifier(inputsState).set(inputs);
    }

    // Kept as a member so that restart() can hand the same factions to the next container.
    FactionViewerInputs inputs;
    StateProvider<FactionViewerInputs> inputsState{QStringLiteral("factionInputs"), FactionViewerInputs{}};
    // The saved view state is watched apart from the inputs and overwrites their persisted field,
    // so what a test puts in inputs.persisted never reaches the controller.
    NotifierProvider<FactionViewerController> page{
        QStringLiteral("factionViewer"), [this] {
            return std::make_unique<FactionViewerController>([this](Ref& ref) {
                FactionViewerInputs read = ref.watch(inputsState);
                read.persisted = ref.watch(settingsSelector<&Settings::factionViewerState>());
                return read;
            });
        }};
    // Declared after the providers, so it would be destroyed before them; the page provider's
    // callbacks also capture this fixture.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace

// Remnants set showInIntelTab to false and count as hidden. The default that hides them is itself
// an active filter, which is why the count starts at 1 and not 0.
TEST_F(FactionViewerControllerTest, AFreshInstallHidesHiddenFactionsUntilAllFiltersAreCleared) {
    EXPECT_EQ(shown(), (QStringList{"pirates", "vic", "neutral"}));
    EXPECT_EQ(controller().activeFilterCount(), 1);
    controller().clearAllFilters();
    EXPECT_EQ(shown(), (QStringList{"pirates", "vic", "remnants", "neutral"}));
    EXPECT_EQ(controller().activeFilterCount(), 0);
    // A selected source keeps a faction if any of its sources has that name: pirates qualify by
    // their second source. Remnants appear as well because the clearing above also lifted the
    // filter on hidden factions.
    controller().setChipSelections(ChipSelections{{QStringLiteral("Nexerelin"), true}});
    EXPECT_EQ(shown(), (QStringList{"pirates", "remnants"}));
    // The new selections replace the old ones. With false, the source is excluded, which leaves
    // exactly the two factions the selection before had dropped.
    controller().setChipSelections(ChipSelections{{QStringLiteral("Nexerelin"), false}});
    EXPECT_EQ(shown(), (QStringList{"vic", "neutral"}));
}

TEST_F(FactionViewerControllerTest, TheSearchLanguageOverFactions) {
    // Without this the default filter would remove remnants before the query is applied, and
    // "hidden:true" would find nothing.
    controller().clearAllFilters();
    struct Case {
        const char* query;
        QStringList keys;
    };
    // "volkov" and "name:industrial" match only through vic's long name. "ships:>2" compares hull
    // counts, 3 for vic against 2 for pirates. An unknown word after "hidden:" reads as not
    // hidden, while a comparison on that field matches nothing. Ids match in either case.
    const QList<Case> cases{
        {"   ", {"pirates", "vic", "remnants", "neutral"}},
        {"volkov", {"vic"}},
        {"name:industrial", {"vic"}},
        {"source:nexerelin", {"pirates", "remnants"}},
        {"ships:>2", {"vic"}},
        {"hidden:true", {"remnants"}},
        {"hidden:maybe", {"pirates", "vic", "neutral"}},
        {"hidden:>true", {}},
        // No doctrine never matches a numeric doctrine field.
        {"aggression:>=0", {"pirates", "vic"}},
        {"id:VIC", {"vic"}},
    };
    for (const Case& test : cases) EXPECT_EQ(shownFor(QString::fromUtf8(test.query)), test.keys) << test.query;

    // The spawn-weights view leaves the query to its own table.
    controller().updateSearchQuery(QStringLiteral("volkov"));
    controller().setViewMode(FactionViewMode::spawnWeights);
    // The mode comes back by way of the settings, so reading the list at once could still show the
    // grid's result.
    ASSERT_TRUE(runUntil([&] { return container->read(page).persisted.viewMode == FactionViewMode::spawnWeights; }));
    EXPECT_EQ(shown().size(), 4);
    controller().setViewMode(FactionViewMode::grid);
    ASSERT_TRUE(runUntil([&] { return container->read(page).persisted.viewMode == FactionViewMode::grid; }));
    // The query was kept while the other view ignored it, so it narrows the grid again without
    // being typed anew.
    EXPECT_EQ(shown(), QStringList{"vic"});
}

TEST_F(FactionViewerControllerTest, ChoicesAndQueriesGoToTheSettings) {
    int writes = 0;
    const auto subscription = container->listen(settingsSelector<&Settings::factionViewerState>(),
                                                [&](const auto&, const auto&) { ++writes; });
    // This sets both the view mode and the faction key. They have to go out as one change: two
    // separate writes would make the counter 2.
    controller().showSpawnWeightsFor(QStringLiteral("vic"));
    ASSERT_TRUE(runUntil([&] { return container->read(page).persisted.spawnFactionKey.has_value(); }));
    EXPECT_EQ(container->read(page).persisted.viewMode, FactionViewMode::spawnWeights);
    EXPECT_EQ(container->read(page).persisted.spawnFactionKey, QStringLiteral("vic"));
    EXPECT_EQ(writes, 1);

    // Field by field: an unknown member gives that field's default, the others stay.
    Json stored = *container->read(appSettings).factionViewerState;
    stored["gallerySortField"] = "nonsense";
    stored["gallerySortAscending"] = true;
    const FactionViewerStatePersisted decoded = FactionViewerStatePersisted::fromJson(stored);
    EXPECT_EQ(decoded.gallerySortField, FactionGallerySortField::ships);
    EXPECT_TRUE(decoded.gallerySortAscending);
    EXPECT_EQ(decoded.viewMode, FactionViewMode::spawnWeights);
    EXPECT_EQ(FactionViewerStatePersisted::fromJson(std::nullopt), FactionViewerStatePersisted{});

    // Queries are trimmed and stored newest first, at most ten. The eleven from q0 to q10 push q0
    // out; submitting q5 again moves it to the front instead of adding it twice, giving q5, q10,
    // q9 and so on, still ten. The blank query adds nothing.
    for (int index = 0; index < 11; ++index) {
        controller().updateSearchQuery(QStringLiteral(" q%1 ").arg(index));
        controller().submitSearchQuery();
    }
    controller().updateSearchQuery(QStringLiteral("q5"));
    controller().submitSearchQuery();
    controller().updateSearchQuery(QStringLiteral("   "));
    controller().submitSearchQuery();
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).factionSearchHistory.value(0) == "q5"; }));
    const QStringList history = container->read(appSettings).factionSearchHistory;
    EXPECT_EQ(history.size(), 10);
    EXPECT_EQ(history.mid(0, 3), (QStringList{"q5", "q10", "q9"}));
    EXPECT_FALSE(history.contains(QStringLiteral("q0")));
}

TEST_F(FactionViewerControllerTest, ASavedSourceSelectionReturnsAfterARestart) {
    // The selection is written straight to the filter store, under the scope and group name the
    // controller has to load from, so this also pins those names.
    container->read(filterGroupPersistenceProvider)
        ->write(FilterScope{QStringLiteral("factions"), QStringLiteral("main")}, QStringLiteral("source"),
                ChipSelections{{QStringLiteral("VIC"), true}}.toJson());
    restart();
    EXPECT_EQ(shown(), QStringList{"vic"});
}

TEST(FactionGallerySort, OrdersByTheChosenFieldEitherWay) {
    const auto faction = [](const char* key, const char* json) {
        return buildFactionFromJson(QString::fromLatin1(key), parseStarsectorJson(QString::fromUtf8(json)), {}, {}, {});
    };
    // The list starts in neither of the expected orders, so a sort that does nothing fails both
    // checks.
    const QList<Faction> factions{faction("b", R"({"displayName": "beta", "factionDoctrine": {"aggression": 2}})"),
                                  faction("a", R"({"displayName": "Alpha"})"),
                                  faction("c", R"({"displayName": "gamma", "factionDoctrine": {"aggression": 5}})")};
    const auto keys = [](const QList<Faction>& list) {
        QStringList out;
        for (const Faction& f : list) out.append(f.mergeKey);
        return out;
    };
    EXPECT_EQ(keys(FactionViewerController::sortForGallery(factions, FactionGallerySortField::name, true)),
              (QStringList{"a", "b", "c"}));
    // Without a doctrine a faction sorts as aggression 0.
    EXPECT_EQ(keys(FactionViewerController::sortForGallery(factions, FactionGallerySortField::aggression, false)),
              (QStringList{"c", "b", "a"}));
}
