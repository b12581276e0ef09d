/*
 * Builds faction cards as real widgets and reads back what they show through the object names and
 * properties of their children. One test covers a card with everything on it and a click, one
 * covers absent doctrine and logo plus the source line's wording, and one covers a card that
 * builds its content later. Renaming a child or one of its properties breaks these tests even if
 * the card looks the same.
 */
#include "faction_viewer/ui/faction_card.h"

#include "halyx/settings/settings_test_support.h"
#include "starsector_json/starsector_json_reader.h"
#include "widgets/tooltip/text_halyx.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

ModVariant cardVariant(const QString& folder, const QString& id, const QString& name) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modFolder = folder;
    return variant;
}

class FactionCardTest : public SettingsFolderTest {
protected:
    // The cards are locals of the tests and are gone by now, so no card still refers to the
    // container when it is given away.
    void TearDown() override {
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace

TEST_F(FactionCardTest, ShowsNamesDoctrineCountsAndSourceAndRunsItsActionWhenTapped) {
    // QImage::save creates no folders, so an empty file is written first to make the path, and the
    // image then replaces it.
    writeFile(QStringLiteral("vic/graphics/factions/vic_flag.png"), QByteArray());
    QImage flag(20, 10, QImage::Format_ARGB32);
    flag.fill(Qt::red);
    ASSERT_TRUE(flag.save(path(QStringLiteral("vic/graphics/factions/vic_flag.png"))));
    const ModVariant vic = cardVariant(path(QStringLiteral("vic")), QStringLiteral("vic"), QStringLiteral("VIC"));
    const ModVariant nex = cardVariant(path(QStringLiteral("nex")), QStringLiteral("nex"), QStringLiteral("Nexerelin"));
    // The doctrine's last value, 7, lies above the five pips a row has. The first source adds the
    // faction and the second only changes it, which decides the wording of the source line.
    Faction faction = buildFactionFromJson(
        QStringLiteral("vic"), parseStarsectorJson(QStringLiteral(R"({"id": "vic", "displayName": "VIC",
            "shipNamePrefix": "ASCV", "logo": "graphics/factions/vic_flag.png", "color": [238, 158, 0, 255],
            "factionDoctrine": {"warships": 4, "carriers": 2, "phaseShips": 1, "officerQuality": 2,
                                "shipQuality": 3, "numShips": 2, "shipSize": 4, "aggression": 7},
            "knownShips": {"hulls": ["a", "b", "c"]}, "knownWeapons": {"weapons": ["w"]}})")),
        {FactionSource{QStringLiteral("VIC"), vic, true}, FactionSource{QStringLiteral("Nexerelin"), nex, false}}, {},
        {});
    int taps = 0;
    FactionCard card(
        *container, faction, path(QStringLiteral("core")), [&] { ++taps; }, false);
    // The size is set by hand so that the click further down, at 150 by 100, is sure to land
    // inside the card.
    card.resize(300, 168);
    card.show();
    ASSERT_TRUE(runUntil([&] { return card.isVisible(); }));
    EXPECT_EQ(card.findChild<TextHalyx*>(QStringLiteral("factionName"))->text(), QStringLiteral("VIC"));
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("factionPrefix"))->text(), QStringLiteral("ASCV"));
    // The JSON has three hulls, one weapon and no hull mods; the absent list counts as 0.
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("factionStats"))->text(),
              QStringLiteral("Ships: 3   Wpns: 1   Mods: 0"));
    const QList<QWidget*> pips = card.findChildren<QWidget*>(QStringLiteral("doctrinePips"));
    // One row of pips per doctrine value. The first belongs to warships with 4 and the last to
    // aggression.
    ASSERT_EQ(pips.size(), 8);
    EXPECT_EQ(pips[0]->property("filled").toInt(), 4);
    // 7 fills all five, and the tooltip keeps the value.
    EXPECT_EQ(pips[7]->property("filled").toInt(), 5);
    EXPECT_EQ(pips[7]->toolTip(), QStringLiteral("Aggression: 7/5\nNote: May be changed by mods."));
    // The property is false when the logo's image was found and true when the card falls back to a
    // flag icon.
    EXPECT_FALSE(card.findChild<QLabel*>(QStringLiteral("factionLogo"))->property("flagIcon").toBool());
    EXPECT_EQ(card.findChild<TextHalyx*>(QStringLiteral("factionSource"))->text(), QStringLiteral("VIC +1 mod"));
    // No ships or role tables yet: the weights are still being calculated.
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("factionFleetWeights"))->text(),
              QStringLiteral("Calculating fleet weights…"));

    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(taps, 1);
}

