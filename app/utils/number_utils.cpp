#include "utils/number_utils.h"

#include <QLocale>
#include <QRegularExpression>

#include <bit>
#include <cmath>
#include <stdexcept>

namespace {

QString withDecimals(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Adding zero turns a rounded -0 into 0, which would otherwise print as "-0".
QString roundedInteger(double value) { return withDecimals(std::round(value) + 0.0, 0); }

}  // namespace

QString bytesAsReadable(qint64 bytes) {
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
    if (bits == 0) return 0;
    return bits & (0x80000000u >> std::countl_zero(bits));
}
