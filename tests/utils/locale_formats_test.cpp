/*
 * Checks number and date texts for English and Chinese against fixed results.
 */
#include "utils/locale_formats.h"

#include <gtest/gtest.h>

TEST(LocaleFormats, NumbersAndDatesInBothLanguages) {
    EXPECT_EQ(decimalNumberText(12345, QStringLiteral("en")), QStringLiteral("12,345"));
    EXPECT_EQ(compactNumberText(12345, QStringLiteral("en")), QStringLiteral("12K"));
    EXPECT_EQ(compactNumberText(999, QStringLiteral("en")), QStringLiteral("999"));
    // Chinese counts in units of ten thousand, so 12345 is 1.2345 of them and shortens to 1.2,
    // where English shortens 12.345 thousand to 12K.
    EXPECT_EQ(compactNumberText(12345, QStringLiteral("zh")), QStringLiteral("1.2万"));
    const QDateTime date(QDate(2026, 6, 1), QTime(12, 0));
    EXPECT_EQ(dateTextBySkeleton(date, QStringLiteral("yMMMMd"), QStringLiteral("en")), QStringLiteral("June 1, 2026"));
    EXPECT_EQ(dateTextBySkeleton(date, QStringLiteral("yMMMMd"), QStringLiteral("zh")), QStringLiteral("2026年6月1日"));
}
