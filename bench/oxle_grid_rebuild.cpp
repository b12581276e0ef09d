// One rebuild of the data grid's engine, as the mods page and the viewers run it on every
// change: sort by a text column (ties by name), group at two levels (every fifth item in two
// groups), a pinned group of 20 items, and the entry list. 800 items in 40 groups, as a large
// mod list, and 5,000 items, as a viewer. A rebuild has to fit in a frame with room to spare.
#include "mod_manager/homebrew_grid/oxle_grid_model.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct BenchItem {
    QString id;
    QString name;
    QString author;
    double size = 0;
    // The names of the item's groups, as a page keeps them (a mod's category ids).
    QList<SortValue> groups;
};

QString gridKey(const BenchItem& item) { return item.id; }

class BenchGrouping final : public OxleGridGroup<BenchItem> {
public:
    BenchGrouping(const char* key, bool byGroups)
        : OxleGridGroup<BenchItem>(QString::fromLatin1(key), QString::fromLatin1(key)), byGroups_(byGroups) {}

    QString getGroupName(const BenchItem& item, const std::optional<SortValue>& value) const override {
        return value ? value->toString() : getGroupSortValue(item).toString();
    }
    SortValue getGroupSortValue(const BenchItem& item) const override {
        return byGroups_ ? item.groups.front() : SortValue(item.author);
    }
    QList<SortValue> getAllGroupSortValues(const BenchItem& item) const override {
        return byGroups_ ? item.groups : QList<SortValue>{SortValue(item.author)};
    }

private:
    bool byGroups_;
};

OxleGridInputs<BenchItem> benchInputs(int count, int groups) {
    OxleGridInputs<BenchItem> inputs;
    // A fixed scramble, so the sort has work to do.
    for (int i = 0; i < count; ++i) {
        const int scrambled = (i * 7919) % count;
        BenchItem item;
        item.id = QStringLiteral("item_%1").arg(i);
        item.name = QStringLiteral("Item %1").arg(scrambled % (count / 2));
        item.author = QStringLiteral("Author %1").arg(scrambled % 12);
        item.size = (scrambled * 31) % 97;
        const auto groupName = [](int group) {
            return SortValue(QStringLiteral("Group %1").arg(group, 2, 10, QLatin1Char('0')));
        };
        item.groups = {groupName(scrambled % groups)};
        if (i % 5 == 0) item.groups.append(groupName((scrambled + 7) % groups));
        inputs.items.append(item);
    }
    using Column = OxleGridColumn<BenchItem>;
    inputs.columns = {
        Column{.key = QStringLiteral("name"),
               .name = QStringLiteral("Name"),
               .isSortable = true,
               .getSortValue = [](const BenchItem& item) { return SortValue(item.name); },
               .defaultState = {.position = 0, .width = 200}},
        Column{.key = QStringLiteral("author"),
               .name = QStringLiteral("Author"),
               .isSortable = true,
               .getSortValue = [](const BenchItem& item) { return SortValue(item.author); },
               .defaultState = {.position = 1, .width = 120}},
        Column{.key = QStringLiteral("size"),
               .name = QStringLiteral("Size"),
               .isSortable = true,
               .getSortValue = [](const BenchItem& item) { return SortValue(item.size); },
               .defaultState = {.position = 2, .width = 60}},
    };
    inputs.groups = {std::make_shared<BenchGrouping>("group", true), std::make_shared<BenchGrouping>("author", false)};
    inputs.defaultSortField = QStringLiteral("name");
    inputs.gridState.sortedColumnKey = QStringLiteral("author");
    inputs.gridState.groupingSetting = GroupingSetting{.currentGroupedByKey = QStringLiteral("group"),
                                                       .secondaryGroupedByKey = QStringLiteral("author")};
    for (int i = 0; i < 20; ++i) inputs.pinnedItems.append(inputs.items.at(i * (count / 20)));
    return inputs;
}

void BM_OxleGridRebuild(benchmark::State& state) {
    const OxleGridInputs<BenchItem> inputs =
        benchInputs(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    OxleGridModel<BenchItem> model;
    for (auto _ : state) {
        model.rebuild(inputs);
        benchmark::DoNotOptimize(model.entries().data());
    }
    state.counters["entries"] = static_cast<double>(model.entries().size());
}

}  // namespace

BENCHMARK(BM_OxleGridRebuild)->Args({800, 40})->Args({5000, 40})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
