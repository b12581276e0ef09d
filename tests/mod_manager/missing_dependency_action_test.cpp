/*
 * Checks how missingDependencyAction turns one dependency check result into what the user is
 * offered: a kind of action, its texts, and the address, download target or variant behind it.
 * Small builders make the wanted dependency, the catalog entries and the mod of the row, and the
 * tests pass them in with a satisfied state, a flag for whether that mod is enabled and an
 * optional catalog. A missing or outdated dependency goes to the best address the catalog knows
 * and otherwise to a web search. A disabled one is offered for enabling, and a satisfied one
 * yields no action.
 */
#include "mod_manager/missing_dependency_action.h"

#include "version_checker_test_support.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// An empty version leaves dependency.version unset instead of parsing an empty text, so a
// dependency that asks for no particular version can be built too.
Dependency wantedDependency(const QString& id, const QString& name, const QString& version = {}) {
    Dependency dependency;
    dependency.id = id;
    dependency.name = name;
    if (!version.isEmpty()) dependency.version = Version::parse(version);
    return dependency;
}

// Only the name and the addresses are filled in, so a match between a dependency and such an entry
// has to come from the name.
ModRepoEntry catalogEntry(const QString& name, const QMap<ModUrlType, QString>& urls) {
    ModRepoEntry entry;
    entry.name = name;
    entry.urls = urls;
    return entry;
}

// Built on first use and then shared by reference between the tests. makeVariant derives the
// display name from the id, which is why the tooltip below speaks of "row name".
const ModVariant& rowMod() {
    static const ModVariant variant = makeVariant(QStringLiteral("row"), QStringLiteral("1.0"));
    return variant;
}

}  // namespace

TEST(MissingDependencyActionTest, AMissingDependencyInTheCatalogIsInstalled) {
    const Dependency lazy = wantedDependency(QStringLiteral("lw_lazylib"), QStringLiteral("Lazy Lib"), QStringLiteral("2.8"));
    // The first entry must be passed over. The second is spelled "LazyLib" while the dependency
    // says "Lazy Lib", so the match has to ignore the blank.
    const QList<ModRepoEntry> catalog{
        catalogEntry(QStringLiteral("Something Else"), {}),
        catalogEntry(QStringLiteral("LazyLib"), {{ModUrlType::DirectDownload, QStringLiteral("https://example.org/lazy.zip")}}),
    };
    const MissingDependencyAction action =
        missingDependencyAction(rowMod(), {lazy, ModDependencySatisfiedState::missing()}, true, catalog);
    EXPECT_EQ(action.kind, MissingDependencyAction::Kind::download);
    EXPECT_EQ(action.label, QStringLiteral("Install Lazy Lib 2.8"));
    EXPECT_EQ(action.buttonTooltip, QStringLiteral("Download and install Lazy Lib with Halyx"));
    EXPECT_EQ(action.controlTooltip, QStringLiteral("row name requires Lazy Lib 2.8"));
    // The next check dereferences the optional, so the test has to stop here when there is no
    // target.
    ASSERT_TRUE(action.downloadTarget.has_value());
    // The target carries both spellings: the catalog's "LazyLib" third and the dependency's own
    // "Lazy Lib" last. The id comes from the dependency, the address from the catalog.
    EXPECT_EQ(*action.downloadTarget, (DownloadTarget{QStringLiteral("lw_lazylib"), QStringLiteral("https://example.org/lazy.zip"),
                                                      QStringLiteral("LazyLib"), QStringLiteral("Lazy Lib")}));
}

TEST(MissingDependencyActionTest, WithoutACatalogEntryTheWebIsSearchedWithOneEncodedValue) {
    // The name holds "&" and "#", which have a meaning of their own in an address, so the checks
    // below fail if the search text is put in without encoding.
    const Dependency odd = wantedDependency(QStringLiteral("odd"), QStringLiteral("Q&A #1"), QStringLiteral("1.0"));
    // A catalog that is not there and one that is there but empty must lead to the same search.
    for (const std::optional<QList<ModRepoEntry>>& catalog :
         {std::optional<QList<ModRepoEntry>>(), std::optional<QList<ModRepoEntry>>(QList<ModRepoEntry>{})}) {
        const MissingDependencyAction action =
            missingDependencyAction(rowMod(), {odd, ModDependencySatisfiedState::missing()}, false, catalog);
        EXPECT_EQ(action.kind, MissingDependencyAction::Kind::webSearch);
        EXPECT_EQ(action.label, QStringLiteral("Search Q&A #1 1.0 (odd)"));
        EXPECT_TRUE(action.buttonTooltip.isEmpty());
        ASSERT_TRUE(action.address.has_value());
        const QUrl url(*action.address);
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_EQ(url.path(), QStringLiteral("/search"));
        // A raw "#" would end the query at "starsector Q&A " and turn the rest into a fragment.
        EXPECT_FALSE(url.hasFragment()) << action.address->toStdString();
        // A raw "&" would split the query after "starsector Q" and give two items instead of one.
        EXPECT_EQ(QUrlQuery(url).queryItems(QUrl::FullyDecoded).size(), 1) << action.address->toStdString();
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                  QStringLiteral("starsector Q&A #1 1.0 (odd) download"));
    }
}

