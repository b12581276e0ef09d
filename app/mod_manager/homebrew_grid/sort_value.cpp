/*
 * Compares, hashes and ranks the values a grid sorts and groups by. Comparison settles differing
 * kinds by their index first, and equality is defined through it. The hash is built to agree with
 * that equality, which lets the ranking collapse duplicates in a hash table and sort only what is
 * left. A list holding a version is sorted whole instead, because versions give no useful hash.
 */
#include "mod_manager/homebrew_grid/sort_value.h"

#include "utils/json/record_mapping.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace {

// Needs only operator<: values of which neither is less than the other give 0, while 3 against 5
// gives -1 and 5 against 3 gives 1.
template <class V>
int threeWay(const V& a, const V& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

QString SortValue::toString() const {
    switch (kind()) {
        case Kind::none: return QString();
        case Kind::number: return doubleTextForm(number());
        case Kind::text: return text();
        case Kind::version: return versionText();
        case Kind::date: return date().toString(Qt::ISODateWithMs);
    }
    return QString();
}

bool SortValue::operator==(const SortValue& other) const { return compareSortValues(*this, other) == 0; }

int compareSortValues(const SortValue& a, const SortValue& b) {
    // A number (index 1) sorts before a text (index 2) whatever they hold. Past this line both
    // values hold the same alternative, so the accessors below cannot throw.
    if (a.value_.index() != b.value_.index()) return threeWay(a.value_.index(), b.value_.index());
    switch (a.kind()) {
        case SortValue::Kind::none: return 0;
        case SortValue::Kind::number: return threeWay(a.number(), b.number());
        case SortValue::Kind::text: {
            // QString compares UTF-16 code units, case-sensitively.
            const int order = QString::compare(a.text(), b.text(), Qt::CaseSensitive);
            // QString::compare promises only the sign of its result, so it is brought to -1, 0 or
            // 1 here.
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        case SortValue::Kind::version:
            // Compares the keys behind the pointers: equal versions made separately hold different
            // pointers.
            return VersionOrderKey::compare(*std::get<SortValue::VersionKey>(a.value_),
                                            *std::get<SortValue::VersionKey>(b.value_));
        case SortValue::Kind::date: return threeWay(a.date(), b.date());
    }
    return 0;
}

size_t qHash(const SortValue& value, size_t seed) {
    // The kind goes into the seed, and for a version it is the whole hash.
    seed = qHash(static_cast<int>(value.value_.index()), seed);
    switch (value.kind()) {
        case SortValue::Kind::none:
        case SortValue::Kind::version: return seed;
        case SortValue::Kind::number: return qHash(value.number(), seed);
        case SortValue::Kind::text: return qHash(value.text(), seed);
        case SortValue::Kind::date: return qHash(value.date(), seed);
    }
    return seed;
}

std::vector<int> sortValueRanks(const std::vector<SortValue>& values) {
    // Takes positions in the input, so that the sorts below move integers and not values.
    const auto less = [&values](int a, int b) { return compareSortValuesFast(values[a], values[b]) < 0; };
    std::vector<int> ranks(values.size());
    const bool hashable = std::none_of(values.begin(), values.end(),
                                       [](const SortValue& value) { return value.kind() == SortValue::Kind::version; });
    if (!hashable) {
        // Every version hashes alike, so versions are ranked by sorting them all.
        std::vector<int> order(values.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), less);
        int rank = -1;
        for (std::size_t i = 0; i < order.size(); ++i) {
            // The rank rises only where a value differs from its neighbour: 1.0, 1.0.0, 2.0 in
            // sorted order get 0, 0, 1.
            if (i == 0 || compareSortValues(values[order[i - 1]], values[order[i]]) != 0) ++rank;
            ranks[order[i]] = rank;
        }
        return ranks;
    }
    // Columns repeat values (authors, sizes, versions of a game): sort each distinct value once.
    QHash<SortValue, int> distinctIds;
    distinctIds.reserve(static_cast<qsizetype>(values.size()));
    std::vector<int> representatives;
    std::vector<int> idOf(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto found = distinctIds.constFind(values[i]);
        if (found != distinctIds.constEnd()) {
            idOf[i] = found.value();
            continue;
        }
        // Ids count up in order of first appearance, and the representative at an id is the
        // position where its value was first seen.
        idOf[i] = static_cast<int>(representatives.size());
        distinctIds.insert(values[i], idOf[i]);
        representatives.push_back(static_cast<int>(i));
    }
    std::vector<int> byValue(representatives.size());
    std::iota(byValue.begin(), byValue.end(), 0);
    std::sort(byValue.begin(), byValue.end(),
              [&](int a, int b) { return less(representatives[a], representatives[b]); });
    std::vector<int> rankOfId(representatives.size());
    // Turns the sorted ids round into a rank per id. For the texts b, a, b the ids are 0, 1, 0 and
    // the sorted ids 1, 0, so id 0 has rank 1, id 1 has rank 0, and the result is 1, 0, 1.
    for (std::size_t rank = 0; rank < byValue.size(); ++rank) rankOfId[byValue[rank]] = static_cast<int>(rank);
    for (std::size_t i = 0; i < values.size(); ++i) ranks[i] = rankOfId[idOf[i]];
    return ranks;
}
