/*
 * Checks how the module slots of a station ship are matched to the ships that fill them. The
 * lookup goes from a slot id through a variant's modules to a variant id, from there to a hull id,
 * and last to a ship of the list; a break at one of these steps drops that slot. The same tables
 * also feed the two functions that give the ids of module ships and of ships with modules.
 */
#include "ship_viewer/ship_module_resolver.h"

#include <gtest/gtest.h>

namespace {

Ship moduleTestShip(const QString& id, const QStringList& moduleSlots = {}) {
    Json slotList = Json::array();
    for (const QString& slot : moduleSlots) {
        slotList.push_back({{"id", toStd(slot)}, {"type", "STATION_MODULE"}, {"size", "LARGE"}, {"mount", "HIDDEN"}});
    }
    // An ordinary weapon slot goes into each test ship, so that a variant naming WS0100 can show
    // that it does not resolve like a module slot.
    slotList.push_back({{"id", "WS0100"}, {"type", "BALLISTIC"}, {"size", "SMALL"}, {"mount", "TURRET"}});
    Ship ship = Ship::fromMap(Json{{"id", toStd(id)}, {"weaponslots", slotList}});
    ship.setModVariant(std::nullopt);
    return ship;
}

ShipVariant stationVariant(const QString& variantId, const QString& hullId, QMap<QString, QString> modules) {
    return ShipVariant{variantId, hullId, std::move(modules)};
}

QStringList resolvedText(const QList<ResolvedModule>& modules) {
    QStringList texts;
    for (const ResolvedModule& module : modules) texts.append(module.slot.id + QLatin1Char('=') + module.ship.id);
    return texts;
}

}  // namespace

TEST(StationModules, SlotsResolveThroughTheFirstStationVariantAndSkipWhatIsUnknown) {
    const QList<Ship> ships{moduleTestShip("station", {"WS0001", "WS0002", "WS0003", "WS0004", "WS0005"}),
                            moduleTestShip("pod"), moduleTestShip("arm"), moduleTestShip("other_station", {"WS0001"})};
    // Order matters: station_Empty has no modules and is passed over, station_A is the first with
    // some, and station_B after it adds nothing, which leaves WS0005 open.
    const ModuleVariants variants{
        {"station_Empty", stationVariant("station_Empty", "station", {})},
        {"station_A", stationVariant("station_A", "station",
                                     {{"WS0001", "pod_V"},
                                      {"WS0002", "arm_V"},
                                      {"WS0003", "undefined_V"},
                                      {"WS0004", "disabled_V"},
                                      {"WS0100", "pod_V"}})},
        {"station_B", stationVariant("station_B", "station", {{"WS0005", "pod_V"}})},
        {"other_A", stationVariant("other_A", "other_station", {{"WS0001", "pod_V"}})},
    };
    const VariantHullIds hullIds{{"pod_V", "pod"}, {"arm_V", "arm"}, {"disabled_V", "disabled_hull"}};

    struct Case {
        const char* hull;
        QStringList expected;
    };
    const Case cases[] = {
        // WS0003's variant is defined nowhere, WS0004's hull is not in the list, WS0005 is not
        // named by the first variant, and WS0100 is no module slot.
        {"station", {"WS0001=pod", "WS0002=arm"}},
        {"other_station", {"WS0001=pod"}},
        {"pod", {}},
        {"missing", {}},
    };
    for (const Case& entry : cases) {
        const Ship* ship = nullptr;
        for (const Ship& candidate : ships) {
            if (candidate.id == entry.hull) ship = &candidate;
        }
        const QList<ResolvedModule> modules =
            ship ? resolveModules(*ship, ships, variants, hullIds) : QList<ResolvedModule>();
        EXPECT_EQ(resolvedText(modules), entry.expected) << entry.hull;
    }
    // No ship list is given here, so disabled_hull counts although no such ship is in the list;
    // undefined_V has no hull id and adds nothing.
    EXPECT_EQ(computeModuleShipIds(variants, hullIds), (QSet<QString>{"pod", "arm", "disabled_hull"}));
    EXPECT_EQ(computeShipsWithModuleIds(ships, variants, hullIds), (QSet<QString>{"station", "other_station"}));
    EXPECT_TRUE(computeModuleShipIds({}, {}).isEmpty());
    EXPECT_TRUE(computeShipsWithModuleIds(ships, {}, {}).isEmpty());
}
