/*
 * Exercises the filter groups on small lists of ships: chips with included and excluded values,
 * numeric ranges, and a composite of single fields. The tests follow the life of a filter:
 * selections are set or restored from JSON, the group learns the values in the data, items are
 * matched, and the state is serialized or cleared. Much of the checking concerns the order of
 * those steps, such as bounds restored before any data is there, and stored values of the wrong
 * type.
 */
#include "widgets/filter_engine/filter_group.h"

#include <gtest/gtest.h>

namespace {

// The tests fill this by position, as in {"a", {}, {}, true, "small"}, so reordering or inserting
// a field changes what those lists mean.
struct Ship {
    QString id;
    QStringList tags;
    std::optional<double> range;
    bool carrier = false;
    QString size;
};

using ShipChips = ChipFilterGroup<Ship>;

// The single-value getter returns an empty string, and the tags come from valuesGetter, which lets
// one ship carry several values at once.
std::shared_ptr<ShipChips> tagChips() {
    return std::make_shared<ShipChips>(
        QStringLiteral("tags"), QStringLiteral("Tags"), [](const Ship&) { return QString(); },
        ShipChips::Options{.valuesGetter = [](const Ship& ship) { return ship.tags; }});
}

// Keeps the order of the input, so the expected lists below have to be written in that order too.
QStringList idsMatching(const FilterGroup<Ship>& group, const QList<Ship>& ships) {
    QStringList ids;
    for (const Ship& ship : ships) {
        if (group.matches(ship)) ids << ship.id;
    }
    return ids;
}

const QList<Ship> taggedShips{{"ab", {"a", "b"}}, {"a", {"a"}}, {"b", {"b"}}, {"c", {"c"}}, {"none", {}}};

TEST(ChipFilterGroup, MatchesByInclusionsExclusionsNullEntriesAndLogic) {
    struct Case {
        const char* name;
        ChipSelections selections;
        ChipLogicMode logic;
        // Whether the group sees the ships before matching. It matters under "all": the known tags
        // are a, b and c, so a required "z" is dropped and "ab" and "a" match; without them "z"
        // stays required and nothing does.
        bool knowValues;
        QStringList ids;
        bool active;
        int count;
    };
    const QStringList all{"ab", "a", "b", "c", "none"};
    // An exclusion beats an inclusion: with a included and b excluded, "ab" has both and drops
    // out, leaving "a". Null entries hide nothing but still make the group active and add to its
    // count.
    const Case cases[] = {
        {"nothing selected", {}, ChipLogicMode::any, false, all, false, 0},
        {"only exclusions", {{"b", false}}, ChipLogicMode::any, false, {"a", "c", "none"}, true, 1},
        {"only exclusions, all", {{"b", false}}, ChipLogicMode::all, true, {"a", "c", "none"}, true, 1},
        {"exclusion wins over inclusion", {{"a", true}, {"b", false}}, ChipLogicMode::any, false, {"a"}, true, 2},
        {"any of the included", {{"a", true}, {"c", true}}, ChipLogicMode::any, false, {"ab", "a", "c"}, true, 2},
        {"all of the included", {{"a", true}, {"b", true}}, ChipLogicMode::all, false, {"ab"}, true, 2},
        {"null entries hide nothing",
         {{"a", std::nullopt}, {"c", std::nullopt}},
         ChipLogicMode::any,
         false,
         all,
         true,
         2},
        // "z" never occurs: once the values are known it is not required.
        {"vanished included value, known", {{"a", true}, {"z", true}}, ChipLogicMode::all, true, {"ab", "a"}, true, 2},
        {"vanished included value, unknown", {{"a", true}, {"z", true}}, ChipLogicMode::all, false, {}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto group = tagChips();
        group->setSelections(c.selections);
        group->setLogicMode(c.logic);
        if (c.knowValues) group->updateKnownValues(taggedShips);
        EXPECT_EQ(idsMatching(*group, taggedShips), c.ids);
        EXPECT_EQ(group->isActive(), c.active);
        EXPECT_EQ(group->activeCount(), c.count);
    }
}

TEST(ChipFilterGroup, SerializesSelectionsInOrderWithTheLogicOnlyForAll) {
    const auto group = tagChips();
    group->setSelections({{"b", true}, {"a", false}, {"c", std::nullopt}});
    // The keys come out in the order they were set, b before a, not sorted. The logic key is
    // written only for "all", so its absence means "any".
    EXPECT_EQ(group->serialize().dump(), R"({"b":true,"a":false,"c":null})");
    group->setLogicMode(ChipLogicMode::all);
    EXPECT_EQ(group->serialize().dump(), R"({"b":true,"a":false,"c":null,"_logic":"all"})");

    struct Case {
        const char* stored;
        ChipSelections selections;
        ChipLogicMode logic;
    };
    // Only true, false and null are taken as chip states; a number or a string such as "true" is
    // skipped without spoiling its neighbours. The logic must be exactly "all", so "ALL" and 5
    // both give "any".
    const Case cases[] = {
        {R"({"x": true, "y": false, "z": null, "_logic": "all"})",
         {{"x", true}, {"y", false}, {"z", std::nullopt}},
         ChipLogicMode::all},
        {R"({"x": true})", {{"x", true}}, ChipLogicMode::any},
        {R"({"x": true, "_logic": "ALL"})", {{"x", true}}, ChipLogicMode::any},
        {R"({"x": 1, "y": "true", "w": true, "_logic": 5})", {{"w", true}}, ChipLogicMode::any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Starts each case from "all", so a result of "any" proves that restoring resets the logic
        // and does not merely leave it alone.
        group->setLogicMode(ChipLogicMode::all);
        group->restore(Json::parse(c.stored));
        EXPECT_EQ(group->selections(), c.selections);
        EXPECT_EQ(group->logicMode(), c.logic);
    }

    group->updateKnownValues(taggedShips);
    group->setLogicMode(ChipLogicMode::all);
    group->clear();
    EXPECT_TRUE(group->selections().isEmpty());
    EXPECT_EQ(group->logicMode(), ChipLogicMode::any);
    // Clearing drops the selections and the logic, but the known values describe the data and
    // stay.
    EXPECT_FALSE(group->knownValues().isEmpty());
}

using ShipRange = RangeFilterGroup<Ship>;

ShipRange rangeGroup() {
    return ShipRange(QStringLiteral("range"), QStringLiteral("Range"), [](const Ship& ship) { return ship.range; });
}

// The id is the position in the list, counted from 0, and a ship without a range uses up a number
// too.
QList<Ship> shipsWithRanges(std::initializer_list<std::optional<double>> ranges) {
    QList<Ship> ships;
    int n = 0;
    for (const std::optional<double>& range : ranges) ships.append(Ship{QString::number(n++), {}, range});
    return ships;
}

TEST(RangeFilterGroup, StopIndexIsTheNearestStopWithTiesGoingUp) {
    ShipRange group = rangeGroup();
    // Without data there are no stops, and the index falls back to 0.
    EXPECT_EQ(group.stopIndexFor(7), 0);
    group.updateRange(shipsWithRanges({20, 10, 20}));
    // Stops are the distinct values in rising order, so 20, 10, 20 gives 10 and 20.
    ASSERT_EQ(group.stops(), (std::vector<double>{10, 20}));
    // 15 is 5 away from both stops and goes up to index 1, while 14 is nearer to 10. Values
    // outside the data take the end stop: 5 gives 0 and 25 gives 1.
    const std::pair<double, int> cases[] = {{15, 1}, {14, 0}, {25, 1}, {10, 0}, {5, 0}, {16, 1}};
    for (const auto& [value, index] : cases) EXPECT_EQ(group.stopIndexFor(value), index) << value;
}

TEST(RangeFilterGroup, BoundsRestoredBeforeDataWaitForTheFirstRange) {
    ShipRange group = rangeGroup();
    group.restore(Json::parse(R"({"min": 5, "max": "x"})"));
    // The unreadable "x" counts as no bound, and a pending bound alone does not make the group
    // active, as there is no range to apply it to yet.
    EXPECT_EQ(group.pendingMin(), 5.0);
    EXPECT_EQ(group.pendingMax(), std::nullopt);
    EXPECT_FALSE(group.isActive());

    group.updateRange(shipsWithRanges({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The waiting minimum is applied to the data 1 to 10, the missing maximum takes the top value,
    // and the pending bound is used up.
    EXPECT_EQ(group.currentMin(), 5);
    EXPECT_EQ(group.currentMax(), 10);
    EXPECT_EQ(group.pendingMin(), std::nullopt);
    EXPECT_TRUE(group.isActive());
    EXPECT_EQ(group.serialize().dump(), R"({"min":5,"max":10})");

    // Restored with data at hand: applied at once, clamped into the data.
    group.restore(Json::parse(R"({"min": 50, "max": 2.5})"));
    // 50 is pulled down to the largest value, 10; 2.5 lies within the data and is kept as it is,
    // not moved to a stop.
    EXPECT_EQ(group.currentMin(), 10);
    EXPECT_EQ(group.currentMax(), 2.5);
}

TEST(RangeFilterGroup, MatchesWithinTheBoundsAndStaysOpenAtTheTop) {
    ShipRange group = rangeGroup();
    const QList<Ship> ships = shipsWithRanges({100, 200, 300, std::nullopt});
    group.updateRange(ships);
    // With both handles at the ends the group is inactive, so even the ship without a range
    // passes. Once a bound moves, that ship, id "3", drops out.
    EXPECT_EQ(idsMatching(group, ships), (QStringList{"0", "1", "2", "3"}));

    group.setRange(200, 300);
    EXPECT_EQ(idsMatching(group, ships), (QStringList{"1", "2"}));
    // Larger values appear: the upper handle at the maximum follows it.
    group.updateRange(shipsWithRanges({100, 200, 300, 400}));
    EXPECT_EQ(group.currentMax(), 400);
    // The upper handle sits at the maximum, 400, and so sets no limit: 900 passes, while 150 still
    // fails the lower bound of 200.
    EXPECT_EQ(idsMatching(group, shipsWithRanges({150, 250, 900})), (QStringList{"1", "2"}));

    // A moved upper handle keeps its value.
    group.setRange(100, 200);
    group.updateRange(shipsWithRanges({100, 200, 300, 400, 500}));
    EXPECT_EQ(group.currentMin(), 100);
    EXPECT_EQ(group.currentMax(), 200);
    // 200 is now below the maximum of 500, so it is a real limit: it includes 200 itself and
    // rejects 201.
    EXPECT_EQ(idsMatching(group, shipsWithRanges({100, 200, 201})), (QStringList{"0", "1"}));

    group.clear();
    EXPECT_FALSE(group.isActive());
    // The cleared upper bound returns to the maximum of the latest data, not to the one first
    // seen.
    EXPECT_EQ(group.currentMax(), 500);
}

TEST(RangeFilterGroup, WithoutValuesItHasNoDataAndMatchesEverything) {
    ShipRange group = rangeGroup();
    const QList<Ship> ships = shipsWithRanges({std::nullopt, std::nullopt});
    group.updateRange(ships);
    EXPECT_FALSE(group.hasData());
    EXPECT_FALSE(group.isActive());
    EXPECT_EQ(group.activeCount(), 0);
    EXPECT_EQ(idsMatching(group, ships), (QStringList{"0", "1"}));
    // The state can be serialized before any value exists; both bounds are then 0.
    EXPECT_EQ(group.serialize().dump(), R"({"min":0,"max":0})");
}

enum class Spoilers { hide, showAll };
}  // namespace
// The unnamed namespace is closed around this macro so that it expands at global scope. The names
// given here are the ones the tests later find in the stored JSON.
HALYX_ENUM_TABLE(Spoilers, hide, false, {Spoilers::hide, "hide", "hide"}, {Spoilers::showAll, "showAll", "showAll"});
namespace {

CompositeFilterGroup<Ship> compositeGroup() {
    auto carrier = std::make_shared<BoolField<Ship>>(QStringLiteral("carrier"), QStringLiteral("Carriers"),
                                                     [](const Ship& ship) { return ship.carrier; });
    // A choice of nothing has to pass every ship, so the matcher tests for the empty optional
    // before it compares sizes.
    auto size = std::make_shared<StringChoiceField<Ship>>(
        QStringLiteral("size"), QStringLiteral("Size"), QStringList{"small", "large"},
        [](const Ship& ship, const std::optional<QString>& selected) { return !selected || ship.size == *selected; },
        QStringLiteral("Any size"));
    // The default and the inactive value differ here, so the field is active from the start and
    // stays so until it is set to showAll. No id is passed in; the field is found and stored under
    // "spoiler".
    auto spoiler = std::make_shared<EnumField<Ship, Spoilers>>(EnumField<Ship, Spoilers>::Parts{
        .defaultValue = Spoilers::hide,
        .inactiveValue = Spoilers::showAll,
        .label = QStringLiteral("Spoilers"),
        .options = {Spoilers::hide, Spoilers::showAll},
        .matcher = [](const Ship& ship,
                      Spoilers level) { return level == Spoilers::showAll || !ship.id.startsWith('x'); },
        .optionLabel = [](Spoilers level) { return enumName(level).toUpper(); },
        .optionTooltip = [](Spoilers) -> std::optional<QString> { return std::nullopt; },
        .optionIcon = [](Spoilers) { return QVariant(); },
    });
    return CompositeFilterGroup<Ship>(QStringLiteral("misc"), QStringLiteral("Misc"), {carrier, size, spoiler});
}

TEST(CompositeFilterGroup, AllFieldsMustMatchAndEachRestoresItsOwnKey) {
    CompositeFilterGroup<Ship> group = compositeGroup();
    // The default spoiler level hides spoilers: a fresh field already counts.
    EXPECT_TRUE(group.isActive());
    EXPECT_EQ(group.activeCount(), 1);
    EXPECT_EQ(group.serialize().dump(), R"({"carrier":false,"size":null,"spoiler":"hide"})");

    const QList<Ship> ships{{"a", {}, {}, true, "small"},
                            {"b", {}, {}, false, "small"},
                            {"x", {}, {}, true, "small"},
                            {"c", {}, {}, true, "large"}};
    group.restore(Json::parse(R"({"carrier": true, "size": "small"})"));
    // Each other ship fails one field: "b" is no carrier, "c" is large, and "x" is hidden by the
    // spoiler level, which the restored JSON did not mention and which therefore still applies.
    EXPECT_EQ(idsMatching(group, ships), QStringList{"a"});
    EXPECT_EQ(group.activeCount(), 3);

    struct Case {
        const char* stored;
        const char* serialized;
    };
    const Case cases[] = {
        // A missing key leaves its field as it was.
        {R"({"spoiler": "showAll"})", R"({"carrier":true,"size":"small","spoiler":"showAll"})"},
        // Unreadable values: the bool and the enumeration take their defaults, the choice none.
        {R"({"carrier": "yes", "size": "huge", "spoiler": "everything"})",
         R"({"carrier":false,"size":null,"spoiler":"hide"})"},
    };
    // The cases run on the same group, one after the other. The first leaves showAll behind, so
    // the second shows that an unreadable name brings back the default rather than keeping the
    // current value.
    for (const Case& c : cases) {
        group.restore(Json::parse(c.stored));
        EXPECT_EQ(group.serialize().dump(), c.serialized) << c.stored;
    }

    // The base class works with names instead of the enumeration, so code that does not know
    // Spoilers can list, label and set the options.
    auto* spoiler = dynamic_cast<EnumFieldBase<Ship>*>(group.fieldById(QStringLiteral("spoiler")).get());
    ASSERT_NE(spoiler, nullptr);
    EXPECT_EQ(spoiler->optionValues(), (QStringList{"hide", "showAll"}));
    EXPECT_EQ(spoiler->labelFor(QStringLiteral("showAll")), QStringLiteral("SHOWALL"));
    EXPECT_EQ(spoiler->labelFor(QStringLiteral("nope")), std::nullopt);
    spoiler->setFromObject(QStringLiteral("nope"));
    EXPECT_EQ(spoiler->valueName(), QStringLiteral("hide"));
    spoiler->setFromObject(QStringLiteral("showAll"));
    // Carrier and size were already reset by the last case, so the spoiler level was the one field
    // still active.
    EXPECT_FALSE(group.isActive());
    EXPECT_EQ(group.fieldById(QStringLiteral("missing")), nullptr);

    group.clear();
    // Clearing returns the spoiler level to its default, hide, and not to its inactive value.
    EXPECT_EQ(group.serialize().dump(), R"({"carrier":false,"size":null,"spoiler":"hide"})");
}

TEST(BoolField, ADefaultOfTrueFiltersUntilTurnedOff) {
    BoolField<Ship> confirmed(QStringLiteral("confirmed"), QStringLiteral("Confirmed"),
                              [](const Ship& ship) { return ship.carrier; }, {.defaultValue = true});
    // Active here means different from the default, not that something is filtered out: at its
    // default of true the field rejects a non-carrier yet reports itself inactive, and once set to
    // false it lets the ship through and reports active.
    EXPECT_FALSE(confirmed.isActive());
    EXPECT_FALSE(confirmed.matches(Ship{"a"}));
    confirmed.setValue(false);
    EXPECT_TRUE(confirmed.isActive());
    EXPECT_TRUE(confirmed.matches(Ship{"a"}));
    // A number is not a bool, so the field goes back to its default of true, although it was false
    // just before.
    confirmed.restoreFrom(Json(3));
    EXPECT_TRUE(confirmed.value());
}

}  // namespace
