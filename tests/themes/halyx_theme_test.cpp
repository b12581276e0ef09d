/*
 * Follows theme colours from hexadecimal text to the blended theme extension. The first tests fix
 * which texts parse and how a colour is written back; the next read whole themes from JSON and
 * check that a failure names the member at fault. The fallback theme then serves as the base for
 * extensions, which are built for a brightness, blended with one another and measured for
 * contrast.
 */
#include "themes/halyx_theme.h"
#include "themes/halyx_theme_extension.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ThemeColorTest, HexFormsOfOneColourParseAlike) {
    const QColor expected(0x10, 0x80, 0xD6);
    // Blanks around the text and after the hash sign are dropped, as are repeated hash signs. Of
    // eight digits the first two are ignored: "801080D6" does not become half transparent but
    // gives the same opaque colour.
    for (const char* text : {"#1080D6", "1080D6", "1080d6", "  1080d6\t", " #1080D6 ", "# 1080D6", "FF1080D6",
                             "801080D6", "#001080D6", "##1080d6"}) {
        const QColor color = parseThemeColor(QString::fromLatin1(text));
        EXPECT_EQ(color, expected) << text;
        EXPECT_EQ(color.alpha(), 255) << text;
    }
}

TEST(ThemeColorTest, TextThatIsNotHexadecimalFails) {
    // A blank between digits fails, although one after the hash sign passes. Prefixes such as "0x"
    // and colour names are not understood, and a text without digits is an error rather than
    // black.
    for (const char* text : {"#10G0D6", "", "#", "   ", "10 80 D6", "0x1080D6", "red"}) {
        EXPECT_THROW(parseThemeColor(QString::fromLatin1(text)), ThemeColorFormatException) << '"' << text << '"';
    }
    try {
        parseThemeColor(QStringLiteral("#12345Z"));
        FAIL();
    } catch (const ThemeColorFormatException& error) {
        // The message quotes the text as it was given, hash sign included.
        EXPECT_TRUE(error.message().contains(QStringLiteral("#12345Z"))) << error.message().toStdString();
    }
}

TEST(ThemeColorTest, ShortCodesKeepTheirValue) {
    // Short codes are read as a plain number whose lowest byte is blue, so "FF" is 0x0000FF. They
    // are not widened digit by digit as in CSS.
    EXPECT_EQ(parseThemeColor(QStringLiteral("FF")), QColor(0, 0, 0xFF));
    EXPECT_EQ(parseThemeColor(QStringLiteral("#0")), QColor(0, 0, 0));
    // An absent text gives an absent colour; only a text that is present can fail.
    EXPECT_EQ(parseThemeColor(std::optional<QString>()), std::nullopt);
}

TEST(ThemeColorTest, HexTextIsSixUpperCaseDigitsWithoutAlpha) {
    // The alpha of 0x40 is dropped without a trace, so writing and parsing again gives an opaque
    // colour.
    EXPECT_EQ(themeColorHex(QColor(0x10, 0x80, 0xD6, 0x40)), QStringLiteral("#1080D6"));
    EXPECT_EQ(themeColorHex(QColor(0, 0, 0)), QStringLiteral("#000000"));
}

