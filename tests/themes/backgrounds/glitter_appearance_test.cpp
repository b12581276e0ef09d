/*
 * Checks how the user's modifiers, the active theme state and the toolkit's colour scheme together
 * decide whether the glitter background is shown, in which style and in which colours. The helpers
 * fill a theme map with the fallback theme, a plain "Ocean" and a rainbow "Pride", then make one
 * of them the active ThemeState. The tests vary the modifiers or the theme key against that state,
 * which is passed by pointer, with null standing for themes that have not loaded. The toolkit
 * colours differ from those of the themes, so a result shows which source it came from.
 */
#include "themes/backgrounds/glitter_appearance.h"
#include "themes/theme_state.h"

#include <gtest/gtest.h>

namespace {

// Starts from the fallback theme so that the fields not set here still hold usable values. The
// rainbow flag is switched off explicitly, so a caller that wants it has to set it afterwards, as
// prideTheme() does.
HalyxTheme plainTheme(const QString& id, const QColor& primary) {
    HalyxTheme theme = starsectorHalyxTheme();
    theme.id = id;
    theme.displayName = id;
    theme.primary = primary;
    theme.secondary = QColor(0x20, 0x40, 0x60);
    theme.rainbowAccent = false;
    return theme;
}

HalyxTheme prideTheme() {
    HalyxTheme theme = plainTheme(QStringLiteral("Pride"), QColor(0xFF, 0x40, 0x80));
    theme.rainbowAccent = true;
    return theme;
}

// The themes are looked up later by the id they carry, so the ids given here are the keys the
// tests may use.
ThemeMap themes() {
    ThemeMap map;
    map.insert(starsectorHalyxTheme());
    map.insert(plainTheme(QStringLiteral("Ocean"), QColor(0x10, 0x80, 0xD6)));
    map.insert(prideTheme());
    return map;
}

// Small, distinct numbers make a colour that fell back to the toolkit easy to recognise in a
// failed comparison.
HalyxColorScheme toolkitScheme() {
    HalyxColorScheme scheme;
    scheme.primary = QColor(1, 2, 3);
    scheme.secondary = QColor(4, 5, 6);
    scheme.tertiary = QColor(7, 8, 9);
    return scheme;
}

// The id must be one that themes() inserts, because the lookup result is dereferenced without a
// check.
ThemeState stateWithActive(const QString& id) {
    const ThemeMap map = themes();
    return ThemeState::of(*map.find(id), map, AppFont::roboto);
}

// Written out by hand, so a new location has to be added here before the loops below cover it.
constexpr GlitterLocation everywhere[] = {GlitterLocation::sidebar, GlitterLocation::toolbar, GlitterLocation::tooltip};

TEST(GlitterAppearanceTest, GlitterFollowsThePrideThemeUnlessTheUserChose) {
    const ThemeState ocean = stateWithActive(QStringLiteral("Ocean"));
    const ThemeState pride = stateWithActive(QStringLiteral("Pride"));
    // Left untouched, enableGlitter is neither true nor false: the active theme decides, and the
    // default locations let all three places through.
    ThemeModifiers modifiers;
    for (const GlitterLocation location : everywhere) {
        EXPECT_FALSE(glitterAppearance(modifiers, location, &ocean, toolkitScheme()).shown);
        EXPECT_TRUE(glitterAppearance(modifiers, location, &pride, toolkitScheme()).shown);
        EXPECT_FALSE(glitterAppearance(modifiers, location, nullptr, toolkitScheme()).shown) << "themes not loaded";
    }
    modifiers.enableGlitter = true;
    EXPECT_TRUE(glitterAppearance(modifiers, GlitterLocation::toolbar, &ocean, toolkitScheme()).shown);
    // An explicit choice needs no theme state, whereas the undecided flag gave false for the same
    // null pointer above.
    EXPECT_TRUE(glitterAppearance(modifiers, GlitterLocation::toolbar, nullptr, toolkitScheme()).shown);
    modifiers.enableGlitter = false;
    EXPECT_FALSE(glitterAppearance(modifiers, GlitterLocation::toolbar, &pride, toolkitScheme()).shown);
}

TEST(GlitterAppearanceTest, OnlyTheChosenLocationsShowIt) {
    const ThemeState ocean = stateWithActive(QStringLiteral("Ocean"));
    ThemeModifiers modifiers;
    modifiers.enableGlitter = true;
    modifiers.glitterLocations = {GlitterLocation::sidebar, GlitterLocation::toolbar};
    EXPECT_TRUE(glitterAppearance(modifiers, GlitterLocation::sidebar, &ocean, toolkitScheme()).shown);
    EXPECT_TRUE(glitterAppearance(modifiers, GlitterLocation::toolbar, &ocean, toolkitScheme()).shown);
    EXPECT_FALSE(glitterAppearance(modifiers, GlitterLocation::tooltip, &ocean, toolkitScheme()).shown);
    // An empty set of locations means nowhere, not "no restriction", even though glitter is still
    // enabled.
    modifiers.glitterLocations.clear();
    for (const GlitterLocation location : everywhere) {
        EXPECT_FALSE(glitterAppearance(modifiers, location, &ocean, toolkitScheme()).shown);
    }
}

TEST(GlitterAppearanceTest, StyleComesFromTheModifiers) {
    const ThemeState ocean = stateWithActive(QStringLiteral("Ocean"));
    ThemeModifiers modifiers;
    modifiers.enableGlitter = true;
    // Going through the enum's members covers a newly added style without a change here.
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) {
        modifiers.backgroundStyle = style;
        EXPECT_EQ(glitterAppearance(modifiers, GlitterLocation::toolbar, &ocean, toolkitScheme()).style, style);
    }
}

