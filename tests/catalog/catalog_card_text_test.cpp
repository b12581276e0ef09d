/*
 * Checks the short texts of a catalog card against fixed values: the age and whether it dims, the
 * tags line, and the licence tooltip with its cut.
 */
#include "catalog/catalog_card_text.h"

#include <gtest/gtest.h>

TEST(CatalogCardText, CompactAgesAndWhenTheyDim) {
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    // Months and years round to the nearest: 44 days is 1.47 months of 30 days and gives "1mo", 45
    // is 1.5 and gives "2mo". A date in the future counts as "0m".
    const struct {
        qint64 secondsAgo;
        const char* text;
        bool old;
    } cases[] = {
        {-3600, "0m", false},       {59, "0m", false},          {59 * 60, "59m", false},
        {3600, "1h", false},        {23 * 3600, "23h", false},  {29 * 86400, "29d", false},
        {45 * 86400, "2mo", false}, {44 * 86400, "1mo", false}, {364 * 86400, "12mo", false},
        {365 * 86400, "1y", false}, {400 * 86400, "1y", true},  {600 * 86400, "2y", true},
    };
    for (const auto& c : cases) {
        const QDateTime date = now.addSecs(-c.secondsAgo);
        EXPECT_EQ(catalogCompactAge(date, now), QString::fromLatin1(c.text)) << c.secondsAgo;
        EXPECT_EQ(catalogAgeIsOld(date, now), c.old) << c.secondsAgo;
    }
}

TEST(CatalogCardText, TagsAndLicenseHints) {
    ModRepoEntry entry;
    EXPECT_EQ(catalogTagsText(entry), QString());
    entry.categories = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    entry.sources = QList<ModSource>{ModSource::Index, ModSource::Discord};
    EXPECT_EQ(catalogTagsText(entry), QStringLiteral("A, B, Index, Discord"));

    const QString hint = QStringLiteral("Click to read the full license.");
    // 200 characters is the longest text shown whole; one more and it is cut there, with the hint
    // added.
    EXPECT_EQ(catalogLicenseTooltip(QString(200, QLatin1Char('x')), hint), QString(200, QLatin1Char('x')));
    EXPECT_EQ(catalogLicenseTooltip(QString(201, QLatin1Char('x')), hint),
              QString(200, QLatin1Char('x')) + QStringLiteral("…\n\n") + hint);
}