TEST(HalyxThemeTest, FromHexCodesParsesEachColourAndKeepsTexts) {
    Json codes = Json::object();
    codes["id"] = "x";
    codes["displayName"] = "X";
    codes["isDark"] = false;
    codes["primary"] = "#112233";
    codes["surfaceContainer"] = "445566";
    codes["onError"] = "ff778899";
    // Kept as text although its neighbours are colours; parsed as hexadecimal it would fail on the
    // "i".
    codes["iconGradient"] = "bi";
    codes["neutralSeed"] = "#9E9E9E";
    const HalyxTheme theme = HalyxTheme::fromHexCodes(codes);
    EXPECT_EQ(theme.id, QStringLiteral("x"));
    EXPECT_FALSE(theme.isDark);
    EXPECT_EQ(theme.primary, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(theme.surfaceContainer, QColor(0x44, 0x55, 0x66));
    EXPECT_EQ(theme.onError, QColor(0x77, 0x88, 0x99));
    // Optional colours that the object does not mention stay unset instead of getting a default.
    EXPECT_EQ(theme.secondary, std::nullopt);
    EXPECT_EQ(theme.iconGradient, QStringLiteral("bi"));
    EXPECT_EQ(theme.neutralSeed, QColor(0x9E, 0x9E, 0x9E));
    EXPECT_FALSE(theme.isUserTheme);

    // One bad optional colour fails the whole theme; it is not skipped as if it were missing.
    codes["secondary"] = "#GG0000";
    EXPECT_THROW(HalyxTheme::fromHexCodes(codes), ThemeColorFormatException);
}

TEST(HalyxThemeTest, FromHexCodesChecksEveryMemberKindBeforeAnyColour) {
    using Problem = ThemeMemberException::Problem;
    // The last two cases also hold the unreadable colour "#10101G", yet the report names the
    // member of the wrong kind. This shows that all kinds are checked before a colour is parsed. A
    // null counts as missing, not as a wrong kind.
    const struct {
        const char* codes;
        const char* member;
        Problem problem;
        const char* message;
    } cases[] = {
        {R"({"secondary": "#000000"})", "primary", Problem::missing, "\"primary\" is missing."},
        {R"({"primary": null})", "primary", Problem::missing, "\"primary\" is missing."},
        {R"({"primary": 1080})", "primary", Problem::notColorText, "\"primary\" is not a text."},
        {R"({"primary": "#10101G", "isDark": "yes"})", "isDark", Problem::notBoolean, "\"isDark\" is not true or false."},
        {R"({"primary": "#10101G", "neutralSeed": "#000000", "fontFamily": 3})", "fontFamily", Problem::notText,
         "\"fontFamily\" is not a text."},
    };
    for (const auto& c : cases) {
        try {
            HalyxTheme::fromHexCodes(Json::parse(c.codes));
            // Unlike FAIL, this lets the loop go on to the remaining cases.
            ADD_FAILURE() << c.codes;
        } catch (const ThemeMemberException& error) {
            EXPECT_EQ(error.member(), QString::fromLatin1(c.member)) << c.codes;
            EXPECT_EQ(error.problem(), c.problem) << c.codes;
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message)) << c.codes;
        }
    }
    try {
        HalyxTheme::fromHexCodes(Json::parse(R"({"primary": "#101010", "surface": " #10101G "})"));
        ADD_FAILURE();
    } catch (const ThemeMemberColorException& error) {
        EXPECT_EQ(error.member(), QStringLiteral("surface"));
        // The text is reported with its blanks, as it stands in the theme, so it can be found
        // there.
        EXPECT_EQ(error.text(), QStringLiteral(" #10101G "));
    }
}

TEST(HalyxThemeTest, FallbackThemeAndTextForm) {
    const HalyxTheme& theme = starsectorHalyxTheme();
    EXPECT_EQ(theme.id, QStringLiteral("StarsectorHalyxTheme"));
    EXPECT_EQ(theme.displayName, QStringLiteral("Starsector"));
    EXPECT_TRUE(theme.isDark);
    EXPECT_EQ(theme.primary, QColor(0x49, 0xFC, 0xFF));
    EXPECT_EQ(theme.secondary, QColor(0x3B, 0xCB, 0xE8));
    EXPECT_EQ(theme.surface, QColor(0x0E, 0x16, 0x2B));
    EXPECT_EQ(theme.surfaceContainer, QColor(0x20, 0x29, 0x41));
    EXPECT_EQ(theme.onSurface, std::nullopt);
    EXPECT_FALSE(theme.rainbowAccent);

    const QString text = toString(theme);
    // Colours are written as alpha, red, green and blue in lower case, and unset ones as null.
    // Only the beginning and the end are compared, so members in between may change, but the two
    // seeds must stay last.
    EXPECT_TRUE(text.startsWith(QStringLiteral("HalyxTheme{id: StarsectorHalyxTheme, displayName: Starsector, "
                                               "isDark: true, primary: Color(0xff49fcff), secondary: Color(0xff3bcbe8)")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("infoSeed: null, neutralSeed: null}"))) << text.toStdString();
}

// The name is derived from the icon, so two extensions with different icons differ in both texts.
// Everything not set here is the same in each, since they share one theme and brightness.
HalyxThemeExtension extensionWith(const QString& icon, bool rainbow, const QColor& success) {
    HalyxThemeExtension extension = HalyxThemeExtension::build(starsectorHalyxTheme(), Brightness::dark);
    extension.iconAsset = icon;
    extension.appNameOverride = icon + QStringLiteral(" name");
    extension.rainbowAccent = rainbow;
    extension.success = success;
    return extension;
}

TEST(HalyxThemeExtensionTest, BlendTakesTheOthersTextsFromHalfWayAndBlendsColours) {
    const HalyxThemeExtension a = extensionWith(QStringLiteral("a.png"), false, QColor(0, 0, 0));
    const HalyxThemeExtension b = extensionWith(QStringLiteral("b.png"), true, QColor(200, 100, 50));

    // Just below the middle: texts and the flag still come from the first extension, while the
    // colours have already moved.
    const HalyxThemeExtension early = a.lerp(b, 0.49);
    EXPECT_EQ(early.iconAsset, QStringLiteral("a.png"));
    EXPECT_EQ(early.appNameOverride, QStringLiteral("a.png name"));
    EXPECT_FALSE(early.rainbowAccent);
    EXPECT_EQ(early.success, QColor(98, 49, 25));  // 200*0.49 = 98, 100*0.49 = 49, 50*0.49 = 24.5 -> 25

    const HalyxThemeExtension half = a.lerp(b, 0.5);
    EXPECT_EQ(half.iconAsset, QStringLiteral("b.png"));
    EXPECT_EQ(half.appNameOverride, QStringLiteral("b.png name"));
    EXPECT_TRUE(half.rainbowAccent);
    EXPECT_EQ(half.success, QColor(100, 50, 25));

    // At both ends the result must equal the input in every compared field, so rounding may not
    // shift a colour there.
    EXPECT_EQ(a.lerp(b, 0.0), a);
    EXPECT_EQ(a.lerp(b, 1.0), b);
    // Without a partner there is nothing to blend with, and the first extension comes back
    // whatever the position.
    EXPECT_EQ(a.lerp(std::nullopt, 0.7), a);
    // Ordered comparisons with NaN are false, so the way the half-way check is written decides
    // which side wins. This pins it to the other's texts.
    EXPECT_EQ(a.lerp(b, std::numeric_limits<double>::quiet_NaN()).iconAsset, QStringLiteral("b.png"));
}

TEST(HalyxThemeExtensionTest, BlendingOvershootStaysInRange) {
    // Positions outside 0 to 1 extrapolate, then each channel is clamped: 200 × 1.5 = 300 becomes
    // 255, while 10 × 1.5 = 15 fits.
    EXPECT_EQ(lerpColor(QColor(0, 0, 0), QColor(200, 255, 10), 1.5), QColor(255, 255, 15));
    // Here 100 + 100 × -2 = -100 is raised to 0.
    EXPECT_EQ(lerpColor(QColor(100, 100, 100), QColor(200, 200, 200), -2.0), QColor(0, 0, 0));
    // Alpha is blended like the other channels, and 127.5 is rounded up to 128.
    EXPECT_EQ(lerpColor(QColor(0, 0, 0, 0), QColor(0, 0, 0, 255), 0.5).alpha(), 128);
}

// The known points of the ratio: black on white is 21:1, either way round; a colour on itself 1:1;
// the grey #777777 on white 4.48:1.
TEST(HalyxThemeExtensionTest, ContrastRatioGoesByRelativeLuminance) {
    // White has luminance 1 and black 0, and 0.05 is added to each: 1.05 / 0.05 = 21. The lighter
    // colour is always the one divided, so the order of the arguments does not matter.
    EXPECT_NEAR(contrastRatio(QColor(Qt::black), QColor(Qt::white)), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(Qt::white), QColor(Qt::black)), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x33, 0x66, 0x99), QColor(0x33, 0x66, 0x99)), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), QColor(Qt::white)), 4.48, 0.01);
}

