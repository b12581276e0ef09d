/*
 * Pins down how numbers become text and text becomes numbers: byte sizes, credit amounts, tooltip
 * values, shortened decimals, suffixed literals and the highest set bit. Most tests walk a table
 * with EXPECT, so one wrong row is reported and the remaining rows still run. The state they touch
 * outside themselves is Qt's process-wide default locale, which the credits test changes and puts
 * back.
 */
#include "utils/number_utils.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

// The unit is picked at powers of 1000 but the value is divided by powers of 1024, so a number can
// drop below one at a unit change: 999999 / 1024 gives 976.56 KB, while 1000000 / 1048576 gives
// 0.95 MB.
TEST(ByteSizes, ReadableForms) {
    struct Case {
        QString actual;
        QString expected;
    };
    // The qint64 casts pick the whole-number form of bytesAsReadableMB, while the literal
    // 1500000.0 picks the real-valued one.
    const Case cases[] = {
        {bytesAsReadable(0), "0 B"},
        {bytesAsReadable(999), "999 B"},
        // Decimal thresholds, binary divisors.
        {bytesAsReadable(1000), "0.98 KB"},
        {bytesAsReadable(999999), "976.56 KB"},
        {bytesAsReadable(1000000), "0.95 MB"},
        {bytesAsReadableKB(2048), "2.00 KB"},
        {bytesAsReadableMB(qint64(5) * 1048576), "5.00 MB"},
        {bytesAsReadableGB(qint64(3) * 536870912), "1.50 GB"},
        // The real-valued MB form divides by 1,000,000 and keeps three decimals.
        {bytesAsReadableMB(1500000.0), "1.500 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Numbers, AsCreditsUsesTheActiveLocale) {
    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // first setDefault.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(asCredits(1234567.5), QStringLiteral("1,234,568¢"));
    EXPECT_EQ(asCredits(-2.5), QStringLiteral("-3¢"));  // halves away from zero
    EXPECT_EQ(asCredits(0.4), QStringLiteral("0¢"));
    // Both a missing amount and NaN become a plain dash, without the currency sign.
    EXPECT_EQ(asCredits(std::nullopt), "-");
    EXPECT_EQ(asCredits(std::numeric_limits<double>::quiet_NaN()), "-");
    // The second locale shows that the separators are looked up on each call, not kept from the
    // first.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(asCredits(1234567.0), QStringLiteral("1.234.567¢"));
    // Later tests in the same process would otherwise format with German separators.
    QLocale::setDefault(previous);
}

// forceDecimal matters for whole numbers up to 10 in size, where 3 becomes "3.0"; above that it
// changes nothing, so 30 stays "30". A tiny negative such as -0.00004 must not come out as "-0".
TEST(Numbers, TooltipFmtKeepsTheDigitsThatSaySomething) {
    struct Case {
        std::optional<double> value;
        bool forceDecimal;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, false, "-"},
        {std::numeric_limits<double>::quiet_NaN(), false, "-"},
        {std::numeric_limits<double>::infinity(), false, "-"},
        // Within 0.0001 of a whole number: the whole number.
        {3.00004, false, "3"},
        {7.99996, false, "8"},
        {-0.00004, false, "0"},
        {1.999, false, "2.0"},  // 0.001 away is not whole, but one decimal says all
        {2.5, false, "2.5"},
        {0.333, false, "0.33"},
        {1.25, false, "1.25"},
        {-0.25, false, "-0.25"},
        // Above 10 in size the decimals go, halves away from zero.
        {12.5, false, "13"},
        {10.5, false, "11"},
        {-12.5, false, "-13"},
        {10.25, true, "10"},
        {3, true, "3.0"},
        {30, true, "30"},
        {10, true, "10.0"},  // 10 itself is not above 10
        {0.05, true, "0.05"},
    };
    for (const Case& c : cases) {
        // An empty optional cannot be streamed as a number, so a failing row without a value
        // prints -1.
        EXPECT_EQ(tooltipFmt(c.value, c.forceDecimal), QString::fromUtf8(c.expected))
            << (c.value ? *c.value : -1) << " forceDecimal " << c.forceDecimal;
    }
}

// Whole numbers lose their decimals and others keep exactly two, so 2.5 gives "2.50" where
// tooltipFmt gives "2.5". NaN is spelled out here instead of becoming a dash.
TEST(Numbers, ToStringMinimizingDigits) {
    struct Case {
        double value;
        QString expected;
    };
    const Case cases[] = {
        {3.0, "3"}, {-4.0, "-4"}, {2.5, "2.50"}, {0.333, "0.33"}, {1e6, "1000000"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(toStringMinimizingDigits(c.value), c.expected) << c.value;
}

// A suffix is accepted after plain digits but not after an exponent or a leading dot: "1e3" and
// ".5" parse, "1e3f" and ".5f" do not. Spaces around the text are ignored, and a value too large
// for a double becomes infinity, not an empty result.
TEST(Numbers, ToDoubleAllowingJavaSuffix) {
    struct Case {
        QString text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1.5f", 1.5},  {"-2D", -2.0},        {"1.5F ", 1.5},         {" 3.25 ", 3.25},
        {"1e3", 1000.0}, {"-1.5E-2", -0.015}, {".5", 0.5},            {"+4", 4.0},
        {"1e3f", std::nullopt}, {".5f", std::nullopt}, {"f", std::nullopt}, {"", std::nullopt},
        {"abc", std::nullopt},  {"1.2.3", std::nullopt}, {"0x10", std::nullopt},
        {"1e400", std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        // Comparing optionals also compares presence, so returning 0.0 for "abc" would fail.
        EXPECT_EQ(toDoubleOrNullAllowingJavaSuffix(c.text), c.expected) << c.text.toStdString();
    }
}

// The result keeps just the top set bit: 6 is binary 110 and gives 4. Zero has no such bit and
// gives 0.
TEST(Numbers, HighestOneBit) {
    struct Case {
        qint64 value;
        qint64 expected;
    };
    const Case cases[] = {
        {0, 0}, {1, 1}, {6, 4}, {1023, 512}, {0x80000000LL, 0x80000000LL}, {0xFFFFFFFFLL, 0x80000000LL},
    };
    for (const Case& c : cases) EXPECT_EQ(highestOneBit(c.value), c.expected) << c.value;
    // The accepted range is that of an unsigned 32-bit number, and this is the first value past
    // it.
    EXPECT_THROW(highestOneBit(0x100000000LL), std::invalid_argument);
    EXPECT_THROW(highestOneBit(-1), std::invalid_argument);
}
