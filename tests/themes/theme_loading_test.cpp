/*
 * Checks how one theme list is put together from the fallback theme, a built-in asset and the
 * user's file, and which theme is active once that list has been read again. The fixture tests
 * write JSON into a temporary folder, run loadThemes to its end through waitForTask and compare
 * ids, colours and problem texts. Order is part of the contract: the fallback theme comes first,
 * then built-in themes, then user themes, whose ids carry a "user:" prefix. stateAfterReload then
 * picks the active theme from such a list by id. The closing test works on a ThemeMap directly and
 * needs no files.
 */
#include "themes/theme_loading.h"
#include "themes/theme_state.h"

#include "l10n/app_localizations.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The localizations are reached through static calls, so they outlive a single test. English is
// loaded before each test because problem texts are compared as whole sentences, and the reset
// afterwards keeps that language from reaching other tests.
class ThemeLoadingTest : public TempFolderTest {
protected:
    void SetUp() override {
        AppLocalizationsSync::resetForTests();
        SyncAppLocalizationsDelegate::load(QLocale(QLocale::English));
    }
    void TearDown() override { AppLocalizationsSync::resetForTests(); }

    QString asset(const char* text) { return writeFile(QStringLiteral("assets/themes.json"), text); }
    // Writing again replaces the content at the same path. The reload test relies on this to play
    // a user who edits the file between two loads.
    QString userFile(const char* text) { return writeFile(QStringLiteral("config/halyx_themes-v1.json"), text); }

    LoadedThemes load(const QString& assetPath, const QString& userThemesFile) {
        return waitForTask(loadThemes(assetPath, userThemesFile));
    }
};

// The keys are deliberately not in alphabetical order: Zulu stands before Alpha and "mine" before
// "also", so a list sorted by key would fail here. The "broken" entry has no surfaceContainer; it
// costs one problem text and leaves its neighbours on both sides in place.
TEST_F(ThemeLoadingTest, ListHoldsFallbackThenBuiltInThenUserThemesInFileOrder) {
    const QString assetPath = asset(R"({"themes": {
        "Zulu": {"primary": "#101010", "surfaceContainer": "#202020"},
        "Alpha": {"displayName": "First", "isDark": false, "primary": "#303030", "surfaceContainer": "#404040"}
    }})");
    const QString user = userFile(R"({"themes": {
        "mine": {"primary": "#505050", "surfaceContainer": "#606060"},
        "broken": {"primary": "#505050"},
        "also": {"primary": "#707070", "surfaceContainer": "#808080"}
    }})");
    const LoadedThemes loaded = load(assetPath, user);
    EXPECT_EQ(loaded.allThemes.ids(),
              (QStringList{QStringLiteral("StarsectorHalyxTheme"), QStringLiteral("Zulu"), QStringLiteral("Alpha"),
                           QStringLiteral("user:mine"), QStringLiteral("user:also")}));
    EXPECT_EQ(loaded.userThemeProblems,
              QStringList{QStringLiteral("Couldn't load \"broken\": surfaceContainer is missing.")});

    const HalyxTheme& zulu = *loaded.allThemes.find(QStringLiteral("Zulu"));
    EXPECT_EQ(zulu.displayName, QStringLiteral("Zulu"));  // named after its key
    EXPECT_TRUE(zulu.isDark);                              // dark unless said otherwise
    EXPECT_FALSE(zulu.isUserTheme);
    EXPECT_EQ(loaded.allThemes.find(QStringLiteral("Alpha"))->displayName, QStringLiteral("First"));

    // reloadedThemes narrows the full result down to the user's part: of the five ids above only
    // the two "user:" ones remain, together with the same problem texts.
    EXPECT_EQ(reloadedThemes(loaded).problems, loaded.userThemeProblems);
    QStringList userIds;
    for (const HalyxTheme& theme : reloadedThemes(loaded).themes) userIds.append(theme.id);
    EXPECT_EQ(userIds, (QStringList{QStringLiteral("user:mine"), QStringLiteral("user:also")}));
}