TEST(HalyxThemeExtensionTest, BuildCopiesTheThemesFlagsAndTexts) {
    HalyxTheme theme = starsectorHalyxTheme();
    theme.rainbowAccent = true;
    theme.iconAsset = QStringLiteral("assets/images/x.png");
    theme.iconGradient = QStringLiteral("bi");
    theme.appNameOverride = QStringLiteral("Gay Space Mod Manager");
    // The theme itself is dark, but the brightness passed here is what selects the tones, as the
    // success group below confirms.
    const HalyxThemeExtension extension = HalyxThemeExtension::build(theme, Brightness::light);
    EXPECT_TRUE(extension.rainbowAccent);
    EXPECT_EQ(extension.iconAsset, theme.iconAsset);
    EXPECT_EQ(extension.iconGradient, theme.iconGradient);
    EXPECT_EQ(extension.appNameOverride, theme.appNameOverride);
    EXPECT_EQ(extension.successGroup(),
              generateFromTonalPalette(DefaultSemanticSeeds::success(), Brightness::light));
}

TEST(HalyxThemeTest, SharedShadow) {
    // Takes neither theme nor brightness, so one set of values serves light and dark alike. An
    // alpha of 128 out of 255 is about half opaque.
    const HalyxBoxShadow shadow = HalyxThemeConstants::boxShadow();
    EXPECT_EQ(shadow.color, QColor(0, 0, 0, 128));
    EXPECT_EQ(shadow.spreadRadius, 4);
    EXPECT_EQ(shadow.blurRadius, 7);
    EXPECT_EQ(shadow.offsetX, 0);
    EXPECT_EQ(shadow.offsetY, 3);
}

}  // namespace
