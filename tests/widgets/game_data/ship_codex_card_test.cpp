/*
 * Checks the ship card in two ways: as plain values worked out from a Ship (defense, mount groups,
 * armaments) and as built widgets whose rows and named children are read back. Most tests parse a
 * small Ship from inline JSON and build the card's content without its picture. The VIC tests
 * instead run the application's own providers over a temporary game folder, wait until the lists
 * hold the mod's items, and only then build the card or hover its tooltip. Widgets are found by
 * object name, so renaming one in the card breaks the lookups here.
 */
#include "widgets/game_data/ship_codex_card.h"

#include "descriptions/descriptions_manager.h"
#include "halyx/settings/settings_test_support.h"
#include "ship_viewer/ship_manager.h"
#include "support/plain_text_check.h"
#include "support/test_support.h"
#include "widgets/game_data/game_data_card_test_support.h"
#include "widgets/game_data/ship_skin_badge.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fills in "card_ship" only when the JSON gives no id, so short cases can leave it out; the plain
// text test relies on this default to match its description entry. The map is taken by value, so
// the caller's Json stays unchanged. The mod variant is explicitly set to none, so the ship
// belongs to no mod.
Ship shipCardShip(Json map) {
    if (!map.contains("id")) map["id"] = "card_ship";
    Ship ship = Ship::fromMap(map);
    ship.setModVariant(std::nullopt);
    return ship;
}

// Like shipCardShip, marks the weapon as belonging to no mod, but adds no default id: the JSON has
// to carry the one that the ship's "builtinweapons" refers to.
Weapon shipCardWeapon(const char* json) {
    Weapon weapon = Weapon::fromMap(Json::parse(json));
    weapon.setModVariant(std::nullopt);
    return weapon;
}

// Holds a single system keyed by its own id. "quantum_disruptor" can therefore be shown by name,
// while another id, such as "unknown_system", exercises the fallback to the id.
ShipSystemsById shipCardSystems() {
    ShipSystem disruptor;
    disruptor.id = QStringLiteral("quantum_disruptor");
    disruptor.name = QStringLiteral("Quantum Disruptor");
    return {{disruptor.id, disruptor}};
}

// The statistics rows as "label=value", in order.
QStringList shipCardStatRows(const QWidget& card) {
    QStringList rows;
    const QList<TextHalyx*> cells = card.findChildren<TextHalyx*>();
    // The bound i + 1 < size keeps cells[i + 1] in range: a label in the last cell is dropped, and
    // an empty card gives an empty list.
    for (qsizetype i = 0; i + 1 < cells.size(); ++i) {
        // The value is taken to be the next text cell after the label in child order, so the card
        // must create each value cell right after its label. Cells with another object name are
        // passed over.
        if (cells[i]->objectName() != QLatin1String("tooltipStatLabel")) continue;
        rows.append(cells[i]->text() + QLatin1Char('=') + cells[i + 1]->text());
    }
    return rows;
}

// The spans of the named rows' values, as a reader reads them.
QStringList shipCardSpans(const QWidget& card, const QString& objectName) {
    QStringList spans;
    // Uses the accessible name, which holds the item's whole text even when the span draws it in
    // several pieces.
    for (const QWidget* span : card.findChildren<QWidget*>(objectName)) spans.append(span->accessibleName());
    return spans;
}

// The caller owns the returned widget, and deleting it also deletes its children. The systems
// always come from shipCardSystems(), so a test that needs other systems has to call
// buildShipContent itself.
std::unique_ptr<QWidget> shipCardContent(ProviderContainer& container, const Ship& ship,
                                         const WeaponsById& weapons = {}, ShipCodexCardOptions options = {},
                                         const std::optional<DescriptionEntry>& description = std::nullopt) {
    // The options are a copy, so switching the picture off here does not change the caller's
    // object. It also overrides whatever the caller set.
    options.showSprite = false;
    return std::unique_ptr<QWidget>(buildShipContent(container, gameDataCardTestTheme(), ship, shipCardSystems(),
                                                     weapons, description, options, std::nullopt));
}

}  // namespace

