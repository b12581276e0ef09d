/*
 * Drives the catalog page controller with hand-made inputs and checks the rows, filters, counts
 * and saved settings that come out. A test replaces the inputs through a small notifier; the
 * controller's provider watches that notifier, so the next read of its state reflects the new
 * mods, links, version checks and metadata. Filter fields are changed directly and then reported
 * to the controller by group id. Anything meant to exist before the page opens, such as a saved
 * choice, has to be written before the controller is first read.
 */
#include "catalog/data/catalog_page_controller.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "mod_manager/version_checker_test_support.h"
#include "support/test_support.h"
#include "widgets/filter_engine/filter_group_persistence.h"

#include <gtest/gtest.h>

namespace {

// Installed and remote version info both carry this address, but the tests pair them by hand
// through resultFor and wait for no answer from it.
const QString pageTestUpdateUrl = QStringLiteral("http://127.0.0.1:1/mod.version");

// The name goes into both the catalog entry and the merged mod, so the two agree whichever one a
// search or lookup reads. A missing view count stays missing and is not turned into zero; the
// popularity test depends on that difference.
CatalogMod pageTestMod(const QString& name, const std::optional<QString>& gameVersion = std::nullopt,
                       std::optional<qint64> views = std::nullopt) {
    CatalogMod mod;
    mod.entry.name = name;
    mod.entry.gameVersionReq = gameVersion;
    mod.name = name;
    mod.views = views;
    return mod;
}

QStringList pageTestNames(const QList<CatalogMod>& mods) {
    QStringList names;
    for (const CatalogMod& mod : mods) names.append(mod.name);
    return names;
}

// An installed mod at 1.0.0 whose remote file says 1.<remoteMinor>.0, with its stored result.
struct PageTestInstalled {
    Mod mod;
    RemoteVersionCheckResult result;
};
// A remoteMinor of 0 makes the remote version equal to the installed 1.0.0, so there is no update;
// 1 offers 1.1.0. Calling it again with the same id gives a later answer for the same mod, which
// the muting test uses.
PageTestInstalled pageTestInstalled(const QString& id, int remoteMinor) {
    const ModVariant variant = makeVariant(id, QStringLiteral("1.0"), checkerInfo(pageTestUpdateUrl, 1, 0));
    return {Mod(id, true, {variant}), resultFor(variant, checkerInfo(pageTestUpdateUrl, 1, remoteMinor))};
}

// Only the entry's name and the mod are filled in. Two links may carry the same mod, which is how
// the update count is tested for duplicates.
CatalogLink pageTestLink(const QString& entryName, const Mod& mod) {
    ModRepoEntry entry;
    entry.name = entryName;
    return CatalogLink{entry, mod};
}

// Its build watches nothing and returns empty inputs, so the state changes only when a test calls
// set.
class PageTestInputs final : public Notifier<CatalogPageInputs> {
public:
    CatalogPageInputs build(Ref&) override { return {}; }
    void set(CatalogPageInputs inputs) { setState(std::move(inputs)); }
};

// The provider lambdas capture the fixture, so the container that runs them must go before the
// fixture does. It is declared last and is handed away in TearDown while the providers still
// exist.
class CatalogPageControllerTest : public SettingsFolderTest {
protected:
    NotifierProvider<PageTestInputs> inputs{QStringLiteral("testCatalogInputs")};
    // Using watch here, not a single read, is what carries each later set on the inputs through to
    // the controller.
    NotifierProvider<CatalogPageController> controllerProvider{
        QStringLiteral("testCatalogPage"),
        [this] { return std::make_unique<CatalogPageController>([this](Ref& ref) { return ref.watch(inputs); }); }};
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();

