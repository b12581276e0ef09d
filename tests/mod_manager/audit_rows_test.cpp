/*
 * Tests how the audit log becomes the rows a user reads. The log comes in oldest first and goes
 * out newest first, split into bursts by the time between entries. Titles and icons come from the
 * installed variants, and the details are worded in a given locale or the active language. The
 * language test changes the application's locale, which is shared by the whole process, and puts
 * it back at its end.
 */
#include "mod_manager/audit_rows.h"

#include "l10n/app_localizations.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A fixed local time, so the expected date texts can be written out; entries are placed by
// milliseconds after it.
const QDateTime start(QDate(2026, 3, 1), QTime(14, 5, 0));

AuditEntry entry(const QString& zuliId, qint64 msAfterStart, ModAction action = ModAction::enable) {
    return AuditEntry{zuliId, start.addMSecs(msAfterStart), action, QStringLiteral("because"), std::nullopt};
}

QStringList idsOf(const QList<AuditEntry>& entries) {
    QStringList ids;
    for (const AuditEntry& e : entries) ids << e.zuliId;
    return ids;
}

// The gaps are 3900, 5000 and 100 ms. Cut to whole seconds they are 3, 5 and 0, so the log splits
// between b and c alone. Rounding 3900 up to 4 would part a from b as well.
TEST(AuditRows, BurstsAreEntriesAtMostThreeWholeSecondsApartNewestFirst) {
    // Oldest first, as the log keeps them.
    const QList<AuditEntry> log{entry("a", 0), entry("b", 3900), entry("c", 8900), entry("d", 9000)};
    const QList<QList<AuditEntry>> groups = groupAuditEntries(log);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(idsOf(groups[0]), (QStringList{"d", "c"}));
    EXPECT_EQ(idsOf(groups[1]), (QStringList{"b", "a"}));
    EXPECT_TRUE(groupAuditEntries({}).isEmpty());
}

// The two entries lie one second apart and so form one group, whose end is marked on its last row,
// the older entry. No variant is passed for "gone-1.0", so its row has the id as title and no
// icon.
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

// The reason line says the stored parts again in the active language, names the mod by its
// name and the profile whose activation made the change; an entry without parts shows its text.
TEST(AuditRows, AReasonWithItsPartsIsSaidInTheActiveLanguage) {
    using Kind = AuditReason::Kind;
    // Only the kind, the earlier version and the profile vary between the cases; the mod and its
    // version 2.8 stay the same.
    const auto parts = [](Kind kind, std::optional<QString> from, std::optional<QString> profile = std::nullopt) {
        return AuditReason{.kind = kind,
                           .modId = QStringLiteral("lw_lazylib"),
                           .modName = QStringLiteral("LazyLib"),
                           .version = QStringLiteral("2.8"),
                           .fromVersion = std::move(from),
                           .profile = std::move(profile)};
    };
    struct Case {
        std::optional<AuditReason> parts;
        const char* english;
        const char* chinese;
    };
    // A change without an earlier version is worded as enabling the mod. The profile called "%1
    // <b>" shows that a name is put in as it is: its %1 must not be filled like a placeholder, nor
    // its <b> be taken as markup.
    const Case cases[] = {
        {parts(Kind::changed, QStringLiteral("2.7")), "You changed LazyLib to version 2.8 from 2.7.",
         "你将 LazyLib 从版本 2.7 切换到了版本 2.8。"},
        {parts(Kind::changed, std::nullopt, QStringLiteral("Combat")),
         "You enabled LazyLib at version 2.8. Made by activating the profile “Combat”.",
         "你启用了 LazyLib 的版本 2.8。此变更由启用配置方案“Combat”引起。"},
        {parts(Kind::changedAway, QStringLiteral("2.7")), "Changed LazyLib to 2.8, so 2.7 has to be disabled.",
         "LazyLib 已切换到版本 2.8，因此须禁用版本 2.7。"},
        {parts(Kind::disabled, std::nullopt, QStringLiteral("%1 <b>")),
         "You disabled LazyLib (2.8 was enabled before). Made by activating the profile “%1 <b>”.",
         "你禁用了 LazyLib（之前启用的是版本 2.8）。此变更由启用配置方案“%1 <b>”引起。"},
        {parts(Kind::keptHighest, std::nullopt),
         "When validating LazyLib, found multiple enabled versions. Only keeping 2.8 enabled.",
         "检查 LazyLib 时发现启用了多个版本，只保留版本 2.8。"},
        // Written before the parts were kept: its text as it is, in any language.
        {std::nullopt, "stored text", "stored text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        AuditEntry logged = entry(QStringLiteral("lw_lazylib-2.8"), 0);
        // Set in every case, so a row that ignored the parts would end in this text instead of the
        // expected sentence.
        logged.reason = QStringLiteral("stored text");
        logged.reasonParts = c.parts;
        applyAppLocale(QLocale(QLocale::English));
        // Compares the end of the details because the date before it changes with the language.
        EXPECT_TRUE(buildAuditRows({logged}, {})[0].details.endsWith(QStringLiteral("\nReason: ") +
                                                                     QString::fromUtf8(c.english)));
        applyAppLocale(QLocale(QLocale::Chinese, QLocale::China));
        EXPECT_TRUE(
            buildAuditRows({logged}, {})[0].details.endsWith(QStringLiteral("\n原因：") + QString::fromUtf8(c.chinese)))
            << buildAuditRows({logged}, {})[0].details.toStdString();
    }
    // Later tests in the same process would otherwise run in Chinese.
    AppLocalizationsSync::resetForTests();
}

}  // namespace