// Each case is checked twice, through shipCodexDefense and through the rows of the built card, so
// the two cannot drift apart. The shield type is read without regard to case, and a missing type
// counts as none even when a shield arc is given.
TEST(ShipCodexCardTest, TheDefenseRowFollowsTheShieldKind) {
    ScopedContainer container;
    // "present" holds full rows, while "absent" holds labels only, which must not appear with any
    // value. In the front shield case the upkeep is a share of the dissipation: 0.4 × 500 = 200
    // per second. A phase ship gets the label "Defense" and its cloak rows only with the id
    // "phasecloak"; with another id, or none, the label is "Special" and a phase cost of 5 adds no
    // activation row.
    const struct {
        const char* json;
        const char* label;
        const char* value;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {R"({"shield type": "NONE", "shield arc": 90, "shield upkeep": 0.4})",
         "Defense",
         "None",
         {},
         {"Shield arc", "Shield upkeep/sec", "Shield flux/damage"}},
        {R"({"shield type": "none", "shield arc": 90})", "Defense", "None", {}, {"Shield arc"}},
        {R"({"shield arc": 90})", "Defense", "None", {}, {"Shield arc"}},
        {R"({"shield type": "PHASE", "defense id": "phasecloak", "phase cost": 5, "phase upkeep": 2,
             "shield arc": 90})",
         "Defense",
         "Phase cloak",
         {"Cloak activation cost=5", "Cloak upkeep/sec=2"},
         {"Shield arc"}},
        {R"({"shield type": "PHASE", "defense id": "quantum_disruptor", "phase cost": 5})",
         "Special",
         "Quantum Disruptor",
         {},
         {"Cloak activation cost"}},
        {R"({"shield type": "PHASE", "defense id": "unknown_system"})", "Special", "unknown_system", {}, {}},
        {R"({"shield type": "PHASE"})", "Special", "Phase cloak", {}, {}},
        {R"({"shield type": "FRONT", "shield arc": 150, "shield upkeep": 0.4, "flux dissipation": 500,
             "shield efficiency": 1})",
         "Defense",
         "Front shield",
         {"Shield arc=150°", "Shield upkeep/sec=200", "Shield flux/damage=1.0"},
         {"Cloak upkeep/sec"}},
        // Without a dissipation the upkeep is shown as it is.
        {R"({"shield type": "omni", "shield upkeep": 0.4})", "Defense", "Omni shield", {"Shield upkeep/sec=0.4"}, {}},
    };
    for (const auto& row : cases) {
        // Adds the case's JSON to each failure message, since all the cases share the same lines
        // of checks.
        SCOPED_TRACE(row.json);
        const Ship ship = shipCardShip(Json::parse(row.json));
        const ShipCodexDefense defense = shipCodexDefense(ship, shipCardSystems());
        EXPECT_EQ(defense.label, QString::fromUtf8(row.label));
        EXPECT_EQ(defense.value, QString::fromUtf8(row.value));

        const auto card = shipCardContent(*container, ship);
        const QStringList rows = shipCardStatRows(*card);
        // The row is put together from the computed defense and not from the table, which ties the
        // card to shipCodexDefense. On failure all the rows are printed.
        EXPECT_TRUE(rows.contains(defense.label + QLatin1Char('=') + defense.value)) << rows.join('|').toStdString();
        for (const QString& present : row.present) EXPECT_TRUE(rows.contains(present)) << present.toStdString();
        for (const QString& absent : row.absent) {
            // The '=' closes the label, so "Shield arc" matches only that very label and not a
            // longer one that begins with the same words.
            for (const QString& shown : rows) EXPECT_FALSE(shown.startsWith(absent + '=')) << shown.toStdString();
        }
    }
}

