/*
 * Checks how free words, field tokens and author chips narrow a list of mods, and how search
 * texts, suggestions and the query history follow from it. The fixture keeps a settable mod list
 * and the controller in one provider container; the controller watches the list, so setMods leads
 * to a new filtered state. A typical test calls setMods, then idsFor, which enters a query and
 * reads back the ids in order. That query stays in the controller, and later steps of several
 * tests build on it. Search texts can also arrive from a worker, so some checks wait with
 * runUntil.
 */
#include "mod_manager/mods_grid_search_controller.h"

#include "halyx/settings/app_locale_provider.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/mod_list.h"
#include "utils/search/mod_search.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// An empty author leaves the field unset instead of storing an empty name. The game version is the
// same for every variant, so a gameversion query that matches one matches all mods that have a
// variant.
ModVariant searchVariant(const QString& id, const QString& name, const QString& version, bool inPlace = true,
                         const QString& author = {}, QList<Dependency> dependencies = {}) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modInfo.version = Version::parse(version);
    if (!author.isEmpty()) variant.modInfo.author = author;
    variant.modInfo.gameVersion = QStringLiteral("0.97a-RC11");
    variant.modInfo.dependencies = std::move(dependencies);
    variant.modFolder = QStringLiteral("/mods/") + id + QLatin1Char('-') + version;
    // With several variants in one mod, this flag decides whose descriptor feeds the search text:
    // the test with versions 1.0 and 2.0 switches it from one to the other.
    variant.hasNonBrickedModInfo = inPlace;
    return variant;
}

Dependency dependencyOn(const char* id, const char* name) { return Dependency{QString::fromUtf8(id), QString::fromUtf8(name), std::nullopt}; }

// The application's list of mods tells every change, also a renamed descriptor that keeps the
// variant's zuliId; this one does too.
class SearchTestMods final : public Notifier<QList<Mod>> {
public:
    QList<Mod> build(Ref&) override { return {}; }
    void set(QList<Mod> mods) { setState(std::move(mods)); }
    bool updateShouldNotify(const QList<Mod>& previous, const QList<Mod>& next) const {
        return !sameModsInEveryField(previous, next);
    }
};

class ModsGridSearchTest : public SettingsFolderTest {
protected:
    NotifierProvider<SearchTestMods> testMods{QStringLiteral("testMods")};
    // The factory watches testMods through the Ref, which ties the controller to the list: a later
    // setMods reaches it without the test having to rebuild anything.
    NotifierProvider<ModsGridSearchController> controllerProvider{QStringLiteral("testModsSearch"), [this] {
        return std::make_unique<ModsGridSearchController>([this](Ref& ref) { return ref.watch(testMods); });
    }};
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();

    void TearDown() override {
        // The settings provider is read through this container too, so the container is given up
        // before the base fixture tears down its own part.
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }

    void setMods(QList<Mod> mods) { container->notifier(testMods).set(std::move(mods)); }
    ModsGridSearchController& controller() { return container->notifier(controllerProvider); }

    // Leaves the query set after it returns, which the submit tests and the check for a surviving
    // query depend on. The ids keep the order of filteredMods, so comparing the lists also checks
    // that filtering does not reorder mods.
    QStringList idsFor(const QString& query) {
        controller().updateSearchQuery(query);
        QStringList ids;
        for (const Mod& mod : container->read(controllerProvider).filteredMods) ids << mod.id();
        return ids;
    }

    // The data is chosen to separate the queries: abg and vic are enabled, nex and vic share one
    // dependency whose name differs in case, only nex has the second dependency, and bare has no
    // variant, so only its id and enabled state exist.
    QList<Mod> sampleMods() {
        return {
            Mod(QStringLiteral("abg"), true, {searchVariant("abg", "Alpha Beta Gamma", "1.0", true, "Sir Alex")}),
            Mod(QStringLiteral("nex"), false,
                {searchVariant("nex", "Nexerelin", "0.11.2", true, "Histidine",
                               {dependencyOn("lw_lazylib", "LazyLib"), dependencyOn("MagicLib", "MagicLib")})}),
            Mod(QStringLiteral("vic"), true,
                {searchVariant("vic", "Volkov Industrial Conglomerate", "2.0", true, "PureTilt",
                               {dependencyOn("lw_lazylib", "LAZYLIB")})}),
            Mod(QStringLiteral("bare"), false, {}),
        };
    }
};

