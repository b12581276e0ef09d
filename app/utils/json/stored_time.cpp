/*
 * Reads a JSON number or string into one QDateTime, then puts both through the same final year
 * check.
 */
#include "utils/json/stored_time.h"

std::optional<QDateTime> storedTimeFromJson(const Json& value) {
    // 0001-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z.
    constexpr double earliestMillis = -62135596800000.0;
    constexpr double latestMillis = 253402300799999.0;
    QDateTime time;
    if (value.is_number()) {
        // Compared as a real number first: converting one beyond qint64 is undefined.
        const double millis = value.get<double>();
        // Written as a negation so that NaN, which fails both comparisons, is rejected too.
        if (!(millis >= earliestMillis && millis <= latestMillis)) return std::nullopt;
        time = QDateTime::fromMSecsSinceEpoch(value.is_number_float() ? static_cast<qint64>(millis) : value.get<qint64>(),
                                              Qt::UTC);
    } else if (value.is_string()) {
        time = QDateTime::fromString(fromStd(value.get<std::string>()), Qt::ISODateWithMs).toUTC();
    }
    // Any other JSON type leaves `time` invalid. The year is read after toUTC():
    // 9999-12-31T23:30:00-01:00 falls in year 10000 and gives none.
    if (!time.isValid() || time.date().year() < 1 || time.date().year() > 9999) return std::nullopt;
    return time;
}
