/*
 * Exercises the helpers that order, group and link the entries of the mod catalog. Raw version
 * texts are compared first, since sorting by version and grouping by game version both rest on how
 * such texts are read. The sorting tests then run one small list through each key in both
 * directions, looking at where ties and missing values land. The remaining tests reduce version
 * texts to a base such as "0.97", match that base against the installed game, collect bases into
 * groups, and read forum and Nexus ids out of links.
 */
#include "utils/search/catalog_sorting.h"
#include "utils/search/download_source_hint.h"

#include "models/version.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Keeps the two kinds of missing text apart: a null pointer becomes an absent value, while ""
// becomes a present but empty one. The tables below use both.
std::optional<QString> someText(const char* value) {
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

QDateTime date(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC); }

// The name goes into the entry and into the catalog mod itself, while the game version requirement
// exists on the entry alone. Without a second argument the requirement is absent, not empty.
CatalogMod mod(const QString& name, std::optional<QString> gameVersionReq = std::nullopt) {
    CatalogMod mod;
    mod.entry.name = name;
    mod.entry.gameVersionReq = std::move(gameVersionReq);
    mod.name = name;
    return mod;
}

QStringList catalogNames(const QList<CatalogMod>& mods) {
    QStringList names;
    for (const CatalogMod& mod : mods) names.append(mod.name);
    return names;
}

}  // namespace

TEST(CatalogCompareVersions, OrdersRawVersionTexts) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Numbers compare by value, so 1.9 comes before 1.10 although the texts would sort the other
    // way. Pre-release words have a rank of their own: "preview" is below "pre", which plain text
    // order would reverse. In the last case 002 and 2 are both 2 and the token counts agree, so
    // the texts decide, and "0" comes before "2".
    const Case cases[] = {
        {"1.0", "1.0-RC1", 1},  // no pre-release word ranks above one
        {"0.97a", "0.97a-RC11", 1},
        {"1.0a", "1.0b", -1},
        {"1.0-dev", "1.0-rc", -1},
        {"1.0-beta", "1.0-alpha", 1},
        {"1.0-preview", "1.0-pre", -1},
        {"1.2", "1.2", 0},
        {"1.9", "1.10", -1},
        {"1.0", "1.0.0", -1},          // same values: more tokens is greater
        {"1.0 beta", "1.0-beta", -1},  // the blank is no token, the dash is
        {"1.0a", "1.0A", 1},           // words by character codes
        {"0.98a-RC8", "0.97a-RC11", 1},
        {"", "0.1", -1},
        {"0.1", "", 1},
        {nullptr, "0.1", -1},
        {"0.1", nullptr, 1},
        {nullptr, nullptr, 0},
        {"", "", 0},
        // Digit runs longer than 64 bits are words, as everywhere else in Halyx: a number beats them.
        {"99999999999999999999", "1", -1},
        {"1.99999999999999999999", "1.99999999999999999998", 1},
        // Equal values and token counts: the texts decide by character codes.
        {"1.002", "1.2", -1},
    };
    // Names a null pointer in the failure message, so that it can be told from an empty text.
    auto shown = [](const char* value) { return value ? value : "(none)"; };
    for (const Case& c : cases) {
        EXPECT_EQ(compareVersions(someText(c.a), someText(c.b)), c.expected) << shown(c.a) << " vs " << shown(c.b);
        // The swapped call must give the opposite sign; a comparison that broke this could not be
        // used to sort.
        EXPECT_EQ(compareVersions(someText(c.b), someText(c.a)), -c.expected) << shown(c.b) << " vs " << shown(c.a);
    }
    // An absent and an empty text each come first on whichever side they are.
    EXPECT_EQ(compareVersions(std::nullopt, QString()), -1);
    // The one pair here where swapping the sides does not flip the sign, which is why it stands
    // outside the table.
    EXPECT_EQ(compareVersions(QString(), std::nullopt), -1);
}

