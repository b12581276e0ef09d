/*
 * Tests the two searches over mods and the tags they work on. Installed mods are searched fuzzily:
 * each variant gets tags with penalties, and a query's terms are scored against them, the lowest
 * score coming first. Catalog entries are searched by plain substring, with results in the order
 * of the terms and then of the list. Both searches split the query at commas and treat a leading
 * "-" as an exclusion. Tags are remembered between calls, by id and version for installed variants
 * and by name for catalog entries, so test data that reuses one of these keys can receive the tags
 * of an earlier test.
 */
#include "utils/search/mod_search.h"

#include "models/mod_folder_reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// googletest finds PrintTo through the namespace of its argument, so it has to stay outside the
// unnamed namespace below. Failed tag comparisons then show the term and penalty.
void PrintTo(const SearchTag& tag, std::ostream* out) { *out << '{' << tag.term.toStdString() << ", " << tag.penalty << '}'; }

namespace {

// googletest prints standard strings as readable text, which it does not do for QString, so the
// comparisons below go through this conversion.
std::vector<std::string> strings(const QStringList& texts) {
    std::vector<std::string> result;
    for (const QString& text : texts) result.push_back(text.toStdString());
    return result;
}

// Builds a variant in memory. The folder path combines id and version, so two versions of one mod
// differ in their folder too. Passing false for inPlace is how a test makes a variant that is not
// enabled inside an enabled mod.
ModVariant variant(const QString& id, const std::optional<QString>& name, const char* version = "1.0",
                   const std::optional<QString>& author = std::nullopt, bool inPlace = true) {
    ModInfo info;
    info.id = id;
    info.name = name;
    info.version = Version::parse(QString::fromUtf8(version));
    info.author = author;
    return ModVariant{info, std::nullopt, QStringLiteral("/mods/") + id + QString::fromUtf8(version), inPlace,
                      QStringLiteral("/core")};
}

std::vector<std::string> namesOf(const QList<ModVariant>& variants) {
    QStringList names;
    for (const ModVariant& v : variants) names.append(v.modInfo.name.value_or(v.modInfo.id));
    return strings(names);
}

std::vector<std::string> idsOf(const QList<Mod>& mods) {
    QStringList ids;
    for (const Mod& mod : mods) ids.append(mod.id());
    return strings(ids);
}

std::vector<std::string> namesOf(const QList<CatalogMod>& mods) {
    QStringList names;
    for (const CatalogMod& mod : mods) names.append(mod.name);
    return strings(names);
}

// The four real mods, as the mods folder scan reads them: LazyLib, MagicLib, Nexerelin, VIC.
const QList<ModVariant>& fixtureVariants() {
    // Read from disk once, on first use, and shared by the tests afterwards. Tests pick mods by
    // position, 0 for LazyLib up to 3 for VIC, so the order of the folders below matters.
    static const QList<ModVariant> variants = [] {
        QList<ModVariant> read;
        for (const char* folder : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) {
            const QString path = fixturePath(QStringLiteral("mods/") + QString::fromUtf8(folder));
            const std::optional<ModInfo> info = waitForTask(getModInfo(path));
            // A folder that cannot be read is left out, and the mods after it move up one
            // position.
            if (info) read.append(ModVariant{*info, std::nullopt, path, true, QStringLiteral("/core")});
        }
        return read;
    }();
    return variants;
}

CatalogMod catalogMod(const QString& name, const QStringList& authors = {},
                      const std::optional<QString>& description = std::nullopt) {
    CatalogMod mod;
    mod.entry.name = name;
    if (!authors.isEmpty()) mod.entry.authorsList = authors;
    mod.entry.description = description;
    mod.name = name.isEmpty() ? QStringLiteral("???") : name;
    return mod;
}

}  // namespace

// ---- Slugs ----

