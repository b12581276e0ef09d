#include "mod_manager/audit_log.h"

#include "support/test_support.h"
#include "utils/constants.h"
#include "utils/files/file_helpers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class AuditLogTest : public TempFolderTest {
protected:
    void SetUp() override {
        Constants::resetConfigDataFolderPathForTests();
        Constants::setConfigDataFolderPath(path(QStringLiteral("config")));
        QDir().mkpath(path(QStringLiteral("config")));
    }
    void TearDown() override {
        retireDrained(std::move(container));
        Constants::resetConfigDataFolderPathForTests();
    }
    QString storeFile() const { return path(QStringLiteral("config/mod_audit_log.json")); }
    AuditLog& log() { return container->notifier(modAudit); }
    QList<AuditEntry> entries() { return waitForTask(container->future(modAudit)); }

    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

TEST_F(AuditLogTest, KeepsTheNewestHundredEntriesInTheStoreFile) {
    waitForTask(container->future(modAudit));
    for (int i = 0; i < 101; ++i) {
        // Not awaited one by one: additions started together all land, in call order.
        log().addAuditEntry(QStringLiteral("mod-%1").arg(i), ModAction::enable, QStringLiteral("reason %1").arg(i));
    }
    waitForTask(log().addAuditEntry(QStringLiteral("mod-101"), ModAction::disable, QString()));
    const QList<AuditEntry> kept = entries();
    ASSERT_EQ(kept.size(), 100);
    EXPECT_EQ(kept.first().zuliId, QStringLiteral("mod-2"));
    EXPECT_EQ(kept.last().zuliId, QStringLiteral("mod-101"));
    EXPECT_EQ(kept.last().action, ModAction::disable);

    waitForTask(log().settingsManager().waitForPendingWrites());
    const Json file = Json::parse(readAllBytes(storeFile()).toStdString());
    ASSERT_EQ(file.at("auditLog").size(), 100u);
    EXPECT_EQ(file["auditLog"][0]["zuliId"], "mod-2");
    EXPECT_EQ(file["auditLog"][99]["reason"], "");
}

TEST_F(AuditLogTest, ReadsEveryActionAndLocalTimesBack) {
    QFile file(storeFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"auditLog": [
      {"zuliId": "a-1", "timestamp": "2026-03-01T10:15:30.250", "action": "delete", "reason": "removed"},
      {"zuliId": "b-2", "timestamp": "2026-03-01T10:15:31.000123", "action": "enable", "reason": ""}
    ]})");
    file.close();
    const QList<AuditEntry> read = entries();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].action, ModAction::delete_);
    EXPECT_EQ(read[0].timestamp, QDateTime(QDate(2026, 3, 1), QTime(10, 15, 30, 250)));
    EXPECT_EQ(read[1].timestamp.time().second(), 31);
    // Written back the same way.
    EXPECT_EQ(toJson(read[0])["timestamp"], "2026-03-01T10:15:30.250");
}

