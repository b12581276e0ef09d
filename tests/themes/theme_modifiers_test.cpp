/*
 * Checks how the theme modifiers are read from JSON, written back and shown as text. The central
 * rule is that a bad value costs only its own member: that member takes its default and the rest
 * are read as usual, so reading does not fail as a whole. Enum members are stored under their
 * exact names, which makes the names part of the file format. The remaining tests cover when motes
 * are shown, the translated labels of the background styles and the text form.
 */
#include "themes/theme_modifiers.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace {

// Json::parse throws on malformed text, so the cases below are all well-formed JSON whose values
// may be wrong.
ThemeModifiers decode(const char* text) { return themeModifiersFromJson(Json::parse(text)); }

TEST(ThemeModifiersTest, EmptyObjectIsAllDefaults) {
    const ThemeModifiers modifiers = decode("{}");
    EXPECT_EQ(modifiers.appIconOverride, AppIconOverride::defaultIcon);
    EXPECT_EQ(modifiers.appNameOverride, AppNameOverride::defaultName);
    EXPECT_EQ(modifiers.launchButtonOverride, LaunchButtonOverride::defaultStyle);
    EXPECT_EQ(modifiers.enableGlitter, std::nullopt);
    EXPECT_EQ(modifiers.glitterLocations,
              (QList<GlitterLocation>{GlitterLocation::sidebar, GlitterLocation::toolbar, GlitterLocation::tooltip}));
    EXPECT_EQ(modifiers.glitterThemeKey, std::nullopt);
    EXPECT_EQ(modifiers.backgroundStyle, BackgroundStyle::motes);
    EXPECT_EQ(modifiers.font, AppFont::roboto);
    EXPECT_EQ(modifiers, ThemeModifiers{});
    // Settings without modifiers, or with something that is not an object in their place, read
    // like an empty object.
    EXPECT_EQ(themeModifiersFromJson(Json(nullptr)), ThemeModifiers{});
    EXPECT_EQ(themeModifiersFromJson(Json::array()), ThemeModifiers{});
}

TEST(ThemeModifiersTest, UnknownOrMistypedValuesFallBackOneByOne) {
    const struct {
        const char* json;
        // Each expected value starts from the defaults and sets only the members that should
        // survive, so the comparison also covers the members that a case does not mention.
        ThemeModifiers expected;
    } cases[] = {
        {R"({"font": "papyrus", "backgroundStyle": "aurora"})", [] {
             ThemeModifiers m;
             m.backgroundStyle = BackgroundStyle::aurora;
             return m;
         }()},
        {R"({"backgroundStyle": "snow", "font": "inter"})", [] {
             ThemeModifiers m;
             m.font = AppFont::inter;
             return m;
         }()},
        {R"({"appIconOverride": "Pride", "appNameOverride": 3, "launchButtonOverride": "pride"})", [] {
             // The capital letter in "Pride" and the number both lead to defaults; "pride" in
             // lower case is accepted.
             ThemeModifiers m;
             m.launchButtonOverride = LaunchButtonOverride::pride;
             return m;
         }()},
        {R"({"font": null, "enableGlitter": "yes", "glitterThemeKey": 5, "appIconOverride": "halyx"})", [] {
             // A wrong type for an optional member gives absent: "yes" is not taken as true, and 5
             // does not become a key.
             ThemeModifiers m;
             m.appIconOverride = AppIconOverride::halyx;
             return m;
         }()},
        {R"({"glitterLocations": ["tooltip", "footer", 4], "enableGlitter": false})", [] {
             ThemeModifiers m;
             // Bad list entries are not dropped, each turns into sidebar: "footer" and 4 give two
             // of them, so the list keeps its length of three.
             m.glitterLocations = {GlitterLocation::tooltip, GlitterLocation::sidebar, GlitterLocation::sidebar};
             m.enableGlitter = false;
             return m;
         }()},
        {R"({"glitterLocations": "toolbar", "glitterThemeKey": "user:mine"})", [] {
             // A text where a list is expected gives the default list, even though "toolbar" is a
             // valid location name.
             ThemeModifiers m;
             m.glitterThemeKey = QStringLiteral("user:mine");
             return m;
         }()},
        {R"({"glitterLocations": [], "font": "system"})", [] {
             ThemeModifiers m;
             // An empty list is a valid choice and stays empty; it is not replaced by the three
             // default locations.
             m.glitterLocations = {};
             m.font = AppFont::system;
             return m;
         }()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.json), c.expected) << c.json << "\n" << toString(decode(c.json)).toStdString();
    }
}

