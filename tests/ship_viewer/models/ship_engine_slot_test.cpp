/*
 * Pins down how engine slots and engine styles are read from loosely typed JSON. A slot is refused
 * only when its location cannot be read; other unusable values fall back to a default or count as
 * absent. A slot's styleSpec yields the same EngineStyleSpec that the later tests build directly
 * through fromJson, so their rules for colours, contrails and flags matter to both.
 */
#include "ship_viewer/models/ship_engine_slot.h"

#include <gtest/gtest.h>

namespace {

TEST(ShipEngineSlot, ReadsLocationsLeniently) {
    // Numbers may be text, with or without an "f" suffix. The missing angle and width fall back to
    // 180 and 0.
    const auto engine = ShipEngineSlot::fromRaw(Json::parse(R"({"location": [12, "-3.5f"], "length": "20"})"));
    ASSERT_TRUE(engine.has_value());
    EXPECT_EQ(engine->location, (std::vector<double>{12, -3.5}));
    EXPECT_EQ(engine->angle, 180);
    EXPECT_EQ(engine->length, 20);
    EXPECT_EQ(engine->width, 0);

    // Each of these lacks a location list of two readable numbers, or is no object at all.
    const char* rejected[] = {R"({"location": ["aft", 4]})", R"({"location": "12, 4"})", R"({"angle": 90})",
                              R"([12, 4])", R"("engine")"};
    for (const char* raw : rejected) EXPECT_FALSE(ShipEngineSlot::fromRaw(Json::parse(raw)).has_value()) << raw;
}

TEST(ShipEngineSlot, StyleWordsThatAreNoTextReadAsAbsent) {
    // A wrongly typed style does not hide the styleId beside it, and the spec is kept even though
    // its mode and type are unusable.
    const auto engine = ShipEngineSlot::fromRaw(Json::parse(
        R"({"location": [0, 0], "style": 7, "styleId": "HIGH_TECH", "styleSpec": {"mode": 3, "type": ["SMOKE"]}})"));
    ASSERT_TRUE(engine.has_value());
    EXPECT_FALSE(engine->style.has_value());
    EXPECT_EQ(engine->styleId, "HIGH_TECH");
    ASSERT_TRUE(engine->styleSpec.has_value());
    EXPECT_EQ(engine->styleSpec->contrailMode, ContrailMode::particles);
    EXPECT_FALSE(engine->styleSpec->isSmoke);
}

TEST(EngineStyleSpec, ColoursFromChannelLists) {
    struct Case {
        const char* json;
        std::optional<QColor> colour;
    };
    // Unlike colorFromList, this reader cuts fractions off, so 10.9 becomes 10, and turns an
    // unreadable channel into 0 instead of refusing the list. Clamping to 0..255 and the minimum
    // of three channels still hold.
    const Case cases[] = {
        {"[255, 128, 0]", QColor(255, 128, 0, 255)},
        {"[300, -5, 10.9, 64]", QColor(255, 0, 10, 64)},
        {R"(["12f", "x", 3])", QColor(12, 0, 3, 255)},
        {"[255, 128]", std::nullopt},
        {R"("#ff8000")", std::nullopt},
    };
    for (const Case& c : cases) {
        Json style = Json::object();
        style["engineColor"] = Json::parse(c.json);
        EXPECT_EQ(EngineStyleSpec::fromJson(style).engineColor, c.colour) << c.json;
    }
}

TEST(EngineStyleSpec, ContrailKeysFollowTheMode) {
    // The mode is accepted in lower case and with spaces around it. Both duration keys are present
    // so that the test can tell which one a mode reads.
    const Json quad = Json::parse(R"({"mode": "  quad_strip ", "contrailDuration": 2, "contrailParticleDuration": 9,
        "contrailWidthMult": 1.5, "contrailWidthAddedFractionAtEnd": 0.25})");
    const EngineStyleSpec quadStrip = EngineStyleSpec::fromJson(quad);
    EXPECT_EQ(quadStrip.contrailMode, ContrailMode::quadStrip);
    EXPECT_EQ(quadStrip.contrailDuration, 2);
    EXPECT_EQ(quadStrip.contrailWidthMult, 1.5);
    EXPECT_EQ(quadStrip.contrailEndScale, 0.25);

    // The same JSON without a mode is read as particles: the duration now comes from
    // contrailParticleDuration, 9 instead of 2, and the two width keys are ignored in favour of 0
    // and 0.5.
    Json withoutMode = quad;
    withoutMode.erase("mode");
    const EngineStyleSpec particles = EngineStyleSpec::fromJson(withoutMode);
    EXPECT_EQ(particles.contrailMode, ContrailMode::particles);
    EXPECT_EQ(particles.contrailDuration, 9);
    EXPECT_EQ(particles.contrailWidthMult, 0);
    EXPECT_EQ(particles.contrailEndScale, 0.5);
    EXPECT_EQ(particles.contrailSpawnDistMult, 0.7);
    EXPECT_EQ(EngineStyleSpec::fromJson(Json::parse(R"({"mode": "none"})")).contrailMode, ContrailMode::none);
    EXPECT_EQ(toString(ContrailMode::quadStrip), "ContrailMode.quadStrip");
}

TEST(EngineStyleSpec, NumbersPathsAndFlags) {
    EXPECT_EQ(EngineStyleSpec::fromJson(Json::parse(R"({"glowSizeMult": "1.5f"})")).glowSizeMult, 1.5);
    // Text that is no number gives the default of 1.0.
    EXPECT_EQ(EngineStyleSpec::fromJson(Json::parse(R"({"glowSizeMult": "big"})")).glowSizeMult, 1.0);
    // Paths are trimmed, and a blank one counts as absent. The flag needs a real JSON boolean, so
    // the text "true" leaves omegaMode off.
    const EngineStyleSpec style = EngineStyleSpec::fromJson(Json::parse(
        R"({"glowSprite": " graphics/fx/glow.png ", "glowOutline": "  ", "omegaMode": "true", "type": " smoke"})"));
    EXPECT_EQ(style.glowSprite, "graphics/fx/glow.png");
    EXPECT_FALSE(style.glowOutline.has_value());
    EXPECT_FALSE(style.omegaMode);
    EXPECT_TRUE(style.isSmoke);
    EXPECT_TRUE(EngineStyleSpec::fromJson(Json::parse(R"({"omegaMode": true})")).omegaMode);
}

}  // namespace
