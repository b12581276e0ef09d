#include "utils/uuid_v7.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(UuidV7, CarriesTheTimeTheVersionAndTheVariant) {
    QRandomGenerator random(7);
    // 2024-07-01 12:00:00.123 UTC.
    const qint64 millis = 1719835200123;
    const QString text = uuidV7At(millis, 0xABC, random).toString(QUuid::WithoutBraces);
    ASSERT_EQ(text.size(), 36);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    // The first 48 bits are the milliseconds, then the version and the 12-bit field.
    EXPECT_EQ(text.left(8) + text.mid(9, 4), QString::number(millis, 16).rightJustified(12, QLatin1Char('0')));
    EXPECT_EQ(text.mid(14, 4), QStringLiteral("7abc"));
}

TEST(UuidV7, NewIdsAreWellFormedDistinctAndInCreationOrder) {
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QStringList made;
    // Far more than one millisecond holds, so several share a millisecond.
    for (int i = 0; i < 5000; ++i) made.append(createUuidV7Text());
    for (const QString& id : made) ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    QStringList sorted = made;
    sorted.sort();
    EXPECT_EQ(sorted, made);
    EXPECT_EQ(QSet<QString>(made.begin(), made.end()).size(), made.size());

    // Ids of later milliseconds sort later whatever their random bits.
    QRandomGenerator random(1);
    QList<QUuid> byTime;
    for (qint64 millis : {1000LL, 1001LL, 70000LL, 1LL << 40}) byTime.append(uuidV7At(millis, 0xFFF - (millis % 7), random));
    for (qsizetype i = 1; i < byTime.size(); ++i) {
        EXPECT_LT(byTime[i - 1].toString(), byTime[i].toString());
        EXPECT_LT(byTime[i - 1], byTime[i]);
    }
}