TEST(MissingDependencyActionTest, AnOutdatedDependencyIsUpdatedFromTheBestPlaceKnown) {
    // Version 1.1 is installed and 1.2 is wanted, so the state is a version warning and the texts
    // speak of updating instead of installing.
    const Dependency wants12 = wantedDependency(QStringLiteral("magiclib"), QStringLiteral("Magic Lib"), QStringLiteral("1.2"));
    const ModVariant installed11 = makeVariant(QStringLiteral("magiclib"), QStringLiteral("1.1"));
    const ModDependencyCheckResult result{wants12, ModDependencySatisfiedState::versionWarning(installed11)};
    const QString because = QStringLiteral("You have 1.1. This mod needs 1.2 or newer.");
    struct Case {
        const char* name;
        QMap<ModUrlType, QString> urls;
        MissingDependencyAction::Kind kind;
        QString label;
        QString tooltip;
        // Left empty where the case does not check the address, as for the web search, whose
        // encoding has a test of its own.
        std::optional<QString> address;
    };
    // A direct download wins over a forum page when the catalog has both. A direct address that is
    // present but empty counts as none, so with no page either the action falls back to the
    // search, and its tooltip gives the reason without a "Click to" sentence.
    const Case cases[] = {
        {"forum page only",
         {{ModUrlType::Forum, QStringLiteral("https://forum.example/topic=1")}},
         MissingDependencyAction::Kind::openWebsite,
         QStringLiteral("Update Magic Lib (1.2 required)"),
         because + QStringLiteral(" Click to open the download page."),
         QStringLiteral("https://forum.example/topic=1")},
        {"direct download",
         {{ModUrlType::DirectDownload, QStringLiteral("https://dl.example/m.zip")},
          {ModUrlType::Forum, QStringLiteral("https://forum.example/topic=1")}},
         MissingDependencyAction::Kind::download,
         QStringLiteral("Update Magic Lib (1.2 required)"),
         because + QStringLiteral(" Click to download the latest version."),
         QStringLiteral("https://dl.example/m.zip")},
        {"empty direct address and no page",
         {{ModUrlType::DirectDownload, QString()}},
         MissingDependencyAction::Kind::webSearch,
         QStringLiteral("Search for newer Magic Lib"),
         because,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Matched without blanks, punctuation or case.
        const QList<ModRepoEntry> catalog{catalogEntry(QStringLiteral("MAGIC-LIB"), c.urls)};
        const MissingDependencyAction action = missingDependencyAction(rowMod(), result, true, catalog);
        EXPECT_EQ(action.kind, c.kind) << c.name;
        EXPECT_EQ(action.label, c.label) << c.name;
        EXPECT_EQ(action.buttonTooltip, c.tooltip) << c.name;
        if (c.address) {
            EXPECT_EQ(action.address, c.address) << c.name;
        }
    }
}

TEST(MissingDependencyActionTest, ADisabledDependencyIsEnabledOnlyForAnEnabledMod) {
    const ModVariant lazy = makeVariant(QStringLiteral("lw_lazylib"), QStringLiteral("2.8"), std::nullopt, false);
    // The dependency asks for no version, so being switched off is all that stands between it and
    // being satisfied.
    const ModDependencyCheckResult result{wantedDependency(QStringLiteral("lw_lazylib"), QStringLiteral("LazyLib")),
                                          ModDependencySatisfiedState::disabled(lazy)};
    // With the same check result, a row whose mod is not enabled gets no action, because nothing
    // needs the dependency yet. No catalog is passed in either call: enabling works on what is
    // installed.
    EXPECT_EQ(missingDependencyAction(rowMod(), result, false, std::nullopt).kind, MissingDependencyAction::Kind::none);
    const MissingDependencyAction action = missingDependencyAction(rowMod(), result, true, std::nullopt);
    EXPECT_EQ(action.kind, MissingDependencyAction::Kind::enable);
    // The label names the installed variant, "lw_lazylib name" from makeVariant, and not the
    // dependency's own "LazyLib".
    EXPECT_EQ(action.label, QStringLiteral("Enable lw_lazylib name 2.8"));
    EXPECT_EQ(action.variantToEnable, lazy);

    const ModDependencyCheckResult met{result.dependency, ModDependencySatisfiedState::satisfied(lazy)};
    EXPECT_EQ(missingDependencyAction(rowMod(), met, true, std::nullopt).kind, MissingDependencyAction::Kind::none);
}
