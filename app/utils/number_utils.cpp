/*
 * Turns numbers into short display text and reads numbers back from text. Formatting uses
 * QString::number, whose output ignores the locale; credit amounts alone follow the active one.
 * The readers accept a text only when all of it fits the syntax, and give no value otherwise. They
 * differ on range: a whole number that does not fit is refused, while a real number reads as
 * infinity or zero. Nothing is kept between calls except two compiled patterns.
 */
#include "utils/number_utils.h"

#include <QLocale>
#include <QRegularExpression>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

QString withDecimals(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Adding zero turns a rounded -0 into 0, which would otherwise print as "-0".
QString roundedInteger(double value) { return withDecimals(std::round(value) + 0.0, 0); }

// ASCII digits only. QChar::isDigit would also accept digits of other scripts, for which
// subtracting '0' and narrowing to char give wrong results.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Decimal digits of a validated number, as from_chars wants them (ASCII, no leading "+").
double convertValidatedReal(QStringView text, bool negative, int magnitude) {
    // from_chars works on char ranges, so the UTF-16 text is narrowed first. The cast loses
    // nothing because the caller has let through only ASCII digits, a point, an exponent mark and
    // signs.
    std::string ascii;
    ascii.reserve(text.size() + 1);
    if (negative) ascii.push_back('-');
    for (const QChar c : text) ascii.push_back(static_cast<char>(c.unicode()));
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // from_chars reports overflow and underflow with the same error and leaves the value
    // untouched, so the sign of `magnitude` decides: 1e400 becomes infinity, -1e-400 becomes -0.0.
    if (error == std::errc::result_out_of_range) {
        // Beyond the double range: overflow reads as infinity, underflow as zero.
        const double limit = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -limit : limit;
    }
    return value;
}

}  // namespace

QString bytesAsReadable(qint64 bytes) {
    // Negative counts also end here and print as plain bytes. At the upper border, 999999 reads
    // "976.56 KB" and 1000000 reads "0.95 MB".
    if (bytes < 1000) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1000000) return bytesAsReadableKB(bytes);
    return bytesAsReadableMB(bytes);
}

QString bytesAsReadableKB(qint64 bytes) {
    return withDecimals(static_cast<double>(bytes) / 1024.0, 2) + QStringLiteral(" KB");
}

QString bytesAsReadableMB(qint64 bytes) {
    return withDecimals(static_cast<double>(bytes) / 1048576.0, 2) + QStringLiteral(" MB");
}

QString bytesAsReadableGB(qint64 bytes) {
    return withDecimals(static_cast<double>(bytes) / 1073741824.0, 2) + QStringLiteral(" GB");
}

// The argument's type picks the overload: 1048576 as qint64 gives "1.00 MB", as double "1.049 MB".
// A plain int is ambiguous between the two and needs a cast.
QString bytesAsReadableMB(double bytes) {
    return withDecimals(bytes / 1000000.0, 3) + QStringLiteral(" MB");
}

QString asCredits(std::optional<double> value) {
    // A value that is not a finite number has no credit amount to show either.
    if (!value || !std::isfinite(*value)) return QStringLiteral("-");
    const qlonglong credits = std::llround(*value);
    return QLocale().toString(credits) + QStringLiteral("¢");
}

QString tooltipFmt(std::optional<double> value, bool forceDecimal) {
    if (!value || !std::isfinite(*value)) return QStringLiteral("-");
    const double number = *value;
    if (!forceDecimal && std::abs(number - std::round(number)) < 0.0001) return roundedInteger(number);
    // Large values carry no useful decimals in a tooltip cell.
    if (std::abs(number) > 10) return roundedInteger(number);
    // Compares the value rounded to tenths and to hundredths. For 2.5 these are 25 and 250, so one
    // decimal is enough; for 0.333 they are 3 and 33, so two are shown. A forced 3 gives "3.0".
    const double tenths = std::round(number * 10);
    const double hundredths = std::round(number * 100);
    return withDecimals(number, hundredths == 10 * tenths ? 1 : 2);
}

QString toStringMinimizingDigits(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    const bool whole = std::floor(value) == value;
    return withDecimals(value, whole ? 0 : 2);
}