// An entry keeps the parts of its reason beside the four texts. The file stays readable both
// ways: a file of entries without parts reads and writes back as it was, and a reader that
// takes only the four texts of each entry, ignoring other keys, reads a file with parts.
TEST_F(AuditLogTest, ReasonPartsLieBesideTheFourTextsAndOldFilesReadAsTheyWere) {
    const QByteArray oldFile =
        R"({"auditLog":[{"zuliId":"a-1","timestamp":"2026-03-01T10:15:30.250","action":"disable",)"
        R"("reason":"You disabled a (1 was enabled before)."}]})";
    writeFile(QStringLiteral("config/mod_audit_log.json"), oldFile);
    const QList<AuditEntry> old = entries();
    ASSERT_EQ(old.size(), 1);
    EXPECT_FALSE(old[0].reasonParts);
    EXPECT_EQ(old[0].reason, QStringLiteral("You disabled a (1 was enabled before)."));
    EXPECT_EQ(AuditLogPersistenceManager().toMap(old).dump(), oldFile.toStdString());

    const AuditReason parts{.kind = AuditReason::Kind::changed,
                            .modId = QStringLiteral("lw_lazylib"),
                            .modName = QStringLiteral("LazyLib"),
                            .version = QStringLiteral("2.8"),
                            .fromVersion = std::nullopt,
                            .profile = QStringLiteral("Combat")};
    const QString reason = QStringLiteral("You changed lw_lazylib to version 2.8 from disabled.");
    waitForTask(log().addAuditEntry(QStringLiteral("lw_lazylib-2.8"), ModAction::enable, reason, parts));
    waitForTask(log().settingsManager().waitForPendingWrites());
    const Json file = Json::parse(readAllBytes(storeFile()).toStdString());
    ASSERT_EQ(file.at("auditLog").size(), 2u);

    // The older reader's rules: the four texts of each entry, the time by ISO-8601, the action
    // by name; any other key left alone.
    const Json& written = file["auditLog"][1];
    for (const char* key : {"zuliId", "timestamp", "action", "reason"}) {
        ASSERT_TRUE(written.contains(key) && written[key].is_string()) << key;
    }
    EXPECT_EQ(written["zuliId"], "lw_lazylib-2.8");
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromStdString(written["timestamp"].get<std::string>()), Qt::ISODateWithMs)
            .isValid());
    EXPECT_EQ(written["action"], "enable");
    EXPECT_EQ(written["reason"], reason.toStdString());
    EXPECT_EQ(written["reasonParts"].dump(),
              R"({"kind":"changed","modId":"lw_lazylib","modName":"LazyLib","version":"2.8","profile":"Combat"})");
    // The entry without parts still has only the four.
    EXPECT_EQ(file["auditLog"][0].size(), 4u);

    // And the new build reads its own file back whole.
    container = std::make_unique<ProviderContainer>();
    const QList<AuditEntry> reread = entries();
    ASSERT_EQ(reread.size(), 2);
    EXPECT_EQ(reread[1].reasonParts, parts);
    EXPECT_EQ(reread[1].reason, reason);
}

// Parts of a kind this build does not know, or broken ones, cost only the parts.
TEST_F(AuditLogTest, ReasonPartsThatCannotBeReadLeaveTheEntryItsText) {
    writeFile(QStringLiteral("config/mod_audit_log.json"),
              R"({"auditLog":[
                {"zuliId":"a-1","timestamp":"2026-03-01T10:15:30","action":"enable","reason":"one",
                 "reasonParts":{"kind":"renamed","modId":"a","version":"1"}},
                {"zuliId":"b-1","timestamp":"2026-03-01T10:15:31","action":"enable","reason":"two",
                 "reasonParts":{"kind":"changed"}},
                {"zuliId":"c-1","timestamp":"2026-03-01T10:15:32","action":"enable","reason":"three",
                 "reasonParts":"changed"}]})");
    const QList<AuditEntry> read = entries();
    ASSERT_EQ(read.size(), 3);
    for (const AuditEntry& e : read) {
        SCOPED_TRACE(e.zuliId.toStdString());
        EXPECT_FALSE(e.reasonParts);
    }
    EXPECT_EQ(read[2].reason, QStringLiteral("three"));
}

TEST_F(AuditLogTest, AnEntryWithAnUnknownActionMakesTheFileStartOver) {
    for (const char* content :
         {R"({"auditLog": [{"zuliId": "a", "timestamp": "2026-03-01T10:15:30", "action": "rename", "reason": ""}]})",
          R"({"auditLog": [{"zuliId": "a", "action": "enable", "reason": ""}]})"}) {
        SCOPED_TRACE(content);
        container = std::make_unique<ProviderContainer>();
        QFile file(storeFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_TRUE(entries().isEmpty());
    }
    // The unreadable files were kept as backups.
    EXPECT_FALSE(QDir(path(QStringLiteral("config"))).entryList({QStringLiteral("mod_audit_log.json_backup_*")}).isEmpty());
}

}  // namespace
