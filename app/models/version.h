#pragma once

#include "utils/json.h"

#include <QHashFunctions>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// A version as mod authors write it (0.9.5a, 1.0-RC2, V2.1 beta, 1.2.3.4). It keeps the text
// it was read from and compares token by token on that text, so every part of Halyx that
// decides "newer", "older" or "same" orders any two texts the same way.
struct Version {
    // The text the version was parsed from, verbatim (before sanitizing).
    std::optional<QString> raw;
    QString major = QStringLiteral("0");
    QString minor = QStringLiteral("0");
    QString patch = QStringLiteral("0");
    std::optional<QString> build;

    // With sanitizeInput, every character but digits, "." and "-" is dropped before the parts
    // are taken; raw always keeps the input, so sanitizing never changes comparisons.
    static Version parse(const QString& text, bool sanitizeInput = true);
    // The version parsed from "0.0.0".
    static Version zero();

    // raw when set, else the parts that are set, joined with ".".
    QString toString() const;
    // The parts that are set, joined with ".", whatever raw holds.
    QString toStringFromParts() const;

    // -1, 0 or 1; a missing other version gives -1.
    int compareTo(const Version& other) const;
    int compareTo(const std::optional<Version>& other) const;
    // compareTo(other) <= 0.
    bool atMost(const Version& other) const { return compareTo(other) <= 0; }

    // Same parts as texts, whatever raw holds: 1.0 and 1.0.0 are symbolically equal.
    bool equalsSymbolic(const Version& other) const;

    // The ordering of two version texts.
    static int compareVersions(const QString& a, const QString& b);

    // A copy with the given fields replaced; a nullable field is cleared by giving an empty
    // inner value (copyWith({.build = std::optional<QString>()})).
    struct Changes {
        std::optional<std::optional<QString>> raw = {};
        std::optional<QString> major = {};
        std::optional<QString> minor = {};
        std::optional<QString> patch = {};
        std::optional<std::optional<QString>> build = {};
    };
    Version copyWith(const Changes& changes) const;

    // The version as its own record: {"raw", "major", "minor", "patch", "build"}. Reading
    // takes any scalar in its text form and an absent or null major, minor or patch as "0";
    // it throws HalyxException when a field holds a list or an object.
    static Version fromJson(const Json& json);

    // Equal exactly when the comparison texts are identical.
    bool operator==(const Version& other) const { return compareTo(other) == 0; }
    bool operator<(const Version& other) const { return compareTo(other) < 0; }
    bool operator>(const Version& other) const { return compareTo(other) > 0; }
    bool operator<=(const Version& other) const { return compareTo(other) <= 0; }
    bool operator>=(const Version& other) const { return compareTo(other) >= 0; }

    // Inspection of the calling thread's comparison caches, for tests.
    static int tokensCacheSize();
    static bool tokensCacheContains(const QString& text);
    static int normalizedCacheSize();
    static bool normalizedCacheContains(const QString& text);
};

Json toJson(const Version& version);

inline size_t qHash(const Version& version, size_t seed = 0) {
    return qHash(version.toString(), seed);
}

template <>
struct std::hash<Version> {
    std::size_t operator()(const Version& version) const noexcept { return qHash(version); }
};

// The mapping hook of every version field of other records: a version is written as its
// text; reading takes null as no version, an object as the version record, and any other
// value as a text to parse. A value that cannot be read gives no version instead of failing.
struct VersionHook {
    static std::optional<Version> read(const Json& value);
    static Json write(const std::optional<Version>& version);
};

// Sorts stably by a three-way comparison (negative, zero, positive).
//
// The version ordering is antisymmetric but not transitive on every pair of texts: "a",
// "a1" and "0" form a cycle. std::sort must not be given such a comparator, so version lists
// are sorted with this merge sort instead. It asks only "does the later item come strictly
// first?", and for any comparator it ends, keeps every item exactly once, and keeps items
// that compare equal in their order. When the comparison is transitive on the items given
// (as on ordinary release versions: dotted numbers, a letter, a pre-release word), the
// result is in ascending order.
template <typename T, typename Compare>
void stableSortByComparison(std::vector<T>& items, Compare compare) {
    const std::size_t count = items.size();
    if (count < 2) return;
    constexpr std::size_t run = 8;
    // Short runs by insertion: each step moves an item left while it comes strictly first.
    for (std::size_t low = 0; low < count; low += run) {
        const std::size_t high = std::min(low + run, count);
        for (std::size_t i = low + 1; i < high; ++i) {
            for (std::size_t j = i; j > low && compare(items[j], items[j - 1]) < 0; --j) {
                std::swap(items[j], items[j - 1]);
            }
        }
    }
    std::vector<T> merged;
    merged.reserve(count);
    for (std::size_t width = run; width < count; width *= 2) {
        merged.clear();
        for (std::size_t low = 0; low < count; low += 2 * width) {
            const std::size_t middle = std::min(low + width, count);
            const std::size_t high = std::min(low + 2 * width, count);
            std::size_t left = low;
            std::size_t right = middle;
            while (left < middle && right < high) {
                if (compare(items[right], items[left]) < 0) {
                    merged.push_back(std::move(items[right++]));
                } else {
                    merged.push_back(std::move(items[left++]));
                }
            }
            while (left < middle) merged.push_back(std::move(items[left++]));
            while (right < high) merged.push_back(std::move(items[right++]));
        }
        items.swap(merged);
    }
}

// Versions in ascending order of compareTo, as stableSortByComparison orders them, with each
// version's text tokenised once for the whole sort (see VersionOrderKey).
void sortVersions(std::vector<Version>& versions);
