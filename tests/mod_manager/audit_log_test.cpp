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
        container.reset();
        runFor(std::chrono::milliseconds(20));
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
