#include "utils/json/stored_time.h"

#include <string_view>

namespace {

// The form every store writes, "2025-03-01T09:15:02.123Z", read without QDateTime::fromString,
// which took most of the read of a thousand mod records. None for any other text, which goes
// to fromString.
std::optional<QDateTime> writtenFormTime(std::string_view text) {
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    const auto number = [text](std::size_t from, std::size_t digits) {
        int value = 0;
        for (std::size_t i = from; i < from + digits; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    const int millis = number(20, 3);
    // Hour 24 and second 60 are fromString's to judge.
    if (year < 1 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || millis < 0) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return QDateTime(date, QTime(hour, minute, second, millis), Qt::UTC);
}

}  // namespace

std::optional<QDateTime> storedTimeFromJson(const Json& value) {
    // 0001-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z.
    constexpr double earliestMillis = -62135596800000.0;
    constexpr double latestMillis = 253402300799999.0;
    QDateTime time;
    if (value.is_number()) {
        // Compared as a real number first: converting one beyond qint64 is undefined.
        const double millis = value.get<double>();
        if (!(millis >= earliestMillis && millis <= latestMillis)) return std::nullopt;
        time = QDateTime::fromMSecsSinceEpoch(value.is_number_float() ? static_cast<qint64>(millis) : value.get<qint64>(),
                                              Qt::UTC);
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (std::optional<QDateTime> written = writtenFormTime(text)) return written;
        time = QDateTime::fromString(fromStd(text), Qt::ISODateWithMs).toUTC();
    }
    if (!time.isValid() || time.date().year() < 1 || time.date().year() > 9999) return std::nullopt;
    return time;
}
