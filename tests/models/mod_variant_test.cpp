/*
 * Checks the identity, ordering, folder naming, JSON form and icon lookup of a mod variant.
 * Identity rests on a Zuli id made from the mod id and version, which also drives equality and
 * hashing. Ordering looks at version checker data before the mod's own version. The icon tests
 * work on real files in a temporary folder. Both the Zuli ids and the icon paths are remembered in
 * state shared between tests, so the icon fixture empties its cache around each test.
 */
#include "models/mod.h"
#include "models/mod_variant.h"
#include "utils/json/record_mapping.h"

#include "models_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

namespace {

// Null means no version at all, which is a different case from a version with empty text.
std::optional<Version> version(const char* text) {
    if (text == nullptr) return std::nullopt;
    return Version::parse(QString::fromUtf8(text));
}

// The defaults give every variant the same folder, so tests that need to tell variants apart by
// folder pass their own.
ModVariant variant(const QString& id, const char* modVersion, const QString& folder = QStringLiteral("/mods/x"),
                   std::optional<VersionCheckerInfo> checker = std::nullopt, bool inPlace = true) {
    ModInfo info;
    info.id = id;
    info.name = id + QStringLiteral(" name");
    info.version = version(modVersion);
    return ModVariant{info, std::move(checker), folder, inPlace, QStringLiteral("/game/starsector-core")};
}

// Parts are taken as Json so that a case can use numbers, text such as "5a", or a mix, as version
// checker files may.
VersionCheckerInfo checkerVersion(Json major, Json minor, Json patch) {
    VersionCheckerInfo info;
    info.modVersion = VersionObject{std::move(major), std::move(minor), std::move(patch)};
    return info;
}

TEST(ZuliIdTest, WorkedExamples) {
    // Characters outside the allowed set vanish from both parts: "my mod!" becomes "mymod" and
    // "1.2 (RC1)" becomes "1.2RC1". A missing version is written as "null". The closing number is
    // pinned exactly, so a change to the hashing shows up here.
    const struct {
        const char* id;
        const char* version;
        const char* zuliId;
    } cases[] = {
        {"abc", "1.0.0", "abc-1.0.0-1805175268"},
        {"abc", nullptr, "abc-null-756229942"},
        {"my mod!", "1.2 (RC1)", "mymod-1.2RC1-208872611"},
    };
    for (const auto& c : cases) {
        const std::optional<Version> v = c.version ? std::optional<Version>(Version::parse(QString::fromUtf8(c.version), false))
                                                   : std::nullopt;
        EXPECT_EQ(createZuliId(QString::fromUtf8(c.id), v), QString::fromUtf8(c.zuliId)) << c.id;
        // Again, from the memo.
        EXPECT_EQ(createZuliId(QString::fromUtf8(c.id), v), QString::fromUtf8(c.zuliId)) << c.id;
    }
}

TEST(ZuliIdTest, PartsKeepOnlyAllowedCharactersAndAreCut) {
    // Nothing of this id survives, so the text starts with the dash that would have followed it.
    const QString onlyDisallowed = createZuliId(QStringLiteral("!! ??"), version("1"));
    EXPECT_TRUE(onlyDisallowed.startsWith(QStringLiteral("-1-"))) << onlyDisallowed.toStdString();
    // The id part is cut to six characters, "a_very", and the version part to nine, "1.2.3.4.5".
    const QString cut = createZuliId(QStringLiteral("a_very.long-mod\\id"), version("1.2.3.4.5.6"));
    EXPECT_TRUE(cut.startsWith(QStringLiteral("a_very-1.2.3.4.5-"))) << cut.toStdString();
    // An empty version text is kept apart from a missing one.
    EXPECT_NE(createZuliId(QStringLiteral("m"), Version::parse(QString())), createZuliId(QStringLiteral("m"), std::nullopt));
}

TEST(ZuliIdTest, MemoStartsOverPastItsLimitWithTheSameResults) {
    const QString first = createZuliId(QStringLiteral("abc"), version("1.0.0"));
    // These are 10001 different ids, one more than the limit, so the memo must be emptied along
    // the way and the last line may have to compute its id afresh.
    for (int i = 0; i < 10001; ++i) createZuliId(QStringLiteral("memo-") + QString::number(i), version("1.0"));
    // An upper bound and not an exact count, because the memo is shared and other tests may have
    // filled part of it already.
    EXPECT_LE(zuliIdCacheSize(), 10000);
    EXPECT_EQ(createZuliId(QStringLiteral("abc"), version("1.0.0")), first);
}

// Folder and info state play no part, so a and b are equal and must hash alike. The version text
// does: "1.0" and "1.0.0" make different ids, which leaves two entries in the set.
TEST(ModVariantTest, EqualityAndHashFollowTheZuliId) {
    const ModVariant a = variant(QStringLiteral("mod"), "1.0", QStringLiteral("/mods/a"));
    const ModVariant b = variant(QStringLiteral("mod"), "1.0", QStringLiteral("/mods/b"), std::nullopt, false);
    const ModVariant c = variant(QStringLiteral("mod"), "1.0.0", QStringLiteral("/mods/a"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    EXPECT_EQ(QSet<ModVariant>({a, b, c}).size(), 2);
}

TEST(ModVariantTest, OrderPrefersVersionCheckerVersionsWhenBothHaveOne) {
    // Checker versions decide when both sides have one and they differ; otherwise the mod's own
    // versions do, where 1.2 is below 1.10 because parts compare as numbers. A letter ranks above
    // its absence, as in 5a over 5. A variant without a version ranks above one with 1.0 from
    // either side, and two without versions tie.
    const struct {
        const char* name;
        ModVariant a;
        ModVariant b;
        int expected;
    } cases[] = {
        {"checker versions decide", variant("m", "2.0", "/a", checkerVersion(1, 0, 0)),
         variant("m", "1.0", "/b", checkerVersion(1, 1, 0)), -1},
        {"checker letters are kept", variant("m", "1.0", "/a", checkerVersion(0, 9, "5a")),
         variant("m", "1.0", "/b", checkerVersion(0, 9, 5)), 1},
        {"equal checker versions fall back to mod_info", variant("m", "1.2", "/a", checkerVersion(1, 0, 0)),
         variant("m", "1.10", "/b", checkerVersion("1", "0", "0")), -1},
        {"only one checker version: mod_info decides", variant("m", "1.2", "/a", checkerVersion(9, 9, 9)),
         variant("m", "1.3", "/b"), -1},
        {"mod_info versions", variant("m", "0.9.5a", "/a"), variant("m", "0.9.5", "/b"), 1},
        {"other without version", variant("m", "1.0", "/a"), variant("m", nullptr, "/b"), -1},
        {"own missing version: texts", variant("m", nullptr, "/a"), variant("m", "1.0", "/b"), 1},
        {"both missing", variant("m", nullptr, "/a"), variant("m", nullptr, "/b"), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.compareTo(c.b), c.expected) << c.name;
    }
    // Comparing with no variant at all also gives -1.
    EXPECT_EQ(variant("m", "1.0").compareTo(std::optional<ModVariant>()), -1);
}

TEST(ModVariantTest, VersionCheckerVersionIsParsedWithoutSanitizing) {
    const ModVariant withChecker = variant("m", "1.0", "/a", checkerVersion(0, 9, "5a"));
    ASSERT_TRUE(withChecker.versionCheckerVersion().has_value());
    // The letter has to survive parsing, since the ordering of 5a over 5 depends on it.
    EXPECT_EQ(withChecker.versionCheckerVersion()->patch, QStringLiteral("5a"));
    // Checker info that carries no version counts the same as having no checker info.
    EXPECT_EQ(variant("m", "1.0", "/a", VersionCheckerInfo{}).versionCheckerVersion(), std::nullopt);
    EXPECT_EQ(variant("m", "1.0").versionCheckerVersion(), std::nullopt);
}

TEST(ModVariantTest, HighestVersionKeepsTheEarliestOfEquals) {
    const ModVariant first = variant("m", "1.0", "/first");
    const ModVariant second = variant("m", "1.0", "/second");
    const ModVariant older = variant("m", "0.9", "/older");
    // Swapping the two equal variants swaps the answer, which shows that list position settles a
    // tie.
    EXPECT_EQ(findHighestVersion({older, first, second})->modFolder, QStringLiteral("/first"));
    EXPECT_EQ(findHighestVersion({second, first, older})->modFolder, QStringLiteral("/second"));
    EXPECT_EQ(findHighestVersion({}), std::nullopt);
}

TEST(ModVariantTest, GameLoadOrder) {
    // b sorts by its sortString "Alpha", not by its name "Zeta", and so comes first. a and c share
    // the name "Beta" and are passed in as c, a, so their order in the result comes from the id
    // and not from the input. Lower-case "alpha" lands last because upper case sorts first.
    ModVariant b = variant("b", "1");
    b.modInfo.name = QStringLiteral("Zeta");
    b.modInfo.sortString = QStringLiteral("Alpha");
    ModVariant a = variant("a", "1");
    a.modInfo.name = QStringLiteral("Beta");
    ModVariant c = variant("c", "1");
    c.modInfo.name = QStringLiteral("Beta");
    ModVariant lower = variant("d", "1");
    lower.modInfo.name = QStringLiteral("alpha");
    QStringList ids;
    for (const ModVariant& v : sortedByGameLoadOrder({lower, c, a, b})) ids.append(v.modInfo.id);
    EXPECT_EQ(ids, (QStringList{"b", "a", "c", "d"}));
}

TEST(ModVariantTest, UniqueVariantFolderNames) {
    // Colons and both kinds of slash become underscores, a missing or blank name gives way to the
    // id, and a missing version reads "unknown". A null folder marks the long names, whose
    // expected result is built in the loop.
    const struct {
        std::optional<QString> name;
        const char* version;
        const char* folder;
    } cases[] = {
        {QStringLiteral("My Mod: Redux"), "1.2", "My Mod_ Redux-1.2"},
        {std::nullopt, "1.0", "mod_id-1.0"},
        {QStringLiteral("   "), "1.0", "mod_id-1.0"},
        {QStringLiteral("Mod"), nullptr, "Mod-unknown"},
        {QStringLiteral("Mod"), "../../../etc", "Mod-.._.._.._etc"},
        {QStringLiteral("Mod"), "1.0\\..\\x", "Mod-1.0_.._x"},
        {QString(150, QLatin1Char('n')), "2", nullptr},
        // The 100th and 101st units are one character: it is left out whole.
        {QStringLiteral("a") + QStringLiteral("\U0001F600").repeated(60), "1", nullptr},
    };
    for (const auto& c : cases) {
        ModInfo info;
        info.id = QStringLiteral("mod_id");
        info.name = c.name;
        if (c.version) info.version = Version::parse(QString::fromUtf8(c.version), false);
        const QString folder = ModVariant::generateUniqueVariantFolderName(info);
        if (c.folder) {
            EXPECT_EQ(folder, QString::fromUtf8(c.folder));
        } else if (c.name->startsWith(QLatin1Char('n'))) {
            // 150 letters are cut to 100 before the version is added, so the limit applies to the
            // name part alone.
            EXPECT_EQ(folder, QString(100, QLatin1Char('n')) + QStringLiteral("-2"));
        } else {
            // The name is one letter followed by characters of two UTF-16 units each, so the pairs
            // sit at units 2-3, 4-5 and on to 100-101. A cut at 100 would split the last of these,
            // so 99 units remain: the letter and 49 whole characters.
            EXPECT_EQ(folder, c.name->left(99) + QStringLiteral("-1"));
            // Half a pair left at the cut would make the text invalid UTF-16.
            EXPECT_TRUE(folder.isValidUtf16());
        }
        // The result must be a single folder name, so no separator may remain from either the name
        // or the version.
        EXPECT_FALSE(folder.contains(QLatin1Char('/')) || folder.contains(QLatin1Char('\\'))) << folder.toStdString();
    }
}

TEST(ModVariantTest, JsonRoundTripOfTheScanCacheForm) {
    // Uses a checker version with a letter and a false flag, so a field that fell back to a
    // default on reading would show.
    const ModVariant original = variant("m", "1.2", "/mods/m", checkerVersion(1, 2, "0a"), false);
    const Json json = toJson(original);
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"modInfo", "versionCheckerInfo", "modFolder", "hasNonBrickedModInfo",
                                              "gameCoreFolder"}));
    const ModVariant back = ModVariant::fromJson(json);
    // Fields are compared one by one because variant equality looks at the Zuli id and would miss
    // a lost folder, flag or checker version.
    EXPECT_EQ(back.modInfo, original.modInfo);
    EXPECT_EQ(back.versionCheckerInfo, original.versionCheckerInfo);
    EXPECT_EQ(back.modFolder, original.modFolder);
    EXPECT_FALSE(back.hasNonBrickedModInfo);
    EXPECT_EQ(back.gameCoreFolder, original.gameCoreFolder);

