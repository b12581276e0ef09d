#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

// Collection helpers with rules of their own (where missing keys go, which element wins
// a tie). Everything a standard algorithm or range adaptor already says in one line is
// written that way at the call site instead. Sorting is stable.

// A key selector may return std::optional<K>: an empty optional is "no key".
template <typename K>
struct SortKeyTraits {
    static bool has(const K&) { return true; }
    static const K& get(const K& key) { return key; }
};
template <typename K>
struct SortKeyTraits<std::optional<K>> {
    static bool has(const std::optional<K>& key) { return key.has_value(); }
    static const K& get(const std::optional<K>& key) { return *key; }
};

template <typename T>
inline constexpr bool isStdOptional = false;
template <typename T>
inline constexpr bool isStdOptional<std::optional<T>> = true;

// Key and value of a map iterator, for Qt maps (it.key()) and standard maps (it->first).
template <typename Iterator>
decltype(auto) mapEntryKey(const Iterator& it) {
    if constexpr (requires { it.key(); }) return it.key();
    else return (it->first);
}
template <typename Iterator>
decltype(auto) mapEntryValue(const Iterator& it) {
    if constexpr (requires { it.value(); }) return it.value();
    else return (it->second);
}

template <std::ranges::input_range Range>
using RangeElement = std::ranges::range_value_t<Range>;

// A sorted copy by key: elements with no key first, then ascending keys. With
// `isAscending` false the order is reversed: descending keys, elements with no key last.
template <std::ranges::input_range Range, typename KeyOf>
QList<RangeElement<Range>> sortedByButBetter(const Range& items, KeyOf keyOf, bool isAscending = true) {
    using Key = std::decay_t<std::invoke_result_t<KeyOf&, const RangeElement<Range>&>>;
    using Traits = SortKeyTraits<Key>;

    std::vector<std::pair<Key, RangeElement<Range>>> keyed;
    for (const auto& item : items) keyed.emplace_back(keyOf(item), item);

    auto ascending = [](const auto& a, const auto& b) {
        if (!Traits::has(a.first)) return Traits::has(b.first);
        if (!Traits::has(b.first)) return false;
        return Traits::get(a.first) < Traits::get(b.first);
    };
    if (isAscending) {
        std::stable_sort(keyed.begin(), keyed.end(), ascending);
    } else {
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return ascending(b, a); });
    }

    QList<RangeElement<Range>> sorted;
    sorted.reserve(static_cast<qsizetype>(keyed.size()));
    for (auto& entry : keyed) sorted.append(std::move(entry.second));
    return sorted;
}

// A sorted copy, largest key first, elements with no key last.
template <std::ranges::input_range Range, typename KeyOf>
QList<RangeElement<Range>> sortedByDescending(const Range& items, KeyOf keyOf) {
    return sortedByButBetter(items, std::move(keyOf), false);
}

// The element with the largest key; the earliest of equal ones. None when empty.
template <std::ranges::input_range Range, typename KeyOf>
std::optional<RangeElement<Range>> maxByOrNull(const Range& items, KeyOf keyOf) {
    using Key = std::decay_t<std::invoke_result_t<KeyOf&, const RangeElement<Range>&>>;
    std::optional<RangeElement<Range>> best;
    std::optional<Key> bestKey;
    for (const auto& item : items) {
        Key key = keyOf(item);
        if (!best || *bestKey < key) {
            best = item;
            bestKey = std::move(key);
        }
    }
    return best;
}

// The largest element; the earliest of equal ones. None when empty.
template <std::ranges::input_range Range>
std::optional<RangeElement<Range>> max(const Range& items) {
    std::optional<RangeElement<Range>> best;
    for (const auto& item : items) {
        if (!best || *best < item) best = item;
    }
    return best;
}

// The greatest element by a three-way comparator (positive when the first argument is
// greater); the earliest of equal ones. None when empty.
template <std::ranges::input_range Range, typename Compare>
std::optional<RangeElement<Range>> maxWith(const Range& items, Compare compare) {
    std::optional<RangeElement<Range>> best;
    for (const auto& item : items) {
        if (!best || compare(item, *best) > 0) best = item;
    }
    return best;
}

