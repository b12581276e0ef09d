// The filter engine and the search language over 10,000 items, as a list page runs them on each
// change: one pass of two chip groups of 200 values, two ranges and two composite groups (under
// 5 ms), and applyQuery with five tokens (under 10 ms).
#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/search_field.h"

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks run over the same generated items, made before the timed loop starts. For the
// filter pass, BenchFilters creates the groups and shares them with a controller by shared
// pointer, so selections set on a group afterwards are the ones the controller applies; the
// non-chip filters run first and the chip filters take what they leave. The query benchmark uses
// no groups: it prepares one text per item id and a table of search fields, and applyQuery gets
// both. Each reports the size of its last result as "kept".
struct BenchItem {
    QString id;
    QString mod;
    QStringList tags;
    double range = 0;
    double cost = 0;
    bool carrier = false;
    QString size;
};

// Each value is worked out from the index, so every run sees the same items: 200 mods with 50
// items each, ranges from 100 to 1999 and costs from 0 to 499. Item 10 gets tag_10 and tag_70.
// When the index is a multiple of 100 both tags are equal, as for item 100, where 700 % 200 is 100
// again.
QList<BenchItem> benchItems() {
    const QStringList sizes{"frigate", "destroyer", "cruiser", "capital"};
    QList<BenchItem> items;
    items.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        items.append({QStringLiteral("item_%1").arg(i),
                      QStringLiteral("mod_%1").arg(i % 200),
                      {QStringLiteral("tag_%1").arg(i % 200), QStringLiteral("tag_%1").arg((i * 7) % 200)},
                      double(100 + (i * 37) % 1900),
                      double((i * 13) % 500),
                      i % 9 == 0,
                      sizes[i % 4]});
    }
    return items;
}

struct BenchFilters {
    std::shared_ptr<ChipFilterGroup<BenchItem>> mod = std::make_shared<ChipFilterGroup<BenchItem>>(
        QStringLiteral("mod"), QStringLiteral("Mod"), [](const BenchItem& item) { return item.mod; });
    // An item has two tags, so its values come through valuesGetter in the options; the
    // single-value getter before them only fills the constructor's parameter.
    std::shared_ptr<ChipFilterGroup<BenchItem>> tags = std::make_shared<ChipFilterGroup<BenchItem>>(
        QStringLiteral("tags"), QStringLiteral("Tags"), [](const BenchItem&) { return QString(); },
        ChipFilterGroup<BenchItem>::Options{.valuesGetter = [](const BenchItem& item) { return item.tags; }});
    std::shared_ptr<RangeFilterGroup<BenchItem>> range = std::make_shared<RangeFilterGroup<BenchItem>>(
        QStringLiteral("range"), QStringLiteral("Range"), [](const BenchItem& item) { return item.range; });
    std::shared_ptr<RangeFilterGroup<BenchItem>> cost = std::make_shared<RangeFilterGroup<BenchItem>>(
        QStringLiteral("cost"), QStringLiteral("Cost"), [](const BenchItem& item) { return item.cost; });
    std::unique_ptr<FilterScopeController<BenchItem>> controller;

    BenchFilters() {
        // Each call makes new fields, so the two composite groups test the same things but share
        // no field state.
        const auto composite = [](const QString& id) {
            auto carrier = std::make_shared<BoolField<BenchItem>>(QStringLiteral("carrier"), QStringLiteral("Carrier"),
                                                                  [](const BenchItem& item) { return !item.carrier; });
            carrier->setValue(true);
            auto size = std::make_shared<StringChoiceField<BenchItem>>(
                QStringLiteral("size"), QStringLiteral("Size"),
                QStringList{"frigate", "destroyer", "cruiser", "capital"},
                [](const BenchItem& item, const std::optional<QString>& chosen) {
                    // With nothing chosen this is true for each item; with "capital" chosen it is
                    // false for capital items and true for the other three sizes.
                    return !chosen || item.size != *chosen;
                },
                QStringLiteral("Any"));
            size->setSelected(QStringLiteral("capital"));
            return std::make_shared<CompositeFilterGroup<BenchItem>>(
                id, id, QList<std::shared_ptr<FilterField<BenchItem>>>{carrier, size});
        };
        controller = std::make_unique<FilterScopeController<BenchItem>>(
            QList<FilterScopeController<BenchItem>::GroupPtr>{mod, tags, range, cost, composite(QStringLiteral("a")),
                                                              composite(QStringLiteral("b"))},
            FilterScope{QStringLiteral("bench"), QStringLiteral("main")}, false);
    }
};