    // Missing checker info is written as an explicit null, so the key is present either way.
    EXPECT_EQ(toJson(variant("m", "1")).at("versionCheckerInfo"), Json(nullptr));
    Json noFolder = json;
    // A number is not turned into text for this field; it is reported as if the field were
    // missing.
    noFolder["modFolder"] = 3;
    try {
        ModVariant::fromJson(noFolder);
        FAIL();
    } catch (const MissingParameterException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Parameter modFolder is missing."));
    }
}

// The icon cache is static and keyed by mod id, so an entry left by one test could answer for the
// same id in another. Clearing it before and after keeps the temporary paths of one test from
// reaching the next.
class ModVariantIconTest : public TempFolderTest {
protected:
    void SetUp() override { ModVariant::iconCache().clear(); }
    void TearDown() override { ModVariant::iconCache().clear(); }
    // The id doubles as the folder name below the temporary root, so files written under "a/"
    // belong to the variant with id "a".
    ModVariant iconVariant(const QString& id) const {
        ModVariant v = variant(id, "1.0", path(id));
        v.gameCoreFolder = path(QStringLiteral("core"));
        return v;
    }
};

TEST_F(ModVariantIconTest, IconFilesInTheirOrder) {
    // The jpg is written first and the png still wins, so the choice follows a fixed order of
    // names and not the order of creation.
    writeFile(QStringLiteral("a/icon.jpg"), "jpg");
    writeFile(QStringLiteral("a/icon.png"), "png");
    writeFile(QStringLiteral("a/icon.gif"), "gif");
    EXPECT_EQ(iconVariant(QStringLiteral("a")).iconFilePath(), path(QStringLiteral("a/icon.png")));
    writeFile(QStringLiteral("b/icon.webp"), "webp");
    EXPECT_EQ(iconVariant(QStringLiteral("b")).iconFilePath(), path(QStringLiteral("b/icon.webp")));
}

