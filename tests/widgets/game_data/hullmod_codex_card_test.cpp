/*
 * Builds hull mod cards with buildHullmodContent and checks what they show, by collecting the
 * texts of the finished widget and looking up its sprite label by name. One hull mod is parsed
 * from the VIC fixture; the other is made from a two-field JSON, so that absent figures can be
 * checked. The language test builds the fixture's card again while the application language is
 * Chinese.
 */
#include "widgets/game_data/hullmod_codex_card.h"

#include "hullmod_viewer/hullmods_manager.h"
#include "support/test_support.h"
#include "widgets/game_data/game_data_card_test_support.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

class HullmodCodexCardTest : public TempFolderTest {
protected:
    // The VIC hull mod of that id, read from the fixture as the list reads it.
    static Hullmod vicHullmod(const QString& id) {
        ModVariant vic;
        vic.modInfo.id = QStringLiteral("vic");
        vic.modInfo.name = QStringLiteral("VIC");
        const QString folder = fixturePath(QStringLiteral("mods/VIC"));
        ParseRecorder recorder(folder);
        for (const Hullmod& hullmod : parseHullmodsCsv(folder, vic, QStringLiteral("VIC"), recorder).hullmods) {
            if (hullmod.id == id) return hullmod;
        }
        // ADD_FAILURE records the failure without leaving the function, so a value must still be
        // returned; the ASSERT macros cannot be used where a Hullmod is returned.
        ADD_FAILURE() << "no hull mod " << id.toStdString();
        return Hullmod::fromMap(Json::parse(R"({"id": "missing"})"));
    }
};

}  // namespace

TEST_F(HullmodCodexCardTest, ShowsTheCostsTagsModAndIconOfARealHullmod) {
    const Hullmod laidlaw = vicHullmod(QStringLiteral("vic_dynamicshields"));
    // Twice as wide as high, so that a kept shape can be told from a squashed one: 40 / 64 = 0.625
    // and 32 * 0.625 = 20.
    QImage icon(64, 32, QImage::Format_ARGB32);
    icon.fill(Qt::cyan);
    const QString iconPath = path(QStringLiteral("extended_shields.png"));
    ASSERT_TRUE(icon.save(iconPath));
    const DescriptionEntry game{QStringLiteral("vic_dynamicshields"), QStringLiteral("The game's own text."),
                                std::nullopt, std::nullopt};

    const std::unique_ptr<QWidget> card(buildHullmodContent(gameDataCardTestTheme(), laidlaw, game, iconPath));
    const QStringList texts = gameDataCardTexts(*card);
    EXPECT_TRUE(texts.contains(QStringLiteral("Laidlaw Tech"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Volkov Industries")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Tags: Shields")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Mod: VIC")));
    for (const char* cost : {"OP cost (Frigate)", "OP cost (Destroyer)", "OP cost (Cruiser)", "OP cost (Capital)"}) {
        EXPECT_TRUE(texts.contains(QLatin1String(cost))) << cost;
    }
    // Only labels reading exactly "0" are counted, one for each of the four hull sizes.
    EXPECT_EQ(texts.count(QStringLiteral("0")), 4);
    const auto* sprite = card->findChild<QLabel*>(QStringLiteral("gameDataSprite"));
    ASSERT_NE(sprite, nullptr);
    // Decoded off the UI thread.
    ASSERT_TRUE(runUntil([&] { return !sprite->pixmap().isNull(); }));
    // Scaled down to fit 40 by 40, keeping its shape.
    EXPECT_EQ(sprite->pixmap().size(), QSize(40, 20));
    // Joined first, because contains() on the list needs a whole label to match, while the
    // description may be part of a longer one.
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("The game's own text.")));
}

TEST_F(HullmodCodexCardTest, AHullmodWithoutFiguresStillShowsItsCostRowAndNoModLine) {
    // Only the capital cost is given, so the other sizes must get no row at all.
    Hullmod bare = Hullmod::fromMap(Json::parse(R"({"id": "bare_mod", "cost_capital": 10})"));
    bare.setModVariant(std::nullopt);
    std::unique_ptr<QWidget> card(buildHullmodContent(gameDataCardTestTheme(), bare, std::nullopt, std::nullopt));
    QStringList texts = gameDataCardTexts(*card);
    EXPECT_TRUE(texts.contains(QStringLiteral("bare_mod")));
    EXPECT_TRUE(texts.contains(QStringLiteral("OP cost (Capital)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("10")));
    EXPECT_FALSE(texts.contains(QStringLiteral("OP cost (Frigate)")));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("gameDataSprite")), nullptr);
    for (const QString& text : texts) EXPECT_FALSE(text.startsWith(QStringLiteral("Mod: "))) << text.toStdString();

    bare.costCapital.reset();
    // reset() deletes the first card; texts held copies of its strings and is filled anew from the
    // second.
    card.reset(buildHullmodContent(gameDataCardTestTheme(), bare, std::nullopt, std::nullopt));
    texts = gameDataCardTexts(*card);
    EXPECT_TRUE(texts.contains(QStringLiteral("OP cost")));
    EXPECT_TRUE(texts.contains(QStringLiteral("-")));
}

TEST_F(HullmodCodexCardTest, TheChineseLinesUseFullWidthColons) {
    // Must stand before the card is built, as the labels take their language then.
    const ScopedAppLanguage chinese(QLocale::Chinese);
    const std::unique_ptr<QWidget> card(buildHullmodContent(
        gameDataCardTestTheme(), vicHullmod(QStringLiteral("vic_dynamicshields")), std::nullopt, std::nullopt));
    const QStringList texts = gameDataCardTexts(*card);
    EXPECT_TRUE(texts.contains(QStringLiteral("Mod：VIC"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("标签：Shields")));
    EXPECT_TRUE(texts.contains(QStringLiteral("OP 消耗（护卫舰）")));
}
