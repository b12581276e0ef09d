// The game's CSV tables: comment stripping with line tracking, row splitting, typed cells.

#include "fuzz_support.h"
#include "starsector_json/game_csv.h"
#include "utils/number_utils.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

namespace {

// Holds parseWholeNumber and parseRealNumber to a reference each, QString::toLongLong and
// strtod_l. Both directions count: an accepted cell must give the reference's value, and a refused
// one must be one the reference's range or the pattern excludes.
void checkNumbers(const QString& cell) {
    const QStringView text(cell);
    // A whole number reads as Qt reads it (decimal, or hexadecimal after "0x").
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (const auto whole = parseWholeNumber(text)) {
        const bool hex = cell.contains(QLatin1String("0x"));
        bool ok = false;
        if (hex) {
            const QString digits = cell.mid(cell.indexOf(QLatin1String("0x")) + 2);
            // "-0x1F" leaves the digits "1F", so the magnitude is 31 and the sign at the cell's
            // start makes it -31.
            const qint64 magnitude = digits.toLongLong(&ok, 16);
            // toLongLong would take a sign itself, so "0x-5" would give -5; such a cell has no
            // reference value here.
            ok = ok && !digits.startsWith(QLatin1Char('+')) && !digits.startsWith(QLatin1Char('-'));
            // Without a reference value nothing is compared, as for 0xFFFFFFFFFFFFFFFF, which does
            // not fit a signed 64-bit number.
            FUZZ_CHECK(!ok || *whole == (cell.startsWith(QLatin1Char('-')) ? -magnitude : magnitude),
                      QStringLiteral("hexadecimal cell read wrongly: ") + cell);
        } else {
            const qint64 expected = cell.toLongLong(&ok, 10);
            FUZZ_CHECK(ok && expected == *whole, QStringLiteral("whole number read wrongly: ") + cell);
        }
    } else if (decimal.match(cell).hasMatch()) {
        // A refusal is right only out of range: 9223372036854775808 is one above the largest
        // qint64, so ok is false and the check passes, while a refused "42" fails it.
        bool ok = false;
        cell.toLongLong(&ok, 10);
        FUZZ_CHECK(!ok, QStringLiteral("a whole number in range was refused: ") + cell);
    }
    // A real number reads as the C library reads it.
    static const QRegularExpression real(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?")));
    const auto parsed = parseRealNumber(text);
    if (real.match(cell).hasMatch()) {
        // Has to come before the comparison below, which reads *parsed.
        FUZZ_CHECK(parsed.has_value(), QStringLiteral("a real number was refused: ") + cell);
        // Qt's application object sets the user's locale; numbers in game files use ".".
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        // An exponent beyond the range of a double gives infinity here, so "1e999" must be read as
        // infinity too, not refused. The matched cell is plain ASCII, so toLatin1 loses nothing.
        const double expected = strtod_l(cell.toLatin1().constData(), nullptr, cLocale);
        FUZZ_CHECK(*parsed == expected || (std::isnan(*parsed) && std::isnan(expected)),
                  QStringLiteral("real number read wrongly: %1 gave %2, not %3").arg(cell).arg(*parsed).arg(expected));
    } else if (cell != u"NaN" && cell != u"Infinity" && cell != u"-Infinity") {
        // The three spellings excluded above may be read or refused; "+Infinity" is not among them
        // and must be refused.
        FUZZ_CHECK(!parsed.has_value(), QStringLiteral("not a real number, yet read as one: ") + cell);
    }
    const Json asText = Json(toStd(cell));
    // The results are dropped: the two conversions only have to return without an exception for
    // any cell.
    boolFromGameJson(asText);
    doubleFromGameJson(asText);
}

}  // namespace

int fuzzGameCsv(const std::uint8_t* data, std::size_t size) {
    // UTF-8 as files are read; after a first byte 0xFF, raw UTF-16 units, which can hold lone
    // surrogates and NUL.
    const QString text = size > 0 && data[0] == 0xFF ? utf16Text(data + 1, size - 1) : utf8Text(data, size);

    const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text);
    FUZZ_CHECK(stripped.text.size() <= text.size(), QStringLiteral("stripping grew the text"));
    // A text without a newline is one line, and "a\nb" has two, so its rows may carry the numbers
    // 1 and 2.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    int previous = 0;
    // Starting from 0 also rules out a first row numbered 0, and the strict comparison rules out
    // two rows with one number.
    for (const int line : stripped.lineNumbers) {
        FUZZ_CHECK(line > previous && line <= lines, QStringLiteral("row line numbers out of order or range"));
        previous = line;
    }
    FUZZ_CHECK(stripped.lineNumbers.isEmpty() == stripped.text.isEmpty(),
              QStringLiteral("kept rows and kept text disagree"));

    QStringList problems;
    const QList<QStringList> rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, QStringLiteral("fuzz.csv"),
                                                                     QStringLiteral("fuzz"));
    // Both may be empty, as nothing to read is no problem; a table given along with problems would
    // be half read.
    FUZZ_CHECK(problems.isEmpty() || rows.isEmpty(), QStringLiteral("rows and problems at once"));
    if (!rows.isEmpty()) {
        const QStringList& headers = rows[0];
        // Equal headers share one key of the map: "id,name,id" must give 2 members, not 3.
        const qsizetype distinctHeaders = QSet<QString>(headers.cbegin(), headers.cend()).size();
        // The header row is mapped onto itself like the others, and a row shorter or longer than
        // the headers must still give one member for each distinct header.
        for (const QStringList& row : rows) {
            const Json map = CsvJsonParsingUtils::rowToTypedMap(row, headers);
            FUZZ_CHECK(map.is_object() && qsizetype(map.size()) == distinctHeaders,
                      QStringLiteral("a row map lost or added a column"));
            // A strict dump throws on text that is not UTF-8, so a lone surrogate from the raw
            // UTF-16 input must not reach the map as broken bytes.
            map.dump(-1, ' ', false, Json::error_handler_t::strict);
            for (const QString& cell : row) checkNumbers(cell);
        }
    }

    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString kept = CsvJsonParsingUtils::removeCsvLineComments(line);
        // A line that is all comment leaves an empty text, which every line starts with.
        FUZZ_CHECK(line.startsWith(kept), QStringLiteral("comment removal changed the line's start"));
    }
    return 0;
}
