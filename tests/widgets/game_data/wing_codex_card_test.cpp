/*
 * Checks a wing card through the texts it displays and, in one test, through a click on its hull
 * link. A wing is parsed from JSON, given its hull id and mod by assignment where a test needs
 * them, and built into a card whose texts are gathered into one list and searched. Cards from
 * buildWingContent get no action here, while the one from WingCodexCard::create gets a callback
 * that the click must run once.
 */
#include "widgets/game_data/wing_codex_card.h"

#include "support/test_support.h"
#include "widgets/game_data/game_data_card_test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

Wing wingCardWing(const char* json) { return Wing::fromMap(Json::parse(json)); }

// Searches all levels below the widget. Labels come before cells whatever their place on screen,
// so callers may test for membership but not for order.
QStringList wingCardTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) texts.append(label->text());
    for (const TextHalyx* cell : widget.findChildren<TextHalyx*>()) texts.append(cell->text());
    return texts;
}

}  // namespace

TEST(WingCodexCard, ShowsTheTitleRoleFiguresModAndHullWithTheRoleInTitleCase) {
    Wing wing = wingCardWing(
        R"({"id": "vic_asmoday_wing", "role": "support fighter", "role desc": "Escort", "fleet pts": 13,
            "op cost": 25, "num": 3, "tier": 0, "refit": 10})");
    ModVariant vic;
    vic.modInfo.id = QStringLiteral("vic");
    vic.modInfo.name = QStringLiteral("VIC");
    wing.modVariant = vic;
    wing.hullId = QStringLiteral("vic_asmoday");
    const std::unique_ptr<QWidget> card(buildWingContent(gameDataCardTestTheme(), QStringLiteral("Asmoday"), wing));
    const QStringList texts = wingCardTexts(*card);
    for (const char* expected :
         {"Asmoday", "Escort", "Wing data", "Role", "Support Fighter", "Fleet points", "13", "OP cost", "25",
          "Number of craft", "3", "Tier", "0", "Refit time", "10", "Mod: VIC", "Ship", "vic_asmoday"}) {
        // Matches a whole entry, not a part of one: the "10" of the refit time can't stand in for
        // the tier's "0", so a figure of zero must have its own text.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << " in " << texts.join('|').toStdString();
    }
    // The JSON gives no rarity, so its row must be left out, unlike the tier, which is given as 0.
    EXPECT_FALSE(texts.contains(QStringLiteral("Rarity")));
    // Without an action the hull id is plain text.
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("wingShipLink")), nullptr);
}

TEST(WingCodexCard, AWingWithoutFiguresShowsItsTitleAndHeaderOnlyAndTheHullLinkRunsItsAction) {
    const std::unique_ptr<QWidget> bare(
        buildWingContent(gameDataCardTestTheme(), QStringLiteral("bare_wing"), wingCardWing(R"({"id": "bare_wing"})")));
    const QStringList texts = wingCardTexts(*bare);
    EXPECT_TRUE(texts.contains(QStringLiteral("bare_wing")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Wing data")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Ship")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Role")));

    Wing linked = wingCardWing(R"({"id": "w"})");
    linked.hullId = QStringLiteral("hull_x");
    int taps = 0;
    const std::unique_ptr<QWidget> card(
        WingCodexCard::create(gameDataCardTestTheme(), QStringLiteral("W"), linked, [&taps] { ++taps; }));
    card->show();
    auto* link = card->findChild<QLabel*>(QStringLiteral("wingShipLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("hull_x"));
    EXPECT_EQ(link->textFormat(), Qt::PlainText);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(WingCodexCard, TheChineseCardNamesItsFiguresInChinese) {
    // Must be in place before the card is built, and lasts to the end of the test.
    const ScopedAppLanguage chinese(QLocale::Chinese);
    Wing wing = wingCardWing(R"({"id": "w", "fleet pts": 4, "op cost": 8})");
    wing.hullId = QStringLiteral("hull_x");
    const std::unique_ptr<QWidget> card(buildWingContent(gameDataCardTestTheme(), QStringLiteral("W"), wing));
    const QStringList texts = wingCardTexts(*card);
    for (const char* expected : {"联队数据", "舰队点数", "OP 消耗", "舰船"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }
}
