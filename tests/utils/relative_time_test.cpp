/*
 * Pins down how times and durations become short texts, in two forms: phrases such as "3 hours
 * ago" in English and Chinese, and compact ones such as "3h". Nearly every case measures from one
 * fixed moment, which the ago helper shifts and the functions under test take as their last
 * argument. One test leaves that argument out and so runs on the real clock. Values are cut down
 * to whole units, not rounded.
 */
#include "utils/relative_time.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QDateTime now(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

// A negative elapsed time gives a moment after now, which is how the tables reach the "in ..."
// texts.
QDateTime ago(std::chrono::milliseconds elapsed) { return now.addMSecs(-elapsed.count()); }

}  // namespace

TEST(RelativeTimestamp, EnglishAndChinese) {
    struct Case {
        std::chrono::milliseconds elapsed;  // negative: a time ahead of now
        TimeUnit minUnit;
        const char* english;
        const char* chinese;
    };
    // The largest unit that fits is used, cut to a whole number: 29 days are 4 weeks (29 / 7), 364
    // days are 12 months of 30 days, 800 days are 2 years of 365. A smallest unit of minutes lifts
    // anything shorter to 1 minute, even 0 seconds.
    const Case cases[] = {
        {0ms, TimeUnit::seconds, "0 seconds ago", "0 秒前"},
        {1s, TimeUnit::seconds, "1 second ago", "1 秒前"},
        {1999ms, TimeUnit::seconds, "1 second ago", "1 秒前"},
        {59s, TimeUnit::seconds, "59 seconds ago", "59 秒前"},
        {90s, TimeUnit::seconds, "1 minute ago", "1 分钟前"},
        {10s, TimeUnit::minutes, "1 minute ago", "1 分钟前"},
        {0s, TimeUnit::minutes, "1 minute ago", "1 分钟前"},
        {59min, TimeUnit::seconds, "59 minutes ago", "59 分钟前"},
        {60min, TimeUnit::seconds, "1 hour ago", "1 小时前"},
        {23h + 59min, TimeUnit::seconds, "23 hours ago", "23 小时前"},
        {24h, TimeUnit::seconds, "1 day ago", "1 天前"},
        {6 * 24h, TimeUnit::seconds, "6 days ago", "6 天前"},
        {7 * 24h, TimeUnit::seconds, "1 week ago", "1 周前"},
        {29 * 24h, TimeUnit::seconds, "4 weeks ago", "4 周前"},
        {30 * 24h, TimeUnit::seconds, "1 month ago", "1 个月前"},
        {364 * 24h, TimeUnit::seconds, "12 months ago", "12 个月前"},
        {365 * 24h, TimeUnit::seconds, "1 year ago", "1 年前"},
        {800 * 24h, TimeUnit::minutes, "2 years ago", "2 年前"},
        {-150min, TimeUnit::seconds, "in 2 hours", "2 小时后"},
        {-1s, TimeUnit::seconds, "in 1 second", "1 秒后"},
        {-20s, TimeUnit::minutes, "in 1 minute", "1 分钟后"},
        {-8 * 24h, TimeUnit::seconds, "in 1 week", "1 周后"},
    };
    for (const Case& c : cases) {
        const QDateTime time = ago(c.elapsed);
        EXPECT_EQ(relativeTimestamp(time, TimeTextLanguage::english, c.minUnit, now), QString::fromUtf8(c.english))
            << c.elapsed.count() << " ms";
        EXPECT_EQ(relativeTimestamp(time, TimeTextLanguage::chinese, c.minUnit, now), QString::fromUtf8(c.chinese))
            << c.elapsed.count() << " ms";
    }
}

TEST(RelativeTimestamp, DefaultsToSecondsAndTheCurrentTime) {
    // The function reads the clock a little later than this line, so the age is a touch over three
    // hours and still cuts down to 3.
    const QString text = relativeTimestamp(QDateTime::currentDateTimeUtc().addSecs(-3 * 3600), TimeTextLanguage::english);
    EXPECT_EQ(text, QStringLiteral("3 hours ago"));
}

TEST(RelativeTimestamp, TimeUnitByName) {
    EXPECT_EQ(timeUnitName(TimeUnit::seconds), QStringLiteral("seconds"));
    EXPECT_EQ(timeUnitName(TimeUnit::minutes), QStringLiteral("minutes"));
    EXPECT_EQ(timeUnitFromName(QStringLiteral("minutes")), TimeUnit::minutes);
    EXPECT_EQ(timeUnitFromName(QStringLiteral("hours")), std::nullopt);
}

TEST(CompactTime, AgeOfATime) {
    // Days are the largest unit here, so 50 days stay "50d". Times ahead keep to seconds however
    // far off they are, cut towards zero: -5500 ms gives "-5s".
    const std::pair<std::chrono::milliseconds, const char*> cases[] = {
        {0ms, "0s"},      {59s, "59s"},         {60s, "1m"},  {59min + 59s, "59m"}, {1h, "1h"},
        {23h + 59min, "23h"}, {25h, "1d"},      {50 * 24h, "50d"},
        {-5500ms, "-5s"},  // a time ahead of now counts in negative seconds
        {-2h, "-7200s"},
    };
    for (const auto& [elapsed, expected] : cases) {
        EXPECT_EQ(ageCompact(ago(elapsed), now), QString::fromLatin1(expected)) << elapsed.count() << " ms";
    }
}

TEST(CompactTime, LengthOfADuration) {
    const std::pair<std::chrono::milliseconds, const char*> cases[] = {
        {0ms, "0s"}, {999ms, "0s"}, {59s, "59s"}, {5min, "5m"}, {90min, "1h"}, {23h, "23h"}, {51h, "2d"},
    };
    for (const auto& [duration, expected] : cases) {
        EXPECT_EQ(toCompactString(duration), QString::fromLatin1(expected)) << duration.count() << " ms";
    }
}
