/*
 * Checks the rows and the finished card that describe a weapon. One test takes the long way: it
 * copies a mod's data files, scans them, builds the weapon list, finds the matching description
 * and lays out the card. The table test skips the files and makes weapons from short JSON, then
 * compares the primary and ancillary rows as plain strings. The last test pins the limits at which
 * numbers turn into words.
 */
#include "widgets/game_data/weapon_codex_card.h"

#include "descriptions/descriptions_manager.h"
#include "support/test_support.h"
#include "weapon_viewer/weapon_list_building.h"
#include "weapon_viewer/weapon_source_parsing.h"
#include "widgets/game_data/game_data_card_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Makes a weapon from only the fields a case cares about. The id is set after parsing, so a case
// cannot choose its own, and the weapon belongs to no mod.
Weapon cardWeapon(const char* json) {
    Json map = Json::parse(json);
    map["id"] = "w";
    Weapon weapon = Weapon::fromMap(map);
    weapon.setModVariant(std::nullopt);
    return weapon;
}

// "label=value" for rows, the text for notes, "" for spacers.
QStringList rowTexts(const QList<TooltipStatEntry>& rows) {
    QStringList texts;
    for (const TooltipStatEntry& row : rows) {
        // A spacer adds no string at all, so the result can be shorter than the list of rows.
        if (row.isSpacer) continue;
        texts.append(row.isNote ? row.value : row.label + QLatin1Char('=') + row.value);
    }
    return texts;
}

class WeaponCodexCardTest : public TempFolderTest {};

TEST_F(WeaponCodexCardTest, TheAlicornCardAsNexerelinDefinesIt) {
    copyTree(fixturePath("mods/Nexerelin/data/weapons"), path("Nexerelin/data/weapons"));
    copyTree(fixturePath("mods/Nexerelin/data/strings"), path("Nexerelin/data/strings"));
    ModVariant nex;
    nex.modInfo.id = QStringLiteral("nexerelin");
    nex.modInfo.name = QStringLiteral("Nexerelin");
    nex.modFolder = path("Nexerelin");
    const MergeSource source{nex.zuliId(), QStringLiteral("Nexerelin"), nex, false};
    // The order is fixed by what each step needs: the files are copied first, then the scan yields
    // a payload, and the payload and its source go into the list building together.
    ParseRecorder recorder(nex.modFolder);
    const WeaponScanResult scanned = scanWeaponsFolder(nex.modFolder, source.key, source.name, recorder);
    // Stops here because the payload is dereferenced below.
    ASSERT_TRUE(scanned.payload);
    GameFileResolver resolver({});
    std::optional<Weapon> alicorn;
    for (const Weapon& weapon : buildWeapons({*scanned.payload}, {source}, resolver)) {
        // Copied out, since the list being looped over is gone after the loop.
        if (weapon.id == QLatin1String("nex_alicorn")) alicorn = weapon;
    }
    ASSERT_TRUE(alicorn);
    std::optional<DescriptionEntry> description;
    for (const DescriptionRow& row : parseDescriptionsCsv(nex.modFolder, QStringLiteral("Nexerelin")).rows) {
        // Both id and type must match, so a row with this id but another type is passed over.
        if (row.id == QLatin1String("nex_alicorn") && row.type == QLatin1String("WEAPON")) {
            description = DescriptionEntry{row.id, row.text1, row.text2, row.text3};
        }
    }
    ASSERT_TRUE(description);

    // The expected figures hang together: 10000 damage at 1000 per second means one shot every 10
    // seconds, the refire delay checked below. 8000 flux per shot over those 10 seconds gives 800
    // per second, and 8000 / 10000 gives 0.8 flux per damage.
    const QStringList primary = rowTexts(weaponPrimaryRows(*alicorn, description));
    for (const char* expected :
         {"Mount type=Large, Hybrid", "Requires a Ballistic, Energy, or Hybrid slot",
          "Counts as Ballistic for stat modifiers", "Ordnance points=n/a", "Damage=10000", "Damage / second=1000",
          "Flux / second=800", "Flux / shot=8000", "Flux / damage=0.8"}) {
        EXPECT_TRUE(primary.contains(QLatin1String(expected))) << expected << "\n" << primary.join('\n').toStdString();
    }
    EXPECT_TRUE(rowTexts(weaponAncillaryRows(*alicorn)).contains(QStringLiteral("Refire delay (seconds)=10")));

    // Built without a parent, so the test owns the card and frees it with its children.
    const std::unique_ptr<QWidget> card(buildWeaponContent(gameDataCardTestTheme(), *alicorn, description, true));
    const QStringList texts = gameDataCardTexts(*card);
    EXPECT_TRUE(texts.contains(QStringLiteral("Alicorn")));
    // The game's description closes the card.
    QLayout* column = card->layout();
    // An empty layout must stop the test, as the index count - 1 would be -1 and itemAt would
    // return null.
    ASSERT_TRUE(column && column->count() > 0);
    QWidget* last = column->itemAt(column->count() - 1)->widget();
    ASSERT_TRUE(last);
    QStringList closing = gameDataCardTexts(*last);
    // The last widget may itself be a label, so its own text is added to what the helper
    // collected.
    if (const auto* label = qobject_cast<QLabel*>(last)) closing.append(label->text());
    EXPECT_TRUE(closing.join('\n').contains(QStringLiteral("if you wish to live"))) << closing.join('|').toStdString();
}