TEST_F(ModsGridSearchTest, WordsAndFieldsFilterTheDisplayedVariants) {
    setMods(sampleMods());
    struct Case {
        QString query;
        QStringList ids;
    };
    // Some rows fix less obvious rules. The value after "version:" is plain text, so ">1.0"
    // matches nothing, not even 2.0, and its negation matches all four mods. An id has to match
    // whole ("vi" misses "vic"), while name, author and dependency accept a part. Several tokens
    // must all match: "lazylib magiclib" leaves nex, since vic has only the first. "-gamma" finds
    // abg because its search text contains "alpha-beta-gamma".
    const QList<Case> cases{
        {"", {"abg", "nex", "vic", "bare"}},
        {"  ", {"abg", "nex", "vic", "bare"}},
        {"abg", {"abg"}},
        {"beta-gamma", {"abg"}},
        // A minus sign negates field tokens only: before a word it is part of the word.
        {"-gamma", {"abg"}},
        {"-nexerelin", {}},
        {"ALPHA", {"abg"}},
        {"version:>1.0", {}},
        {"-version:>1.0", {"abg", "nex", "vic", "bare"}},
        {"version:2.0", {"vic"}},
        {"enabled:true", {"abg", "vic"}},
        {"-enabled:true", {"nex", "bare"}},
        {"enabled:TRUE", {"abg", "vic"}},
        {"enabled:false", {"nex", "bare"}},
        {"enabled:yes", {}},
        {"dependency:lazy", {"nex", "vic"}},
        {"dependency:magic", {"nex"}},
        {"name:conglo", {"vic"}},
        {"id:VIC", {"vic"}},
        {"id:vi", {}},
        {"gameversion:0.97A-rc11", {"abg", "nex", "vic"}},
        {"author:tilt", {"vic"}},
        {"-author:tilt", {"abg", "nex", "bare"}},
        {"foo:bar", {}},
        {"lazylib magiclib", {"nex"}},
        {"volkov -enabled:false", {"vic"}},
    };
    // The cases run on one controller in sequence, so each query also has to replace the previous
    // one completely; the streamed query names the row that failed.
    for (const Case& c : cases) EXPECT_EQ(idsFor(c.query), c.ids) << c.query.toStdString();
    EXPECT_EQ(container->read(controllerProvider).currentSearchQuery, QStringLiteral("volkov -enabled:false"));
}

TEST_F(ModsGridSearchTest, AuthorFindsEveryNameOfTheAliasGroupAndUnknownKeysAreText) {
    const QList<QStringList>& groups = modAuthorAliasGroups();
    ASSERT_FALSE(groups.isEmpty());
    const QStringList group = groups.first();
    // With a single name the search below would find its own mod and prove nothing about aliases.
    ASSERT_GE(group.size(), 2);
    QList<Mod> mods;
    for (qsizetype i = 0; i < group.size(); ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        mods << Mod(id, false, {searchVariant(id, id, "1.0", true, group[i])});
    }
    // This mod has no author, so it must stay out of the author result, and its description is the
    // one text that contains "foo:bar" once lower-cased.
    ModVariant described = searchVariant("notes", "Notes", "1.0");
    described.modInfo.description = QStringLiteral("Says FOO:bar in its description");
    mods << Mod(QStringLiteral("notes"), false, {described});
    setMods(mods);

    QStringList everyAliased;
    for (qsizetype i = 0; i < group.size(); ++i) everyAliased << QStringLiteral("m%1").arg(i);
    // The quotes keep a name with spaces together as one value. Searching the last name in upper
    // case has to return m0, m1 and so on for the whole group, which covers both the alias lookup
    // and case folding.
    EXPECT_EQ(idsFor(QStringLiteral("author:\"") + group.last().toUpper() + QLatin1Char('"')), everyAliased);
    EXPECT_EQ(idsFor(QStringLiteral("foo:bar")), QStringList{"notes"});
}

TEST_F(ModsGridSearchTest, ANewLanguageRenamesTheAuthorGroupAndTheFieldsAndKeepsTheChosenAuthors) {
    applyAppLocale(QLocale(QLocale::English));
    container->notifier(appliedLanguageProvider).set(QStringLiteral("en"));
    setMods(sampleMods());
    // Reading builds the controller state first, so the selection is made on an author group that
    // already exists and then has to survive the language change.
    container->read(controllerProvider);
    controller().authorGroup()->setSelections(ChipSelections{{"PureTilt", true}});
    // Asks the controller again on each call, so it sees the descriptions of the current language;
    // an absent key gives an empty string.
    const auto description = [&](const char* key) {
        for (const SearchFieldMeta& meta : controller().searchFieldsMeta()) {
            if (meta.key == QLatin1String(key)) return meta.description;
        }
        return QString();
    };
    const QString englishAuthor = description("author");

    // As the application root does when the user picks another language.
    applyAppLocale(QLocale(QLocale::Chinese));
    container->notifier(appliedLanguageProvider).set(QStringLiteral("zh"));
    container->read(controllerProvider);
    EXPECT_EQ(controller().authorGroup()->name(), appText("modsSearch.filter.author"_msg));
    EXPECT_EQ(description("author"), appText("modsSearch.field.author"_msg));
    // Without this check the test would also pass if both languages gave the same text.
    EXPECT_NE(description("author"), englishAuthor);
    EXPECT_EQ(controller().authorGroup()->selections(), (ChipSelections{{"PureTilt", true}}));
    // The query is empty, so the chosen author alone reduces the four mods to vic.
    EXPECT_EQ(idsFor(QString()), QStringList{"vic"});
    // The locale outlives this test, and others compare English texts such as "Mod name". The
    // checks above are EXPECTs, so a failed one still lets these lines run.
    applyAppLocale(QLocale(QLocale::English));
    AppLocalizationsSync::resetForTests();
}

