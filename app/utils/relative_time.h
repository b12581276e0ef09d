#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// The smallest unit a relative time may use.
enum class TimeUnit { seconds, minutes };

// The member's name ("seconds").
QString timeUnitName(TimeUnit unit);
// The member with that name; none for any other text.
std::optional<TimeUnit> timeUnitFromName(const QString& name);

// The languages relative times are written in, matching the interface's message sets.
enum class TimeTextLanguage { english, chinese };

// How long ago (or how far ahead) a time is, in the largest whole unit that fits:
// "3 hours ago", "in 2 days", "1 分钟前", "2 小时后". Below a minute it gives seconds unless
// `minUnit` is minutes, which makes it at least "1 minute".
QString relativeTimestamp(const QDateTime& time, TimeTextLanguage language, TimeUnit minUnit = TimeUnit::seconds,
                          const QDateTime& now = QDateTime::currentDateTimeUtc());

// How long ago a time was, in one compact unit ("59s", "5m", "3h", "2d"); a time in the
// future gives negative seconds.
QString ageCompact(const QDateTime& time, const QDateTime& now = QDateTime::currentDateTimeUtc());

// The length of a duration in one compact unit ("2d", "1h", "5m", "0s").
QString toCompactString(std::chrono::milliseconds duration);
