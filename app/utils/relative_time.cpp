/*
 * Turns the distance between two times, or a duration, into short text for people. The long form
 * picks a unit by size, words the amount in English or Chinese, then adds whether it lies ahead or
 * behind. The compact forms put one letter after a number and know no language. All of them cut
 * down to whole units and never round up.
 */
#include "utils/relative_time.h"

#include <array>

namespace {

// The values index unitTexts, so the order here and in the table must stay the same.
enum class Unit { second, minute, hour, day, week, month, year };

struct UnitTexts {
    const char* singular;
    const char* plural;
    const char16_t* chinese;
};

// Per unit: the English singular and plural, and the Chinese word (which has no plural).
constexpr std::array<UnitTexts, 7> unitTexts = {{
    {"second", "seconds", u"秒"},
    {"minute", "minutes", u"分钟"},
    {"hour", "hours", u"小时"},
    {"day", "days", u"天"},
    {"week", "weeks", u"周"},
    {"month", "months", u"个月"},
    {"year", "years", u"年"},
}};

QString amountText(qint64 count, Unit unit, TimeTextLanguage language) {
    const UnitTexts& texts = unitTexts[static_cast<std::size_t>(unit)];
    switch (language) {
    case TimeTextLanguage::chinese:
        return QString::number(count) + QLatin1Char(' ') + QString::fromUtf16(texts.chinese);
    case TimeTextLanguage::english:
        break;
    }
    // Only exactly 1 takes the singular; zero reads "0 seconds".
    return QString::number(count) + QLatin1Char(' ') +
           QString::fromLatin1(count == 1 ? texts.singular : texts.plural);
}

QString placedInTime(const QString& amount, bool isFuture, TimeTextLanguage language) {
    switch (language) {
    case TimeTextLanguage::chinese:
        return amount + (isFuture ? QStringLiteral("后") : QStringLiteral("前"));
    case TimeTextLanguage::english:
        break;
    }
    return isFuture ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

constexpr qint64 secondsPerMinute = 60;
constexpr qint64 secondsPerHour = 60 * secondsPerMinute;
constexpr qint64 secondsPerDay = 24 * secondsPerHour;

}  // namespace

QString timeUnitName(TimeUnit unit) {
    switch (unit) {
    case TimeUnit::seconds: return QStringLiteral("seconds");
    case TimeUnit::minutes: return QStringLiteral("minutes");
    }
    return {};
}

// Compares with the names timeUnitName gives, so the two directions cannot drift apart. The match
// is exact, case included, and a new unit must be added to this list as well.
std::optional<TimeUnit> timeUnitFromName(const QString& name) {
    for (const TimeUnit unit : {TimeUnit::seconds, TimeUnit::minutes}) {
        if (timeUnitName(unit) == name) return unit;
    }
    return std::nullopt;
}

QString relativeTimestamp(const QDateTime& time, TimeTextLanguage language, TimeUnit minUnit, const QDateTime& now) {
    // Positive for a time in the past, negative for one ahead. The sign is used only for the final
    // wording, the size for choosing the unit.
    const qint64 difference = time.msecsTo(now);
    const qint64 s = (difference < 0 ? -difference : difference) / 1000;
    const qint64 m = s / secondsPerMinute;
    const qint64 h = s / secondsPerHour;
    const qint64 d = s / secondsPerDay;

    QString amount;
    if (s <= 59 && minUnit == TimeUnit::seconds) {
        amount = amountText(s, Unit::second, language);
    } else if (m <= 59) {
        // Seconds come here when minUnit is minutes; 20 seconds give m = 0, which is raised to 1.
        amount = amountText(m == 0 ? 1 : m, Unit::minute, language);
    } else if (h <= 23) {
        amount = amountText(h, Unit::hour, language);
    } else if (d <= 6) {
        amount = amountText(d, Unit::day, language);
    } else if (d <= 29) {
        // Days 7 to 29 give 1 to 4 weeks, so 13 days read "1 week".
        amount = amountText(d / 7, Unit::week, language);
    } else if (d <= 364) {
        // A month counts as 30 days and a year as 365, so 364 days read "12 months" and 365 days
        // "1 year".
        amount = amountText(d / 30, Unit::month, language);
    } else {
        amount = amountText(d / 365, Unit::year, language);
    }
    return placedInTime(amount, difference < 0, language);
}

QString ageCompact(const QDateTime& time, const QDateTime& now) {
    const qint64 seconds = time.msecsTo(now) / 1000;
    // Negative values end here whatever their size: a time three days ahead gives "-259200s".
    if (seconds < secondsPerMinute) return QString::number(seconds) + QLatin1Char('s');
    if (seconds < secondsPerHour) return QString::number(seconds / secondsPerMinute) + QLatin1Char('m');
    // Days are tested before the hours below, which take what is left: 90000 seconds give "1d",
    // 7200 give "2h".
    if (seconds >= secondsPerDay) return QString::number(seconds / secondsPerDay) + QLatin1Char('d');
    return QString::number(seconds / secondsPerHour) + QLatin1Char('h');
}

// Cuts off the rest at each step: 5,400,000 ms are 5400 seconds and give "1h".
QString toCompactString(std::chrono::milliseconds duration) {
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds >= secondsPerDay) return QString::number(seconds / secondsPerDay) + QLatin1Char('d');
    if (seconds >= secondsPerHour) return QString::number(seconds / secondsPerHour) + QLatin1Char('h');
    if (seconds < secondsPerMinute) return QString::number(seconds) + QLatin1Char('s');
    return QString::number(seconds / secondsPerMinute) + QLatin1Char('m');
}