    void SetUp() override {
        SettingsFolderTest::SetUp();
        // Settings are read once before any test body touches the controller, and only after the
        // base fixture has done its own setup.
        container->read(appSettings);
    }
    void TearDown() override {
        // The container goes before the base fixture tears down what was set up for it. The move
        // leaves the pointer null, so no helper that reads the container may be called afterwards.
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    void setMods(QList<CatalogMod> mods, bool loading = false) {
        // Starts from the current inputs, so links, version checks and metadata set earlier
        // survive; only the mods and the loading flag are replaced. Because loading defaults to
        // false, a plain second call also ends a loading phase.
        CatalogPageInputs next = container->read(inputs);
        next.mods = std::move(mods);
        next.isLoading = loading;
        container->notifier(inputs).set(std::move(next));
    }
    CatalogPageController& controller() { return container->notifier(controllerProvider); }
    const CatalogPageState& state() { return container->read(controllerProvider); }
    QStringList displayed() { return pageTestNames(state().displayedMods); }

    StringChoiceField<CatalogMod>& versionField() {
        // Reading the state first lets the controller take in the latest inputs before its filters
        // are looked up. The returned reference points into a group that the controller's filters
        // must keep alive, since the local pointer ends with this call. A field of another type
        // throws std::bad_cast.
        state();
        auto group = std::dynamic_pointer_cast<CompositeFilterGroup<CatalogMod>>(
            controller().filters().findGroup(QStringLiteral("version")));
        return dynamic_cast<StringChoiceField<CatalogMod>&>(*group->fieldById(QStringLiteral("versionBucket")));
    }

    // Three mods for each of 0.97 (two spellings) and 0.96, two for 0.95, none newer.
    static QList<CatalogMod> versionedMods() {
        // The 0.95 pair is spelled 0.9.5 and 0.95a and is one short of the three entries an option
        // needs, so a test can bring that option in by adding a single mod.
        return {pageTestMod("A97", QStringLiteral("0.97a-RC11")), pageTestMod("B97", QStringLiteral("0.97a-RC8")),
                pageTestMod("C97", QStringLiteral("0.97a")),      pageTestMod("A96", QStringLiteral("0.96a")),
                pageTestMod("B96", QStringLiteral("0.96a-RC10")), pageTestMod("C96", QStringLiteral("0.96")),
                pageTestMod("A95", QStringLiteral("0.9.5")),      pageTestMod("B95", QStringLiteral("0.95a"))};
    }
};

}  // namespace

TEST_F(CatalogPageControllerTest, AFreshStartHidesTheFiltersAndSortsByPopularityDescending) {
    // The mods are given in an order that matches neither expected result, so leaving the input
    // unsorted would fail both checks.
    setMods({pageTestMod("Few", std::nullopt, 3), pageTestMod("None"), pageTestMod("Many", std::nullopt, 900)});
    EXPECT_FALSE(state().persisted.showFilters);
    EXPECT_EQ(state().selectedSort, CatalogSortKey::mostViewed);
    EXPECT_FALSE(state().sortAscending);
    EXPECT_EQ(state().currentSearchQuery, QString());
    EXPECT_EQ(displayed(), (QStringList{"Many", "Few", "None"}));
    controller().toggleSortDirection();
    // Without a view count a mod stays last in either direction.
    EXPECT_EQ(displayed(), (QStringList{"Few", "Many", "None"}));
}

TEST_F(CatalogPageControllerTest, SortChoicesSetTheirOwnDirection) {
    // By name, Beta precedes alpha, so case counts, and the bracketed name goes last. Plain
    // character codes would give another order: B is 66, the opening bracket 91 and a 97, which
    // would put the bracketed name in the middle.
    setMods({pageTestMod("alpha", std::nullopt, 5), pageTestMod("[WIP] Gamma", std::nullopt, 9),
             pageTestMod("Beta", std::nullopt, 1)});
    controller().setSort(CatalogSortKey::name);
    EXPECT_TRUE(state().sortAscending);
    EXPECT_EQ(displayed(), (QStringList{"Beta", "alpha", "[WIP] Gamma"}));
    // The direction is ascending at this point, so choosing the popularity sort has to reset it;
    // the views then run 9, 5, 1.
    controller().setSort(CatalogSortKey::mostViewed);
    EXPECT_FALSE(state().sortAscending);
    EXPECT_EQ(displayed(), (QStringList{"[WIP] Gamma", "alpha", "Beta"}));
}

TEST_F(CatalogPageControllerTest, SearchFiltersAndSortRunInOrderAndSurviveANewCatalog) {
    CatalogMod tagged = pageTestMod("Tagged", std::nullopt, 1);
    tagged.entry.categories = QStringList{QStringLiteral("Weapons")};
    setMods({tagged, pageTestMod("Other", std::nullopt, 2)});
    // Commas separate alternatives, so "tagged,other" keeps both mods, and a leading minus
    // excludes matches. A query of only commas and blanks holds no term and keeps everything. Rows
    // still follow the popularity sort, so Other with 2 views comes before Tagged with 1.
    struct Case {
        QString query;
        QStringList names;
    } cases[] = {
        {QStringLiteral("tagged"), {"Tagged"}},
        {QStringLiteral(" , ,  "), {"Other", "Tagged"}},
        {QStringLiteral("-tagged"), {"Other"}},
        {QStringLiteral("tagged,other"), {"Other", "Tagged"}},
    };
    for (const Case& c : cases) {
        controller().updateSearchQuery(c.query);
        // The query is kept exactly as typed, blanks and commas included, even when it has no
        // usable term.
        EXPECT_EQ(state().currentSearchQuery, c.query);
        EXPECT_EQ(displayed(), c.names) << c.query.toStdString();
    }
    controller().updateSearchQuery(QStringLiteral("tagged"));
    // The query is not entered again: the new catalog must be filtered by the standing one,
    // dropping Other, and then sorted, with 3 views ahead of 1.
    setMods({tagged, pageTestMod("Other", std::nullopt, 2), pageTestMod("Tagged Too", std::nullopt, 3)});
    EXPECT_EQ(state().currentSearchQuery, QStringLiteral("tagged"));
    EXPECT_EQ(displayed(), (QStringList{"Tagged Too", "Tagged"}));
}

TEST_F(CatalogPageControllerTest, GameVersionOptionsNeedThreeEntriesAndTheNewestIsChosen) {
    setMods(versionedMods());
    EXPECT_EQ(versionField().options(), (QStringList{"0.97", "0.96"}));
    // One option stands for several raw spellings; the group keeps all three behind the single
    // choice 0.97.
    EXPECT_EQ(controller().versionGroups().first().rawVersions, (QStringList{"0.97a-RC11", "0.97a-RC8", "0.97a"}));
    // Nothing has been selected by the test; the controller picks the newest offered version
    // itself once options exist.
    EXPECT_EQ(versionField().selected(), QStringLiteral("0.97"));
    EXPECT_EQ(displayed(), (QStringList{"A97", "B97", "C97"}));

    QList<CatalogMod> withThird = versionedMods();
    withThird.append(pageTestMod("C95", QStringLiteral("0.95")));
    setMods(withThird);
    EXPECT_EQ(versionField().options(), (QStringList{"0.97", "0.96", "0.95"}));
    // Setting the field alone does not go through the controller, so the group's id is reported to
    // it before the rows are read.
    versionField().setSelected(QStringLiteral("0.95"));
    controller().onGroupChanged(QStringLiteral("version"));
    EXPECT_EQ(displayed(), (QStringList{"A95", "B95", "C95"}));

    // A choice that is no longer offered is cleared, and the default is not made again.
    setMods(versionedMods());
    EXPECT_EQ(versionField().selected(), std::nullopt);
    // With no version chosen nothing is filtered out: 3 + 3 + 2 gives all 8 mods.
    EXPECT_EQ(state().displayedMods.size(), 8);

    // Clear All picks the newest version again at once.
    controller().clearAllFilters();
    EXPECT_EQ(versionField().selected(), QStringLiteral("0.97"));
    EXPECT_EQ(displayed(), (QStringList{"A97", "B97", "C97"}));
}

TEST_F(CatalogPageControllerTest, ASavedVersionChoiceWaitsForALateCatalog) {
    // The choice is stored before anything reads the controller, under the page's scope and group,
    // with the field's id as the key.
    container->read(filterGroupPersistenceProvider)
        ->write(FilterScope{QStringLiteral("catalog"), QStringLiteral("main")}, QStringLiteral("version"),
                Json{{"versionBucket", "0.96"}});
    setMods({}, true);
    EXPECT_TRUE(state().isLoading);
    EXPECT_TRUE(state().displayedMods.isEmpty());
    // An empty catalog offers no versions, so the saved 0.96 cannot be selected yet, but it must
    // not be thrown away either.
    EXPECT_EQ(versionField().selected(), std::nullopt);

    setMods(versionedMods());
    EXPECT_FALSE(state().isLoading);
    // Getting 0.96 and not the default 0.97 shows that the saved choice outlived the loading phase
    // and takes precedence over picking the newest.
    EXPECT_EQ(versionField().selected(), QStringLiteral("0.96"));
    EXPECT_EQ(displayed(), (QStringList{"A96", "B96", "C96"}));
}

TEST_F(CatalogPageControllerTest, UpdatesCountEachInstalledModOnceAndMutedApart) {
    const PageTestInstalled updated = pageTestInstalled(QStringLiteral("updated"), 1);
    const PageTestInstalled muted = pageTestInstalled(QStringLiteral("muted"), 1);
    const PageTestInstalled current = pageTestInstalled(QStringLiteral("current"), 0);
    CatalogPageInputs next;
    // The same installed mod is linked from two entries, the main one and its addon, so counting
    // links would give one update too many.
    next.links = CatalogLinks({pageTestLink("Updated", updated.mod), pageTestLink("Updated (addon)", updated.mod),
                               pageTestLink("Muted", muted.mod), pageTestLink("Current", current.mod)});
    VersionCheckerState checks;
    for (const PageTestInstalled* one : {&updated, &muted, &current})
        checks.versionCheckResultsByZuliId.insert(one->result.zuliId.value_or(QString()), one->result);
    next.versionChecks = checks;
    ModsMetadata metadata;
    ModMetadata mutedOne;
    // The muted version is taken from the update check itself, so its text matches what the
    // controller will compare. This needs the version checks to be in the inputs already.
    mutedOne.mutedUpdateVersion = updateCheck(muted.mod, next.versionChecks)->remoteVersionString();
    metadata.userMetadata.insert(QStringLiteral("muted"), mutedOne);
    next.metadata = metadata;
    for (const auto& [name, mod] : {std::pair{"Updated", updated.mod}, std::pair{"Updated (addon)", updated.mod},
                                    std::pair{"Muted", muted.mod}, std::pair{"Current", current.mod}}) {
        CatalogMod entry = pageTestMod(QString::fromUtf8(name));
        entry.installedMod = mod;
        next.mods.append(entry);
    }
    next.mods.append(pageTestMod("Not installed"));
    container->notifier(inputs).set(next);

    // Updated counts once despite its two links, Muted is counted separately, and Current has no
    // newer version.
    EXPECT_EQ(controller().updatesCount(), 1);
    EXPECT_EQ(controller().mutedUpdatesCount(), 1);
    // The lookup ignores case and surrounding blanks. Muting does not hide the update from the
    // status itself, only from the main count.
    ASSERT_TRUE(controller().statusForModName(QStringLiteral("  MUTED ")).has_value());
    EXPECT_TRUE(controller().statusForModName(QStringLiteral("Muted"))->updateCheck->hasUpdate());
    EXPECT_FALSE(controller().statusForModName(QStringLiteral("Not installed")).has_value());

    auto status = std::dynamic_pointer_cast<CompositeFilterGroup<CatalogMod>>(
        controller().filters().findGroup(QStringLiteral("status")));
    dynamic_cast<BoolField<CatalogMod>&>(*status->fieldById(QStringLiteral("hasUpdate"))).setValue(true);
    controller().onGroupChanged(QStringLiteral("status"));
    // The filter works on rows, so both entries of the updated mod are shown although they count
    // as one update; the muted mod is left out.
    EXPECT_EQ(displayed(), (QStringList{"Updated", "Updated (addon)"}));
    // The first filter is switched off before the second is set, which is why just one filter is
    // active at the end.
    dynamic_cast<BoolField<CatalogMod>&>(*status->fieldById(QStringLiteral("hasUpdate"))).setValue(false);
    dynamic_cast<StringChoiceField<CatalogMod>&>(*status->fieldById(QStringLiteral("installed")))
        .setSelected(QStringLiteral("available"));
    controller().onGroupChanged(QStringLiteral("status"));
    EXPECT_EQ(displayed(), (QStringList{"Not installed"}));
    EXPECT_EQ(controller().activeFilterCount(), 1);

    // Muting one version only: a newer remote version shows again.
    const PageTestInstalled newer = pageTestInstalled(QStringLiteral("muted"), 2);
    // The result replaces the earlier one for the same mod: the remote is now 1.2.0 while the mute
    // names 1.1.0. The inputs hold their own copy of the checks, so the changed set has to be
    // assigned again before it is sent.
    checks.versionCheckResultsByZuliId.insert(newer.result.zuliId.value_or(QString()), newer.result);
    next.versionChecks = checks;
    container->notifier(inputs).set(next);
    EXPECT_EQ(controller().updatesCount(), 2);
    EXPECT_EQ(controller().mutedUpdatesCount(), 0);
}

TEST_F(CatalogPageControllerTest, TheFilterColumnIsStoredAndReadBack) {
    setMods({pageTestMod("One"), pageTestMod("Two")});
    const QList<CatalogMod> before = state().displayedMods;
    controller().toggleShowFilters();
    EXPECT_TRUE(state().persisted.showFilters);
    // The page state changes at once, but the settings are written later, so the test waits for
    // the value to appear there.
    ASSERT_TRUE(waitUntil([&] { return container->read(appSettings).catalogPageState.has_value(); }));
    EXPECT_EQ(*container->read(appSettings).catalogPageState, (Json{{"showFilters", true}}));
    controller().toggleShowFilters();
    EXPECT_FALSE(state().persisted.showFilters);
    EXPECT_EQ(state().displayedMods, before);
    // The optional is already filled by the first toggle, so this wait has to look at the content
    // and not merely at its presence.
    ASSERT_TRUE(waitUntil([&] {
        return *container->read(appSettings).catalogPageState == Json{{"showFilters", false}};
    }));

    EXPECT_EQ(CatalogPageStatePersisted::fromJson(Json{{"showFilters", true}}).showFilters, true);
    // A missing value and a value that is not an object both fall back to the defaults and do not
    // fail.
    EXPECT_EQ(CatalogPageStatePersisted::fromJson(std::nullopt), CatalogPageStatePersisted{});
    EXPECT_EQ(CatalogPageStatePersisted::fromJson(Json::array()), CatalogPageStatePersisted{});
    EXPECT_EQ(CatalogPageStatePersisted{}.copyWith({.showFilters = true}).toJson(), (Json{{"showFilters", true}}));
}

TEST_F(CatalogPageControllerTest, TheSavedFilterColumnOpensOnTheNextStart) {
    container->notifier(appSettings).updateUnawaited([](const Settings& settings) {
        Settings next = settings;
        next.catalogPageState = Json{{"showFilters", true}};
        return next;
    });
    // The controller is first read only after the stored value is in the settings, as on a start
    // where it was saved earlier.
    ASSERT_TRUE(waitUntil([&] { return container->read(appSettings).catalogPageState.has_value(); }));
    EXPECT_TRUE(state().persisted.showFilters);
}

TEST_F(CatalogPageControllerTest, AttributeChipsReadTheirLabelsInTheDeclaredOrder) {
    CatalogMod mod = pageTestMod("A");
    // The keys are given alphabetically while the chips follow the declared order: download,
    // discord, archived. The key custom has no label of its own, so it is shown as it stands and
    // goes last.
    mod.attributeKeys = QStringList{"archived", "custom", "discord", "download"};
    setMods({mod});
    const auto chips = controller().filters().findChipGroup(QStringLiteral("attributes"));
    ASSERT_NE(chips, nullptr);
    QStringList labels;
    for (const QString& value : chips->valuesOnOffer({mod})) labels.append(chips->displayName(value));
    EXPECT_EQ(labels, (QStringList{"Has Download Link", "Discord", "Archived", "custom"}));
}