TEST_F(ModVariantIconTest, LunaSettingsIconFromTheModOrTheCoreFolder) {
    // The icon exists below the core folder and not in the mod, so the relative path has to be
    // tried against the core folder too.
    writeFile(QStringLiteral("core/graphics/icons/core_icon.png"), "png");
    writeFile(QStringLiteral("luna/data/config/LunaSettingsConfig.json"),
              R"({"luna": {"name": "x", "modIconPath": "graphics/icons/core_icon.png"}})");
    EXPECT_EQ(iconVariant(QStringLiteral("luna")).iconFilePath(), path(QStringLiteral("core/graphics/icons/core_icon.png")));

    // The key, the slashes and the letter case all differ from the plain form. The path returned
    // uses the spelling on disk, "Icons/Own.png", and not the one in the settings.
    writeFile(QStringLiteral("own/graphics/Icons/Own.png"), "png");
    writeFile(QStringLiteral("own/data/config/LunaSettingsConfig.json"),
              R"({"own": {"ICONPATH": "graphics\\icons\\own.png"}})");
    EXPECT_EQ(iconVariant(QStringLiteral("own")).iconFilePath(), path(QStringLiteral("own/graphics/Icons/Own.png")));
}

TEST_F(ModVariantIconTest, NoIconAndBrokenSettings) {
    LogRecorder logs;
    // None of these rows yields an icon; the last column tells which are also logged. A settings
    // file without a usable path is passed over quietly, while an empty object, an entry that is
    // not an object, and broken JSON leave one debug message.
    const struct {
        const char* id;
        const char* config;
        bool logged;
    } cases[] = {
        {"nothing", nullptr, false},
        {"noentry", R"({"s": {"name": "x"}})", false},
        {"notext", R"({"s": {"iconPath": 3}})", false},
        {"missing", R"({"s": {"iconPath": "graphics/none.png"}})", false},
        {"outside", R"({"s": {"iconPath": "../nothing/secret.png"}})", false},
        {"empty", "{}", true},
        {"notobject", R"({"s": "text"})", true},
        {"badjson", "{\"s\": ", true},
    };
    // This file makes the "outside" row meaningful: the path it names does exist, so the empty
    // result comes from leaving the mod folder and not from a missing file.
    writeFile(QStringLiteral("nothing/secret.png"), "png");
    for (const auto& c : cases) {
        const QString id = QString::fromUtf8(c.id);
        QDir().mkpath(path(id));
        if (c.config) writeFile(id + QStringLiteral("/data/config/LunaSettingsConfig.json"), c.config);
        // Emptied for every row so that the count below belongs to that row alone.
        logs.clear();
        EXPECT_EQ(iconVariant(id).iconFilePath(), std::nullopt) << c.id;
        EXPECT_EQ(logs.count(LogLevel::debug, QStringLiteral("Error reading LunaSettingsConfig.json: ")),
                  c.logged ? 1 : 0)
            << c.id;
    }
}

TEST_F(ModVariantIconTest, IconPathIsRememberedPerModIdIncludingItsAbsence) {
    const ModVariant v = iconVariant(QStringLiteral("later"));
    QDir().mkpath(path(QStringLiteral("later")));
    EXPECT_EQ(v.iconFilePath(), std::nullopt);
    writeFile(QStringLiteral("later/icon.png"), "png");
    // The file is there by now, but the earlier miss was remembered, so the answer stays empty.
    EXPECT_EQ(v.iconFilePath(), std::nullopt);
    // Dropping the entry for this id makes the next call look at the disk again. Code that adds or
    // replaces an icon needs the same step for the change to be seen.
    ModVariant::iconCache().remove(QStringLiteral("later"));
    EXPECT_EQ(v.iconFilePath(), path(QStringLiteral("later/icon.png")));
}

}  // namespace