// Eight slots shrink to five mounts: the decorative, system and station module slots (F, G, H) are
// not counted, even though two of them are large. D and E differ only in being hardpoint and
// turret, so they merge into "2 × Medium Ballistic".
TEST(ShipCodexCardTest, MountsCountMountableSlotsLargeFirstWithTheFighterBays) {
    ScopedContainer container;
    const Ship ship = shipCardShip(Json::parse(R"({"fighter bays": 2, "weaponslots": [
        {"id": "A", "size": "SMALL", "type": "ENERGY", "mount": "TURRET", "locations": [0, 0]},
        {"id": "B", "size": "LARGE", "type": "BALLISTIC", "mount": "TURRET", "locations": [0, 0]},
        {"id": "C", "size": "MEDIUM", "type": "MISSILE", "mount": "TURRET", "locations": [0, 0]},
        {"id": "D", "size": "MEDIUM", "type": "BALLISTIC", "mount": "HARDPOINT", "locations": [0, 0]},
        {"id": "E", "size": "MEDIUM", "type": "BALLISTIC", "mount": "TURRET", "locations": [0, 0]},
        {"id": "F", "size": "LARGE", "type": "DECORATIVE", "mount": "TURRET", "locations": [0, 0]},
        {"id": "G", "size": "SMALL", "type": "SYSTEM", "mount": "TURRET", "locations": [0, 0]},
        {"id": "H", "size": "LARGE", "type": "STATION_MODULE", "mount": "TURRET", "locations": [0, 0]}]})"));
    using Group = std::pair<QString, int>;
    // Order matters in this comparison. The medium missile slot C comes before the ballistic D and
    // E in the data, yet its group comes after theirs, so groups do not simply follow slot order
    // within a size. The bays are no part of this list.
    EXPECT_EQ(
        shipCodexMountGroups(ship),
        (QList<Group>{{"Large Ballistic", 1}, {"Medium Ballistic", 2}, {"Medium Missile", 1}, {"Small Energy", 1}}));
    const auto card = shipCardContent(*container, ship);
    // The card adds the bays itself, as the last item and under the same object name as the weapon
    // mounts, so a reader of these spans gets both.
    EXPECT_EQ(shipCardSpans(*card, QStringLiteral("shipCardMount")),
              (QStringList{"1× Large Ballistic", "2× Medium Ballistic", "1× Medium Missile", "1× Small Energy",
                           "2× Fighter bay"}));

    // No bays, or none at all, add no bay item.
    for (const char* bays : {R"({"fighter bays": 0})", "{}"}) {
        const auto bare = shipCardContent(*container, shipCardShip(Json::parse(bays)));
        EXPECT_TRUE(shipCardSpans(*bare, QStringLiteral("shipCardMount")).isEmpty()) << bays;
    }
}

