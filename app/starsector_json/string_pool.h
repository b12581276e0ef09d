#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// Run-wide pools that let the tens of thousands of records built from game data share one
// copy of each repeated text and text list, plus compact number arrays. The pools only
// grow. Each thread has its own pools, so a background worker never races the UI thread.

// The pooled text equal to `text` (the first text of that content seen). The empty text
// gives the empty text and is never pooled.
QString internString(const QString& text);
// As internString for texts of up to 24 code units; longer texts are returned unchanged.
QString internShortString(const QString& text);
// As internShortString for UTF-8 bytes, without making a text of them when the pool has it
// already (texts of up to 24 bytes are pooled).
QString internShortUtf8(std::string_view text);

// A shared list that nobody can change.
using SharedStringList = std::shared_ptr<const QStringList>;
// The one pooled list with these texts in this order; an empty list gives one shared empty
// list. Lists are matched by their contents.
SharedStringList shareStringList(const QStringList& texts);
// As above; no list gives no list (nullptr).
SharedStringList shareStringList(const std::optional<QStringList>& texts);

// A fixed array of 64-bit reals.
using PackedNumbers = std::shared_ptr<const std::vector<double>>;
// The shared array of length 0 that every empty packing returns.
PackedNumbers emptyPackedNumbers();

// The numbers in order as 64-bit reals (integers are converted). Also takes a JSON array
// of numbers.
template <typename Numbers>
PackedNumbers packNumbers(const Numbers& numbers) {
    if (std::empty(numbers)) return emptyPackedNumbers();
    auto packed = std::make_shared<std::vector<double>>();
    packed->reserve(std::size(numbers));
    for (const auto& number : numbers) packed->push_back(static_cast<double>(number));
    return packed;
}

template <typename Numbers>
PackedNumbers packNumbersOrNull(const std::optional<Numbers>& numbers) {
    return numbers ? packNumbers(*numbers) : nullptr;
}

// JSON null gives no array.
PackedNumbers packNumbersOrNull(const Json& numbers);

// How a record reads its fields from a JSON object, as far as clearing unusable numbers
// needs to know it.
enum class MappedFieldType { integer, real, other };

struct MappedField {
    QString name;     // the record's field name
    QString jsonKey;  // the key it is read from
    MappedFieldType type = MappedFieldType::other;
};

struct RecordMapping {
    QList<MappedField> fields;
};

// Per field name, why its value was cleared. In field order.
using NumberProblems = std::vector<std::pair<QString, QString>>;

struct BlankedNumbers {
    std::shared_ptr<const Json> json;  // the very object passed in when nothing was cleared
    NumberProblems problems;
};

// Before a merged row is decoded into a record: every integer or real field whose value is
// neither a number nor a text that reads as one is set to null in a copy of `json`, so the
// record still decodes; each is reported under the field's name as
// "<key>" is "<value>", which is not a number.
BlankedNumbers blankUnusableNumbers(const RecordMapping& mapping, std::shared_ptr<const Json> json);