TEST_F(ModsGridSearchTest, TextsFollowASwitchedVersionAndAnEnableButAreKeptOtherwise) {
    setMods({Mod(QStringLiteral("two"), true,
                 {searchVariant("two", "Two", "1.0", true), searchVariant("two", "Two", "2.0", false)})});
    // Version 1.0 is the one in place, so the text of the other variant must not be searchable.
    EXPECT_TRUE(idsFor(QStringLiteral("2.0")).isEmpty());
    const QString before = container->read(controllerProvider).modSearchIndices.value(QStringLiteral("two"));

    // Switched to 2.0: its descriptor is now the one in place.
    setMods({Mod(QStringLiteral("two"), true,
                 {searchVariant("two", "Two", "1.0", false), searchVariant("two", "Two", "2.0", true)})});
    EXPECT_EQ(idsFor(QStringLiteral("2.0")), QStringList{"two"});
    EXPECT_NE(container->read(controllerProvider).modSearchIndices.value(QStringLiteral("two")), before);

    // Disabled from the game: the word "false" finds it now.
    setMods({Mod(QStringLiteral("two"), false,
                 {searchVariant("two", "Two", "1.0", false), searchVariant("two", "Two", "2.0", true)})});
    // The enabled state is a line of the search text, so a change of that state alone has to
    // rebuild the text even though both variants stay as they were.
    EXPECT_EQ(idsFor(QStringLiteral("false")), QStringList{"two"});
    // The query survives a new list of mods, and a removed mod loses its text.
    setMods({Mod(QStringLiteral("other"), false, {searchVariant("other", "Other", "1.0")})});
    // The query is still "false", and the new mod is disabled, so it matches. The size is asserted
    // because first() needs a non-empty list.
    ASSERT_EQ(container->read(controllerProvider).filteredMods.size(), 1);
    EXPECT_EQ(container->read(controllerProvider).filteredMods.first().id(), QStringLiteral("other"));
    EXPECT_EQ(container->read(controllerProvider).currentSearchQuery, QStringLiteral("false"));
    EXPECT_EQ(container->read(controllerProvider).modSearchIndices.keys(), QStringList{"other"});
}

TEST_F(ModsGridSearchTest, WithoutAQueryTheTextsComeLaterUnheardAndAQueryNeedsNoWait) {
    int heard = 0;
    const ProviderSubscription listening = container->listen(controllerProvider, [&](const auto&) { ++heard; });
    const QList<Mod> mods = sampleMods();
    setMods(mods);
    ASSERT_TRUE(runUntil([&] { return heard >= 1; }));
    // Taken after the list's own notice, so a higher count later can only stem from something that
    // came after it.
    const int heardForTheList = heard;
    // All four mods get an entry, also bare, whose text is empty.
    ASSERT_TRUE(runUntil([&] { return container->read(controllerProvider).modSearchIndices.size() == mods.size(); }));
    for (const Mod& mod : mods) {
        EXPECT_EQ(container->read(controllerProvider).modSearchIndices.value(mod.id()), buildModSearchText(mod));
    }
    // A turn for a notice the texts might have caused.
    bool turned = false;
    // A zero timer fires from the event loop, which gives a queued notice the chance to be
    // delivered before the count is compared.
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(runUntil([&] { return turned; }));
    EXPECT_EQ(heard, heardForTheList) << "texts alone woke the page";

    // A new list and a query typed at once: the query does not wait for the worker.
    setMods({Mod(QStringLiteral("fresh"), false, {searchVariant("fresh", "Fresh Ships", "1.0", true, "Someone")})});
    // No event loop turn lies between the new list and this query, so the text has to be built on
    // the spot.
    EXPECT_EQ(idsFor(QStringLiteral("ships")), QStringList{"fresh"});
    EXPECT_EQ(idsFor(QStringLiteral("author:someone")), QStringList{"fresh"});
    // Once the worker is idle, a late result for the earlier list could no longer appear, so the
    // keys are final and must hold the new mod alone.
    ASSERT_TRUE(runUntil([&] { return container->computationsInFlight() == 0; }));
    EXPECT_EQ(container->read(controllerProvider).modSearchIndices.keys(), QStringList{"fresh"});
}