TEST(ThemeModifiersTest, JsonFormWritesEveryMemberByNameAndReadsBack) {
    ThemeModifiers modifiers;
    // Compares the whole text, so the order of the members counts too. Absent optional members are
    // written as null and not left out.
    EXPECT_EQ(toJson(modifiers).dump(),
              R"({"appIconOverride":"defaultIcon","appNameOverride":"defaultName","launchButtonOverride":"defaultStyle",)"
              R"("enableGlitter":null,"glitterLocations":["sidebar","toolbar","tooltip"],"glitterThemeKey":null,)"
              R"("backgroundStyle":"motes","font":"roboto"})");

    // All eight members are moved off their defaults, so one that is lost on the way out or back
    // in would show as a difference.
    modifiers.appIconOverride = AppIconOverride::knightsOfLudd;
    modifiers.appNameOverride = AppNameOverride::halyx;
    modifiers.launchButtonOverride = LaunchButtonOverride::pride;
    modifiers.enableGlitter = true;
    modifiers.glitterLocations = {GlitterLocation::toolbar};
    modifiers.glitterThemeKey = QStringLiteral("Pride");
    modifiers.backgroundStyle = BackgroundStyle::circuitry;
    modifiers.font = AppFont::comicSans;
    const Json json = toJson(modifiers);
    EXPECT_EQ(json["appIconOverride"], "knightsOfLudd");
    EXPECT_EQ(json["font"], "comicSans");
    EXPECT_EQ(themeModifiersFromJson(json), modifiers);
    // The second round goes through real text, which also proves that the values survive being
    // written to a file.
    EXPECT_EQ(themeModifiersFromJson(Json::parse(json.dump())), modifiers);
}

// If a name did not lead back to its member, a stored choice would silently turn into the default
// at the next read.
TEST(ThemeModifiersTest, EveryMemberNameReadsBackAsItself) {
    for (const AppIconOverride m : enumMembers<AppIconOverride>()) EXPECT_EQ(enumFromName<AppIconOverride>(enumName(m)), m);
    for (const AppNameOverride m : enumMembers<AppNameOverride>()) EXPECT_EQ(enumFromName<AppNameOverride>(enumName(m)), m);
    for (const BackgroundStyle m : enumMembers<BackgroundStyle>()) EXPECT_EQ(enumFromName<BackgroundStyle>(enumName(m)), m);
    for (const AppFont m : enumMembers<AppFont>()) EXPECT_EQ(enumFromName<AppFont>(enumName(m)), m);
    // The fixed counts make this test fail when a member is added or removed, a reminder that
    // stored names are affected.
    EXPECT_EQ(enumMembers<AppIconOverride>().size(), 16u);
    EXPECT_EQ(enumMembers<AppNameOverride>().size(), 12u);
    EXPECT_EQ(enumName(AppIconOverride::halyx), QStringLiteral("halyx"));
    EXPECT_EQ(enumName(AppNameOverride::halyx), QStringLiteral("halyx"));
    EXPECT_EQ(enumFromName<AppFont>(QStringLiteral("Roboto")), AppFont::roboto);
    // Names are matched with their case: "SYSTEM" gives the default Roboto, not the system font.
    EXPECT_EQ(enumFromName<AppFont>(QStringLiteral("SYSTEM")), AppFont::roboto);
}

// A stored true or false decides whatever the theme is. Without one the theme's id decides:
// "Pride" turns motes on, while "pride" does not.
TEST(ThemeModifiersTest, MotesFollowTheThemeUnlessSet) {
    const struct {
        std::optional<bool> enableGlitter;
        const char* themeId;
        bool expected;
    } cases[] = {
        {std::nullopt, "Pride", true},  {std::nullopt, "pride", false}, {std::nullopt, "StarsectorHalyxTheme", false},
        {false, "Pride", false},        {true, "Daybreak", true},       {std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        ThemeModifiers modifiers;
        modifiers.enableGlitter = c.enableGlitter;
        EXPECT_EQ(modifiers.motesEnabled(QString::fromLatin1(c.themeId)), c.expected) << c.themeId;
    }
}

TEST(ThemeModifiersTest, BackgroundStyleLabels) {
    AppLocalizationsSync::resetForTests();
    SyncAppLocalizationsDelegate::load(QLocale(QLocale::English));
    // The labels are collected in the order of the enum, so this fixes both the texts and their
    // order.
    QStringList labels;
    for (const BackgroundStyle style : enumMembers<BackgroundStyle>()) labels.append(label(style));
    EXPECT_EQ(labels, (QStringList{"Motes", "Starfield", "Nebula", "Constellation", "Embers", "Aurora", "Rain", "Radar",
                                   "Circuitry"}));
    // The label is looked up when it is asked for, so a change of language takes effect without a
    // restart.
    SyncAppLocalizationsDelegate::load(QLocale(QLocale::Chinese));
    EXPECT_EQ(label(BackgroundStyle::nebula), QStringLiteral("星云"));
    AppLocalizationsSync::resetForTests();
}

// Enum values appear with their type in front, and absent values as null, unlike the bare names of
// the JSON form.
TEST(ThemeModifiersTest, TextForm) {
    EXPECT_EQ(toString(ThemeModifiers{}),
              QStringLiteral("ThemeModifiers(appIconOverride: AppIconOverride.defaultIcon, appNameOverride: "
                             "AppNameOverride.defaultName, launchButtonOverride: LaunchButtonOverride.defaultStyle, "
                             "enableGlitter: null, glitterLocations: [GlitterLocation.sidebar, GlitterLocation.toolbar, "
                             "GlitterLocation.tooltip], glitterThemeKey: null, backgroundStyle: BackgroundStyle.motes, "
                             "font: AppFont.roboto)"));
}

}  // namespace