// The map entry (key, value) whose selector result, given (key, value), is largest; the
// earliest in the map's order on ties. None for an empty map.
template <typename Map, typename KeyOf>
auto maxBy(const Map& map, KeyOf keyOf)
    -> std::optional<std::pair<typename Map::key_type, typename Map::mapped_type>> {
    using Entry = std::pair<typename Map::key_type, typename Map::mapped_type>;
    std::optional<typename Map::const_iterator> best;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!best || keyOf(mapEntryKey(*best), mapEntryValue(*best)) < keyOf(mapEntryKey(it), mapEntryValue(it))) {
            best = it;
        }
    }
    if (!best) return std::nullopt;
    return Entry(mapEntryKey(*best), mapEntryValue(*best));
}

// transform(a, b), transform(b, c), ... over neighbouring elements; empty for fewer than two.
template <std::ranges::input_range Range, typename Transform>
auto zipWithNext(const Range& items, Transform transform) {
    using Element = RangeElement<Range>;
    using Result = std::decay_t<std::invoke_result_t<Transform&, const Element&, const Element&>>;
    QList<Result> results;
    std::optional<Element> previous;
    for (const auto& item : items) {
        if (previous) results.append(transform(*previous, item));
        previous = item;
    }
    return results;
}

// The elements that pass the test, or all of them when none does.
template <std::ranges::input_range Range, typename Test>
QList<RangeElement<Range>> prefer(const Range& items, Test test) {
    QList<RangeElement<Range>> all;
    QList<RangeElement<Range>> passing;
    for (const auto& item : items) {
        all.append(item);
        if (test(item)) passing.append(item);
    }
    return passing.isEmpty() ? all : passing;
}

// Picks an element by the clock's microsecond part: varied enough for picking a name,
// not for anything that needs real randomness. Throws std::out_of_range when empty.
template <std::ranges::sized_range Range>
RangeElement<Range> random(const Range& items) {
    const auto size = static_cast<long long>(std::ranges::size(items));
    if (size == 0) throw std::out_of_range("Cannot pick a random element of an empty collection");
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const long long microsecond =
        std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() % 1000;
    return *std::ranges::next(std::ranges::begin(items), microsecond % size);
}

// The element at `index`, none when the index is negative or past the end.
template <std::ranges::sized_range Range>
std::optional<RangeElement<Range>> getOrNull(const Range& items, qsizetype index) {
    if (index < 0 || index >= static_cast<qsizetype>(std::ranges::size(items))) return std::nullopt;
    return *std::ranges::next(std::ranges::begin(items), index);
}

// A map from each element's key to the element; a later element with the same key wins.
template <std::ranges::input_range Range, typename KeyOf>
auto associateBy(const Range& items, KeyOf keyOf) {
    using Key = std::decay_t<std::invoke_result_t<KeyOf&, const RangeElement<Range>&>>;
    QHash<Key, RangeElement<Range>> byKey;
    for (const auto& item : items) byKey.insert(keyOf(item), item);
    return byKey;
}

// The first element of each key, in order.
template <std::ranges::input_range Range, typename KeyOf>
QList<RangeElement<Range>> distinctBy(const Range& items, KeyOf keyOf) {
    using Key = std::decay_t<std::invoke_result_t<KeyOf&, const RangeElement<Range>&>>;
    QSet<Key> seen;
    QList<RangeElement<Range>> distinct;
    for (const auto& item : items) {
        Key key = keyOf(item);
        if (seen.contains(key)) continue;
        seen.insert(std::move(key));
        distinct.append(item);
    }
    return distinct;
}

// The value under `key`, or fallback() when the key is missing or (for a map of optional
// values) its value is empty.
template <typename Map, typename Fallback>
auto getOrElse(const Map& map, const typename Map::key_type& key, Fallback fallback) {
    using Mapped = typename Map::mapped_type;
    const auto it = map.find(key);
    if constexpr (isStdOptional<Mapped>) {
        using Value = typename Mapped::value_type;
        if (it != map.end() && mapEntryValue(it).has_value()) return Value(*mapEntryValue(it));
        return Value(fallback());
    } else {
        if (it != map.end()) return Mapped(mapEntryValue(it));
        return Mapped(fallback());
    }
}
