#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reading the game's CSV tables (ship_data.csv, weapon_data.csv, descriptions.csv, ...).
// They allow "#" comment rows and quoted cells spanning several lines, so rows are
// cleaned first while remembering the file line each kept row starts on; a caller that
// cannot use data row i reports lineNumbers[i] (the header row is index 0).
//
// Typical use:
//   auto stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text);
//   auto rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, path, sourceName);
//   headers = rows[0]; for each later row: CsvJsonParsingUtils::rowToTypedMap(row, headers)

// The cleaned CSV text (kept rows joined by "\n") and, per kept row, the 1-based line
// of the original text on which it starts.
struct StrippedCsv {
    QString text;
    QList<int> lineNumbers;

    bool operator==(const StrippedCsv&) const = default;
};

class CsvJsonParsingUtils {
public:
    CsvJsonParsingUtils() = delete;

    // Drops blank rows and comment rows in one pass. A row holding "#" outside quotes is
    // dropped whole, as is a row whose first cell is quoted and starts with "#" (with all
    // the lines that quoted part spans). "\r\n" counts as "\n"; a leading byte-order mark
    // is ignored.
    static StrippedCsv stripCsvCommentsAndTrackLines(QStringView text);

    // Splits cleaned text into rows of text cells ("," between cells, '"' around cells,
    // '""' for a quote inside one). Malformed quoting is tolerated. On failure the message
    // "[<sourceName>] Failed to parse CSV in <path>: <error>" goes to `problems` and the
    // result is empty.
    static QList<QStringList> tryParseCsv(QStringView text, QStringList& problems, const QString& path,
                                          const QString& sourceName);

    // One data row as an object in header order: blank cells and missing trailing cells are
    // null, TRUE/FALSE (any case) are booleans, numbers are integers or reals, anything else
    // stays the cell's own text. A repeated header keeps the later column's value.
    static Json rowToTypedMap(const QStringList& row, const QStringList& headers);

    // One line without its "#" comment (quotes protect a "#"), trailing white space removed.
    // Unlike the row stripping, the cells before the comment remain.
    static QString removeCsvLineComments(QStringView line);
};

// The same operations, for callers that think of them as operations on a text.
struct CsvStringUtils {
    CsvStringUtils() = delete;
    static StrippedCsv stripCsvCommentsAndTrackLines(QStringView text) {
        return CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text);
    }
    static QString removeCsvLineComments(QStringView line) {
        return CsvJsonParsingUtils::removeCsvLineComments(line);
    }
};

// The "id" of a typed row as text: none when it is absent, null or empty (the row is skipped);
// throws HalyxException when the cell read as a number or a flag, which names no item.
std::optional<QString> textIdOfTypedRow(const Json& row);

// A game JSON value as a boolean: booleans as they are, the texts "true"/"false" in any case
// and with surrounding white space; anything else is no value.
std::optional<bool> boolFromGameJson(const Json& value);

// A game JSON value as a real number: numbers as they are, texts as plain numbers or as
// Java literals with an f/F/d/D suffix ("2.5f"); anything else is no value.
std::optional<double> doubleFromGameJson(const Json& value);

// An object under lower-cased keys, as the records built from merged rows and files read it;
// a later key takes the place of an earlier one of the same lower case (as assigning each
// through operator[] would), without comparing each key with every key before it.
Json lowerCaseKeys(Json map);

// Every key of `source` set in the object `target`, as `target[key] = value` would set it one
// after another (an existing key keeps its place, a new one is appended), without scanning
// `target` for each key. A `source` that is no object leaves `target` as it is.
void assignKeys(Json& target, Json&& source);