TEST_F(WeaponCodexCardTest, RowsByWeaponKind) {
    struct Case {
        const char* name;
        const char* json;
        QStringList present;
        QStringList absent;
    };
    // Several values are worked out. Linked burst: four offset numbers are two barrels, and a
    // burst of 3 from both gives 6. Beam: 100 energy over 200 damage gives 0.5, the EMP left out.
    // MIRV: 4 warheads give 250x4, and a burst of 2 puts its factor first, 250x2x4. Ammo: 0.5 per
    // second means one round every 2 seconds. An ops value of 0 reads n/a, and no_standard_data
    // hides range and damage but keeps points, flux and ammo.
    const Case cases[] = {
        {"linked burst",
         R"({"damage/shot": 100, "burst size": 3, "barrelmode": "LINKED", "turretoffsets": [1, 2, 3, 4],
            "chargedown": 1, "mounttype": "BALLISTIC", "damagetype": "KINETIC", "ops": 0})",
         {"Damage=100x6", "Burst size=6", "Ordnance points=n/a", "Damage type=Kinetic", "No flux cost to fire"},
         {}},
        {"soft-flux kinetic",
         R"({"damage/shot": 10, "chargedown": 1, "tags": "damage_soft_flux",
            "damagetype": "KINETIC"})",
         {"Damage type=Kinetic (Beam)", "200% vs shields, 50% vs armor (no hard flux)"},
         {}},
        {"continuous beam",
         R"({"specclass": "beam", "damage/second": 200, "emp": 50, "energy/second": 100})",
         {"Damage / second=200", "Accuracy=Perfect", "EMP DPS=50", "Flux / non-EMP damage=0.5"},
         {"Damage=200"}},
        {"MIRV one at a time",
         R"({"missiletype": "MIRV", "mirvdamage": 250, "mirvnumshots": 4, "chargedown": 2,
            "mounttype": "MISSILE"})",
         {"Damage=250x4"},
         {}},
        {"MIRV in a burst of 2",
         R"({"missiletype": "MIRV", "mirvdamage": 250, "mirvnumshots": 4, "chargedown": 2,
            "burst size": 2, "mounttype": "MISSILE"})",
         {"Damage=250x2x4"},
         {}},
        {"limited missile",
         R"({"damage/shot": 500, "chargedown": 1, "ammo": 4, "mounttype": "MISSILE"})",
         {"No flux cost to fire, limited ammo (4)"},
         {}},
        {"limited energy charges",
         R"({"damage/shot": 500, "chargedown": 1, "ammo": 4, "mounttype": "ENERGY",
            "damagetype": "ENERGY"})",
         {"No flux cost to fire, limited charges (4)"},
         {}},
        {"regenerating ammo",
         R"({"damage/shot": 50, "chargedown": 1, "ammo": 10, "ammo/sec": 0.5,
            "mounttype": "BALLISTIC"})",
         {"Seconds / reload=2", "Reload size=1", "Max ammo=10"},
         {}},
        {"no standard data",
         R"({"damage/shot": 50, "range": 500, "chargedown": 1, "energy/shot": 10,
            "tags": "no_standard_data", "ammo": 10, "ammo/sec": 1, "ops": 4})",
         {"Ordnance points=4", "Flux / second=10", "Max ammo=10"},
         {"Range=500", "Damage=50", "Damage type=Other"}},
    };
    for (const Case& c : cases) {
        const Weapon weapon = cardWeapon(c.json);
        // The two sections are joined, so a case does not say in which of them a row stands.
        const QStringList rows =
            rowTexts(weaponPrimaryRows(weapon, std::nullopt)) + rowTexts(weaponAncillaryRows(weapon));
        for (const QString& text : c.present) {
            EXPECT_TRUE(rows.contains(text)) << c.name << ": " << text.toStdString() << "\n"
                                             << rows.join('\n').toStdString();
        }
        // The list is searched for whole strings: "Damage=200" counts as absent even though
        // "Damage / second=200" is there.
        for (const QString& text : c.absent) EXPECT_FALSE(rows.contains(text)) << c.name << ": " << text.toStdString();
    }
}

// An accuracy of exactly 5 still earns the better word, and 5.01 falls to the next one. With turn
// rates a higher number gives the better word, and 0 has wording of its own.
TEST_F(WeaponCodexCardTest, WordsByThreshold) {
    EXPECT_EQ(weaponAccuracyWord(5), QStringLiteral("Good"));
    EXPECT_EQ(weaponAccuracyWord(5.01), QStringLiteral("Medium"));
    EXPECT_EQ(weaponTurnRateWord(40), QStringLiteral("Very Fast"));
    EXPECT_EQ(weaponTurnRateWord(60), QStringLiteral("Excellent"));
    EXPECT_EQ(weaponTurnRateWord(0), QStringLiteral("Can't turn"));
}

}  // namespace
