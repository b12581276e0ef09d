#pragma once

// The value a grid column sorts by and a grouping groups by: one small comparable value, so
// every column and grouping orders the same way and a rebuild computes each item's values
// once, outside the comparator.

#include "models/version.h"
#include "models/version_order.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <functional>
#include <variant>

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
    SortValue(const Version& version) : value_(VersionOrderKey(version.toString())) {}
    SortValue(const QDateTime& date) : value_(date) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNone() const { return kind() == Kind::none; }

    // The value of its kind; asking for another kind is a programming error (throws).
    double number() const { return std::get<double>(value_); }
    const QString& text() const { return std::get<QString>(value_); }
    const QDateTime& date() const { return std::get<QDateTime>(value_); }
    // The version's text as the version gave it.
    const QString& versionText() const { return std::get<VersionOrderKey>(value_).text(); }

    // The value as text: numbers in their shortest form, dates in ISO 8601, none as "".
    QString toString() const;

    // Equal when compareSortValues says 0.
    bool operator==(const SortValue& other) const;

private:
    friend int compareSortValues(const SortValue& a, const SortValue& b);
    friend size_t qHash(const SortValue& value, size_t seed);

    std::variant<std::monostate, double, QString, VersionOrderKey, QDateTime> value_;
};

// -1, 0 or 1. None comes before any value; values of one kind compare by their own order
// (numbers numerically, text by UTF-16 code units, versions as Version orders them, dates in
// time); values of two different kinds compare by their Kind index.
int compareSortValues(const SortValue& a, const SortValue& b);

// Strict weak order for ordered containers: compareSortValues(a, b) < 0.
struct SortValueLess {
    bool operator()(const SortValue& a, const SortValue& b) const { return compareSortValues(a, b) < 0; }
};

// Consistent with operator==. Versions that compare equal may be written differently
// ("1.0" and "1.0.0"), so every version hashes alike.
size_t qHash(const SortValue& value, size_t seed = 0);

template <>
struct std::hash<SortValue> {
    std::size_t operator()(const SortValue& value) const noexcept { return qHash(value); }
};
