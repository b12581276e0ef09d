/*
 * Runs the ship list from a game folder on disk through the providers to the merged hulls, skins
 * and modules. SetUp writes the folder and then points the container at it; settledShips listens
 * to the list and waits until loading has ended, and the tests look at the ships it returns. The
 * first test follows single ships through the merge and then builds once more without the core, to
 * show what a skin needs from its base hull. The second compares the list of the enabled mods with
 * the list of all, both taken from the same container.
 */
#include "ship_viewer/ship_manager.h"

#include "halyx/settings/settings_test_support.h"
#include "ship_viewer/ship_list_building.h"
#include "ship_viewer/ship_module_resolver.h"
#include "viewer_cache/graphics_index.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A small hand-made game core and copies of two real mods, read through the application's
// own providers from the settings' game folder on.
class ShipGameFolderTest : public SettingsFolderTest {
protected:
    // The game folder is set last, so that no provider can read it before its files are written.
    // The core is kept to what the mods lean on: a base hull for a skin and two shards for module
    // slots.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        game = path(QStringLiteral("Starsector"));
        for (const QString& mod : {QStringLiteral("VIC"), QStringLiteral("Nexerelin")}) {
            copyTree(fixturePath(QStringLiteral("mods/") + mod), game + QStringLiteral("/mods/") + mod);
        }
        writeFile("Starsector/data/hulls/ship_data.csv",
                  "name,id,designation,tech/manufacturer,fleet pts,hitpoints,max flux,base value\n"
                  "Buffalo,buffalo,Freighter,Low Tech,4,1000,500,20000\n"
                  "Shard,shard_left,Module,Remnant,0,3000,1000,0\n"
                  "Shard,shard_right,Module,Remnant,0,3000,1000,0\n");
        // Both engines start as LOW_TECH and civgrade is the one built-in mod, so what the skin
        // changes or adds can be told from what it inherits.
        writeFile("Starsector/data/hulls/buffalo.ship",
                  R"({"hullId": "buffalo", "hullSize": "DESTROYER", "spriteName": "graphics/ships/buffalo.png",
                      "style": "LOW_TECH", "builtInMods": ["civgrade"],
                      "engineSlots": [{"location": [-40, 10], "style": "LOW_TECH"},
                                      {"location": [-40, -10], "style": "LOW_TECH"}]})");
        writeFile("Starsector/data/hulls/shard_left.ship", R"({"hullId": "shard_left", "hullSize": "FRIGATE"})");
        writeFile("Starsector/data/hulls/shard_right.ship", R"({"hullId": "shard_right", "hullSize": "FRIGATE"})");
        // A module slot names a variant, not a hull; these two files lead from shard_left_Attack
        // to shard_left and from shard_right_Attack to shard_right.
        writeFile("Starsector/data/variants/shard_left_Attack.variant",
                  R"({"variantId": "shard_left_Attack", "hullId": "shard_left"})");
        writeFile("Starsector/data/variants/shard_right_Attack.variant",
                  R"({"variantId": "shard_right_Attack", "hullId": "shard_right"})");
        writeFile("Starsector/graphics/ships/buffalo.png", "png");
        // Nexerelin is copied but not enabled, which is what sets the two lists of settledShips
        // apart.
        writeFile("Starsector/mods/enabled_mods.json", R"({"enabledMods": ["vic"]})");
        setGameFolder(container, game);
    }
    void TearDown() override {
        // The container is handed over before the base class tears down its part. The reference
        // `container` must not be used after this line.
        retireDrained(std::move(ownedContainer));
        SettingsFolderTest::TearDown();
    }

    // The list of the key once the payloads of every source have been merged.
    QList<Ship> settledShips(bool onlyEnabled) {
        // The subscription is kept in the fixture so that the list stays listened to after this
        // method returns. Its callback is empty because the value is polled below.
        listening.push_back(container.listen(shipListNotifierProvider(onlyEnabled), [](const auto&) {}));
        // A list may hold data before every source is in, so loading must have ended and a known
        // mod hull must be present. vic_kobal serves for both keys, as its mod is enabled. A
        // timeout after 120 seconds fails the test but does not stop it.
        EXPECT_TRUE(runUntil(
            [&] {
                const auto& value = container.read(shipListNotifierProvider(onlyEnabled));
                return !container.read(isLoadingShipsList) && container.read(shipSourcesProvider).hasData() &&
                       value.hasData() && shipById(shipsOf(value), QStringLiteral("vic_kobal"));
            },
            std::chrono::seconds(120)));
        return shipsOf(container.read(shipListNotifierProvider(onlyEnabled)));
    }
    // Returns a copy, so the result outlives the list; if an id occurred twice, the first ship
    // would be returned.
    static std::optional<Ship> shipById(const QList<Ship>& ships, const QString& id) {
        for (const Ship& ship : ships) {
            if (ship.id == id) return ship;
        }
        return std::nullopt;
    }
    // Gives each module as "slot=hull", such as "WS0023=shard_left", in the order it was resolved,
    // so one comparison checks slots, hulls and order.
    static QStringList resolvedSlots(const QList<ResolvedModule>& modules) {
        QStringList texts;
        for (const ResolvedModule& module : modules) texts.append(module.slot.id + QLatin1Char('=') + module.ship.id);
        return texts;
    }

    std::unique_ptr<ProviderContainer> ownedContainer = std::make_unique<ProviderContainer>();
    // Must stay below ownedContainer: members are initialised in the order they are declared, and
    // this reference binds to what that pointer holds.
    ProviderContainer& container = *ownedContainer;
    std::vector<ProviderSubscription> listening;
    QString game;
};

}  // namespace