TEST_F(FactionCardTest, WithoutDoctrineOrLogoAndTheSourceLine) {
    // The logo path climbs out of its folder, so it must not be used even if such a file exists.
    const Faction plain =
        buildFactionFromJson(QStringLiteral("p"), parseStarsectorJson(QStringLiteral(R"({"logo": "../outside.png"})")),
                             {FactionSource{QStringLiteral("Nexerelin"), std::nullopt, false}}, {}, {});
    // The card gets no action and is never shown; its content is already there once the
    // constructor returns.
    FactionCard card(*container, plain, path(QStringLiteral("core")), {}, false);
    // Without a doctrine in the JSON the whole block is left out, not drawn with empty pips.
    EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("factionDoctrine")), nullptr);
    EXPECT_TRUE(card.findChild<QLabel*>(QStringLiteral("factionLogo"))->property("flagIcon").toBool());
    // The only source does not add the faction, so no mod can be named as its origin.
    EXPECT_EQ(factionSourceLineText(plain), QStringLiteral("Patch only"));
    Faction added = plain;
    // The source that adds the faction gives the name and the other two are counted behind it.
    added.sources = {FactionSource{QStringLiteral("A"), std::nullopt, true}, FactionSource{QStringLiteral("B")},
                     FactionSource{QStringLiteral("C")}};
    EXPECT_EQ(factionSourceLineText(added), QStringLiteral("A +2 mods"));
    added.sources.resize(1);
    EXPECT_EQ(factionSourceLineText(added), QStringLiteral("A"));
    // With no sources the text is empty, and the function must not reach for a first one.
    added.sources.clear();
    EXPECT_EQ(factionSourceLineText(added), QString());
}

TEST_F(FactionCardTest, ACardBuiltForLaterFillsInItsContentInALaterTurn) {
    const Faction faction = buildFactionFromJson(
        QStringLiteral("x"),
        parseStarsectorJson(QStringLiteral(R"({"id": "x", "displayName": "Xeno", "shipNamePrefix": "XS"})")),
        {FactionSource{QStringLiteral("A"), std::nullopt, true}}, {}, {});
    // The host owns both cards and deletes the remaining one when it goes out of scope.
    QWidget host;
    host.resize(320, 200);
    // Created before the other card, so that the deleted card comes ahead of the one that has to
    // be filled.
    auto* gone = new FactionCard(*container, faction, std::nullopt, {}, false, &host, FactionCard::Content::later);
    auto* card = new FactionCard(*container, faction, std::nullopt, {}, false, &host, FactionCard::Content::later);
    card->setGeometry(0, 0, 300, 168);
    host.show();
    // No later turn of the event loop has come yet, so even after the host is shown the card has
    // no children to find.
    EXPECT_FALSE(card->hasContent());
    EXPECT_EQ(card->findChild<TextHalyx*>(QStringLiteral("factionName")), nullptr);
    // A card deleted while it waits is passed over.
    delete gone;
    // runUntil lets the event loop turn, which is what gives the waiting card its chance to build.
    ASSERT_TRUE(runUntil([&] { return card->hasContent(); }));
    auto* name = card->findChild<TextHalyx*>(QStringLiteral("factionName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Xeno"));
    // The content built after the card was shown shows with it.
    EXPECT_TRUE(runUntil([&] { return name->isVisible(); }));
    EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("factionPrefix"))->isVisible());
}
