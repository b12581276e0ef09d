#include "mod_manager/audit_log.h"

#include <gtest/gtest.h>

namespace {

// The audit log as written, key by key, so that a changed name, order or time form shows.
TEST(AuditEntryJsonTextTest, EntriesKeepTheirWrittenForm) {
    const AuditEntry entry{QStringLiteral("alpha-1.0-7"), QDateTime(QDate(2026, 3, 1), QTime(10, 15, 30, 250)),
                           ModAction::delete_, QStringLiteral("user"), std::nullopt};
    EXPECT_EQ(toJson(entry).dump(),
              R"({"zuliId":"alpha-1.0-7","timestamp":"2026-03-01T10:15:30.250","action":"delete","reason":"user"})");
    EXPECT_EQ(AuditLogPersistenceManager().toMap({entry}).dump(),
              R"({"auditLog":[{"zuliId":"alpha-1.0-7","timestamp":"2026-03-01T10:15:30.250","action":"delete",)"
              R"("reason":"user"}]})");
}

}  // namespace