// Two kinds of weapon are hidden: one whose mount type is DECORATIVE and one with the SYSTEM hint,
// even though its mount type is ENERGY. The remaining entries are grouped by label, weapons first
// and wings last.
TEST(ShipCodexCardTest, BuiltInWeaponsAndWingsAreCountedByLabelAndHiddenOnesLeftOut) {
    ScopedContainer container;
    auto list = std::make_shared<QList<Weapon>>(QList<Weapon>{
        shipCardWeapon(R"({"id": "light_mortar", "name": "Light Mortar", "size": "SMALL", "mounttype": "BALLISTIC"})"),
        shipCardWeapon(R"({"id": "deco_gun", "name": "Deco Gun", "size": "SMALL", "mounttype": "DECORATIVE"})"),
        shipCardWeapon(R"({"id": "sys_gun", "name": "System Gun", "hints": "SYSTEM", "size": "SMALL",
                           "mounttype": "ENERGY"})"),
        shipCardWeapon(R"({"id": "override_gun", "name": "Swivel", "size": "MEDIUM", "mounttype": "ENERGY",
                           "mounttypeoverride": "HYBRID"})")});
    const WeaponsById weapons = indexWeaponsById(list);
    // WS1 and WS3 name the same mortar and become one entry with count 2, while WS2 and WS4 are
    // left out. WS5 is not in the index, so its id is turned into words and no size or type
    // follows. WS6 shows "Hybrid" because the override wins over its ENERGY mount type. The same
    // wing listed twice counts as 2.
    const Ship ship = shipCardShip(Json::parse(R"({
        "builtinweapons": {"WS1": "light_mortar", "WS2": "deco_gun", "WS3": "light_mortar", "WS4": "sys_gun",
                           "WS5": "unknown_blaster-mk2", "WS6": "override_gun"},
        "builtinwings": ["broadsword_wing", "broadsword_wing"]})"));
    const QList<ShipCodexArmament> armaments = shipCodexArmaments(ship, weapons);
    QStringList labels;
    for (const ShipCodexArmament& armament : armaments)
        labels.append(QString::number(armament.count) + "×" + armament.label);
    EXPECT_EQ(labels, (QStringList{"2×Light Mortar (Small Ballistic)", "1×Unknown Blaster Mk2",
                                   "1×Swivel (Medium Hybrid)", "2×Broadsword Wing"}));
    // Stops the test here on a wrong count, as the lines below index into the list.
    ASSERT_EQ(armaments.size(), 4);
    // Compares addresses, not contents: the armament has to refer to the very weapon held by the
    // index. An id that the index lacks leaves the pointer null, so code using it must check
    // first.
    EXPECT_EQ(armaments[0].weapon, weapons.find(QStringLiteral("light_mortar")));
    EXPECT_EQ(armaments[1].weapon, nullptr);
    EXPECT_EQ(armaments[3].wingId, QStringLiteral("broadsword_wing"));

    // A known weapon carries its card as a tooltip; an unknown one and a wing stay plain.
    const auto card = shipCardContent(*container, ship, weapons);
    const QList<QWidget*> spans = card->findChildren<QWidget*>(QStringLiteral("shipCardArmament"));
    // The spans stand in the same order as the armaments, so index 1 is the unknown blaster and
    // index 3 the wing.
    ASSERT_EQ(spans.size(), 4);
    EXPECT_NE(MovingTooltip::of(spans[0]), nullptr);
    EXPECT_EQ(MovingTooltip::of(spans[1]), nullptr);
    EXPECT_EQ(MovingTooltip::of(spans[3]), nullptr);
    // Weapons and wings share one list widget, whose accessible name joins the single entries with
    // commas.
    const QList<QWidget*> lists = card->findChildren<QWidget*>(QStringLiteral("shipCardArmamentList"));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0]->accessibleName(), QStringLiteral("2× Light Mortar (Small Ballistic), 1× Unknown Blaster Mk2, "
                                                         "1× Swivel (Medium Hybrid), 2× Broadsword Wing"));
}

// With nothing but a name, the card must leave out whole blocks instead of showing them empty,
// together with the hairline that sets them apart.
TEST(ShipCodexCardTest, ABareShipHasNoArmamentsBlockAndKeepsItsAlwaysRows) {
    ScopedContainer container;
    const auto card = shipCardContent(*container, shipCardShip(Json::parse(R"({"name": "Bare"})")));
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("shipCardArmaments")), nullptr);
    EXPECT_EQ(card->findChildren<QWidget*>(QStringLiteral("tooltipHairline")).size(), 0);
    // Compares the complete list, so a row that turns up for a missing figure fails the test. Only
    // hull size and defense have a fallback text for missing data.
    EXPECT_EQ(shipCardStatRows(*card), (QStringList{"Hull size=(unknown)", "Defense=None"}));

    // A system alone brings the block, its hairline and the id in display form.
    const auto withSystem =
        shipCardContent(*container, shipCardShip(Json::parse(R"({"system id": "high_scatter-amp"})")));
    const auto* system = withSystem->findChild<QLabel*>(QStringLiteral("shipCardSystem"));
    ASSERT_NE(system, nullptr);
    // This id is not among the known systems, so the card falls back to it: the underscore and the
    // hyphen become spaces and each word gets a capital.
    EXPECT_EQ(system->text(), QStringLiteral("High Scatter Amp"));
    EXPECT_EQ(withSystem->findChildren<QWidget*>(QStringLiteral("tooltipHairline")).size(), 1);
}