TEST(GlitterAppearanceTest, ColoursComeFromTheChosenOrActiveTheme) {
    const ThemeState ocean = stateWithActive(QStringLiteral("Ocean"));
    const ThemeState pride = stateWithActive(QStringLiteral("Pride"));
    // Taken from the state's finished scheme rather than from the theme's own fields, because the
    // scheme is what the resolution has to return.
    const HalyxColorScheme oceanScheme = ocean.themeData.colorScheme;
    const QList<QColor> oceanColors{oceanScheme.primary, oceanScheme.secondary, oceanScheme.tertiary};
    const QList<QColor> toolkitColors{QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9)};
    const QList<QColor> rainbow{QColor(0xFF, 0, 0),    QColor(0xFF, 0x8C, 0),    QColor(0xFF, 0xD7, 0),
                                QColor(0, 0xC8, 0x53), QColor(0x29, 0x79, 0xFF), QColor(0xAA, 0, 0xFF)};

    // A given key goes before the active theme. A key that names no theme falls through to the
    // toolkit's scheme, not to the active theme: "Gone" with Ocean active gives the toolkit's
    // three colours.
    const struct {
        const char* name;
        std::optional<QString> key;
        const ThemeState* state;
        QList<QColor> colors;
        bool rainbow;
    } cases[] = {
        {"active theme", std::nullopt, &ocean, oceanColors, false},
        {"active rainbow theme", std::nullopt, &pride, rainbow, true},
        {"named theme", QStringLiteral("Ocean"), &pride, oceanColors, false},
        {"named rainbow theme over a plain active one", QStringLiteral("Pride"), &ocean, rainbow, true},
        {"unknown theme: the toolkit's scheme", QStringLiteral("Gone"), &ocean, toolkitColors, false},
        {"no themes yet", std::nullopt, nullptr, toolkitColors, false},
        {"no themes yet, key given", QStringLiteral("Pride"), nullptr, toolkitColors, false},
    };
    for (const auto& c : cases) {
        const BackgroundPaintContext context = resolveGlitterColors(c.key, c.state, toolkitScheme());
        EXPECT_EQ(context.colors, c.colors) << c.name;
        EXPECT_EQ(context.isRainbow, c.rainbow) << c.name;
        // Rainbow colours are painted at double intensity, and that holds whether the rainbow
        // theme is active or only named by the key.
        EXPECT_DOUBLE_EQ(context.intensity, c.rainbow ? 2.0 : 1.0) << c.name;
    }
    EXPECT_EQ(glitterRainbowColors(), rainbow);

    // A scheme without a tertiary colour gives the secondary twice.
    HalyxColorScheme twoColors = toolkitScheme();
    // A default-constructed QColor is invalid, which is how the scheme says that it has no
    // tertiary colour. The list still has three entries afterwards.
    twoColors.tertiary = QColor();
    EXPECT_EQ(resolveGlitterColors(std::nullopt, nullptr, twoColors).colors,
              (QList<QColor>{QColor(1, 2, 3), QColor(4, 5, 6), QColor(4, 5, 6)}));

    // Colours of a shown background are those of the resolution.
    ThemeModifiers modifiers;
    modifiers.enableGlitter = true;
    modifiers.glitterThemeKey = QStringLiteral("Pride");
    // The active theme is plain Ocean, so the rainbow can only have come from the key.
    EXPECT_EQ(glitterAppearance(modifiers, GlitterLocation::tooltip, &ocean, toolkitScheme()).colors.colors, rainbow);
}

}  // namespace
