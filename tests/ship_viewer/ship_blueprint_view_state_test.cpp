/*
 * Checks the viewer's toggles and background choice on their way from JSON into the state and
 * back, and then the lookups behind the background menu. Reading is tested case by case against
 * expected states, writing by a round trip and against the settings' own default. The background
 * tests walk the enum and count images and colours, and the menu test builds on those counts, with
 * a lambda standing in for the search of the game folder.
 */
#include "ship_viewer/ship_blueprint_view_state.h"

#include "halyx/settings/settings.h"

#include <gtest/gtest.h>

TEST(ShipBlueprintViewState, MissingOrUnknownValuesTakeTheirDefaults) {
    const struct {
        const char* json;
        ShipBlueprintViewState expected;
    } cases[] = {
        {R"({})", ShipBlueprintViewState{}},
        {R"({"background": "nebula"})", ShipBlueprintViewState{}},
        {R"({"background": 3})", ShipBlueprintViewState{}},
        {R"({"showBounds": true, "showShield": false, "background": "galatia"})",
         ShipBlueprintViewState{
             .showBounds = true, .showShield = false, .background = ShipBlueprintBackground::galatia}},
        // A value that is no flag keeps that toggle's default and nothing else is lost.
        {R"({"showArcs": "sometimes", "animateEngines": false})", ShipBlueprintViewState{.animateEngines = false}},
        {R"([1, 2])", ShipBlueprintViewState{}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ShipBlueprintViewState::fromJson(Json::parse(entry.json)), entry.expected) << entry.json;
    }
    // The cases above compare with a default-constructed state, so a changed default would pass
    // there; the values are spelled out here to catch it.
    const ShipBlueprintViewState defaults;
    EXPECT_FALSE(defaults.showBounds);
    EXPECT_TRUE(defaults.showModules && defaults.showMounts && defaults.showArcs && defaults.showWeapons &&
                defaults.showDecorativeWeapons && defaults.showEngineGlow && defaults.showShield &&
                defaults.animateShields && defaults.animateEngines);
    EXPECT_EQ(defaults.background, ShipBlueprintBackground::background2);
}

TEST(ShipBlueprintViewState, WritesEveryFieldByNameAndMatchesTheSettingsDefault) {
    const ShipBlueprintViewState changed{.showModules = false, .background = ShipBlueprintBackground::hyperspaceCool};
    const Json written = toJson(changed);
    // Ten toggles and the background make eleven keys, so a field that is added has to be counted
    // here too.
    EXPECT_EQ(written.size(), 11u);
    EXPECT_EQ(written["background"], "hyperspaceCool");
    EXPECT_EQ(written["showModules"], false);
    EXPECT_EQ(ShipBlueprintViewState::fromJson(written), changed);
    EXPECT_EQ(toJson(ShipBlueprintViewState{}), settings_defaults::shipBlueprintViewState());
}

TEST(ShipBlueprintViewState, EachBackgroundIsAnImageAColourOrTransparent) {
    int images = 0;
    int colours = 0;
    for (const ShipBlueprintBackground background : enumMembers<ShipBlueprintBackground>()) {
        const bool image = backgroundImagePath(background).has_value();
        const bool colour = backgroundColor(background).has_value();
        EXPECT_FALSE(image && colour) << enumText(background).toStdString();
        EXPECT_FALSE(backgroundLabel(background).isEmpty());
        // A bool adds 0 or 1, so these sums count the members that have an image or a colour.
        images += image;
        colours += colour;
        if (!image && !colour) {
            EXPECT_EQ(background, ShipBlueprintBackground::transparent);
        }
    }
    EXPECT_EQ(images, 9);
    EXPECT_EQ(colours, 6);
    // The number is read as alpha, red, green, blue: FF is opaque, then 0D, 2B and 45.
    EXPECT_EQ(backgroundColor(ShipBlueprintBackground::darkBlue), QColor::fromRgba(0xFF0D2B45));
    EXPECT_EQ(backgroundImagePath(ShipBlueprintBackground::galatia),
              QStringLiteral("graphics/backgrounds/background_galatia.jpg"));
    EXPECT_EQ(backgroundLabel(ShipBlueprintBackground::hyperspaceCool), QStringLiteral("Hyperspace (cool)"));
}

TEST(ShipBlueprintViewState, TheMenuOffersTheColoursAndTheImagesTheGameHas) {
    const QList<BlueprintBackgroundOption> withoutImages = availableBackgrounds([](const QString&) {
        return std::optional<QString>();
    });
    // With no image found, the six colours and transparent remain, which makes seven.
    ASSERT_EQ(withoutImages.size(), 7);
    EXPECT_EQ(withoutImages.first().option, ShipBlueprintBackground::transparent);
    EXPECT_EQ(withoutImages.last().option, ShipBlueprintBackground::darkRed);
    for (const BlueprintBackgroundOption& option : withoutImages) EXPECT_FALSE(option.file);

    const QList<BlueprintBackgroundOption> some = availableBackgrounds([](const QString& path) -> std::optional<QString> {
        if (path.endsWith(QLatin1String("background4.jpg")) || path.endsWith(QLatin1String("hyperspace1.jpg"))) {
            return QStringLiteral("/game/") + path;
        }
        return std::nullopt;
    });
    // Seven options without a file plus the two images that the lambda finds.
    ASSERT_EQ(some.size(), 9);
    // Images follow the options without a file, so they start at index 7, and each carries the
    // path the lambda returned, not the relative one it was asked for.
    EXPECT_EQ(some[7], (BlueprintBackgroundOption{QStringLiteral("/game/graphics/backgrounds/background4.jpg"),
                                                  ShipBlueprintBackground::background4}));
    EXPECT_EQ(some[8].option, ShipBlueprintBackground::hyperspace);
}