TEST(CatalogCompareVersions, AgreesWithTheVersionOrdering) {
    const QStringList texts = {"0.97a-RC11", "0.97a",   "0.97",   "0.9.5a",  "0.95a",  "1.0",   "1.0.0",
                               "1.0-RC1",    "1.0-rc2", "1.0b",   "1.0 beta", "v1.2",  "1.10",  "2.0-dev",
                               "2.0_alpha",  "2.0–pre", "0.8.1",  "1.0a",    "1.0A",   "a",     "0"};
    // Every text meets every other and itself, in both orders: 21 x 21 = 441 pairs. A change to
    // one of the two comparisons that the other does not follow shows up here.
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            EXPECT_EQ(compareVersions(a, b), Version::compareVersions(a, b)) << a.toStdString() << " vs " << b.toStdString();
        }
    }
}

TEST(CatalogSort, EachKeyInBothDirections) {
    CatalogMod alpha = mod("Alpha", "0.97a-RC11");
    alpha.createdAt = date(2024, 1, 1);
    alpha.views = 100;
    alpha.replies = 5;
    alpha.lastPostDate = date(2024, 3, 1);
    CatalogMod bravo = mod("Bravo", "0.98a-RC8");
    bravo.createdAt = date(2023, 1, 1);
    bravo.views = 500;
    bravo.replies = 50;
    bravo.lastPostDate = date(2024, 2, 1);
    // No forum record, no date and an empty requirement: last for every key but name.
    CatalogMod charlie = mod("Charlie", QString());
    // Ties Alpha on every forum value; ties fall back to the name, in both directions.
    CatalogMod delta = mod("Delta");
    // Created a year after Alpha, so the date key tells the two apart, while views, replies and
    // last post leave them tied.
    delta.createdAt = date(2025, 1, 1);
    delta.views = 100;
    delta.replies = 5;
    delta.lastPostDate = date(2024, 3, 1);
    CatalogMod echo = mod("Echo", "0.97a");
    // Delta stands before Alpha and Echo before Charlie, so a sort that merely left ties in their
    // incoming order would fail the cases below.
    const QList<CatalogMod> mods = {echo, charlie, delta, bravo, alpha};

    struct Case {
        CatalogSortKey key;
        QStringList ascending;
        QStringList descending;
    };
    // Descending is not ascending read backwards. By views, Bravo (500) moves to the front, but
    // Alpha and Delta (100 each) stay in name order, and Charlie and Echo, which have no value,
    // stay at the end. By version, Charlie's empty requirement and Delta's absent one go last both
    // ways, although compareVersions ranks such texts lowest.
    const Case cases[] = {
        {CatalogSortKey::name, {"Alpha", "Bravo", "Charlie", "Delta", "Echo"},
         {"Echo", "Delta", "Charlie", "Bravo", "Alpha"}},
        {CatalogSortKey::date, {"Bravo", "Alpha", "Delta", "Charlie", "Echo"},
         {"Delta", "Alpha", "Bravo", "Charlie", "Echo"}},
        {CatalogSortKey::version, {"Alpha", "Echo", "Bravo", "Charlie", "Delta"},
         {"Bravo", "Echo", "Alpha", "Charlie", "Delta"}},
        {CatalogSortKey::mostViewed, {"Alpha", "Delta", "Bravo", "Charlie", "Echo"},
         {"Bravo", "Alpha", "Delta", "Charlie", "Echo"}},
        {CatalogSortKey::mostReplies, {"Alpha", "Delta", "Bravo", "Charlie", "Echo"},
         {"Bravo", "Alpha", "Delta", "Charlie", "Echo"}},
        {CatalogSortKey::lastActivity, {"Bravo", "Alpha", "Delta", "Charlie", "Echo"},
         {"Alpha", "Delta", "Bravo", "Charlie", "Echo"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalogNames(sortCatalogMods(mods, c.key, true)), c.ascending) << catalogSortKeyLabel(c.key).toStdString();
        EXPECT_EQ(catalogNames(sortCatalogMods(mods, c.key, false)), c.descending) << catalogSortKeyLabel(c.key).toStdString();
    }
    // Sorting hands back a new list; the one passed in keeps its order.
    EXPECT_EQ(catalogNames(mods), QStringList({"Echo", "Charlie", "Delta", "Bravo", "Alpha"}));
}

TEST(CatalogSort, NamesOutsideLettersAndDigitsGoLast) {
    QList<CatalogMod> mods;
    for (const char* name : {"alpha", "[WIP] Zeta", "Beta", "2Fast", "(Old) Mod", "Zulu"}) mods.append(mod(name));
    // Names compare by character codes, so capitals come before small letters and "Zulu" before
    // "alpha". The names that open with a bracket form a block of their own after the others.
    EXPECT_EQ(catalogNames(sortCatalogMods(mods, CatalogSortKey::name, true)),
              QStringList({"2Fast", "Beta", "Zulu", "alpha", "(Old) Mod", "[WIP] Zeta"}));
    // For names, unlike missing values, descending reverses everything, so the bracketed block
    // comes first.
    EXPECT_EQ(catalogNames(sortCatalogMods(mods, CatalogSortKey::name, false)),
              QStringList({"[WIP] Zeta", "(Old) Mod", "alpha", "Zulu", "Beta", "2Fast"}));
    EXPECT_EQ(nameCompare(mod("Beta"), mod("alpha")), -1);
    // By code "[" (91) is below "z" (122), yet the result is 1: the kind of first character is
    // settled before the texts are compared.
    EXPECT_EQ(nameCompare(mod("[x]"), mod("zzz")), 1);
    EXPECT_EQ(nameCompare(mod("Same"), mod("Same")), 0);
}

TEST(CatalogVersions, NormalizesBaseVersions) {
    // 0.9.5a and 0.95a are two spellings of one game version and share the base 0.95, while 1.2.3
    // keeps its three parts. Nothing from the dash onwards counts, so RC11 adds no digits and
    // "-0.97" leaves an empty base.
    const std::pair<const char*, const char*> cases[] = {
        {"0.97a-RC11", "0.97"}, {"0.9.5a", "0.95"},      {"0.95a", "0.95"}, {"Starsector 0.98a-RC8", "0.98"},
        {"v1.2.3", "1.2.3"},    {"..1..2..", "1.2"},     {"abc", ""},        {"-0.97", ""},
        {"", ""},               {nullptr, ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(normalizeBaseVersion(someText(input)), QString::fromLatin1(expected)) << (input ? input : "(none)");
    }
}

TEST(CatalogVersions, MatchesRequirementAgainstInstalledGame) {
    struct Case {
        const char* required;
        const char* installed;
        std::optional<bool> expected;
    };
    // There are three answers: same base, different base, and no value when either side yields no
    // base, as with "any" or an empty installed version. Both sides are normalized, so 0.9.5a fits
    // an installed 0.95a-RC6.
    const Case cases[] = {
        {"0.97a-RC11", "0.97a", true},  {"0.9.5a", "0.95a-RC6", true}, {"0.98a", "0.97a-RC11", false},
        {"any", "0.97a", std::nullopt}, {"0.97a", "", std::nullopt},   {nullptr, "0.97a", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gameVersionMatchesInstalled(someText(c.required), someText(c.installed)), c.expected)
            << (c.required ? c.required : "(none)") << " / " << (c.installed ? c.installed : "(none)");
    }
}

TEST(CatalogVersions, GroupsBasesOfAtLeastThreeModsNewestFirst) {
    QList<CatalogMod> mods;
    for (const char* version : {"0.95a", "0.97a-RC11", "0.9.5a", "0.97a", "0.98a-RC8", "0.97a-RC11", "0.96a",
                                "0.95a-RC6", "Starsector 0.98a", "0.96a", "0.96a-RC10", "no digits", ""}) {
        mods.append(mod(QStringLiteral("m"), QString::fromUtf8(version)));
    }
    mods.append(mod(QStringLiteral("no requirement")));
    // Mods are counted, not distinct texts: 0.97 qualifies with three mods although two of them
    // share the text 0.97a-RC11, which is then listed once. 0.98 has two mods and drops out, as do
    // the texts without a base. Within a group the texts stand here in the order they first turn
    // up.
    const QList<VersionGroup> expected = {
        {"0.97", {"0.97a-RC11", "0.97a"}},
        {"0.96", {"0.96a", "0.96a-RC10"}},
        {"0.95", {"0.95a", "0.9.5a", "0.95a-RC6"}},
    };
    EXPECT_EQ(extractVersionGroups(mods), expected);

    // Two mods make no group; the third does.
    QList<CatalogMod> few = {mod("a", "0.98a"), mod("b", "0.98a-RC8")};
    EXPECT_TRUE(extractVersionGroups(few).isEmpty());
    few.append(mod("c", "0.98a"));
    EXPECT_EQ(extractVersionGroups(few), QList<VersionGroup>({{"0.98", {"0.98a", "0.98a-RC8"}}}));
}

TEST(CatalogLinks, ReadsIdsFromLinks) {
    EXPECT_EQ(extractNexusModId(QStringLiteral("https://www.nexusmods.com/starsector/mods/123?tab=files")), "123");
    // The path is right but no digits follow it, so there is no id.
    EXPECT_EQ(extractNexusModId(QStringLiteral("https://www.nexusmods.com/starsector/mods/")), std::nullopt);
    EXPECT_EQ(extractNexusModId(std::nullopt), std::nullopt);

    const QString forum = QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=25658.0");
    // The digits end at the dot; the ".0" after the topic is not part of the id.
    EXPECT_EQ(extractForumThreadId(forum), "25658");
    EXPECT_EQ(extractForumTopicId(forum), 25658);
    EXPECT_EQ(extractForumThreadId(QStringLiteral("https://example.com/forum")), std::nullopt);
    EXPECT_EQ(extractForumTopicId(QStringLiteral("https://example.com/forum")), std::nullopt);
    EXPECT_EQ(extractForumTopicId(std::nullopt), std::nullopt);
    // Digits too long for a number stay a thread id but are no topic number.
    const QString huge = QStringLiteral("index.php?topic=99999999999999999999");
    EXPECT_EQ(extractForumThreadId(huge), "99999999999999999999");
    EXPECT_EQ(extractForumTopicId(huge), std::nullopt);
}

TEST(CatalogLinks, DownloadSourceHintTakesTheEntrysIds) {
    ModRepoEntry entry;
    entry.name = QStringLiteral("Nexerelin");
    // The direct download link holds both "mods/77" and "topic=1". Neither may end up in the hint,
    // because the ids are read from the link of the matching kind and not from whichever link
    // happens to fit.
    entry.urls = QMap<ModUrlType, QString>{
        {ModUrlType::Forum, QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=9175.0")},
        {ModUrlType::NexusMods, QStringLiteral("https://www.nexusmods.com/starsector/mods/42")},
        {ModUrlType::DirectDownload, QStringLiteral("https://example.com/mods/77/topic=1.zip")},
    };
    EXPECT_EQ(DownloadSourceHint::fromModRepoEntry(entry),
              (DownloadSourceHint{"Nexerelin", QStringLiteral("9175"), QStringLiteral("42")}));

    // Without links the hint still carries the name, and both ids are absent.
    ModRepoEntry bare;
    bare.name = QStringLiteral("No links");
    EXPECT_EQ(DownloadSourceHint::fromModRepoEntry(bare), (DownloadSourceHint{"No links", std::nullopt, std::nullopt}));
}