// An entry with the fallback theme's id takes over its slot instead of adding a second one. It
// stands second in the asset, yet its id stays first in the list, and fallbackTheme then returns
// the replaced colours.
TEST_F(ThemeLoadingTest, BuiltInEntryReplacesTheFallbackThemeInPlace) {
    const QString assetPath = asset(R"({"themes": {
        "Other": {"primary": "#101010", "surfaceContainer": "#202020"},
        "StarsectorHalyxTheme": {"displayName": "Replaced", "primary": "#ABCDEF", "surfaceContainer": "#202020"}
    }})");
    // This test writes no user file at the path, and the expected ids show that its absence adds
    // no theme.
    const LoadedThemes loaded = load(assetPath, path(QStringLiteral("config/halyx_themes-v1.json")));
    EXPECT_EQ(loaded.allThemes.ids(), (QStringList{QStringLiteral("StarsectorHalyxTheme"), QStringLiteral("Other")}));
    EXPECT_EQ(loaded.allThemes.themes().first().displayName, QStringLiteral("Replaced"));
    EXPECT_EQ(fallbackTheme(loaded.allThemes).primary, QColor(0xAB, 0xCD, 0xEF));
}

// Four entries fail for different reasons: a required colour is absent, "#10101G" ends in a letter
// that is not hex, a flag is given as text, and an entry is a number. None of them may keep the
// good entry behind them from loading.
TEST_F(ThemeLoadingTest, BadBuiltInEntriesAreSkippedAlone) {
    const QString assetPath = asset(R"({"themes": {
        "NoPrimary": {"surfaceContainer": "#202020"},
        "BadColour": {"primary": "#10101G", "surfaceContainer": "#202020"},
        "WrongType": {"primary": "#101010", "surfaceContainer": "#202020", "rainbowAccent": "yes"},
        "NotAMap": 5,
        "Good": {"primary": "#101010", "surfaceContainer": "#202020", "iconGradient": "bi", "error": "#FF0000"}
    }})");
    const LoadedThemes loaded = load(assetPath, path(QStringLiteral("config/halyx_themes-v1.json")));
    EXPECT_EQ(loaded.allThemes.ids(), (QStringList{QStringLiteral("StarsectorHalyxTheme"), QStringLiteral("Good")}));
    // iconGradient and error are read from built-in entries, while the user file's reader ignores
    // both.
    const HalyxTheme& good = *loaded.allThemes.find(QStringLiteral("Good"));
    EXPECT_EQ(good.iconGradient, QStringLiteral("bi"));
    EXPECT_EQ(good.error, QColor(0xFF, 0, 0));
}