TEST_F(ModsGridSearchTest, SearchTextHoldsTheListedLinesLowerCased) {
    ModVariant variant = searchVariant("abg", "Alpha Beta Gamma", "1.0", true, "Some Writer", {dependencyOn("lw_lazylib", "LazyLib")});
    variant.modInfo.originalGameVersion = QStringLiteral("0.96a");
    variant.modInfo.description = QStringLiteral("Adds Things");
    // The order is name, id, author, version, both game versions, description, enabled state, then
    // each dependency's name before its id. The hyphenated name and its single words follow, which
    // is what lets "beta-gamma" match.
    EXPECT_EQ(buildModSearchText(Mod(QStringLiteral("abg"), false, {variant})),
              QStringLiteral("alpha beta gamma\nabg\nsome writer\n1.0\n0.97a-rc11\n0.96a\nadds things\nfalse\nlazylib\n"
                             "lw_lazylib\nalpha-beta-gamma\nalpha\nbeta\ngamma\nabg"));
    // Not even the enabled state is written for a mod without a variant, so free words cannot find
    // it, while a token such as enabled:false still can.
    EXPECT_EQ(buildModSearchText(Mod(QStringLiteral("none"), false, {})), QString());
}

TEST_F(ModsGridSearchTest, SuggestionsComeFromTheCurrentMods) {
    setMods(sampleMods());
    const QList<SearchFieldMeta> metas = controller().searchFieldsMeta();
    QStringList keys;
    for (const SearchFieldMeta& meta : metas) keys << meta.key;
    // The indices used below rely on this order: 0 is name, 2 author, 5 dependency and 6 enabled.
    EXPECT_EQ(keys, (QStringList{"name", "id", "author", "version", "gameversion", "dependency", "enabled"}));
    EXPECT_EQ(metas[0].description, QStringLiteral("Mod name"));
    EXPECT_EQ(metas[2].valueSuggestions(), (QStringList{"histidine", "puretilt", "sir alex"}));
    // Values are lower-cased, sorted and free of repeats. "LazyLib" and "LAZYLIB" become one
    // entry, as do a name and an id that are both "MagicLib"; the differing id "lw_lazylib" stays
    // separate.
    EXPECT_EQ(metas[5].valueSuggestions(), (QStringList{"lazylib", "lw_lazylib", "magiclib"}));
    EXPECT_EQ(metas[6].valueSuggestions(), (QStringList{"true", "false"}));
}

TEST(ModsSearchHistory, SubmittedQueriesLeadWithoutRepeatsAndAtMostTen) {
    using C = ModsGridSearchController;
    EXPECT_EQ(C::historyWith({"a", "b"}, QStringLiteral("  b ")), (QStringList{"b", "a"}));
    EXPECT_EQ(C::historyWith({"a", "b"}, QStringLiteral("   ")), (QStringList{"a", "b"}));
    QStringList ten;
    for (int i = 0; i < 10; ++i) ten << QString::number(i);
    // The ten entries are "0" to "9". Putting "new" in front makes eleven, so "9" drops off the
    // end and "8" becomes the last.
    const QStringList eleven = C::historyWith(ten, QStringLiteral("new"));
    ASSERT_EQ(eleven.size(), 10);
    EXPECT_EQ(eleven.first(), QStringLiteral("new"));
    EXPECT_EQ(eleven.last(), QStringLiteral("8"));
}

TEST_F(ModsGridSearchTest, SubmittingStoresTheTrimmedQueryInTheSettingsAndKeepsTheFilter) {
    setMods(sampleMods());
    // submitSearchQuery takes no argument and stores what idsFor left in the controller. The
    // history grows from "abg" to "vic, abg" and, as the repeat moves to the front, ends as "abg,
    // vic".
    idsFor(QStringLiteral("  abg "));
    controller().submitSearchQuery();
    idsFor(QStringLiteral("vic"));
    controller().submitSearchQuery();
    idsFor(QStringLiteral("abg"));
    controller().submitSearchQuery();
    // The stored value is awaited, not read at once; on failure the message prints the history
    // reached so far.
    ASSERT_TRUE(runUntil([&] { return container->read(appSettings).modsSearchHistory == QStringList{"abg", "vic"}; }))
        << container->read(appSettings).modsSearchHistory.join(',').toStdString();
    idsFor(QStringLiteral("   "));
    controller().submitSearchQuery();
    // A blank query should store nothing, so there is no condition to wait for; the pause gives an
    // unwanted write time to show up.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(container->read(appSettings).modsSearchHistory, (QStringList{"abg", "vic"}));
    EXPECT_EQ(container->read(controllerProvider).filteredMods.size(), 4);
}

}  // namespace