TEST(ModSearchSlug, WordsAcronymsAndAccents) {
    struct Case {
        const char* text;
        const char* slug;
        const char* acronym;
    };
    // In a run of capitals the last one belongs to the following word if a small letter comes
    // next: XMLTools splits into XML and Tools, and by the same rule SHIPs into SHI and Ps. Digits
    // form words of their own, yet the acronym takes just the first character of each word, so
    // ship-42-pack gives "s4p". The letter Ø has no Unicode decomposition into O and an accent, so
    // stripping accents alone would not turn it into "o".
    const Case cases[] = {
        {"ShipPack", "ship-pack", "sp"},
        {"XMLTools", "xml-tools", "xt"},
        {"Fleet Builder 2.0", "fleet-builder-2-0", "fb20"},
        {"Armory", "armory", "a"},
        {"HTMLParser", "html-parser", "hp"},
        {"iPhone", "i-phone", "ip"},
        {"SHIPs", "shi-ps", "sp"},  // capitals before a lower-case letter start a new word
        {"Ship42Pack", "ship-42-pack", "s4p"},
        {"[WIP] Émigré_Fleet", "wip-emigre-fleet", "wef"},
        {"Høme Ørbit", "home-orbit", "ho"},
        {"Ωmega", "mega", "m"},  // not a Latin letter: a separator
        {"星际", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString slug = toSlug(QString::fromUtf8(c.text));
        EXPECT_EQ(slug.toStdString(), c.slug);
        // The acronym is taken from the slug and not from the original text, so it depends on the
        // word splitting checked just above.
        EXPECT_EQ(slugAcronym(slug).toStdString(), c.acronym);
    }
    EXPECT_EQ(strings(slugWords(QStringLiteral("fleet-builder-2-0"))),
              (std::vector<std::string>{"fleet", "builder", "2", "0"}));
    // Splitting an empty QString normally gives one empty part. Here there must be no word at all,
    // or an empty tag could follow from it.
    EXPECT_TRUE(slugWords(QString()).isEmpty());
}

// ---- Authors ----

TEST(ModSearchAuthors, AliasesOfAGroup) {
    struct Case {
        const char* author;
        std::vector<std::string> aliases;
    };
    // The result holds the other names of the group, without the one that was asked for. "dr"
    // therefore gives back Dark.Revenant and DarkRevenant, while a name outside the table gives an
    // empty list.
    const Case cases[] = {
        {"Dark.Revenant", {"DarkRevenant", "DR"}},
        {"  dr ", {"Dark.Revenant", "DarkRevenant"}},  // trimmed, any case; spelled as the table has them
        {"schaf unschaf", {"Schaf-Unschaf", "SchafUnschaf"}},
        {"Astarat, PureTilt", {}},                     // several authors are one unknown name
        {"PureTilt", {"Pure Tilt"}},
        {"Nobody", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.author);
        EXPECT_EQ(strings(getModAuthorAliases(QString::fromUtf8(c.author))), c.aliases);
    }
}

TEST(ModSearchAuthors, TableHoldsEachNameOnce) {
    const QList<QStringList>& groups = modAuthorAliasGroups();
    // Adding or removing a group in the table means changing this number as well.
    EXPECT_EQ(groups.size(), 33);
    QSet<QString> seen;
    for (const QStringList& group : groups) {
        SCOPED_TRACE(group.join(QStringLiteral(" / ")).toStdString());
        // A group of one name would have no alias to offer.
        EXPECT_GE(group.size(), 2);
        EXPECT_LE(group.size(), 3);
        for (const QString& name : group) {
            // A name in two groups would only ever find the first one's names.
            const QString key = name.trimmed().toLower();
            // Names are compared trimmed and in lower case, as the lookup treats them, so two
            // spellings that differ just in case count as a repeat.
            EXPECT_FALSE(seen.contains(key)) << name.toStdString();
            seen.insert(key);
        }
    }
}

// ---- Tags of installed mods ----

TEST(ModSearchTags, InstalledVariantTagsInOrder) {
    ModInfo info;
    info.id = QStringLiteral("fleet_builder");
    info.name = QStringLiteral("Fleet Builder");
    info.author = QStringLiteral("LazyWizard");
    info.gameVersion = QStringLiteral("0.97a-RC11");
    info.originalGameVersion = QStringLiteral("0.96a");
    info.description = QStringLiteral("Not a tag");
    // The order is fixed: name, id, the name's slug, the slug's words, its acronym, the author
    // with aliases, then the two game versions. The slug and its words carry a penalty of 10,
    // which puts them out of reach of the installed search, whereas the acronym carries none. The
    // description gives no tag.
    const QList<SearchTag> expected = {
        {QStringLiteral("Fleet Builder"), 0}, {QStringLiteral("fleet_builder"), 0},
        {QStringLiteral("fleet-builder"), 10}, {QStringLiteral("fleet"), 10},
        {QStringLiteral("builder"), 10},       {QStringLiteral("fb"), 0},
        {QStringLiteral("LazyWizard"), 0},     {QStringLiteral("Lazy Wizard"), 0},
        {QStringLiteral("0.97a-RC11"), 0},     {QStringLiteral("0.96a"), 0},
    };
    EXPECT_EQ(createSearchTags(info), expected);
}

TEST(ModSearchTags, EmptyTextsAndRepeatsAreDropped) {
    ModInfo info;
    info.id = QStringLiteral("armory");
    info.name = QStringLiteral("Armory");
    // An empty author is treated like a missing one and must not leave an empty tag.
    info.author = QString();
    info.gameVersion = QStringLiteral("0.98a");
    // Equal to the game version, so the two give a single tag. A repeat is dropped when both term
    // and penalty agree; "Armory" and "armory" differ in case and both stay.
    info.originalGameVersion = QStringLiteral("0.98a");
    // "armory" stays twice (penalties 0 and 10); the slug's only word repeats the slug.
    const QList<SearchTag> expected = {
        {QStringLiteral("Armory"), 0}, {QStringLiteral("armory"), 0}, {QStringLiteral("armory"), 10},
        {QStringLiteral("a"), 0},      {QStringLiteral("0.98a"), 0},
    };
    EXPECT_EQ(createSearchTags(info), expected);

    // The slug, its words and the acronym come from the name alone. Without a name the id is the
    // only tag, although "just_an_id" could be split into words too.
    ModInfo nameless;
    nameless.id = QStringLiteral("just_an_id");
    EXPECT_EQ(createSearchTags(nameless), (QList<SearchTag>{{QStringLiteral("just_an_id"), 0}}));
}

TEST(ModSearchTags, FixtureModsAsRead) {
    // Stops the test before it indexes the list if one of the fixture folders could not be read.
    ASSERT_EQ(fixtureVariants().size(), 4);
    // The author text names two people but stays one tag, and no alias is added for it, although
    // PureTilt alone has one. The tag "vic" appears twice because the id has no penalty and the
    // slug has 10.
    const QList<SearchTag> vic = {
        {QStringLiteral("VIC"), 0},      {QStringLiteral("vic"), 0}, {QStringLiteral("vic"), 10},
        {QStringLiteral("v"), 0},        {QStringLiteral("Astarat, PureTilt"), 0},
        {QStringLiteral("0.97a-RC8"), 0},
    };
    EXPECT_EQ(getModVariantSearchTags(fixtureVariants()[3]), vic);
    // The slug follows the name LazyLib and not the id lw_lazylib: "lazy-lib", its two words and
    // the acronym "ll".
    const QList<SearchTag> lazyLib = {
        {QStringLiteral("LazyLib"), 0},    {QStringLiteral("lw_lazylib"), 0},  {QStringLiteral("lazy-lib"), 10},
        {QStringLiteral("lazy"), 10},      {QStringLiteral("lib"), 10},        {QStringLiteral("ll"), 0},
        {QStringLiteral("LazyWizard"), 0}, {QStringLiteral("Lazy Wizard"), 0}, {QStringLiteral("0.98a-RC5"), 0},
    };
    EXPECT_EQ(getModVariantSearchTags(fixtureVariants()[0]), lazyLib);
}

TEST(ModSearchTags, VariantKeepsItsFirstTagsForTheSameIdAndVersion) {
    // This id belongs to this test alone. The remembered tags outlive a test, so another one using
    // the same id and version could change what is found here.
    const ModVariant first = variant(QStringLiteral("cache_probe"), QStringLiteral("First Name"));
    ModVariant renamed = first;
    renamed.modInfo.name = QStringLiteral("Second Name");
    // Has to run before the renamed variant is asked for, as this call is what stores the tags
    // under the id and version.
    ASSERT_EQ(getModVariantSearchTags(first).first().term, QStringLiteral("First Name"));
    EXPECT_EQ(getModVariantSearchTags(renamed).first().term, QStringLiteral("First Name"));

    // A new version counts as a different variant and gets tags made from its own name.
    const ModVariant newer = variant(QStringLiteral("cache_probe"), QStringLiteral("Second Name"), "2.0");
    EXPECT_EQ(getModVariantSearchTags(newer).first().term, QStringLiteral("Second Name"));
}

// ---- Searching installed variants ----

TEST(ModSearchVariants, FindsAndOrdersByScore) {
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    // A variant scores by its best tag, and 0 is an exact hit apart from case. "nex" against
    // Nexerelin has a similarity of about 0.844, so the distance is (1 - 0.844) x 3 characters =
    // 0.467, which is near enough. "lib" is an exact hit on a slug word, but the penalty of 10
    // keeps it out.
    const Case cases[] = {
        {"lazylib", {"LazyLib"}},
        {"LAZYLIB", {"LazyLib"}},
        {"magic", {"MagicLib"}},
        {"nex", {"Nexerelin"}},
        {"lazy wizard", {"LazyLib"}},   // the author
        // MagicLib's author text lists LazyWizard among many: contained, so milder.
        {"lazy", {"LazyLib", "MagicLib"}},
        {"brass finch", {}},
        // Exact game version first, then the nearer versions: not the list's order.
        {"0.98a-RC8", {"Nexerelin", "LazyLib", "VIC", "MagicLib"}},
        // Term order does not decide: the exact hit ranks above the partial one.
        {"magic, lazylib", {"LazyLib", "MagicLib"}},
        // A slug word alone never qualifies, though both names contain it.
        {"lib", {}},
        // A one-word name's acronym is its first letter: any query starting with it hits.
        {"nope", {"Nexerelin"}},
        {"Nope", {}},
        {"zzzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(namesOf(searchModVariants(fixtureVariants(), QString::fromUtf8(c.query))), c.expected);
    }
}

TEST(ModSearchVariants, NegativeTerms) {
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    // Exclusions are applied last and win, so "vic, -vic" is empty. The fallback to all remaining
    // mods needs two things: no positive term found anything, and some exclusion did match. "zzzz,
    // -lazylib" meets both. "vic, -vic" fails the first, since vic did find a mod, and "-zzzz"
    // fails the second, so it gives nothing and not the whole list.
    const Case cases[] = {
        {"-lazylib", {"MagicLib", "Nexerelin", "VIC"}},          // only negatives: all others, in list order
        {"-lazylib, -vic", {"MagicLib", "Nexerelin"}},
        {"zzzz, -lazylib", {"MagicLib", "Nexerelin", "VIC"}},    // a positive that finds nothing
        {"0.98a-RC8, -lazylib", {"Nexerelin", "VIC", "MagicLib"}},
        {"vic, -vic", {}},
        {"-zzzz", {}},                                           // negatives that match nothing
        {"zzzz, -zzzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(namesOf(searchModVariants(fixtureVariants(), QString::fromUtf8(c.query))), c.expected);
    }
}

TEST(ModSearchVariants, AVariantSeveralTermsMatchIsListedOnce) {
    // Three terms hit three different tags of one variant: its name, its slug and its id.
    EXPECT_EQ(namesOf(searchModVariants(fixtureVariants(), QStringLiteral("lazylib, lazy-lib, lw_lazylib"))),
              (std::vector<std::string>{"LazyLib"}));
    // Listed where its best score puts it: "magiclib" is exact, "magic" would rank it after LazyLib.
    EXPECT_EQ(namesOf(searchModVariants(fixtureVariants(), QStringLiteral("magic, lazy, magiclib"))),
              (std::vector<std::string>{"MagicLib", "LazyLib"}));
}

TEST(ModSearchVariants, QueryWithoutTermsGivesTheWholeList) {
    const QList<ModVariant>& all = fixtureVariants();
    // Blank parts between commas are not terms. A query made of nothing else filters nothing and
    // returns the list unchanged, in its own order.
    for (const char* query : {"", "   ", ",", " , ,"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(searchModVariants(all, QString::fromUtf8(query)), all);
    }
    EXPECT_TRUE(searchModVariants({}, QStringLiteral("lazylib")).isEmpty());
}

TEST(ModSearchVariants, TwoFoldersOfTheSameVersionAreBothFound) {
    ModVariant copy = fixtureVariants()[0];
    // The copy keeps the id and version and differs in its folder alone. Results must not be
    // merged by id and version, or one of two installed folders would vanish from the search.
    copy.modFolder = QStringLiteral("/mods/LazyLib copy");
    // MagicLib stands between the two copies, so the result also shows that equal scores keep the
    // order of the list.
    const QList<ModVariant> variants = {fixtureVariants()[0], fixtureVariants()[1], copy};
    const QList<ModVariant> found = searchModVariants(variants, QStringLiteral("lazylib"));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].modFolder, fixtureVariants()[0].modFolder);
    EXPECT_EQ(found[1].modFolder, copy.modFolder);
}

// ---- Searching mods ----

TEST(ModSearchMods, SearchesTheVariantThatStandsForEachMod) {
    // Not enabled: the highest version stands for the mod.
    const Mod renamed(QStringLiteral("renamed"), false,
                      {variant(QStringLiteral("renamed"), QStringLiteral("Old Title"), "1.0"),
                       variant(QStringLiteral("renamed"), QStringLiteral("Shiny Title"), "2.0")});
    // Enabled: its first enabled variant stands for it, though an older version.
    const Mod pinned(QStringLiteral("pinned"), true,
                     {variant(QStringLiteral("pinned"), QStringLiteral("Shiny Pin"), "3.0", std::nullopt, false),
                      variant(QStringLiteral("pinned"), QStringLiteral("Pin Classic"), "1.0")});
    // Has no variant, so there are no tags to search. It stands first in the list so that its
    // place shows when the whole list comes back.
    const Mod empty(QStringLiteral("empty"), false, {});
    const QList<Mod> mods = {empty, renamed, pinned};

    EXPECT_EQ(idsOf(searchMods(mods, QStringLiteral("shiny title"))), (std::vector<std::string>{"renamed"}));
    // Version 1.0 carries this name, but 2.0 stands for the mod, and the names of its other
    // variants are not searched.
    EXPECT_EQ(idsOf(searchMods(mods, QStringLiteral("old title"))), (std::vector<std::string>{}));
    EXPECT_EQ(idsOf(searchMods(mods, QStringLiteral("pin classic"))), (std::vector<std::string>{"pinned"}));
    // The highest version, 3.0, has this name but is not enabled, so the enabled 1.0 is searched
    // in its place.
    EXPECT_EQ(idsOf(searchMods(mods, QStringLiteral("shiny pin"))), (std::vector<std::string>{}));
    // Only negatives: every mod with a variant, in list order; the empty mod is never found.
    EXPECT_EQ(idsOf(searchMods(mods, QStringLiteral("-zzzz, -pin classic"))), (std::vector<std::string>{"renamed"}));
    // A query without terms does not search at all, so even the mod without variants is in the
    // result.
    EXPECT_EQ(idsOf(searchMods(mods, QStringLiteral(" , "))), (std::vector<std::string>{"empty", "renamed", "pinned"}));
    EXPECT_EQ(idsOf(searchMods(mods, QString())), (std::vector<std::string>{"empty", "renamed", "pinned"}));
}

TEST(ModSearchMods, KeepsTheVariantOrder) {
    QList<Mod> mods;
    // Each mod wraps a single variant, which therefore stands for it, so the order of the mods
    // must follow the scores of the variants.
    for (const ModVariant& v : fixtureVariants()) mods.append(Mod(v.modInfo.id, false, {v}));
    // LazyLib: 0.25 by "lazy", better than its 0.4 by the game version; MagicLib: 0.56 by the
    // game version, better than its 0.88 by "lazy".
    EXPECT_EQ(idsOf(searchMods(mods, QStringLiteral("0.98a-RC8, lazy"))),
              (std::vector<std::string>{"nexerelin", "lw_lazylib", "vic", "MagicLib"}));
}

// ---- Catalog ----

TEST(CatalogSearchTags, AllFieldsInOrderAndLowerCased) {
    ModRepoEntry entry;
    entry.name = QStringLiteral("Fleet Builder");
    entry.description = QStringLiteral("Builds FLEETS.");
    entry.modVersion = QStringLiteral("1.2");
    entry.gameVersionReq = QStringLiteral("0.97a");
    // "DR" is a name from the alias table, so the other two names of its group follow it directly,
    // before the next author.
    entry.authorsList = QStringList{QStringLiteral("DR"), QStringLiteral("Someone")};
    // Written with the Nexus link first, but QMap iterates by key, so the tags come in the order
    // of the link kinds and the forum link leads.
    entry.urls = QMap<ModUrlType, QString>{{ModUrlType::NexusMods, QStringLiteral("https://nexusmods.com/mods/7")},
                                           {ModUrlType::Forum, QStringLiteral("https://forum/?topic=5")}};
    entry.sources = QList<ModSource>{ModSource::NexusMods, ModSource::Index};
    // The empty category must not leave a tag behind: the empty text is contained in every text.
    entry.categories = QStringList{QStringLiteral("Utility"), QString()};
    // Unlike the tags of an installed mod, these are all in lower case and include the categories,
    // sources, links and description. The penalties of 10 and 15 do not keep a term from matching
    // in the catalog search, which just asks whether a tag contains it.
    const QList<SearchTag> expected = {
        {QStringLiteral("fleet builder"), 0},
        {QStringLiteral("fleet-builder"), 10},
        {QStringLiteral("fleet"), 10},
        {QStringLiteral("builder"), 10},
        {QStringLiteral("fb"), 0},
        {QStringLiteral("dr"), 0},
        {QStringLiteral("dark.revenant"), 0},
        {QStringLiteral("darkrevenant"), 0},
        {QStringLiteral("someone"), 0},
        {QStringLiteral("utility"), 0},
        {QStringLiteral("modsource.nexusmods"), 0},
        {QStringLiteral("modsource.index"), 0},
        {QStringLiteral("https://forum/?topic=5"), 0},  // links in the order of their kinds
        {QStringLiteral("https://nexusmods.com/mods/7"), 0},
        {QStringLiteral("0.97a"), 0},
        {QStringLiteral("1.2"), 0},
        {QStringLiteral("builds fleets."), 15},
    };
    EXPECT_EQ(createCatalogModSearchTags(entry), expected);

    // "armory" comes three times: from the name, from the slug, and from the slug's only word. The
    // tags of an installed mod would drop the third as a repeat of the second.
    ModRepoEntry armory;
    armory.name = QStringLiteral("Armory");
    // Repeats are kept in the catalog.
    EXPECT_EQ(createCatalogModSearchTags(armory),
              (QList<SearchTag>{{QStringLiteral("armory"), 0},
                                {QStringLiteral("armory"), 10},
                                {QStringLiteral("armory"), 10},
                                {QStringLiteral("a"), 0}}));
}

TEST(CatalogSearchTags, SameNameSharesTagsButNamelessEntriesDoNot) {
    const CatalogMod first = catalogMod(QStringLiteral("Shared Name Probe"), {QStringLiteral("Alpha")});
    const CatalogMod second = catalogMod(QStringLiteral("Shared Name Probe"), {QStringLiteral("Beta")});
    EXPECT_EQ(getCatalogModSearchTags(second.entry), getCatalogModSearchTags(first.entry));
    EXPECT_EQ(namesOf(searchCatalogMods({first, second}, QStringLiteral("beta"))), (std::vector<std::string>{}));

    // An empty name is not used as a key for sharing tags. Otherwise the second nameless entry
    // would take over the author of the first, and searching for "delta" would miss it.
    CatalogMod nameless = catalogMod(QString(), {QStringLiteral("Gamma")});
    CatalogMod otherNameless = catalogMod(QString(), {QStringLiteral("Delta")});
    // Changes the shown name alone; the entry's own name stays empty, and that is the one that
    // counts for sharing tags.
    otherNameless.name = QStringLiteral("From the forum");
    EXPECT_EQ(namesOf(searchCatalogMods({nameless, otherNameless}, QStringLiteral("gamma"))),
              (std::vector<std::string>{"???"}));
    EXPECT_EQ(namesOf(searchCatalogMods({nameless, otherNameless}, QStringLiteral("delta"))),
              (std::vector<std::string>{"From the forum"}));
}

TEST(CatalogSearch, SubstringsNegativesAndOrder) {
    // The names begin with "Catalog" and occur in no other test. Tags are shared by name, so a
    // plain "LazyLib" used elsewhere with other authors could bring the wrong tags in here.
    const QList<CatalogMod> mods = {
        catalogMod(QStringLiteral("Catalog LazyLib"), {QStringLiteral("LazyWizard")},
                   QStringLiteral("A collection of classes to aid modding.")),
        catalogMod(QStringLiteral("Catalog MagicLib"), {QStringLiteral("Dark.Revenant"), QStringLiteral("Nicke")}),
        catalogMod(QStringLiteral("Catalog ShipPack")),
        catalogMod(QStringLiteral("Catalog VIC"), {QStringLiteral("Astarat, PureTilt")},
                   QStringLiteral("A transhumanist Megacorporation")),
    };
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    // No scores are involved: "vic, lib" lists VIC first because its term comes first. Exclusions
    // follow the same pattern as for installed mods, so "zzzz, -lib" falls back to the remaining
    // entries and "-zzzz" finds nothing. A lone "-" leaves an empty text to exclude, and since
    // each tag contains the empty text, every entry goes.
    const Case cases[] = {
        {"lib", {"Catalog LazyLib", "Catalog MagicLib"}},
        {"LIB", {"Catalog LazyLib", "Catalog MagicLib"}},
        // Positive terms in order, each term's hits in list order.
        {"vic, lib", {"Catalog VIC", "Catalog LazyLib", "Catalog MagicLib"}},
        {"lib, lazy", {"Catalog LazyLib", "Catalog MagicLib"}},  // found by two terms: once
        {"ship-pack", {"Catalog ShipPack"}},                     // the slug decides here
        {"transhumanist", {"Catalog VIC"}},                      // and the description
        {"cml", {"Catalog MagicLib"}},                           // the acronym
        {"darkrevenant", {"Catalog MagicLib"}},                  // another name of an author
        {"nicke535", {"Catalog MagicLib"}},
        {"lib, -magic", {"Catalog LazyLib"}},
        {"-lib", {"Catalog ShipPack", "Catalog VIC"}},           // only negatives: the rest, in list order
        {"zzzz, -lib", {"Catalog ShipPack", "Catalog VIC"}},
        {"zzzz", {}},
        {"-zzzz", {}},
        {"-", {}},                                               // a lone "-" excludes everything
        {"lib, -", {}},
        {"", {"Catalog LazyLib", "Catalog MagicLib", "Catalog ShipPack", "Catalog VIC"}},
        {" , ", {"Catalog LazyLib", "Catalog MagicLib", "Catalog ShipPack", "Catalog VIC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(namesOf(searchCatalogMods(mods, QString::fromUtf8(c.query))), c.expected);
    }
}

TEST(CatalogSearch, InstalledSearchIgnoresWhatTheCatalogFinds) {
    // The slug word and the description find the catalog entry; the installed mod with the same
    // texts is not found by them (penalties 10 and no description tag).
    ModInfo info;
    // An id of its own keeps the tags remembered for other variants out of this test.
    info.id = QStringLiteral("spk_probe");
    info.name = QStringLiteral("ShipPack");
    info.description = QStringLiteral("Pirate hulls");
    const ModVariant installed{info, std::nullopt, QStringLiteral("/mods/ShipPack"), true, QStringLiteral("/core")};
    // "pack" equals a slug word, but the penalty of 10 puts that tag past the cut-off, and the
    // name ShipPack as a single word is too far from it.
    EXPECT_TRUE(searchModVariants({installed}, QStringLiteral("pack")).isEmpty());
    EXPECT_TRUE(searchModVariants({installed}, QStringLiteral("pirate hulls")).isEmpty());

    // The same name and description as the installed mod above, so the different outcome comes
    // from the search and not from the data.
    const CatalogMod listed = catalogMod(QStringLiteral("ShipPack"), {}, QStringLiteral("Pirate hulls"));
    EXPECT_EQ(namesOf(searchCatalogMods({listed}, QStringLiteral("pack"))), (std::vector<std::string>{"ShipPack"}));
    EXPECT_EQ(namesOf(searchCatalogMods({listed}, QStringLiteral("pirate hulls"))),
              (std::vector<std::string>{"ShipPack"}));
}

TEST(CatalogSearch, TextsMadeOnceFindWhatEachTagFindsAndNothingAcrossTwoTags) {
    // Name "Alpha" and author "Beta": joined, the two would read "alphabeta".
    const QList<CatalogMod> mods = {catalogMod(QStringLiteral("Alpha"), {QStringLiteral("Beta")}, QString()),
                                    catalogMod(QStringLiteral("Gamma"), {}, QStringLiteral("Delta ray"))};
    // Prepares the searchable text of each entry once, so that repeated queries need not build it
    // again. The tags of an entry are joined by U+FFFF, a Unicode noncharacter that ordinary text
    // does not contain, which keeps "ab" or "phabe" from matching across the end of "alpha" and
    // the start of "beta". A query could still contain that character, hence the last check of
    // this test.
    const CatalogSearchTexts texts(mods);
    const struct {
        const char* query;
        QList<qsizetype> expected;
    } cases[] = {
        {"alpha", {0}}, {"beta", {0}},   {"ab", {}},   {"phabe", {}},   {"ray", {1}},
        {"a", {0, 1}},  {"-alpha", {1}}, {"", {0, 1}}, {" , ", {0, 1}},
    };
    // Each search over the same texts, as each keystroke does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // The result holds positions in the list the texts were made from, so it is meaningful
        // only together with that same list in the same order.
        EXPECT_EQ(searchCatalogModPositions(texts, QString::fromUtf8(c.query)), c.expected);
    }
    // A term holding the joining character itself still matches within one tag only.
    EXPECT_TRUE(
        searchCatalogModPositions(texts, QStringLiteral("alpha") + QChar(0xFFFF) + QStringLiteral("beta")).isEmpty());
}
