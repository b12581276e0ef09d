/*
 * Checks how the app icon is chosen from the user's override, the theme extension and a colour
 * given by the caller. An explicit choice wins over everything; with the default choice the order
 * is theme image, given colour, theme bands, theme rainbow, and last the plain tinted emblem.
 */
#include "halyx/shell/app_icon_picture.h"

#include <gtest/gtest.h>

namespace {

using Kind = AppIconPicture::Kind;

TEST(AppIconPictureTest, TheUsersChoiceComesBeforeTheTheme) {
    // Two of the three themes also set the rainbow accent beside their own mark, so a case fails
    // if the rainbow is tested too early.
    HalyxThemeExtension themed;
    themed.iconAsset = QStringLiteral("assets/images/theme_icon.png");
    themed.rainbowAccent = true;
    HalyxThemeExtension rainbow;
    rainbow.rainbowAccent = true;
    HalyxThemeExtension bands;
    bands.iconGradient = QStringLiteral("bi");
    bands.rainbowAccent = true;

    const struct {
        const char* name;
        AppIconOverride choice;
        std::optional<HalyxThemeExtension> extension;
        bool colorGiven;
        AppIconPicture expected;
    } cases[] = {
        {"a crest ignores the theme", AppIconOverride::hegemony, themed, false,
         {Kind::crest, QStringLiteral("assets/images/hegemony_crest.png")}},
        {"pride", AppIconOverride::pride, std::nullopt, true, {Kind::rainbowEmblem, {}}},
        {"bi", AppIconOverride::bi, std::nullopt, false, {Kind::triColourEmblem, {}}},
        {"the emblem", AppIconOverride::halyx, rainbow, false, {Kind::tintedEmblem, {}}},
        {"the theme's image", AppIconOverride::defaultIcon, themed, true,
         {Kind::themeImage, QStringLiteral("assets/images/theme_icon.png")}},
        {"the theme's bands", AppIconOverride::defaultIcon, bands, false, {Kind::triColourEmblem, {}}},
        {"the theme's rainbow", AppIconOverride::defaultIcon, rainbow, false, {Kind::rainbowEmblem, {}}},
        {"a given colour beats the rainbow", AppIconOverride::defaultIcon, rainbow, true, {Kind::tintedEmblem, {}}},
        {"a given colour beats the bands", AppIconOverride::defaultIcon, bands, true, {Kind::tintedEmblem, {}}},
        {"no theme extension", AppIconOverride::defaultIcon, std::nullopt, false, {Kind::tintedEmblem, {}}},
    };
    for (const auto& c : cases) {
        // Both fields are compared, so the emblem kinds must also come back without an asset.
        const AppIconPicture picture = appIconPicture(c.choice, c.extension, c.colorGiven);
        EXPECT_EQ(picture.kind, c.expected.kind) << c.name;
        EXPECT_EQ(picture.asset, c.expected.asset) << c.name;
    }
}

TEST(AppIconPictureTest, EveryFactionChoiceHasItsCrest) {
    int crests = 0;
    for (const AppIconOverride choice : enumMembers<AppIconOverride>()) {
        // Choices that are no faction have no crest and are skipped.
        if (const auto asset = crestAsset(choice)) {
            ++crests;
            EXPECT_TRUE(asset->endsWith(QStringLiteral("_crest.png"))) << asset->toStdString();
        }
    }
    // The loop passes over a faction whose crest is missing, so only this count notices it. Adding
    // a faction means raising the number.
    EXPECT_EQ(crests, 12);
}

}  // namespace