std::optional<double> toDoubleOrNullAllowingJavaSuffix(const QString& text) {
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    // The suffixed form is narrower than the plain one: no exponent, no leading "+", and a digit
    // required before the point. So "1.5f" is read, but "1e5f" and ".5f" are not.
    static const QRegularExpression javaLiteral(QStringLiteral("^\\s*(-?\\d+(?:\\.\\d+)?)[fFdD]\\s*$"));

    const QString trimmed = text.trimmed();
    QString number;
    if (decimal.match(trimmed).hasMatch()) {
        number = trimmed;
    } else if (const auto match = javaLiteral.match(text); match.hasMatch()) {
        number = match.captured(1);
    } else {
        return std::nullopt;
    }
    // The syntax is checked above, so the only complaint left is range: a huge exponent
    // reads as infinity and a tiny one as zero, like any other double parser.
    return QLocale::c().toDouble(number);
}

qint64 highestOneBit(qint64 value) {
    if (value < 0 || value > 0xFFFFFFFFLL) {
        throw std::invalid_argument("highestOneBit takes a value from 0 to 4294967295");
    }
    const auto bits = static_cast<quint32>(value);
    // Zero has to leave early: countl_zero would give 32, and shifting a 32-bit value by 32 is
    // undefined. For 10 (binary 1010) the count is 28, and the shifted top bit is 8.
    if (bits == 0) return 0;
    return bits & (0x80000000u >> std::countl_zero(bits));
}

std::optional<qint64> parseWholeNumber(QStringView text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= n) return std::nullopt;
    // The negative side reaches one further than the positive, so the magnitude is collected
    // unsigned against a limit that depends on the sign.
    const quint64 limit =
        negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    // Needs at least one character after the prefix. A bare "0x" goes to the decimal branch and is
    // refused at the "x", as is an uppercase "0X".
    if (n - i > 2 && text[i] == u'0' && text[i + 1] == u'x') {
        for (i += 2; i < n; ++i) {
            const int digit = hexValue(text[i].unicode());
            if (digit < 0 || value > (limit - digit) / 16) return std::nullopt;
            value = value * 16 + digit;
        }
    } else {
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (!isDigit(c)) return std::nullopt;
            const int digit = c - u'0';
            // Tested before multiplying, so the value never passes the limit. For
            // 9223372036854775808 the last digit fails this test without a minus sign and passes
            // it with one.
            if (value > (limit - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
        }
    }
    // The lowest qint64 has no positive counterpart, so it is returned directly instead of by
    // negation.
    if (negative) return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

std::optional<double> parseRealNumber(QStringView text) {
    const qsizetype n = text.size();
    if (n == 0) return std::nullopt;
    if (text == u"NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == u"Infinity") return std::numeric_limits<double>::infinity();
    if (text == u"-Infinity") return -std::numeric_limits<double>::infinity();

    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    // The power of ten of the first significant digit, to tell overflow from underflow.
    int leadingPower = std::numeric_limits<int>::min();
    qsizetype integerDigits = 0;
    while (i < n && isDigit(text[i].unicode())) {
        // Holds the index of the first nonzero digit for now; the final power needs the count of
        // integer digits. In "00123" the index is 2 of 5 digits, which gives 5 - 2 - 1 = 2.
        if (leadingPower == std::numeric_limits<int>::min() && text[i] != u'0') leadingPower = int(integerDigits);
        ++integerDigits;
        ++i;
    }
    if (leadingPower != std::numeric_limits<int>::min()) leadingPower = int(integerDigits) - leadingPower - 1;
    qsizetype fractionDigits = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i].unicode())) {
            if (leadingPower == std::numeric_limits<int>::min() && text[i] != u'0') {
                // In "0.005" two zeros precede the 5, which gives -3.
                leadingPower = -int(fractionDigits) - 1;
            }
            ++fractionDigits;
            ++i;
        }
    }
    // Accepts "1." and ".5", but not a lone "." or sign.
    if (integerDigits + fractionDigits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        const qsizetype exponentStart = i;
        while (i < n && isDigit(text[i].unicode())) {
            // Stops growing once it reaches a billion, so a very long exponent cannot overflow;
            // the remaining digits are still consumed as syntax.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (i == exponentStart) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    // No nonzero digit was seen, so the result is zero whatever the exponent, and "-0" keeps its
    // sign.
    if (leadingPower == std::numeric_limits<int>::min()) return negative ? -0.0 : 0.0;
    const long long magnitude = leadingPower + exponent;
    // Passes the text without its sign, since from_chars refuses a "+"; the minus is put back
    // there.
    return convertValidatedReal(text.sliced(digitsStart), negative, magnitude > 0 ? 1 : -1);
}
