/*
 * Checks the order, equality, hash and text form of SortValue. Each pair in the table is compared
 * both ways round, and equality and hash must agree with a result of 0, as a hash container needs.
 */
#include "mod_manager/homebrew_grid/sort_value.h"

#include <gtest/gtest.h>

TEST(SortValueOrder, ComparesWithinAKindAndByKindAcrossKinds) {
    const QDateTime early(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
    const QDateTime late(QDate(2024, 1, 1), QTime(11, 0), Qt::UTC);
    struct Case {
        const char* name;
        SortValue a;
        SortValue b;
        int expected;
    };
    // Where the kinds differ, the contents do not count: the number 100 comes before the text "1",
    // and the text "9" before version 1. Version 1.10 comes after 1.9, which a comparison as text
    // would reverse.
    const Case cases[] = {
        {"none before a number", SortValue(), SortValue(-5.0), -1},
        {"none before a text", SortValue(), SortValue(QString()), -1},
        {"two nones", SortValue(), SortValue(), 0},
        {"numbers numerically", SortValue(9), SortValue(10), -1},
        {"text by code units: capitals first", SortValue(QStringLiteral("B")), SortValue(QStringLiteral("a")), -1},
        {"text is case-sensitive", SortValue(QStringLiteral("a")), SortValue(QStringLiteral("A")), 1},
        {"text by code units, not by locale", SortValue(QStringLiteral("z")), SortValue(QStringLiteral("é")), -1},
        {"versions as versions", SortValue(Version::parse(QStringLiteral("1.10"))),
         SortValue(Version::parse(QStringLiteral("1.9"))), 1},
        {"equal versions", SortValue(Version::parse(QStringLiteral("0.9.5a"))),
         SortValue(Version::parse(QStringLiteral("0.9.5a"))), 0},
        {"dates in time", SortValue(late), SortValue(early), 1},
        {"a number before a text (kind order)", SortValue(100), SortValue(QStringLiteral("1")), -1},
        {"a text before a version (kind order)", SortValue(QStringLiteral("9")),
         SortValue(Version::parse(QStringLiteral("1"))), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared exactly, so the result has to be -1, 0 or 1 and not just some negative or
        // positive number.
        EXPECT_EQ(compareSortValues(c.a, c.b), c.expected);
        EXPECT_EQ(compareSortValues(c.b, c.a), -c.expected);
        EXPECT_EQ(c.a == c.b, c.expected == 0);
        if (c.expected == 0) {
            EXPECT_EQ(qHash(c.a), qHash(c.b));
        }
    }
}

TEST(SortValueOrder, KindsAndTextForms) {
    EXPECT_TRUE(SortValue().isNone());
    EXPECT_EQ(SortValue(3).kind(), SortValue::Kind::number);
    EXPECT_EQ(SortValue(2.5).toString(), QStringLiteral("2.5"));
    EXPECT_EQ(SortValue(QStringLiteral("x")).toString(), QStringLiteral("x"));
    // A version gives back the text it was parsed from, with its capital V and the space kept.
    EXPECT_EQ(SortValue(Version::parse(QStringLiteral("V2.1 beta"))).toString(), QStringLiteral("V2.1 beta"));
    EXPECT_EQ(SortValue().toString(), QString());
    EXPECT_NE(SortValue(1), SortValue(QStringLiteral("1")));
}
