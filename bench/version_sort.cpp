// Parsing and sorting 5,000 distinct version texts, more than the comparison caches hold:
// sortVersions, which tokenises each text once, against a sort that calls compareTo for every
// comparison (and so tokenises both texts each time the caches have dropped them), as
// sortVersions did before. The same for the enabled variants of 1,000 mods.
#include "halyx/state/mod_list.h"
#include "models/version.h"

#include <QSet>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Makes count different texts from a fixed seed, so both ways of sorting get the same input. A
// text is an optional "v" (one in ten), two to four numbers from 0 to 20 and one of eleven
// suffixes, the first of them empty: "v3.17.0-RC2", for example.
QStringList distinctVersionTexts(int count) {
    static const QStringList suffixes = {
        QString(),           QStringLiteral("a"),       QStringLiteral("b"),
        QStringLiteral("-beta"), QStringLiteral("-RC2"), QStringLiteral("-rc10"),
        QStringLiteral(" alpha"), QStringLiteral("_dev"), QStringLiteral("-SNAPSHOT"),
        QStringLiteral("e"),  QStringLiteral("-preview3")};
    std::mt19937 random(5000);
    std::uniform_int_distribution<int> small(0, 20);
    std::uniform_int_distribution<int> parts(2, 4);
    std::uniform_int_distribution<int> suffix(0, static_cast<int>(suffixes.size()) - 1);
    std::uniform_int_distribution<int> prefix(0, 9);
    QSet<QString> seen;
    QStringList texts;
    while (texts.size() < count) {
        QString text = prefix(random) == 0 ? QStringLiteral("v") : QString();
        text += QString::number(small(random));
        // The first number is already in the text, so parts = 3 adds two more.
        for (int n = parts(random) - 1; n > 0; --n) text += QLatin1Char('.') + QString::number(small(random));
        text += suffixes[suffix(random)];
        // Repeats are drawn again, so count must stay below the number of possible texts or the
        // loop would not end. There are 2 × (21² + 21³ + 21⁴) × 11 = 4,492,026, far more than the
        // 5,000 asked for.
        if (seen.contains(text)) continue;
        seen.insert(text);
        texts << text;
    }
    return texts;
}

// Times parsing and sorting together, with sort as the only difference between the callers. The
// versions are parsed into a new vector on each pass, because sort works in place and a second
// pass would otherwise get sorted input.
template <typename Sort>
void parseAndSort(benchmark::State& state, Sort sort) {
    const QStringList texts = distinctVersionTexts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<Version> versions;
        versions.reserve(static_cast<std::size_t>(texts.size()));
        for (const QString& text : texts) versions.push_back(Version::parse(text));
        sort(versions);
        benchmark::DoNotOptimize(versions.data());
    }
    // Counts texts, not comparisons: 5,000 per pass.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseAndSortVersions(benchmark::State& state) { parseAndSort(state, sortVersions); }
BENCHMARK(BM_ParseAndSortVersions)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ParseAndSortVersionsComparingPairwise(benchmark::State& state) {
    parseAndSort(state, [](std::vector<Version>& versions) {
        // The comparator sees only two versions at a time, so nothing worked out for the whole
        // list can be reused between calls.
        stableSortByComparison(versions, [](const Version& a, const Version& b) { return a.compareTo(b); });
    });
}
BENCHMARK(BM_ParseAndSortVersionsComparingPairwise)->Arg(5000)->Unit(benchmark::kMillisecond);

// The enabled variants of 1,000 enabled mods in version order, as the list is made at start;
// a third of the mods also carry a version checker version.
QList<Mod> enabledMods(int count) {
    const QStringList texts = distinctVersionTexts(count);
    QList<Mod> mods;
    for (int i = 0; i < count; ++i) {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("mod_%1").arg(i);
        variant.modInfo.version = Version::parse(texts.at(i));
        variant.modFolder = QStringLiteral("/mods/") + variant.modInfo.id;
        variant.hasNonBrickedModInfo = true;
        // Hits i = 0, 3, ..., 999, which is 334 of 1,000 mods. The remainders vary the version: i
        // = 12 gives 5.2.1.
        if (i % 3 == 0) {
            VersionCheckerInfo checker;
            checker.modVersion = VersionObject{Json(i % 7), Json(i % 5), Json(i % 11)};
            variant.versionCheckerInfo = checker;
        }
        mods.append(Mod(variant.modInfo.id, true, {variant}));
    }
    return mods;
}

void BM_EnabledVariantsOfMods(benchmark::State& state) {
    // The mods are built once, outside the loop, so only collecting and sorting the variants is
    // timed.
    const QList<Mod> mods = enabledMods(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(enabledModVariantsOf(mods));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnabledVariantsOfMods)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_EnabledVariantsOfModsComparingPairwise(benchmark::State& state) {
    const QList<Mod> mods = enabledMods(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Collects and sorts by hand what enabledModVariantsOf does in the benchmark above. The
        // vector is filled anew on each pass, so the sort starts from the order of the mods each
        // time.
        std::vector<ModVariant> enabled;
        for (const Mod& mod : mods) {
            // A mod with no enabled variant is left out. The optional is a local of this loop, so
            // its variant can be moved instead of copied.
            if (std::optional<ModVariant> variant = mod.findFirstEnabled()) enabled.push_back(std::move(*variant));
        }
        stableSortByComparison(enabled, [](const ModVariant& a, const ModVariant& b) { return a.compareTo(b); });
        benchmark::DoNotOptimize(enabled.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnabledVariantsOfModsComparingPairwise)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

// The plain main is enough here, as nothing in these benchmarks runs an event loop.
BENCHMARK_MAIN();
