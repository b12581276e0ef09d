/*
 * Checks how the hull mods page turns its inputs, filters, chips and search query into the list it
 * shows, and how its switches and search history reach the settings. The fixture feeds ten small
 * hull mods and two mods, one of them disabled, through a state provider that the controller
 * watches, so a test can replace the inputs while the page is live. Tests change filters or the
 * query through the controller and then read the page state again. A filter field set directly
 * needs a following onGroupChanged call for its group, which tells the controller about the
 * change.
 */
#include "hullmod_viewer/hullmods_page_controller.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"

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

// Builds a hull mod from just the keys a test cares about. The variant is set separately, and an
// absent one marks a core hull mod.
Hullmod pageHullmod(const char* json, const std::optional<ModVariant>& variant) {
    Hullmod hullmod = Hullmod::fromMap(Json::parse(json));
    hullmod.setModVariant(variant);
    return hullmod;
}

class HullmodsPageControllerTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        const ModVariant vic = pageVariant(QStringLiteral("vic"), QStringLiteral("VIC"));
        const ModVariant off = pageVariant(QStringLiteral("off"), QStringLiteral("Disabled Mod"));
        HullmodsPageInputs inputs;
        // The list order matters, because the tests compare the shown ids in this order. Five of
        // the ten are hidden or spoilers and stay out of the first view: core_hidden,
        // core_unlockable, core_hidden_spoiler, core_related and vic_everywhere.
        inputs.hullmods = QList<Hullmod>{
            pageHullmod(R"({"id": "core_plain", "tier": 2, "cost_frigate": 8, "uitags": "Shields, Flux"})",
                        std::nullopt),
            pageHullmod(R"({"id": "core_hidden", "hidden": true})", std::nullopt),
            pageHullmod(R"({"id": "core_unlockable", "tags": "Codex_Unlockable"})", std::nullopt),
            pageHullmod(R"({"id": "core_hidden_spoiler", "hidden": true, "tags": "codex_unlockable"})", std::nullopt),
            pageHullmod(R"({"id": "core_related", "tags": "x, codex_require_related", "cost_frigate": 3})",
                        std::nullopt),
            pageHullmod(R"({"id": "vic_cheap", "tier": 1, "cost_frigate": 2, "uitags": "Shields"})", vic),
            pageHullmod(R"({"id": "vic_costly", "cost_frigate": 6, "tech/manufacturer": "Volkov"})", vic),
            pageHullmod(R"({"id": "vic_everywhere", "hiddeneverywhere": true})", vic),
            pageHullmod(R"({"id": "off_mod", "cost_frigate": 9})", off),
            pageHullmod(R"({"id": "core_nocost"})", std::nullopt),
        };
        // Whether a mod is enabled comes from this list and not from the variant on the hull mod.
        inputs.mods = {Mod(QStringLiteral("vic"), true, {vic}), Mod(QStringLiteral("off"), false, {off})};
        container->notifier(inputsState).set(std::move(inputs));
    }
    void TearDown() override {
        // The container goes before the base class tears down its part, so the page and settings
        // notifiers no longer run by then.
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    HullmodsPageController& controller() { return container->notifier(page); }
    QStringList shownIds() {
        QStringList ids;
        for (const Hullmod& hullmod : container->read(page).filteredHullmods) ids.append(hullmod.id);
        return ids;
    }
    QStringList idsFor(const QString& query) {
        controller().updateSearchQuery(query);
        return shownIds();
    }
    // Gives the live field inside the general group, not a copy, so setValue on it changes the
    // controller's own filter.
    BoolField<Hullmod>& boolField(const char* id) {
        auto general = std::dynamic_pointer_cast<CompositeFilterGroup<Hullmod>>(
            controller().filters().findGroup(QStringLiteral("general")));
        return dynamic_cast<BoolField<Hullmod>&>(*general->fieldById(QLatin1String(id)));
    }

    StateProvider<HullmodsPageInputs> inputsState{QStringLiteral("hullmodsPageInputs"), HullmodsPageInputs{}};
    NotifierProvider<HullmodsPageController> page{
        QStringLiteral("hullmodsPage"), [this] {
            return std::make_unique<HullmodsPageController>([this](Ref& ref) { return ref.watch(inputsState); });
        }};
    // Declared last, so it is destroyed before the providers above that it reads from.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace

TEST_F(HullmodsPageControllerTest, FirstOpenHidesHiddenAndSpoilersAndClearAllShowsHidden) {
    // Both the hidden flag and the hiddeneverywhere flag keep a hull mod out, as does either codex
    // tag, in any letter case.
    EXPECT_EQ(shownIds(), (QStringList{"core_plain", "vic_cheap", "vic_costly", "off_mod", "core_nocost"}));
    EXPECT_EQ(controller().activeFilterCount(), 2);
    EXPECT_FALSE(controller().showHidden());
    EXPECT_EQ(controller().hullmodSpoilerLevel(), HullmodSpoilerLevel::noSpoilers);

    controller().clearAllFilters();
    // Clearing brings back core_hidden and vic_everywhere, but the spoiler filter stays on and
    // still counts as one active filter.
    EXPECT_EQ(controller().activeFilterCount(), 1);
    EXPECT_TRUE(controller().showHidden());
    EXPECT_EQ(shownIds(), (QStringList{"core_plain", "core_hidden", "vic_cheap", "vic_costly", "vic_everywhere",
                                       "off_mod", "core_nocost"}));

    auto general = std::dynamic_pointer_cast<CompositeFilterGroup<Hullmod>>(
        controller().filters().findGroup(QStringLiteral("general")));
    dynamic_cast<EnumField<Hullmod, HullmodSpoilerLevel>&>(*general->fieldById(QStringLiteral("spoiler")))
        .setValue(HullmodSpoilerLevel::showAllSpoilers);
    controller().onGroupChanged(QStringLiteral("general"));
    EXPECT_TRUE(shownIds().contains(QStringLiteral("core_hidden_spoiler")));
    EXPECT_TRUE(shownIds().contains(QStringLiteral("core_related")));
    // The two filters work independently: core_hidden_spoiler fails the hidden check again
    // although all spoilers are allowed, while core_unlockable is only a spoiler and stays.
    boolField("showHidden").setValue(false);
    controller().onGroupChanged(QStringLiteral("general"));
    EXPECT_FALSE(shownIds().contains(QStringLiteral("core_hidden_spoiler")));
    EXPECT_TRUE(shownIds().contains(QStringLiteral("core_unlockable")));
}

TEST_F(HullmodsPageControllerTest, OnlyEnabledModsKeepsTheCoreAndEnabledMods) {
    boolField("showEnabled").setValue(true);
    controller().onGroupChanged(QStringLiteral("general"));
    EXPECT_EQ(shownIds(), (QStringList{"core_plain", "vic_cheap", "vic_costly", "core_nocost"}));
    // The list before the grid filter already has the hidden, spoiler and enabled filters applied:
    // five visible by default, less off_mod, makes four.
    EXPECT_EQ(container->read(page).hullmodsBeforeGridFilter.size(), 4);

    // A mod that left the list takes its hull mods with it.
    HullmodsPageInputs inputs = container->read(inputsState);
    // The first mod is vic. Its hull mods remain in the inputs, but without a matching enabled mod
    // they fail the filter that is still switched on.
    inputs.mods.removeFirst();
    container->notifier(inputsState).set(std::move(inputs));
    EXPECT_EQ(shownIds(), (QStringList{"core_plain", "core_nocost"}));
}

TEST_F(HullmodsPageControllerTest, SearchFieldsAndChips) {
    // The default filters stay on for each query, so costfrigate:<5 finds vic_cheap with 2 but not
    // the spoiler core_related with 3. An unset cost, as in core_nocost, matches neither
    // comparison. The query mod:a finds off_mod through the name Disabled Mod, so the match may
    // lie inside the name, and the negated form keeps core hull mods, which have no mod. The empty
    // query comes last and clears the search for the chip check below.
    const struct {
        const char* query;
        QStringList ids;
    } cases[] = {
        {"costfrigate:>5", {"core_plain", "vic_costly", "off_mod"}},
        {"costfrigate:<5", {"vic_cheap"}},
        {"tier:2", {"core_plain"}},
        {"mod:vi", {"vic_cheap", "vic_costly"}},
        {"mod:a", {"off_mod"}},
        {"-mod:vic", {"core_plain", "off_mod", "core_nocost"}},
        {"uitag:shields", {"core_plain", "vic_cheap"}},
        {"tech:volkov", {"vic_costly"}},
        {"cheap", {"vic_cheap"}},
        {"", {"core_plain", "vic_cheap", "vic_costly", "off_mod", "core_nocost"}},
    };
    for (const auto& row : cases) EXPECT_EQ(idsFor(QLatin1String(row.query)), row.ids) << row.query;

    // The Vanilla chip keeps the hull mods without a mod variant.
    controller().setChipSelections(ChipSelections{{QStringLiteral("Vanilla"), true}});
    EXPECT_EQ(shownIds(), (QStringList{"core_plain", "core_nocost"}));
    const QList<SearchFieldMeta> metas = controller().searchFieldsMeta();
    ASSERT_EQ(metas.size(), 11);
    EXPECT_EQ(metas[2].key, QStringLiteral("mod"));
    // Suggestions are mod names, in alphabetical order, and include the disabled mod.
    EXPECT_EQ(metas[2].valueSuggestions(), (QStringList{"Disabled Mod", "VIC"}));
    EXPECT_TRUE(metas[6].description.endsWith(QStringLiteral("; supports numeric operators")));
}

TEST_F(HullmodsPageControllerTest, SwitchesAndTheSearchHistoryGoToTheSettings) {
    container->read(page);
    controller().toggleSplitPane();
    EXPECT_TRUE(container->read(page).persisted.splitPane);
    // The page state changes at once, but the settings receive it later, so the test has to wait
    // here.
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).hullmodsPageState.has_value(); }));
    EXPECT_EQ(*container->read(appSettings).hullmodsPageState,
              Json::parse(R"({"splitPane": true, "useContainFit": false, "showFilters": false})"));

    // Ten entries fill the history, with vic in second place, so the next submit shows a move and
    // not an insertion.
    container->notifier(appSettings).updateUnawaited([](const Settings& settings) {
        Settings next = settings;
        next.hullmodsSearchHistory = {"q9", "vic", "q8", "q7", "q6", "q5", "q4", "q3", "q2", "q1"};
        return next;
    });
    controller().updateSearchQuery(QStringLiteral("  vic  "));
    // The query stays as typed in the page state. Spaces are trimmed on submit, which moves the
    // existing vic to the front without a duplicate.
    EXPECT_EQ(container->read(page).currentSearchQuery, QStringLiteral("  vic  "));
    controller().submitSearchQuery();
    EXPECT_EQ(container->read(appSettings).hullmodsSearchHistory,
              (QStringList{"vic", "q9", "q8", "q7", "q6", "q5", "q4", "q3", "q2", "q1"}));
    // An eleventh distinct entry goes to the front and the list is cut back to ten.
    controller().updateSearchQuery(QStringLiteral("new"));
    controller().submitSearchQuery();
    EXPECT_EQ(container->read(appSettings).hullmodsSearchHistory.size(), 10);
    EXPECT_EQ(container->read(appSettings).hullmodsSearchHistory.first(), QStringLiteral("new"));
    // A query of spaces is empty once trimmed and leaves the history as it was.
    controller().updateSearchQuery(QStringLiteral("   "));
    controller().submitSearchQuery();
    EXPECT_EQ(container->read(appSettings).hullmodsSearchHistory.first(), QStringLiteral("new"));
}