// Builds the same ship with the default options and then with long wording and no title, so a
// difference between the two cards comes from the options alone.
TEST(ShipCodexCardTest, TitleLogisticsAndTheMaintenanceWording) {
    ScopedContainer container;
    const Ship ship = shipCardShip(Json::parse(R"({"name": "Kobal", "designation": "Heavy Frigate",
        "cr to deploy": 10, "cr %/day": 5, "supplies/rec": 5, "peak cr sec": 270, "ordnance points": 50,
        "supplies/mo": 5, "cargo": 30, "max crew": 25, "min crew": 15, "fuel": 55, "max burn": 10, "fuel/ly": 1})"));
    ShipCodexCardOptions options;
    const auto shortCard = shipCardContent(*container, ship, {}, options);
    const QStringList rows = shipCardStatRows(*shortCard);
    // Checks the first five rows in their exact order. The two CR figures gain a percent sign,
    // while the others stay bare numbers.
    EXPECT_EQ(rows.mid(0, 5), (QStringList{"CR per deployment=10%", "Recovery (/day)=5%", "Recovery (supplies)=5",
                                           "Deployment points=5", "Peak performance (sec)=270"}));
    EXPECT_TRUE(rows.contains(QStringLiteral("Maintenance (sup/mo)=5")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Ordnance points=50")));
    const QStringList texts = gameDataCardTexts(*shortCard);
    EXPECT_TRUE(texts.contains(QStringLiteral("Kobal")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Heavy Frigate")));
    // The ship has no "tech/manufacturer", so the design type line must be gone altogether, not
    // shown with an empty value.
    for (const QString& text : texts)
        EXPECT_FALSE(text.startsWith(QStringLiteral("Design type"))) << text.toStdString();

    // Both options change at once, but each has its own check below: the maintenance label for the
    // wording, the ship's name for the title.
    options.useAbbreviations = false;
    options.showTitle = false;
    const auto longCard = shipCardContent(*container, ship, {}, options);
    EXPECT_TRUE(shipCardStatRows(*longCard).contains(QStringLiteral("Maintenance (supplies/month)=5")));
    EXPECT_FALSE(gameDataCardTexts(*longCard).contains(QStringLiteral("Kobal")));

    // Chinese labels, the kind followed by the word for shield.
    const ScopedAppLanguage chinese(QLocale::Chinese);
    // The shield kind itself is not translated: FRONT turns into "Front" and the Chinese word is
    // attached without a space.
    Json front = Json::parse(R"({"shield type": "FRONT", "supplies/mo": 5})");
    // A fresh set of options, because the one above has its title switched off.
    ShipCodexCardOptions unabbreviated;
    unabbreviated.useAbbreviations = false;
    const auto chineseCard = shipCardContent(*container, shipCardShip(front), {}, unabbreviated);
    const QStringList chineseRows = shipCardStatRows(*chineseCard);
    EXPECT_TRUE(chineseRows.contains(QStringLiteral("防御=Front护盾"))) << chineseRows.join('|').toStdString();
    EXPECT_TRUE(chineseRows.contains(QStringLiteral("维护（每月补给）=5")));
}

// Checks both sides of the switch, 699 and 700 pixels, on one and the same card, so the layout
// must also change while the card is on screen and not just when it is built.
TEST(ShipCodexCardTest, TheStatsStackBelowSevenHundredAndStandInARowFromThere) {
    ScopedContainer container;
    const QString sprite = QDir(QDir::tempPath()).filePath(QStringLiteral("ship_card_stats_sprite.png"));
    QImage image(60, 90, QImage::Format_ARGB32);
    image.fill(Qt::gray);
    // The ship refers to its picture by path, so a real file has to exist before the card is
    // built.
    ASSERT_TRUE(image.save(sprite));
    Json map = Json::parse(R"({"hitpoints": 2500, "cargo": 30})");
    map["spritefile"] = toStd(sprite);
    const Ship ship = shipCardShip(map);
    // Calls buildShipContent directly, because shipCardContent would switch the picture off and
    // this test needs its box.
    std::unique_ptr<QWidget> card(
        buildShipContent(*container, gameDataCardTestTheme(), ship, {}, {}, std::nullopt, {}, std::nullopt));
    // Positions are only meaningful once the layout has run, and Qt holds that back for a widget
    // that was never shown.
    card->show();
    auto* logistics = card->findChild<QWidget*>(QStringLiteral("shipCardLogistics"));
    auto* combat = card->findChild<QWidget*>(QStringLiteral("shipCardCombat"));
    auto* box = card->findChild<QWidget*>(QStringLiteral("shipCardSprite"));
    ASSERT_TRUE(logistics && combat && box);
    // The box keeps its 150 × 200 size although the picture is only 60 × 90, so the layout does
    // not depend on the image.
    EXPECT_EQ(box->size(), QSize(150, 200));

    card->resize(699, 800);
    // The new layout may need the event loop to run, so the positions are polled instead of read
    // right after the resize. Stacked, the picture stands on top, then logistics, then combat.
    ASSERT_TRUE(runUntil([&] { return combat->y() > logistics->y() && logistics->y() > box->y(); }));
    // One pixel of play, since halving odd widths rounds the centers.
    EXPECT_NEAR(box->geometry().center().x(), logistics->geometry().center().x(), 1);

    card->resize(700, 800);
    // Equal y values mean one row. The picture, on top when stacked, now moves to the far right,
    // as the x checks below show.
    ASSERT_TRUE(runUntil([&] { return combat->y() == logistics->y() && box->y() == logistics->y(); }));
    EXPECT_LT(logistics->x(), combat->x());
    EXPECT_LT(combat->x(), box->x());
    // The logistics take twice the combat block's width.
    EXPECT_NEAR(logistics->width(), 2 * combat->width(), 2);
    QFile::remove(sprite);
}

// Puts markup into each text that comes from game or mod data here: name, designation,
// manufacturer, a built-in hull mod id and the description. Qt labels guess rich text by default,
// so a label without an explicit plain format would draw it as bold.
TEST(ShipCodexCardTest, TextsFromTheDataStayPlainText) {
    ScopedContainer container;
    const QString markup = QStringLiteral("<b>HX</b>");
    Json map = Json::parse(R"({"system id": "sys", "builtinmods": ["<b>HX</b>"]})");
    map["name"] = toStd(markup);
    map["designation"] = toStd(markup + QStringLiteral(" class"));
    map["tech/manufacturer"] = toStd(markup);
    // The id equals the default one from shipCardShip, so the entry belongs to the ship being
    // shown.
    const DescriptionEntry description{QStringLiteral("card_ship"), markup, std::nullopt, std::nullopt};
    const auto card = shipCardContent(*container, shipCardShip(map), {}, {}, description);
    // The helper gets the raw text and the text as it would look once rendered, and lists the
    // places that draw the markup. An empty list is a pass.
    EXPECT_EQ(placesDrawingMarkup(card.get(), markup, QStringLiteral("HX")), QStringList());
    // Makes sure the description block was really built, since otherwise the check above would
    // have passed without covering it.
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("shipCardDescription")), nullptr);
}

TEST(ShipSkinBadgeTest, ReadsSkinAndExplainsSkinsInBothLanguages) {
    {
        // The inner scope ends this badge's life before the language changes below.
        ShipSkinBadge badge;
        EXPECT_EQ(badge.text(), QStringLiteral("Skin"));
        EXPECT_GT(badge.sizeHint().width(), 0);
        MovingTooltip* tooltip = MovingTooltip::of(&badge);
        // Ends the test on a missing tooltip, because the next line dereferences it.
        ASSERT_NE(tooltip, nullptr);
        EXPECT_TRUE(tooltip->text().startsWith(QStringLiteral("This ship comes from a .skin file.\nSkins are")));
    }
    const ScopedAppLanguage chinese(QLocale::Chinese);
    // A new badge made after the switch, so this covers the text picked for a Chinese badge, not
    // the relabeling of one that already exists.
    ShipSkinBadge badge;
    EXPECT_EQ(badge.text(), QStringLiteral("涂装"));
    EXPECT_TRUE(MovingTooltip::of(&badge)->text().startsWith(QStringLiteral("该舰船来自 .skin 文件。\n")));
}

namespace {

// VIC copied into a game folder with a small hand-made core, read through the application's
// own lists.
class ShipCodexCardVicTest : public SettingsFolderTest {
protected:
    // The order matters: the base class prepares the folder and settings first, then all the files
    // are written, then the game folder is set, and only then do the providers get listeners. The
    // first load therefore finds a complete game folder.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        const QString game = path(QStringLiteral("Starsector"));
        copyTree(fixturePath(QStringLiteral("mods/VIC")), game + QStringLiteral("/mods/VIC"));
        // One core ship is enough here. Its id matches the hullId in the .ship file written next,
        // which supplies the hull size that the table lacks.
        writeFile("Starsector/data/hulls/ship_data.csv",
                  "name,id,designation,tech/manufacturer,fleet pts,hitpoints,max flux,base value\n"
                  "Buffalo,buffalo,Freighter,Low Tech,4,1000,500,20000\n");
        writeFile("Starsector/data/hulls/buffalo.ship", R"({"hullId": "buffalo", "hullSize": "DESTROYER"})");
        writeFile("Starsector/mods/enabled_mods.json", R"({"enabledMods": ["vic"]})");
        setGameFolder(*container, game);
        // The callbacks do nothing, because kobal() reads the values itself. The subscriptions go
        // into a member so that they outlive SetUp and stay in place for the whole test.
        listening.push_back(container->listen(shipListNotifierProvider(true), [](const auto&) {}));
        listening.push_back(container->listen(weaponsByIdProvider(true), [](const auto&) {}));
        listening.push_back(container->listen(hullmodsByIdProvider, [](const auto&) {}));
        listening.push_back(container->listen(shipSystemsByIdProvider, [](const auto&) {}));
        listening.push_back(container->listen(descriptionsNotifierProvider, [](const auto&) {}));
    }

    // vic_kobal and the maps, once every list holds VIC's items.
    Ship kobal() {
        std::optional<Ship> found;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a Ship. After a timeout the failure is recorded and the code goes
        // on.
        EXPECT_TRUE(runUntil(
            [&] {
                const auto& value = container->read(shipListNotifierProvider(true));
                // A list that is still loading may lack the mod's ships, so it is not searched
                // until loading has ended and there is data.
                if (container->read(isLoadingShipsList) || !value.hasData()) return false;
                for (const Ship& ship : shipsOf(value)) {
                    if (ship.id == QLatin1String("vic_kobal")) found = ship;
                }
                // The lists load on their own, so one known VIC item is looked up in each of them:
                // a weapon, a hull mod, a ship system and a description. The ship comes first, so
                // the others are not read until it has been found.
                return found &&
                       container->read(weaponsByIdProvider(true)).find(QStringLiteral("vic_kobal_deco_left")) &&
                       container->read(hullmodsByIdProvider).contains(QStringLiteral("vic_dynamicshields")) &&
                       container->read(shipSystemsByIdProvider).contains(QStringLiteral("vic_adaptiveassault")) &&
                       container->read(descriptionProvider(
                           DescriptionKey(QStringLiteral("vic_adaptiveassault"), QStringLiteral("SHIP_SYSTEM"))));
            },
            std::chrono::seconds(120)));
        // After a timeout this is a default Ship, so the test that called it fails on its own
        // checks as well.
        return found.value_or(Ship());
    }

    // Must stay declared before "listening": members are destroyed in reverse order, so the
    // subscriptions go first, while the container they belong to still exists.
    ScopedContainer container;
    std::vector<ProviderSubscription> listening;
};

}  // namespace

// Runs the complete ShipCodexCard on real mod data, where the tests above use only its content and
// made-up ships.
TEST_F(ShipCodexCardVicTest, TheKobalsCardShowsItsShieldMountsHullModsAndSystem) {
    const Ship ship = kobal();
    ShipCodexCardOptions options;
    // The card takes its hull mods through the options, unlike the systems and weapons, which are
    // arguments of their own.
    options.hullmodsMap = container->read(hullmodsByIdProvider);
    std::unique_ptr<ShipCodexCard> card(ShipCodexCard::create(*container, ship,
                                                              container->read(shipSystemsByIdProvider),
                                                              container->read(weaponsByIdProvider(true)), options));
    card->resize(760, 900);
    card->show();

    const QStringList rows = shipCardStatRows(*card);
    EXPECT_TRUE(rows.contains(QStringLiteral("Defense=Omni shield"))) << rows.join('|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Shield upkeep/sec=120")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Shield arc=180°")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Hull size=Frigate")));
    // The list is exact, so it also shows that no fighter bay item and no decorative slot slipped
    // in.
    EXPECT_EQ(shipCardSpans(*card, QStringLiteral("shipCardMount")),
              (QStringList{"2× Medium Hybrid", "1× Medium Universal"}));
    // Its built-ins are all decorative: no armaments row.
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("shipCardArmamentList")), nullptr);

    const auto* mods = card->findChild<QWidget*>(QStringLiteral("shipCardHullmods"));
    ASSERT_NE(mods, nullptr);
    // One accessible name for the whole row, joined with commas, so the order of the mods is
    // checked too.
    EXPECT_EQ(mods->accessibleName(), QStringLiteral("Aerodynamic Design, Laidlaw Tech, Convoy Drive"));
    for (QWidget* mod : mods->findChildren<QWidget*>(QStringLiteral("shipCardHullmod"))) {
        EXPECT_NE(MovingTooltip::of(mod), nullptr) << mod->accessibleName().toStdString();
    }
    const auto* system = card->findChild<QLabel*>(QStringLiteral("shipCardSystem"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->text(), QStringLiteral("Assault Reconfiguration"));
    const auto* systemText = card->findChild<QLabel*>(QStringLiteral("shipCardSystemDescription"));
    ASSERT_NE(systemText, nullptr);
    // Only the start is compared, which leaves out the rest of a long text from the game data.
    EXPECT_TRUE(systemText->text().startsWith(QStringLiteral("Temporarily increases ballistic and energy")))
        << systemText->text().toStdString();
    // The game's description with the design type.
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("shipCardDescription")), nullptr);
    EXPECT_TRUE(gameDataCardTexts(*card).contains(QStringLiteral("Volkov Industries")));
}

