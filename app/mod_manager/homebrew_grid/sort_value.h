#pragma once

// The value a grid column sorts by and a grouping groups by: one small comparable value, so
// every column and grouping orders the same way and a rebuild computes each item's values
// once, outside the comparator.

#include "models/version.h"
#include "models/version_order.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

class SortValue {
public:
    // Values of different kinds order by this index (a column normally gives one kind).
    enum class Kind { none, number, text, version, date };

    // None: the item has no value in this column or grouping.
    SortValue() = default;
    SortValue(double number) : value_(number) {}
    SortValue(int number) : value_(static_cast<double>(number)) {}
    SortValue(qint64 number) : value_(static_cast<double>(number)) {}
    // Text orders by UTF-16 code units, so case-sensitively ("B" before "a").
    SortValue(const QString& text) : value_(text) {}
    SortValue(const char16_t* text) : value_(QString::fromUtf16(text)) {}
    SortValue(const Version& version) : value_(std::make_shared<const VersionOrderKey>(version.toString())) {}
    SortValue(const QDateTime& date) : value_(date) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNone() const { return kind() == Kind::none; }

    // The value of its kind; asking for another kind is a programming error (throws).
    double number() const { return std::get<double>(value_); }
    const QString& text() const { return std::get<QString>(value_); }
    const QDateTime& date() const { return std::get<QDateTime>(value_); }
    // The version's text as the version gave it.
    const QString& versionText() const { return std::get<VersionKey>(value_)->text(); }

    // The value as text: numbers in their shortest form, dates in ISO 8601, none as "".
    QString toString() const;

    // Equal when compareSortValues says 0.
    bool operator==(const SortValue& other) const;

private:
    friend int compareSortValues(const SortValue& a, const SortValue& b);
    friend size_t qHash(const SortValue& value, size_t seed);

    // Shared, so that the value stays small: rebuilds copy values around.
    using VersionKey = std::shared_ptr<const VersionOrderKey>;
    std::variant<std::monostate, double, QString, VersionKey, QDateTime> value_;
};

// -1, 0 or 1. None comes before any value; values of one kind compare by their own order
// (numbers numerically, text by UTF-16 code units, versions as Version orders them, dates in
// time); values of two different kinds compare by their Kind index.
int compareSortValues(const SortValue& a, const SortValue& b);

// Texts and numbers, by far the most common values, compare inline: a rebuild compares
// thousands of pairs, and a call into the library per pair shows in the frame time.
inline int compareSortValuesFast(const SortValue& a, const SortValue& b) {
    if (a.kind() == SortValue::Kind::text && b.kind() == SortValue::Kind::text) {
        const QString& x = a.text();
        const QString& y = b.text();
        const qsizetype common = std::min(x.size(), y.size());
        const QChar* p = x.constData();
        const QChar* q = y.constData();
        for (qsizetype i = 0; i < common; ++i) {
            if (p[i] != q[i]) return p[i].unicode() < q[i].unicode() ? -1 : 1;
        }
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    if (a.kind() == SortValue::Kind::number && b.kind() == SortValue::Kind::number) {
        return a.number() < b.number() ? -1 : (b.number() < a.number() ? 1 : 0);
    }
    return compareSortValues(a, b);
}

// Dense ranks of the values: equal values share a rank and a lower rank sorts first. Sorting
// items by their ranks compares integers; the values themselves are compared only once per
// distinct value.
std::vector<int> sortValueRanks(const std::vector<SortValue>& values);

// Strict weak order for ordered containers: compareSortValues(a, b) < 0.
struct SortValueLess {
    bool operator()(const SortValue& a, const SortValue& b) const { return compareSortValuesFast(a, b) < 0; }
};

// Consistent with operator==. Versions that compare equal may be written differently
// ("1.0" and "1.0.0"), so every version hashes alike.
size_t qHash(const SortValue& value, size_t seed = 0);

template <>
struct std::hash<SortValue> {
    std::size_t operator()(const SortValue& value) const noexcept { return qHash(value); }
};
