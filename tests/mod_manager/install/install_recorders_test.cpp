/*
 * Installs real archives through the container's batch installer and checks the traces left
 * behind: the mod record, the history entry and the activity state shown in the shell. The install
 * helper waits for the batch to end, after which history() and record() read the stores and the
 * tests compare them with ActivityState. Two tests leave the installer out and work on the history
 * store, one by recording entries directly and one by writing its file before the store is read.
 * The last test checks the JSON mapping alone, without a container.
 */
#include "mod_manager/install/install_recorders.h"

#include "halyx/activity/activity_history.h"
#include "halyx/app_state.h"
#include "mod_manager/install/install_test_support.h"
#include "mod_records/mod_records_store.h"

#include <QDir>
#include <QFile>

namespace {

// The application's batch installer with the recorders it sets itself: real archives, a real
// mods folder, the real records and history stores in the test's configuration folder.
class InstallRecordersTest : public InstallFixture {
protected:
    void SetUp() override {
        InstallFixture::SetUp();
        loadMods();
    }

    void install(const QStringList& sources) {
        // Waiting for the whole batch lets the tests read the stores straight afterwards without
        // polling.
        waitForTask(container.notifier(batchInstallationProvider).create(sources, nullptr, true));
    }
    QString zipOf(const QString& id, const QString& version) {
        // The version is part of both the source folder and the archive name, so two versions of
        // one mod do not overwrite each other: alpha 1.2 is staged in src-alpha-1.2/alpha and
        // packed as alpha-1.2.zip.
        const QString root = QStringLiteral("src-") + id + u'-' + version;
        stageMod(root + u'/' + id, id, version, id + QStringLiteral(" Mod"));
        const QString archive = path(id + u'-' + version + QStringLiteral(".zip"));
        packArchive(path(root), archive, {id});
        return archive;
    }
    // A store without a value and an empty history both give an empty list, so an isEmpty check
    // cannot tell them apart. Tests that expect entries check the size first.
    QList<ActivityHistoryEntry> history() {
        const auto& value = container.read(AppState::activityHistoryStore);
        return value.hasValue() ? value.valueOrNull()->entries : QList<ActivityHistoryEntry>();
    }
    // Returns a copy, so a test can keep it while the store changes. Nullopt means either that the
    // store has no value or that the key is unknown.
    std::optional<ModRecord> record(const QString& key) {
        const auto& value = container.read(AppState::modRecordsStore);
        if (!value.hasValue()) return std::nullopt;
        const ModRecord* found = value.valueOrNull()->records.find(key);
        return found ? std::optional<ModRecord>(*found) : std::nullopt;
    }
};

TEST_F(InstallRecordersTest, AnInstalledArchiveLeavesARecordAnActivityAndAnUnseenMark) {
    const QString archive = zipOf(QStringLiteral("alpha"), QStringLiteral("1.2"));
    install({archive});

    const std::optional<ModRecord> alpha = record(QStringLiteral("alpha"));
    ASSERT_TRUE(alpha.has_value());
    EXPECT_EQ(alpha->modId, QStringLiteral("alpha"));
    ASSERT_TRUE(alpha->installed().has_value());
    EXPECT_EQ(alpha->installed()->name, QStringLiteral("alpha Mod"));
    EXPECT_EQ(alpha->installed()->version, QStringLiteral("1.2"));
    ASSERT_TRUE(alpha->installed()->installPath.has_value());
    EXPECT_TRUE(alpha->installed()->installPath->startsWith(modsFolder + u'/'))
        << alpha->installed()->installPath->toStdString();
    // The archive came from the disk, so the record has an installed part and no download part.
    EXPECT_FALSE(alpha->downloadHistory().has_value());

    ASSERT_EQ(history().size(), 1);
    const ActivityHistoryEntry entry = history().first();
    EXPECT_EQ(entry.modName, QStringLiteral("alpha Mod"));
    EXPECT_EQ(entry.modId, QStringLiteral("alpha"));
    EXPECT_EQ(entry.modVersion, QStringLiteral("1.2"));
    EXPECT_EQ(entry.sourceType, ActivitySourceType::archive);
    EXPECT_EQ(entry.sourceDetail, archive);
    EXPECT_EQ(entry.status, ActivityStatus::completed);

    // What the activity button shows.
    EXPECT_EQ(container.read(ActivityState::unseenCount), 1);
    EXPECT_EQ(container.read(ActivityState::startedCount), 1);
    ASSERT_EQ(container.read(ActivityState::history).size(), 1);
    EXPECT_EQ(container.read(ActivityState::history).first().title, QStringLiteral("alpha Mod"));
    ASSERT_EQ(container.read(ActivityState::recentInstalls).size(), 1);
    EXPECT_EQ(container.read(ActivityState::recentInstalls).first().modId, QStringLiteral("alpha"));

    // Both stores reach their files.
    const QString historyFile = configFolder() + QStringLiteral("/halyx_activity_history-v1.json");
    const QString recordsFile = configFolder() + QStringLiteral("/halyx_mod_records-v1.json");
    // The files may be written later than the values in memory change, so this polls. It looks for
    // the expected text as well as the file, since a file that merely exists may not hold the new
    // entry yet.
    ASSERT_TRUE(runUntil([&] {
        return QFile::exists(historyFile) && readAllBytes(historyFile).contains("alpha Mod") &&
               QFile::exists(recordsFile) && readAllBytes(recordsFile).contains("\"installPath\"");
    }));
    // Reading the file back through the mapping and comparing ids shows that the entry on disk is
    // the one held in memory.
    const ActivityHistory onDisk = activityHistoryFromJson(Json::parse(readAllBytes(historyFile).toStdString()));
    ASSERT_EQ(onDisk.entries.size(), 1);
    EXPECT_EQ(onDisk.entries.first().id, entry.id);
}

TEST_F(InstallRecordersTest, AFailedSourceIsRecordedAsFailedAndNeverAnnouncedAsInstalled) {
    const QString good = zipOf(QStringLiteral("beta"), QStringLiteral("1.0"));
    const QString broken = corruptArchive(QStringLiteral("gamma"), QStringLiteral("2.0"));
    // The order matters: the sources are recorded in the order given, so beta comes first and
    // gamma ends up at the front of the history.
    install({good, broken});

    const QList<ActivityHistoryEntry> entries = history();
    ASSERT_EQ(entries.size(), 2);
    // Newest first: the failed source was recorded last.
    EXPECT_EQ(entries[0].status, ActivityStatus::failed);
    // The id is known despite the failure because the damage is in a data file, while the
    // archive's mod_info.json can still be read.
    EXPECT_EQ(entries[0].modId, QStringLiteral("gamma"));
    EXPECT_TRUE(entries[0].errorMessage.has_value() && !entries[0].errorMessage->isEmpty());
    EXPECT_EQ(entries[1].status, ActivityStatus::completed);
    EXPECT_EQ(entries[1].modId, QStringLiteral("beta"));
    // Failed entries count as unseen too, so the two entries give 2, while recentInstalls below
    // holds beta alone.
    EXPECT_EQ(container.read(ActivityState::unseenCount), 2);
    ASSERT_EQ(container.read(ActivityState::recentInstalls).size(), 1);
    EXPECT_EQ(container.read(ActivityState::recentInstalls).first().modId, QStringLiteral("beta"));
    EXPECT_TRUE(record(QStringLiteral("beta")).has_value());
    EXPECT_FALSE(record(QStringLiteral("gamma")).has_value());
}

TEST_F(InstallRecordersTest, WithTheActivityPanelOpenNothingIsMarkedUnseen) {
    // Set before the installation, since the panel's state decides whether the new entry is
    // marked. The history itself is written either way.
    changeSettings([](Settings& settings) { settings.isActivityPanelOpen = true; });
    install({zipOf(QStringLiteral("delta"), QStringLiteral("3.0"))});
    EXPECT_EQ(history().size(), 1);
    EXPECT_EQ(container.read(ActivityState::unseenCount), 0);
    EXPECT_EQ(container.read(ActivityState::startedCount), 0);
    EXPECT_TRUE(container.read(ActivityState::recentInstalls).isEmpty());
}

TEST_F(InstallRecordersTest, TheHistoryKeepsTheNewestHundred) {
    // The store has loaded before the first entry is recorded, so the count below starts from the
    // empty history of a fresh folder.
    waitForTask(container.future(AppState::activityHistoryStore));
    auto& store = container.notifier(AppState::activityHistoryStore);
    for (int i = 0; i < 101; ++i) {
        ActivityHistoryEntry entry;
        entry.id = QString::number(i);
        entry.modName = QStringLiteral("mod %1").arg(i);
        entry.timestamp = QDateTime::currentDateTimeUtc();
        entry.status = ActivityStatus::failed;
        // Each recording ends before the next starts, so the order follows the ids even where two
        // timestamps fall in the same millisecond.
        waitForTask(store.recordCompletion(entry));
    }
    // Ids 0 to 100 make 101 entries, one over the limit. The oldest, "0", is dropped, which leaves
    // "100" at the front and "1" at the end.
    ASSERT_EQ(history().size(), 100);
    EXPECT_EQ(history().first().id, QStringLiteral("100"));
    EXPECT_EQ(history().last().id, QStringLiteral("1"));
    // Failed entries never reach the popup.
    EXPECT_TRUE(container.read(ActivityState::recentInstalls).isEmpty());
    waitForTask(store.removeEntry(QStringLiteral("50")));
    EXPECT_EQ(history().size(), 99);
    waitForTask(store.clearHistory());
    EXPECT_TRUE(history().isEmpty());
    EXPECT_TRUE(container.read(ActivityState::history).isEmpty());
}

TEST_F(InstallRecordersTest, AStoredHistoryShowsInTheShellAsSoonAsItIsRead) {
    ActivityHistoryEntry stored;
    stored.id = QStringLiteral("earlier");
    stored.modName = QStringLiteral("Earlier Mod");
    stored.timestamp = QDateTime::currentDateTimeUtc();
    // Opening a file for writing does not create its folder, and the configuration folder may not
    // exist yet.
    QDir().mkpath(configFolder());
    QFile file(configFolder() + QStringLiteral("/halyx_activity_history-v1.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(toJson(ActivityHistory{{stored}}).dump(2)));
    // Closing flushes the text to disk, which has to happen before the store reads the file below.
    file.close();

    waitForTask(container.future(AppState::activityHistoryStore));
    // Read right after the store's future, with no runUntil between, so the shell's list has to
    // follow the loaded value at once.
    ASSERT_EQ(container.read(ActivityState::history).size(), 1);
    EXPECT_EQ(container.read(ActivityState::history).first().title, QStringLiteral("Earlier Mod"));
}

TEST(ActivityHistoryJson, ReadsWhatItWritesAndRefusesUnknownNames) {
    ActivityHistoryEntry entry;
    entry.id = QStringLiteral("id-1");
    entry.modName = QStringLiteral("LazyLib");
    entry.modId = QStringLiteral("lw_lazylib");
    entry.sourceType = ActivitySourceType::download;
    entry.sourceDetail = QStringLiteral("https://example.invalid/lazylib.zip");
    entry.timestamp = QDateTime(QDate(2026, 3, 1), QTime(9, 15, 2, 123), Qt::UTC);
    entry.status = ActivityStatus::canceled;
    const Json json = toJson(ActivityHistory{{entry}});
    // The JSON spelling has two l's and the enumerator has one, which is why "canceled" is among
    // the refused values below.
    EXPECT_EQ(json["entries"][0]["status"], "cancelled");
    EXPECT_EQ(json["entries"][0]["timestamp"], "2026-03-01T09:15:02.123Z");
    EXPECT_EQ(activityHistoryFromJson(json), ActivityHistory{{entry}});

    // A missing entries list reads as an empty history and is no error, unlike a bad field within
    // an entry.
    EXPECT_TRUE(activityHistoryFromJson(Json::object()).entries.isEmpty());
    struct Case {
        const char* label;
        const char* key;
        Json value;
    };
    const Case broken[] = {
        {"status named the other way", "status", "canceled"},
        {"unknown source type", "sourceType", "folder"},
        {"missing name", "modName", nullptr},
        {"name of the wrong type", "modName", 12},
        {"time that is no time", "timestamp", "yesterday"},
    };
    for (const Case& c : broken) {
        // Each case starts from a fresh copy of the valid JSON and changes one field, so an
        // exception can only come from that field. The label names the case when the check fails.
        Json changed = json;
        changed["entries"][0][c.key] = c.value;
        EXPECT_THROW(activityHistoryFromJson(changed), ActivityHistoryMappingException) << c.label;
    }
    Json numeric = json;
    // The timestamp may also be a number, read as milliseconds since 1970 in UTC: 1772356502123
    // here, equal to the text form above. The entry never set modIconPath, so leaving the key out
    // must give an equal entry.
    numeric["entries"][0]["timestamp"] = entry.timestamp.toMSecsSinceEpoch();
    numeric["entries"][0].erase("modIconPath");
    EXPECT_EQ(activityHistoryFromJson(numeric), ActivityHistory{{entry}});
}

}  // namespace