TEST_F(ThemeLoadingTest, UnusableAssetsLeaveTheFallbackThemeAndTheUserThemes) {
    const QString user = userFile(R"({"themes": {"mine": {"primary": "#505050", "surfaceContainer": "#606060"}}})");
    const struct {
        const char* name;
        QString assetPath;
    } cases[] = {
        {"missing", path(QStringLiteral("nowhere/themes.json"))},
        {"not JSON", asset("{ themes: [")},
        {"themes is a list", asset(R"({"themes": []})")},
        {"empty themes", asset(R"({"themes": {}})")},
    };
    for (const auto& c : cases) {
        const LoadedThemes loaded = load(c.assetPath, user);
        EXPECT_EQ(loaded.allThemes.ids(),
                  (QStringList{QStringLiteral("StarsectorHalyxTheme"), QStringLiteral("user:mine")}))
            << c.name;
    }
}

TEST_F(ThemeLoadingTest, EmbeddedBuiltInThemesAreUsable) {
    // No path is passed here: this reads the themes shipped with the program, so a mistake in the
    // real asset shows up in this test.
    const ThemeMap themes = loadBuiltInThemes();
    // A list of two or fewer would mean that next to nothing was read beyond the fallback theme,
    // so the checks below would prove little.
    ASSERT_GT(themes.size(), 2);
    EXPECT_EQ(themes.themes().first().id, QStringLiteral("StarsectorHalyxTheme"));
    ASSERT_TRUE(themes.contains(QStringLiteral("Pride")));
    EXPECT_TRUE(themes.find(QStringLiteral("Pride"))->rainbowAccent);
    // Gathers over the whole loop whether at least one theme is light; a single one is enough.
    bool hasLight = false;
    for (const HalyxTheme& theme : themes.themes()) {
        EXPECT_TRUE(theme.surfaceContainer.has_value()) << theme.id.toStdString();
        EXPECT_FALSE(theme.isUserTheme);
        hasLight = hasLight || !theme.isDark;
        // Every built-in theme converts.
        EXPECT_EQ(convertToThemeData(theme, AppFont::roboto).colorScheme.primary, theme.primary);
    }
    EXPECT_TRUE(hasLight);
    QFile asset(QString::fromLatin1(builtInThemesAsset));
    EXPECT_TRUE(asset.exists());
}

// The active theme is remembered by id alone. Each step loads the files again and looks the same
// id up in the new list, so changed colours are picked up and a vanished id leads to the fallback
// theme.
TEST_F(ThemeLoadingTest, ActiveThemeAfterReloadKeepsItsIdOrFallsBack) {
    const QString assetPath = asset(R"({"themes": {"Other": {"primary": "#101010", "surfaceContainer": "#202020"}}})");
    const QString userThemesFile = path(QStringLiteral("config/halyx_themes-v1.json"));
    userFile(R"({"themes": {"mine": {"primary": "#505050", "surfaceContainer": "#606060"}}})");
    const ThemeState before = stateAfterReload(load(assetPath, userThemesFile), QStringLiteral("user:mine"), AppFont::roboto);
    EXPECT_EQ(before.currentTheme.id, QStringLiteral("user:mine"));
    // The theme data must be the conversion of the chosen theme with the font that was passed in,
    // otherwise the two halves of the state would disagree.
    EXPECT_EQ(before.themeData, convertToThemeData(before.currentTheme, AppFont::roboto));

    // The user edits the entry: the active theme follows the new colours.
    userFile(R"({"themes": {"mine": {"primary": "#515151", "surfaceContainer": "#606060"}}})");
    const ThemeState edited = stateAfterReload(load(assetPath, userThemesFile), QStringLiteral("user:mine"), AppFont::roboto);
    EXPECT_EQ(edited.currentTheme.primary, QColor(0x51, 0x51, 0x51));

    // The user removes the entry: the fallback theme takes over.
    userFile(R"({"themes": {}})");
    const ThemeState removed = stateAfterReload(load(assetPath, userThemesFile), QStringLiteral("user:mine"), AppFont::roboto);
    EXPECT_EQ(removed.currentTheme.id, QStringLiteral("StarsectorHalyxTheme"));
    // The removed theme has to leave the list of choices too, not just stop being the active one.
    EXPECT_EQ(removed.availableThemes.ids(), (QStringList{QStringLiteral("StarsectorHalyxTheme"), QStringLiteral("Other")}));
}

// Walks through the order of preference. An empty map still yields the Starsector theme, a map
// without it yields the first theme inserted, and once it is inserted it wins although it stands
// last.
TEST(ThemeMapTest, FallbackIsTheStarsectorThemeElseTheFirst) {
    ThemeMap themes;
    EXPECT_EQ(fallbackTheme(themes).id, QStringLiteral("StarsectorHalyxTheme"));
    // Both themes are copies that differ in id only, so the checks can tell them apart by nothing
    // else.
    HalyxTheme a = starsectorHalyxTheme();
    a.id = QStringLiteral("a");
    HalyxTheme b = a;
    b.id = QStringLiteral("b");
    themes.insert(a);
    themes.insert(b);
    EXPECT_EQ(fallbackTheme(themes).id, QStringLiteral("a"));
    EXPECT_EQ(themeOrFallback(themes, QStringLiteral("b")).id, QStringLiteral("b"));
    EXPECT_EQ(themeOrFallback(themes, QString()).id, QStringLiteral("a"));
    themes.insert(starsectorHalyxTheme());
    EXPECT_EQ(fallbackTheme(themes).id, QStringLiteral("StarsectorHalyxTheme"));
    EXPECT_EQ(themeOrFallback(themes, QStringLiteral("gone")).id, QStringLiteral("StarsectorHalyxTheme"));

    // Inserting an id that is already present replaces the theme and keeps its position: the order
    // stays a, b, StarsectorHalyxTheme, and only the name of b changes.
    b.displayName = QStringLiteral("B again");
    themes.insert(b);
    EXPECT_EQ(themes.ids(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("StarsectorHalyxTheme")}));
    EXPECT_EQ(themes.find(QStringLiteral("b"))->displayName, QStringLiteral("B again"));
}

}  // namespace
