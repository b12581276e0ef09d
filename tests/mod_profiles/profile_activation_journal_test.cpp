/*
 * Writes an activation journal into a temporary folder, reads it back and removes it, then puts
 * damaged content at the same path and reads again. A missing journal and an unreadable one both
 * come back as an empty optional, so the log line and the vanished file are what tell damage
 * apart. The tests go through the journal path made by the fixture, which keeps the write, read
 * and remove calls on one file.
 */
#include "mod_profiles/profile_activation_journal.h"

#include "models/models_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class ProfileActivationJournalTest : public TempFolderTest {
protected:
    QString journal() const { return profileActivationJournalFile(path()); }
};

}  // namespace

TEST_F(ProfileActivationJournalTest, WrittenBesideTheStoreAndReadBackWhole) {
    EXPECT_EQ(QFileInfo(journal()).fileName(), QStringLiteral("halyx_mod_profiles-v2.activation.json"));
    EXPECT_FALSE(readProfileActivationJournal(journal()).has_value());
    const ProfileActivationJournal written{
        .profileId = QStringLiteral("p-2"),
        .profileName = QStringLiteral("Late game \"big\" 大"),
        .previousProfileId = std::nullopt,
        .steps = {{.modId = QStringLiteral("alpha"), .changeType = QStringLiteral("ModChangeType.swap"),
                   .fromVariantId = QStringLiteral("alpha-1.0-1"), .toVariantId = QStringLiteral("alpha-2.0-2")},
                  {.modId = QStringLiteral("bravo"), .changeType = QStringLiteral("ModChangeType.disable"),
                   .fromVariantId = QStringLiteral("bravo-1.0-3"), .toVariantId = std::nullopt}}};
    writeProfileActivationJournal(journal(), written);
    // Equality covers the whole value: the absent previousProfileId and toVariantId must return as
    // absent, and the quotes and the non-ASCII character in the name must survive.
    EXPECT_EQ(readProfileActivationJournal(journal()), written);
    // Nothing but the journal beside it.
    EXPECT_EQ(QDir(path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("halyx_mod_profiles-v2.activation.json")});
    EXPECT_TRUE(removeProfileActivationJournal(journal()));
    EXPECT_FALSE(QFileInfo::exists(journal()));
    // Removing a journal that is already gone counts as success, so a caller may repeat the
    // removal.
    EXPECT_TRUE(removeProfileActivationJournal(journal()));
}

TEST_F(ProfileActivationJournalTest, ADamagedJournalIsLoggedAndRemovedNeverThrown) {
    // The last case passes its length because it ends in a zero byte, which would otherwise end
    // the string after three bytes.
    const QList<QByteArray> damaged{
        "",
        "{\"profileId\": \"p\", \"profileName\": \"n\", \"steps\": [",
        "[]",
        "null",
        "{\"profileName\": \"n\", \"steps\": []}",
        "{\"profileId\": \"p\", \"profileName\": \"n\"}",
        "{\"profileId\": \"p\", \"profileName\": \"n\", \"steps\": {}}",
        "{\"profileId\": \"p\", \"profileName\": \"n\", \"steps\": [{\"changeType\": \"x\"}]}",
        "{\"profileId\": \"p\", \"profileName\": \"n\", \"steps\": [3]}",
        QByteArray("\xff\xfe{\x00", 4),
    };
    for (const QByteArray& content : damaged) {
        SCOPED_TRACE(content.toStdString());
        // A fresh recorder for each content keeps the expected count at 1.
        LogRecorder log;
        writeFile(QFileInfo(journal()).fileName(), content);
        EXPECT_FALSE(readProfileActivationJournal(journal()).has_value());
        EXPECT_FALSE(QFileInfo::exists(journal()));
        EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("is damaged; removing it.")), 1);
    }
    // A folder in its place is no journal either; it is not ours to delete.
    LogRecorder log;
    // mkpath creates the parents too, so the journal path itself becomes a folder, and one that is
    // not empty.
    ASSERT_TRUE(QDir().mkpath(journal() + QStringLiteral("/inside")));
    EXPECT_FALSE(readProfileActivationJournal(journal()).has_value());
    EXPECT_TRUE(QFileInfo(journal() + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("is damaged; removing it.")), 1);
}
