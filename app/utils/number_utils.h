#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// Number formatting and parsing shared by every subsystem. All are pure.

// Below 1000 bytes "<n> B", below 1,000,000 the KB form, above that the MB form. The
// thresholds are decimal while the divisors are powers of 1024, so 1000 bytes read "0.98 KB".
QString bytesAsReadable(qint64 bytes);
// Bytes / 1024 with two decimals and " KB".
QString bytesAsReadableKB(qint64 bytes);
// Bytes / 1,048,576 with two decimals and " MB".
QString bytesAsReadableMB(qint64 bytes);
// Bytes / 1,073,741,824 with two decimals and " GB".
QString bytesAsReadableGB(qint64 bytes);
// The real-valued form differs on purpose: bytes / 1,000,000 with three decimals and " MB".
QString bytesAsReadableMB(double bytes);

// "-" for no value; otherwise the value rounded half away from zero, grouped by the
// active locale, with "¢" appended.
QString asCredits(std::optional<double> value);

// A statistic of a game tooltip as short text: "-" for none (or not a finite number); a
// value within 0.0001 of a whole number as that number, unless `forceDecimal`; else one
// decimal when that loses nothing at two, else two; above 10 in size always the rounded
// integer. Rounding is half away from zero: 3.00004 → "3", 0.333 → "0.33", 12.5 → "13".
QString tooltipFmt(std::optional<double> value, bool forceDecimal = false);

// No decimals for a whole number, otherwise exactly two.
QString toStringMinimizingDigits(double value);

// A decimal number, or a Java literal with a float/double suffix ("1.5f", "-2D"), read from
// the game's files; no value when the text is neither.
std::optional<double> toDoubleOrNullAllowingJavaSuffix(const QString& text);

// The value with only its highest set bit kept (0 for 0). Takes 0 to 4,294,967,295 and
// throws std::invalid_argument for anything else.
qint64 highestOneBit(qint64 value);

// The number readings shared by the game's CSV cells and the records' fields. Both expect text
// without surrounding white space.
// Whole number: optional sign, then decimal digits or "0x" and hex digits; within 64 bits.
std::optional<qint64> parseWholeNumber(QStringView text);
// Real number: optional sign, digits with optional fraction and exponent; or "NaN",
// "Infinity", "-Infinity".
std::optional<double> parseRealNumber(QStringView text);