TEST_F(ShipGameFolderTest, TheCoreAndTwoRealModsMergeIntoHullsSkinsAndStations) {
    const QList<Ship> ships = settledShips(false);
    ASSERT_FALSE(ships.isEmpty());

    // VIC's hulls, each with a sprite that exists.
    int vicHulls = 0;
    for (const Ship& ship : ships) {
        // Skins and the core's hulls, which have no mod variant, are left out of the count.
        if (ship.isSkin || !ship.modVariant() || ship.modVariant()->modInfo.id != QLatin1String("vic")) continue;
        ++vicHulls;
        ASSERT_TRUE(ship.spriteFile) << ship.id.toStdString();
        EXPECT_TRUE(QFileInfo(*ship.spriteFile).isFile()) << ship.spriteFile->toStdString();
    }
    EXPECT_EQ(vicHulls, 22);

    const std::optional<Ship> kobal = shipById(ships, QStringLiteral("vic_kobal"));
    ASSERT_TRUE(kobal);
    EXPECT_TRUE(kobal->spriteFile->endsWith(QStringLiteral("graphics/ships/Kobal/vic_Kobal.png")))
        << kobal->spriteFile->toStdString();
    EXPECT_EQ(kobal->hullSizeForDisplay(), QStringLiteral("Frigate"));
    EXPECT_EQ(kobal->mountableWeaponSlotCount(), 3);
    ASSERT_TRUE(kobal->builtInWeapons);
    EXPECT_EQ(kobal->builtInWeapons->size(), 6);
    EXPECT_EQ(kobal->sensorStrength(), 30.0);
    EXPECT_EQ(kobal->sensorProfile(), 30.0);

    const std::optional<Ship> kobalAlt = shipById(ships, QStringLiteral("vic_kobal_alt"));
    ASSERT_TRUE(kobalAlt);
    EXPECT_EQ(kobalAlt->name, QStringLiteral("VIC-B19 Kobal"));
    EXPECT_EQ(kobalAlt->fleetPts, 8.0);
    // The skin ends up with the same 8 fleet points as the hull it is based on.
    EXPECT_EQ(kobalAlt->fleetPts, kobal->fleetPts);
    ASSERT_TRUE(kobalAlt->tags);
    EXPECT_EQ(*kobalAlt->tags, QStringList{"restricted"});
    EXPECT_EQ(kobalAlt->systemId, QStringLiteral("vic_shieldHardening"));

    // A mod's skin over the core's hull: the engines that exist take the changes.
    const std::optional<Ship> buffaloVic = shipById(ships, QStringLiteral("vic_buffalo_vic"));
    ASSERT_TRUE(buffaloVic);
    EXPECT_EQ(buffaloVic->techManufacturer, QStringLiteral("Volkov Industries"));
    ASSERT_TRUE(buffaloVic->builtInMods);
    // civgrade comes from the core's buffalo.ship written in SetUp, and the skin's own mod follows
    // it.
    EXPECT_EQ(*buffaloVic->builtInMods, (QStringList{"civgrade", "efficiency_overhaul"}));
    ASSERT_EQ(buffaloVic->engineSlotsParsed().size(), 2u);
    for (const Json& engine : *buffaloVic->engineSlots) EXPECT_EQ(engine["style"], "VOLKOV-LAIDLAW'S");
    // The skin belongs to the mod that brings it, although its base hull is the core's.
    EXPECT_EQ(buffaloVic->modVariant()->modInfo.id, QStringLiteral("vic"));

    const std::optional<Ship> restrained = shipById(ships, QStringLiteral("nex_silverlight_restrained"));
    ASSERT_TRUE(restrained);
    EXPECT_EQ(restrained->baseValue, 1'200'000.0);
    EXPECT_EQ(restrained->fleetPts, 40.0);
    ASSERT_TRUE(restrained->builtInWeapons);
    EXPECT_EQ(restrained->builtInWeapons->value(QStringLiteral("WS0008")), QStringLiteral("rifttorpedo"));
    // Neither the small core nor the two mods have a hull "facet", so the skin is reported and
    // left out. The count is a minimum, so a list that is built more than once still passes.
    EXPECT_FALSE(shipById(ships, QStringLiteral("facet_endbringer")));
    EXPECT_GE(
        countLogLines(QStringLiteral("skin \"facet_endbringer.skin\": base hull \"facet\" not found in any mod.")), 1);

    // A ship with modules, no station: its one-entry module objects flattened to four slots,
    // three of which resolve to the core's shards.
    const std::optional<Ship> silverlight = shipById(ships, QStringLiteral("nex_silverlight"));
    ASSERT_TRUE(silverlight);
    EXPECT_FALSE(silverlight->isStation());
    EXPECT_EQ(*silverlight->hints, (QStringList{"SHIP_WITH_MODULES", "UNBOARDABLE"}));
    const ModuleVariants& moduleVariants = container.read(moduleVariantsProvider);
    const VariantHullIds& hullIds = container.read(variantHullIdMapProvider);
    const ShipVariant* ascendant = nullptr;
    for (const auto& [id, variant] : moduleVariants) {
        if (id == QLatin1String("nex_silverlight_Ascendant")) ascendant = &variant;
    }
    ASSERT_TRUE(ascendant);
    EXPECT_EQ(ascendant->modules->size(), 4);
    // A slot that does not resolve is left out of the result and leaves no empty entry, so four
    // slots give three texts.
    EXPECT_EQ(resolvedSlots(resolveModules(*silverlight, ships, moduleVariants, hullIds)),
              (QStringList{"WS0023=shard_left", "WS0024=shard_right", "WS0025=shard_right"}));
    EXPECT_EQ(computeShipsWithModuleIds(ships, moduleVariants, hullIds), QSet<QString>{"nex_silverlight"});

    EXPECT_EQ(countLogLines(QStringLiteral("[ships] parsing errors")), 0);
    EXPECT_EQ(countLogLines(QStringLiteral(".variant parsing errors")), 0);

    // Without the core's buffalo the mod's skin of it has nothing to stand on.
    const QList<ShipsCachePayload> payloads = *container.read(shipSourcesProvider).valueOrNull();
    QList<MergeSource> modsOnly = *container.read(orderedSourcesProvider(false));
    // The payloads still hold the core's data; taking the core out of the sources is enough to
    // keep it out of the build.
    modsOnly.removeIf([](const MergeSource& source) { return source.isVanilla; });
    // A resolver without folders will do, since this build is asked about hulls and not about
    // sprites.
    GameFileResolver resolver(QList<GameFileSource>{});
    const QList<Ship> withoutCore = buildShips(payloads, modsOnly, resolver);
    EXPECT_FALSE(shipById(withoutCore, QStringLiteral("vic_buffalo_vic")));
    // Exactly one: the builds that had the core found the base hull and logged no such line.
    EXPECT_EQ(
        countLogLines(QStringLiteral("skin \"vic_buffalo_vic.skin\": base hull \"buffalo\" not found in any mod.")), 1);
}