void BM_FilterPassOver10000Items(benchmark::State& state) {
    const QList<BenchItem> items = benchItems();
    BenchFilters filters;
    filters.controller->updateRanges(items);
    ChipSelections mods;
    // Steps of 3 give 67 of the 200 mods a state: the 34 even ones, such as mod_6, get true and
    // the 33 odd ones, such as mod_3, get false.
    for (int i = 0; i < 200; i += 3)
        mods.set(QStringLiteral("mod_%1").arg(i), i % 2 == 0 ? ChipState(true) : ChipState(false));
    // The loop leaves mod_1 out, since 1 is not a multiple of 3. The items that carry both tag_1
    // and tag_7 are those whose index leaves 1 when divided by 200, and all of them have this mod.
    mods.set(QStringLiteral("mod_1"), true);
    filters.mod->setSelections(mods);
    filters.tags->setSelections({{"tag_1", true}, {"tag_7", true}, {"tag_57", false}});
    filters.tags->setLogicMode(ChipLogicMode::all);
    filters.range->setRange(300, 1500);
    filters.cost->setRange(50, 400);
    qsizetype kept = 0;
    // The selections stay fixed here, so each round filters the full list again. Freeing the
    // result list also falls in the timed part.
    for (auto _ : state) {
        const QList<BenchItem> shown =
            filters.controller->applyChipFilters(filters.controller->applyNonChipFilters(items));
        kept = shown.size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_FilterPassOver10000Items)->Unit(benchmark::kMillisecond);

void BM_ApplyQueryWithFiveTokensOver10000Items(benchmark::State& state) {
    const QList<BenchItem> items = benchItems();
    QHash<QString, QString> texts;
    for (const BenchItem& item : items) {
        // The newlines keep the parts separate: a word without a newline cannot be found across
        // the end of the id and the start of the mod. Range and cost are not in the text.
        texts.insert(item.id, (item.id + QLatin1Char('\n') + item.mod + QLatin1Char('\n') +
                               item.tags.join(QLatin1Char('\n')) + QLatin1Char('\n') + item.size)
                                  .toLower());
    }
    QHash<QString, SearchField<BenchItem>> fields;
    for (const SearchField<BenchItem>& field :
         {SearchField<BenchItem>::string(QStringLiteral("size"), QStringLiteral("Size"),
                                         [](const BenchItem& item) -> std::optional<QString> { return item.size; }),
          SearchField<BenchItem>::numeric(QStringLiteral("range"), QStringLiteral("Range"),
                                          [](const BenchItem& item) -> std::optional<double> { return item.range; }),
          SearchField<BenchItem>::multiValue(
              QStringLiteral("tag"), QStringLiteral("Tag"),
              [](const BenchItem& item) -> std::optional<QStringList> { return item.tags; })}) {
        // The keys have to be the prefixes the query uses, so the field over the tags list is
        // "tag", not "tags".
        fields.insert(field.key, field);
    }
    const std::function<QString(const BenchItem&)> idOf = [](const BenchItem& item) { return item.id; };
    // Two bare words and three field tokens, one of them negated. "item" occurs in each id and
    // "mod_" in each mod, so as plain substrings those two words rule out no item.
    const QString query = QStringLiteral("item -size:frigate range:>=400 tag:tag_7 mod_");
    qsizetype kept = 0;
    for (auto _ : state) {
        const QList<BenchItem> found = applyQuery(items, query, fields, texts, idOf);
        kept = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_ApplyQueryWithFiveTokensOver10000Items)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
