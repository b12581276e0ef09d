/*
 * Checks the column and grouping definitions of the ships grid without showing a grid. The tests
 * build ships from JSON maps, look a column up by its key and compare its CSV text and its sort
 * value, then ask the groupings how a ship's group is ranked or named. Text and sort value are
 * checked apart because they differ: a base value of 12000 reads "12,000¢" but sorts as the number
 * 12000.
 */
#include "ship_viewer/ui/ships_page.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The result points into the caller's list, so it is valid only while that list lives unchanged.
// An unknown key gives null.
const OxleGridColumn<Ship>* columnOf(const QList<OxleGridColumn<Ship>>& columns, const char* key) {
    for (const OxleGridColumn<Ship>& column : columns) {
        if (column.key == QLatin1String(key)) return &column;
    }
    return nullptr;
}

// Clearing the mod variant makes the ship count as the game's own, which is why its modVariant
// text and sort value are empty below.
Ship columnShip(Json map) {
    Ship ship = Ship::fromMap(map);
    ship.setModVariant(std::nullopt);
    return ship;
}

}  // namespace

TEST(ShipsGridColumns, FiftyFourColumnsInOrderWithTheirTextsSortValuesAndCsv) {
    auto container = std::make_unique<ProviderContainer>();
    ShipsPageState state;
    ShipSystem system;
    system.id = QStringLiteral("burn");
    system.name = QStringLiteral("Burn Drive");
    // Only "burn" is known here. The ship's system id therefore shows as "Burn Drive", while
    // "unknown_defense" finds no entry and shows as the raw id.
    state.shipSystemsMap.insert(system.id, system);
    const QList<OxleGridColumn<Ship>> columns = shipsGridColumns(*container, state);
    // Fatal, because the fixed indexes up to 53 are read below.
    ASSERT_EQ(columns.size(), 54);
    for (int index = 0; index < columns.size(); ++index) {
        EXPECT_EQ(columns[index].defaultState.position, index);
        EXPECT_TRUE(columns[index].defaultState.isVisible);
        EXPECT_FALSE(columns[index].defaultState.isFrozen);
        EXPECT_EQ(columns[index].isSortable, columns[index].key != QLatin1String("sprite"));
    }
    EXPECT_EQ(columns[0].key, QStringLiteral("modVariant"));
    EXPECT_EQ(columns[2].key, QStringLiteral("hullName"));
    EXPECT_EQ(columns[42].key, QStringLiteral("baseValue"));
    EXPECT_EQ(columns[53].key, QStringLiteral("style"));

    const Ship ship = columnShip({{"id", "core_onslaught"},
                                  {"name", "Onslaught (XIV)"},
                                  {"max speed", 50.0},
                                  {"shield efficiency", 0.8},
                                  {"shield type", "PHASE"},
                                  {"style", "LOW_TECH"},
                                  {"system id", "burn"},
                                  {"defense id", "unknown_defense"},
                                  {"base value", 12000}});
    // No value and zero are different results: the missing mass gives nullopt, while a ship
    // without weapon slots still counts "0".
    const struct {
        const char* key;
        std::optional<QString> csv;
    } cases[] = {
        {"modVariant", std::nullopt},
        {"hullName", QStringLiteral("Onslaught (XIV)")},
        {"maxSpeed", QStringLiteral("50")},
        {"shieldEfficiency", QStringLiteral("0.80")},
        {"mass", std::nullopt},
        {"shieldType", QStringLiteral("Phase")},
        {"style", QStringLiteral("Low Tech")},
        {"systemId", QStringLiteral("Burn Drive")},
        {"defenseId", QStringLiteral("unknown_defense")},
        {"baseValue", QStringLiteral("12,000¢")},
        {"weaponSlotCount", QStringLiteral("0")},
        {"builtInModCount", QStringLiteral("0")},
    };
    for (const auto& entry : cases) {
        const OxleGridColumn<Ship>* column = columnOf(columns, entry.key);
        ASSERT_NE(column, nullptr) << entry.key;
        EXPECT_EQ(column->csvValue(ship), entry.csv) << entry.key;
    }
    // Brackets and spaces drop out of the sort value, so "Onslaught (XIV)" becomes OnslaughtXIV.
    EXPECT_EQ(columnOf(columns, "hullName")->getSortValue(ship), SortValue(QStringLiteral("OnslaughtXIV")));
    // The game's own ships come before any mod's.
    EXPECT_EQ(columnOf(columns, "modVariant")->getSortValue(ship), SortValue());
    EXPECT_EQ(columnOf(columns, "baseValue")->getSortValue(ship), SortValue(12000.0));
    EXPECT_EQ(columnOf(columns, "mass")->getSortValue(ship), SortValue());
    const Ship nameless = columnShip({{"id", "bare"}, {"designation", "Frigate"}});
    // Without a name the designation stands in for it.
    EXPECT_EQ(columnOf(columns, "hullName")->csvValue(nameless), QStringLiteral("Frigate"));
    EXPECT_EQ(columnOf(columns, "systemId")->csvValue(nameless), std::nullopt);
    // Ownership leaves the test here, so nothing may use the container afterwards.
    retireDrained(std::move(container));
}

TEST(ShipsGridColumns, HullSizeGroupsOrderFrigateToStationThenOthers) {
    const auto groups = shipsGridGroupings();
    ASSERT_EQ(groups.size(), 5);
    const auto& bySize = groups[2];
    EXPECT_EQ(bySize->key(), QStringLiteral("hullSize"));
    const auto sortOf = [&](Json map) { return bySize->getGroupSortValue(columnShip(std::move(map))); };
    EXPECT_EQ(sortOf({{"id", "f"}, {"hullsize", "FRIGATE"}}), SortValue(QStringLiteral("0")));
    EXPECT_EQ(sortOf({{"id", "c"}, {"hullsize", "CAPITAL_SHIP"}}), SortValue(QStringLiteral("3")));
    // The STATION hint outranks the hull size: the same CAPITAL_SHIP gives "3" without it and "4"
    // with it.
    EXPECT_EQ(sortOf({{"id", "s"}, {"hullsize", "CAPITAL_SHIP"}, {"hints", "STATION"}}),
              SortValue(QStringLiteral("4")));
    // A size outside the ranked ones gets 5 and its own name, so as text it sorts after "4".
    EXPECT_EQ(sortOf({{"id", "w"}, {"hullsize", "FIGHTER"}}), SortValue(QStringLiteral("5 Fighter")));
    const auto& byTech = groups[3];
    EXPECT_EQ(byTech->getGroupName(columnShip({{"id", "t"}, {"tech/manufacturer", ""}}), std::nullopt),
              QStringLiteral("None"));
}
