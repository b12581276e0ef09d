#include "mod_manager/audit_rows.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(14, 5, 0));

AuditEntry entry(const QString& zuliId, qint64 msAfterStart, ModAction action = ModAction::enable) {
    return AuditEntry{zuliId, start.addMSecs(msAfterStart), action, QStringLiteral("because")};
}

QStringList idsOf(const QList<AuditEntry>& entries) {
    QStringList ids;
    for (const AuditEntry& e : entries) ids << e.zuliId;
    return ids;
}

TEST(AuditRows, BurstsAreEntriesAtMostThreeWholeSecondsApartNewestFirst) {
    // Oldest first, as the log keeps them.
    const QList<AuditEntry> log{entry("a", 0), entry("b", 3900), entry("c", 8900), entry("d", 9000)};
    const QList<QList<AuditEntry>> groups = groupAuditEntries(log);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(idsOf(groups[0]), (QStringList{"d", "c"}));
    EXPECT_EQ(idsOf(groups[1]), (QStringList{"b", "a"}));
    EXPECT_TRUE(groupAuditEntries({}).isEmpty());
}

TEST_F(TempFolderTest, AuditRowsNameInstalledVariantsAndFallBackToTheZuliId) {
    writeFile(QStringLiteral("mod/icon.png"), "png");
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("auditmod");
    variant.modInfo.name = QStringLiteral("Audit Mod");
    variant.modInfo.version = Version::parse(QStringLiteral("1.2"));
    variant.modFolder = path(QStringLiteral("mod"));
    const QList<AuditEntry> log{entry(variant.zuliId(), 0, ModAction::disable), entry(QStringLiteral("gone-1.0"), 1000, ModAction::delete_)};

    const QList<AuditRow> rows = buildAuditRows(log, {variant}, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].title, QStringLiteral("gone-1.0"));
    EXPECT_FALSE(rows[0].iconPath);
    EXPECT_EQ(rows[0].details, QStringLiteral("Deleted March 1, 2026 2:05:01 PM\nReason: because"));
    EXPECT_FALSE(rows[0].endsGroup);
    EXPECT_EQ(rows[1].title, QStringLiteral("Audit Mod 1.2"));
    ASSERT_TRUE(rows[1].iconPath);
    EXPECT_TRUE(rows[1].iconPath->endsWith(QStringLiteral("icon.png")));
    EXPECT_TRUE(rows[1].details.startsWith(QStringLiteral("Disabled March 1, 2026 2:05:00 PM")));
    EXPECT_TRUE(rows[1].endsGroup);
}

}  // namespace