// Goes the whole way of a user: the tooltip is attached to a label, the mouse moves over it, and
// the card is then read from the tooltip's own widget.
TEST_F(ShipCodexCardVicTest, HoveringTheTargetShowsTheCardAsTheGamesTooltip) {
    const Ship ship = kobal();
    QWidget window;
    window.resize(1200, 900);
    // The window owns the label as its child and deletes it, so no delete is needed here.
    auto* target = new QLabel(QStringLiteral("VIC-B19 Kobal"), &window);
    target->setGeometry(10, 10, 200, 24);
    ShipCodexCard::tooltip(target, *container, ship, container->read(shipSystemsByIdProvider),
                           container->read(weaponsByIdProvider(true)), container->read(hullmodsByIdProvider));
    window.show();
    // Without an exposed window the simulated mouse move might not reach the label.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MovingTooltip* tooltip = MovingTooltip::of(target);
    ASSERT_NE(tooltip, nullptr);
    // The point is relative to the label and lies inside its 200 × 24 area.
    QTest::mouseMove(target, QPoint(20, 10));
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));
    // The card lives in the overlay and not under the target, so the rows have to be searched for
    // there.
    QWidget* shown = tooltip->overlayEntry();
    ASSERT_NE(shown, nullptr);
    const QStringList rows = shipCardStatRows(*shown);
    // The short wording shows that a tooltip uses abbreviations when the caller passes no options.
    EXPECT_TRUE(rows.contains(QStringLiteral("Maintenance (sup/mo)=5"))) << rows.join('|').toStdString();
    EXPECT_TRUE(gameDataCardTexts(*shown).contains(QStringLiteral("VIC-B19 Kobal")));
    EXPECT_LE(shown->findChild<QWidget*>(QStringLiteral("shipCardStats"))->width(), 780);
    // Wide enough for the stats to stand in one row, with the ship's picture beside them.
    auto* logistics = shown->findChild<QWidget*>(QStringLiteral("shipCardLogistics"));
    auto* combat = shown->findChild<QWidget*>(QStringLiteral("shipCardCombat"));
    ASSERT_TRUE(logistics && combat);
    // The stats stand in one row from 700 pixels of card width, so the tooltip has to open at
    // least that wide while its stats stay within the 780 checked above.
    ASSERT_TRUE(runUntil([&] { return logistics->y() == combat->y(); }));
    EXPECT_NE(shown->findChild<QWidget*>(QStringLiteral("shipCardSprite")), nullptr);
}
