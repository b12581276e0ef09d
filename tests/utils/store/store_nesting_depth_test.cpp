// Every store of Halyx's own state refuses a file nested deeper than storeJsonMaxDepth as it
// refuses any unreadable file (backed up, then reset to its default), instead of exhausting the
// stack while it reads the value. Each file puts the deep value where its store reads it.

#include "compression/compress_backup_file.h"
#include "halyx/activity/activity_history.h"
#include "halyx/state/mod_metadata_store.h"
#include "mod_manager/audit_log.h"
#include "mod_manager/version_checker_notifier.h"
#include "mod_profiles/mod_profile_store.h"
#include "mod_records/mod_records_store.h"
#include "mod_tag_manager/category_manager.h"
#include "portraits/portrait_replacements.h"
#include "store_test_support.h"
#include "support/config_folder_test.h"
#include "utils/store/generic_settings_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Opening brackets come first and as many closing ones follow, so depth 3 gives [[[]]]. The text
// is balanced and well formed: a store that refuses it does so for its depth, not for a syntax
// error.
QByteArray deepLists(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// A file that cannot be opened gives empty bytes, so a missing store file shows up as a mismatch
// with the default, not as a separate failure.
QByteArray fileBytesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// What a store did with its file on its first read.
struct DeepFileOutcome {
    // The path the store worked out for itself. The test compares it with the file it wrote: with
    // a wrong name in the table, the store would find no file and its default would look like a
    // passed reset.
    QString storeFile;
    // The value read, and the store's default, as the store writes them.
    QByteArray readValue;
    QByteArray defaultValue;
    // Where archive number 1 belongs. It may not exist yet when the outcome is returned.
    QString backupArchive;
};

// The packer has to be set before the read, because the read is what makes the backup. Values are
// returned in serialized form so that stores with different value types share one outcome type.
// The store itself is gone when this returns.
template <class Store>
DeepFileOutcome readStoreOnce(const typename Store::ValueType& defaultValue) {
    Store store;
    store.packBackupsWith(&compressBackupFile);
    const typename Store::ValueType value = waitForTask(store.read(defaultValue));
    return {store.settingsFile(), store.serialize(value), store.serialize(defaultValue), store.getBackupArchiveFile(1)};
}

// One store, with its type hidden behind a function so that a single test body serves them all.
// The deep value goes between the two text pieces, which must form valid JSON around it.
struct DeepStoreCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use letters,
    // digits and underscores.
    const char* name;
    // The store file below the configuration folder.
    const char* file;
    // The file's text around the deep value.
    QByteArray before;
    QByteArray after;
    std::function<DeepFileOutcome()> read;
};

const std::vector<DeepStoreCase>& deepStoreCases() {
    // Built on the first call, so the table is ready whenever GoogleTest asks for the parameters,
    // whatever the order of static initialization.
    static const std::vector<DeepStoreCase> cases = {
        {"categories", "halyx_categories-v1.json", R"({"categories": [{"id": )",
         R"(, "name": "Ships", "isUserCreated": true}]})", [] { return readStoreOnce<CategorySettingsManager>({}); }},
        {"profiles", "halyx_mod_profiles-v2.json", R"({"modProfiles": [{"id": )",
         R"(, "name": "p", "description": "", "sortOrder": 0, "enabledModVariants": []}]})",
         [] { return readStoreOnce<ModProfilesSettingsManager>({}); }},
        {"activity_history", "halyx_activity_history-v1.json", R"({"entries": [], "kept": )", "}",
         [] { return readStoreOnce<ActivityHistoryManager>({}); }},
        {"mod_metadata", "halyx_mod_metadata-v1.json", R"({"baseMetadata": {"mod": {"firstSeen": )",
         R"(}}, "userMetadata": {}})", [] { return readStoreOnce<ModsMetadataManager>({}); }},
        {"mod_records", "halyx_mod_records-v1.json", R"({"records": {"mod": {"recordKey": )", "}}}",
         [] { return readStoreOnce<ModRecordsManager>({}); }},
        {"audit_log", "mod_audit_log.json", R"({"auditLog": [], "kept": )", "}",
         [] { return readStoreOnce<AuditLogPersistenceManager>({}); }},
        {"version_checker_cache", "cache/halyx_version_checker_cache.json",
         R"({"versionCheckResultsByZuliId": {"mod-1.0": {"uri": )", "}}}",
         [] { return readStoreOnce<VersionCheckerManager>({}); }},
        {"portrait_replacements", "portrait_replacements.json", R"({"0011": {"original": {"relativePath": )",
         R"(, "lastKnownFullPath": "/a.png", "hash": "0011"}, "replacement": {"relativePath": "b.png", "lastKnownFullPath": "/b.png", "hash": "22"}}})",
         [] { return readStoreOnce<PortraitReplacementsStorage>({}); }},
    };
    return cases;
}

// The parameter interface is added separately because the fixture already has a test base class of
// its own.
class StoreNestingDepthTest : public ConfigFolderTest, public ::testing::WithParamInterface<DeepStoreCase> {};

TEST_P(StoreNestingDepthTest, AFileNestedTooDeeplyIsBackedUpAndReset) {
    const DeepStoreCase& c = GetParam();
    // The test relies on 100000 being above storeJsonMaxDepth; the levels of the surrounding text
    // come on top.
    const QByteArray deep = c.before + deepLists(100000) + c.after;
    const QString file = writeFile(QStringLiteral("config/") + QLatin1String(c.file), deep);
    // Must exist before the read, or the error logged by it would not be recorded.
    LogCapture log;

    const DeepFileOutcome outcome = c.read();

    EXPECT_EQ(QFileInfo(outcome.storeFile).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(outcome.readValue, outcome.defaultValue);
    // No wait here: the default must already be on disk when the read's task has ended.
    EXPECT_EQ(fileBytesOf(file), outcome.defaultValue);
    EXPECT_TRUE(log->contains(LogLevel::error, QStringLiteral("Nested deeper than %1 levels").arg(storeJsonMaxDepth)));
    // Packing may end after the read, so the event loop runs until the archive shows. Without an
    // archive there is nothing to unpack, hence the assertion that stops the test.
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(outcome.backupArchive); }))
        << outcome.backupArchive.toStdString();
    QProcess unpack;
    // With -so the tool writes the unpacked content to standard output, so no second file is
    // needed to compare it with the refused bytes.
    unpack.start(QStringLiteral(HALYX_SEVEN_ZIP_HINT),
                 {QStringLiteral("x"), outcome.backupArchive, QStringLiteral("-so")});
    ASSERT_TRUE(unpack.waitForFinished(60000));
    EXPECT_EQ(unpack.readAllStandardOutput(), deep);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreNestingDepthTest, ::testing::ValuesIn(deepStoreCases()),
                         [](const ::testing::TestParamInfo<DeepStoreCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