TEST_F(ShipGameFolderTest, TheEnabledModsListHoldsNoShipOfADisabledMod) {
    // Both lists come from one container, so the enabled flag is the only difference between them.
    const QList<Ship> enabledOnly = settledShips(true);
    const QList<Ship> all = settledShips(false);
    EXPECT_TRUE(shipById(all, QStringLiteral("nex_silverlight")));
    EXPECT_FALSE(shipById(enabledOnly, QStringLiteral("nex_silverlight")));
    EXPECT_FALSE(shipById(enabledOnly, QStringLiteral("nex_silverlight_restrained")));
    EXPECT_TRUE(shipById(enabledOnly, QStringLiteral("buffalo")));
    EXPECT_TRUE(shipById(enabledOnly, QStringLiteral("vic_buffalo_vic")));
    for (const Ship& ship : enabledOnly) {
        // The core's ships carry no mod variant and are passed over; what is left must be from the
        // enabled mod.
        if (ship.modVariant()) {
            EXPECT_EQ(ship.modVariant()->modInfo.id, QStringLiteral("vic")) << ship.id.toStdString();
        }
    }
    // The disabled mod's station finds no modules in the enabled list.
    EXPECT_TRUE(computeShipsWithModuleIds(enabledOnly, container.read(moduleVariantsProvider),
                                          container.read(variantHullIdMapProvider))
                    .isEmpty());
}
