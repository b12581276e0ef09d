// Parsing and sorting 5,000 distinct version texts, more than the comparison caches hold:
// sortVersions, which tokenises each text once, against a sort that calls compareTo for every
// comparison (and so tokenises both texts each time the caches have dropped them), as
// sortVersions did before.
#include "models/version.h"

#include <QSet>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>

namespace {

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
        for (int n = parts(random) - 1; n > 0; --n) text += QLatin1Char('.') + QString::number(small(random));
        text += suffixes[suffix(random)];
        if (seen.contains(text)) continue;
        seen.insert(text);
        texts << text;
    }
    return texts;
}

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
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseAndSortVersions(benchmark::State& state) { parseAndSort(state, sortVersions); }
BENCHMARK(BM_ParseAndSortVersions)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ParseAndSortVersionsComparingPairwise(benchmark::State& state) {
    parseAndSort(state, [](std::vector<Version>& versions) {
        stableSortByComparison(versions, [](const Version& a, const Version& b) { return a.compareTo(b); });
    });
}
BENCHMARK(BM_ParseAndSortVersionsComparingPairwise)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
