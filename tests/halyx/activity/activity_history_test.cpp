/*
 * Follows an activity from the download list to the labelled history. A recorder turns ended list
 * entries into history entries, the store keeps these newest first and in a file, and a grouping
 * function sorts them under date labels. The store tests run on a container and settings folder of
 * their own, where the panel setting decides what counts as unseen. The recorder, mapping and date
 * tests work on plain values instead. The last part checks when an update of the companion mod is
 * offered.
 */
#include "halyx/activity/activity_date_groups.h"
#include "halyx/activity/activity_history.h"
#include "halyx/activity/activity_state.h"
#include "halyx/activity/download_activity.h"
#include "halyx/app_state.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "l10n/app_localizations.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <ctime>

namespace {

// The id is derived from the name, so a test can remove the entry named kept as id-kept.
ActivityHistoryEntry entryNamed(const QString& name, ActivityStatus status = ActivityStatus::completed) {
    ActivityHistoryEntry entry;
    entry.id = QStringLiteral("id-") + name;
    entry.modName = name;
    entry.sourceType = ActivitySourceType::archive;
    entry.timestamp = QDateTime(QDate(2026, 3, 5), QTime(14, 30), QTimeZone::utc());
    entry.status = status;
    return entry;
}

class ActivityHistoryStoreTest : public SettingsFolderTest {
protected:
    // Retires whatever container owned holds at that point, which may be a later one than the test
    // began with.
    void TearDown() override {
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    QString historyFile() const { return configFolder() + QStringLiteral("/halyx_activity_history-v1.json"); }
    // Waits for the store's future, so the first call in a test also loads the history file.
    ActivityHistory history() { return waitForTask(container.future(AppState::activityHistoryStore)); }
    // The store is loaded first, so that the new entry is added to the loaded history.
    void record(const ActivityHistoryEntry& entry) {
        history();
        waitForTask(container.notifier(AppState::activityHistoryStore).recordCompletion(entry));
    }
    void setPanelOpen(bool open) {
        waitForTask(container.notifier(appSettings).update([open](const Settings& settings) {
            return settings.copyWith([open](Settings& s) { s.isActivityPanelOpen = open; });
        }));
    }
    // Counts over the whole log of the test, so the expected numbers below are running totals.
    int unchangedLogs() const {
        return static_cast<int>(std::count_if(logLines.begin(), logLines.end(), [](const QString& line) {
            return line.contains(QLatin1String("No settings change detected."));
        }));
    }

    // Held by pointer so that a test can retire it and put in a new one. The reference below stays
    // bound to the first container and must not be used after such a swap.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
};

TEST_F(ActivityHistoryStoreTest, TheHundredAndFirstEntryKeepsTheHundredNewestNewestFirst) {
    // The names run from 0 to 100. Newest first puts 100 at the front, and the entry dropped is 0,
    // which leaves 1 at the end.
    for (int i = 0; i < 101; ++i) record(entryNamed(QString::number(i)));
    const ActivityHistory kept = history();
    ASSERT_EQ(kept.entries.size(), maxActivityHistoryEntries);
    EXPECT_EQ(kept.entries.first().modName, QStringLiteral("100"));
    EXPECT_EQ(kept.entries.last().modName, QStringLiteral("1"));
}

TEST_F(ActivityHistoryStoreTest, OnlyCompletedEntriesWithThePanelClosedReachThePopup) {
    // The panel setting is saved before recording, because it is consulted when the entry arrives.
    setPanelOpen(true);
    record(entryNamed(QStringLiteral("while open")));
    EXPECT_TRUE(container.read(ActivityState::recentInstalls).isEmpty());

    setPanelOpen(false);
    record(entryNamed(QStringLiteral("failed"), ActivityStatus::failed));
    record(entryNamed(QStringLiteral("cancelled"), ActivityStatus::canceled));
    EXPECT_TRUE(container.read(ActivityState::recentInstalls).isEmpty());
    record(entryNamed(QStringLiteral("done")));
    ASSERT_EQ(container.read(ActivityState::recentInstalls).size(), 1);
    EXPECT_EQ(container.read(ActivityState::recentInstalls).first().modName, QStringLiteral("done"));
    // The popup's rules don't touch the history: the entry made while the panel was open, the
    // failed, the cancelled and the done one are all kept.
    EXPECT_EQ(history().entries.size(), 4);
}

TEST_F(ActivityHistoryStoreTest, RemovingAnUnknownIdAndClearingAnEmptyHistoryChangeNothing) {
    history();
    // Loading leads to the file being written. Waiting for it keeps that first write apart from
    // the clearing that follows.
    ASSERT_TRUE(runUntil([&] { return QFile::exists(historyFile()); }));
    waitForTask(container.notifier(AppState::activityHistoryStore).clearHistory());
    EXPECT_EQ(unchangedLogs(), 1);

    record(entryNamed(QStringLiteral("kept")));
    waitForTask(container.notifier(AppState::activityHistoryStore).removeEntry(QStringLiteral("no such id")));
    EXPECT_EQ(unchangedLogs(), 2);
    EXPECT_EQ(history().entries.size(), 1);

    waitForTask(container.notifier(AppState::activityHistoryStore).removeEntry(QStringLiteral("id-kept")));
    EXPECT_TRUE(history().entries.isEmpty());
    // A removal that does change the history adds no such line, so the total stays at 2.
    EXPECT_EQ(unchangedLogs(), 2);
}

TEST_F(ActivityHistoryStoreTest, AFileWithoutEntriesReadsEmptyAndAnUnknownStatusIsBackedUp) {
    QDir().mkpath(configFolder());
    {
        // The block closes the file, which flushes it before the store reads it.
        QFile file(historyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    EXPECT_TRUE(history().entries.isEmpty());
    // The first container already holds a loaded history, so reading the changed file takes a new
    // one.
    retireDrained(std::move(owned));
    owned = std::make_unique<ProviderContainer>();
    ProviderContainer& fresh = *owned;

    Json bad = toJson(ActivityHistory{{entryNamed(QStringLiteral("old"))}});
    // This spelling is not one the reader accepts, though the enum value has the same name. One
    // bad status makes the whole history read as empty, and the file is backed up.
    bad["entries"][0]["status"] = "canceled";
    {
        QFile file(historyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(bad.dump()));
    }
    EXPECT_TRUE(waitForTask(fresh.future(AppState::activityHistoryStore)).entries.isEmpty());
    EXPECT_TRUE(runUntil([&] {
        return !QDir(configFolder()).entryList({QStringLiteral("halyx_activity_history-v1.json_backup*")}).isEmpty();
    }));
    // Leaves a live container in owned for TearDown.
    retireDrained(std::move(owned));
    owned = std::make_unique<ProviderContainer>();
}

TEST_F(ActivityHistoryStoreTest, AFinishedListEntryIsRecordedOnceAndCountsAsUnseenWhileThePanelIsClosed) {
    history();
    // Declared in the test's body, so it is destroyed before TearDown retires the container.
    QObject owner;
    connectDownloadsToActivity(container, &owner);
    auto& manager = container.notifier(downloadManager);
    Download picked = manager.addInstallation(QStringLiteral("Picked"), path(QStringLiteral("picked/mod_info.json")));
    ASSERT_TRUE(runUntil([&] { return container.read(ActivityState::downloads).size() == 1; }));
    EXPECT_EQ(container.read(ActivityState::downloads).first().title, QStringLiteral("Picked"));
    EXPECT_TRUE(history().entries.isEmpty());

    // Fetches the manager's current entry before changing it, since the copy from addInstallation
    // may be out of date. The change counts once updateDownload publishes it.
    picked = *manager.entry(picked.id);
    picked.isInstallComplete = true;
    manager.updateDownload(picked);
    ASSERT_TRUE(runUntil([&] { return history().entries.size() == 1; }));
    const ActivityHistoryEntry entry = history().entries.first();
    EXPECT_EQ(entry.status, ActivityStatus::completed);
    EXPECT_EQ(entry.sourceType, ActivitySourceType::archive);
    EXPECT_EQ(entry.sourceDetail, path(QStringLiteral("picked/mod_info.json")));
    // Polled apart from the history, as the count may follow the record a little later.
    EXPECT_TRUE(runUntil([&] { return container.read(ActivityState::unseenCount) == 1; }));
    EXPECT_EQ(container.read(ActivityState::recentInstalls).size(), 1);

    // Published again: nothing more is recorded.
    manager.updateDownload(picked);
    EXPECT_TRUE(runUntil([&] { return container.read(ActivityState::downloads).first().installEnded; }));
    EXPECT_EQ(history().entries.size(), 1);
    EXPECT_EQ(container.read(ActivityState::unseenCount), 1);

    // With the panel open a finished entry counts as seen.
    setPanelOpen(true);
    Download open = manager.addInstallation(QStringLiteral("Open"), path(QStringLiteral("open/mod_info.json")));
    open = *manager.entry(open.id);
    open.isInstallComplete = true;
    manager.updateDownload(open);
    ASSERT_TRUE(runUntil([&] { return history().entries.size() == 2; }));
    // The history has grown to 2, but the unseen count and the popup's list stay at 1.
    EXPECT_EQ(container.read(ActivityState::unseenCount), 1);
    EXPECT_EQ(container.read(ActivityState::recentInstalls).size(), 1);
}

TEST_F(ActivityHistoryStoreTest, EachEntryJoiningTheListIsOneStartedActivityWhileThePanelIsClosed) {
    history();
    QObject owner;
    connectDownloadsToActivity(container, &owner);
    auto& manager = container.notifier(downloadManager);
    Download first = manager.addInstallation(QStringLiteral("First"), path(QStringLiteral("first/mod_info.json")));
    manager.addInstallation(QStringLiteral("Second"), path(QStringLiteral("second/mod_info.json")));
    // Two additions close together must still count as two starts, even if the list is published
    // once for both.
    ASSERT_TRUE(runUntil([&] { return container.read(ActivityState::startedCount) == 2; }))
        << container.read(ActivityState::startedCount);

    // Published again with an entry changed: no new start.
    first = *manager.entry(first.id);
    first.isInstallComplete = true;
    manager.updateDownload(first);
    ASSERT_TRUE(runUntil([&] { return container.read(ActivityState::downloads).first().installEnded; }));
    EXPECT_EQ(container.read(ActivityState::startedCount), 2);

    // With the panel open a new entry is seen there and opens no popup.
    setPanelOpen(true);
    manager.addInstallation(QStringLiteral("Third"), path(QStringLiteral("third/mod_info.json")));
    ASSERT_TRUE(runUntil([&] { return container.read(ActivityState::downloads).size() == 3; }));
    // The list has 3 entries while the count of starts stays at 2.
    EXPECT_EQ(container.read(ActivityState::startedCount), 2);
}

TEST(ActivityHistoryMapping, TimesRoundTripAsUtcAndAnEveningEastOfUtcKeepsItsUtcDate) {
    ActivityHistoryEntry entry = entryNamed(QStringLiteral("east"));
    // 00:30 on the 2nd in UTC+8 is 16:30 on the 1st in UTC.
    entry.timestamp = QDateTime(QDate(2026, 3, 2), QTime(0, 30), QTimeZone(8 * 3600));
    const Json written = toJson(entry);
    // The milliseconds are written even when they are zero.
    EXPECT_EQ(written["timestamp"], "2026-03-01T16:30:00.000Z");
    const ActivityHistoryEntry read = activityHistoryEntryFromJson(written);
    // QDateTime compares instants, so the equality below would hold in another zone too. The time
    // spec needs its own check.
    EXPECT_EQ(read.timestamp.timeSpec(), Qt::UTC);
    EXPECT_EQ(read.timestamp, entry.timestamp);
    EXPECT_EQ(read.timestamp.date(), QDate(2026, 3, 1));
    EXPECT_EQ(read.timestamp.toTimeZone(QTimeZone(8 * 3600)).date(), QDate(2026, 3, 2));
}

TEST(ActivityHistoryMapping, AnUnknownPanelModeReadsPinned) {
    Json map = Json::object();
    map["activityPanelMode"] = "sidebar";
    EXPECT_EQ(Settings::fromJson(map).activityPanelMode, ActivityPanelMode::pinned);
    // A known mode is read as itself, which shows that pinned above is the fallback and not a
    // fixed answer.
    map["activityPanelMode"] = "overlay";
    EXPECT_EQ(Settings::fromJson(map).activityPanelMode, ActivityPanelMode::overlay);
}

// The download list's entries as they end.
struct Case {
    const char* name;
    DownloadStatus status;
    bool installComplete;
    bool installCancelled;
    // Puts an exception on the task, whatever the status says.
    bool error;
    // The entry was picked from disk: its url is a local path and its request has no download
    // folder.
    bool installationOnly;
    // Empty means that take gives nothing for this entry.
    std::optional<ActivityStatus> recorded;
};

Download listEntry(const Case& c) {
    Download download;
    download.id = QLatin1String(c.name);
    download.displayName = QStringLiteral("file.zip");
    const QString url = c.installationOnly ? QStringLiteral("/mods/picked/mod_info.json")
                                           : QStringLiteral("http://127.0.0.1:9/file.zip");
    download.url = url;
    download.task = std::make_shared<DownloadTask>(
        DownloadRequest{url, c.installationOnly ? QString() : QStringLiteral("/tmp/halyx-download")});
    // The status is held both on the task and on the list entry. The two are set together so that
    // they agree.
    download.task->status.set(c.status);
    download.taskStatus = c.status;
    if (c.error) download.task->error = std::make_exception_ptr(HalyxException(QStringLiteral("7-Zip failed")));
    download.isInstallComplete = c.installComplete;
    download.isInstallCancelled = c.installCancelled;
    ModVariant installed;
    installed.modInfo.id = QStringLiteral("alpha");
    installed.modInfo.name = QStringLiteral("Alpha");
    installed.modInfo.version = Version::parse(QStringLiteral("1.2.0"));
    // Only an install that finished without an error knows its mod. That is why completed entries
    // are named Alpha and the others fall back to file.zip.
    if (c.installComplete && !c.error) download.installedVariant = installed;
    return download;
}

TEST(FinishedDownloadRecorder, EachEndOfAListEntryGivesItsEntryOnce) {
    using S = DownloadStatus;
    using A = ActivityStatus;
    // An error outweighs a finished install, so install error is recorded as failed. An install
    // cancelled after the download gives no entry, and a paused or still installing one has not
    // ended yet.
    const Case cases[] = {
        {"installed", S::completed, true, false, false, false, A::completed},
        {"failed", S::failed, false, false, true, false, A::failed},
        {"cancelled", S::canceled, false, false, false, false, A::canceled},
        {"install error", S::completed, true, false, true, false, A::failed},
        {"picked folder", S::completed, true, false, false, true, A::completed},
        {"install cancelled", S::completed, true, true, false, false, std::nullopt},
        {"paused", S::paused, false, false, false, false, std::nullopt},
        {"installing", S::completed, false, false, false, false, std::nullopt},
    };
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder remembers what it has given out, so a new one per case keeps the cases apart.
        FinishedDownloadRecorder recorder;
        const QList<Download> list{listEntry(c)};
        const QList<ActivityHistoryEntry> taken = recorder.take(list, now);
        if (!c.recorded) {
            EXPECT_TRUE(taken.isEmpty());
            continue;
        }
        ASSERT_EQ(taken.size(), 1);
        const ActivityHistoryEntry& entry = taken.first();
        EXPECT_EQ(entry.status, *c.recorded);
        EXPECT_EQ(entry.timestamp, now);
        EXPECT_EQ(entry.sourceType, c.installationOnly ? ActivitySourceType::archive : ActivitySourceType::download);
        EXPECT_EQ(entry.sourceDetail, list.first().url);
        // The message is present exactly when the status is failed.
        EXPECT_EQ(entry.errorMessage.has_value(), *c.recorded == A::failed);
        if (c.error) {
            EXPECT_EQ(entry.errorMessage, QStringLiteral("7-Zip failed"));
        }
        if (*c.recorded == A::completed) {
            EXPECT_EQ(entry.modName, QStringLiteral("Alpha"));
            EXPECT_EQ(entry.modId, QStringLiteral("alpha"));
            EXPECT_EQ(entry.modVersion, QStringLiteral("1.2.0"));
        } else {
            EXPECT_EQ(entry.modName, QStringLiteral("file.zip"));
        }
        // The unchanged list is offered again, as happens when the list is published anew.
        EXPECT_TRUE(recorder.take(list, now).isEmpty()) << "recorded twice";
    }
}

TEST(FinishedDownloadRecorder, APausedDownloadWaitsAndTwoEndingTogetherKeepTheListOrder) {
    FinishedDownloadRecorder recorder;
    const QDateTime now = QDateTime::currentDateTime();
    Download paused = listEntry({"first", DownloadStatus::paused, false, false, false, false, {}});
    Download second = listEntry({"second", DownloadStatus::failed, false, false, true, false, {}});
    // The paused entry is held back, so the one taken is the failed second.
    EXPECT_EQ(recorder.take({paused, second}, now).size(), 1);
    paused.task->status.set(DownloadStatus::canceled);
    paused.taskStatus = DownloadStatus::canceled;
    // The second entry is still in the list but was taken before, so just the first, now
    // cancelled, comes out.
    const QList<ActivityHistoryEntry> later = recorder.take({paused, second}, now);
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later.first().status, ActivityStatus::canceled);

    // A new recorder sees both ends in one call, and its results follow the list's order.
    FinishedDownloadRecorder together;
    Download a = listEntry({"a", DownloadStatus::completed, true, false, false, false, {}});
    Download b = listEntry({"b", DownloadStatus::failed, false, false, true, false, {}});
    const QList<ActivityHistoryEntry> both = together.take({a, b}, now);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].status, ActivityStatus::completed);
    EXPECT_EQ(both[1].status, ActivityStatus::failed);
}

}  // namespace

namespace {

// Runs the test's body with the local time zone set to `zone`.
class LocalZone {
public:
    // The old value is saved before it is replaced. TZ belongs to the whole process, so while this
    // object lives other threads would see the changed zone too.
    explicit LocalZone(const char* zone) : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, and tzset makes it read TZ again.
        tzset();
    }
    ~LocalZone() {
        // qgetenv gives an empty array both for an unset and for an empty variable, so the flag
        // decides between restoring and unsetting.
        if (had_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray previous_;
    bool had_;
};

ActivityHistoryEntry at(const QString& name, const QDateTime& time) {
    ActivityHistoryEntry entry = entryNamed(name);
    entry.timestamp = time;
    return entry;
}

TEST(ActivityDateGroups, TodayYesterdayTheDateAndTheYearInBothLanguages) {
    // Set before the times below are built, because a QDateTime made from a date and a time alone
    // is in local time.
    LocalZone zone("UTC");
    const AppLocalizationsEn english;
    const AppLocalizationsZh chinese;
    const QDate today(2026, 4, 1);
    // The entry c comes after b but falls on the same day as a, so it has to join the first group.
    // That gives the sizes 2, 1, 1 and 1.
    const QList<ActivityHistoryEntry> history{
        at(QStringLiteral("a"), QDateTime(today, QTime(9, 0))),
        at(QStringLiteral("b"), QDateTime(QDate(2026, 3, 31), QTime(23, 59))),  // the 1st: yesterday is March 31
        at(QStringLiteral("c"), QDateTime(today, QTime(1, 0))),
        at(QStringLiteral("d"), QDateTime(QDate(2026, 2, 7), QTime(12, 0))),
        at(QStringLiteral("e"), QDateTime(QDate(2025, 12, 25), QTime(12, 0))),
    };
    // Checks the group sizes on the way and returns the labels, so both languages run through the
    // same grouping.
    const auto labels = [&](const AppLocalizations& texts) {
        QStringList shown;
        QList<int> sizes;
        for (const ActivityDateGroup& group : groupActivityByDate(history, today, texts)) {
            shown << group.label;
            sizes << static_cast<int>(group.entries.size());
        }
        EXPECT_EQ(sizes, (QList<int>{2, 1, 1, 1}));
        return shown;
    };
    // The year appears for the entry from 2025 but not for the one from February of the current
    // year.
    EXPECT_EQ(labels(english), (QStringList{"Today", "Yesterday", "Feb 7", "Dec 25, 2025"}));
    EXPECT_EQ(labels(chinese), (QStringList{"今天", "昨天", "2月7日", "2025年12月25日"}));
    // The first of January: yesterday is in the previous year.
    EXPECT_EQ(activityDateLabel(QDateTime(QDate(2025, 12, 31), QTime(8, 0)), QDate(2026, 1, 1), english),
              QStringLiteral("Yesterday"));
}

TEST(ActivityDateGroups, AnEntryJustAfterMidnightEastOfUtcKeepsItsDayAfterAReload) {
    LocalZone zone("Asia/Shanghai");
    const AppLocalizationsEn english;
    const QDate today(2026, 3, 2);
    // 00:30 on the 2nd in Shanghai is 16:30 on the 1st in UTC.
    const ActivityHistoryEntry recorded = at(QStringLiteral("east"), QDateTime(today, QTime(0, 30)));
    const ActivityHistoryEntry reloaded = activityHistoryEntryFromJson(toJson(recorded));
    EXPECT_EQ(reloaded.timestamp.date(), QDate(2026, 3, 1));  // stored in UTC
    EXPECT_EQ(activityDateLabel(recorded.timestamp, today, english), QStringLiteral("Today"));
    // The reloaded time carries the UTC date of the 1st, so the label must be worked out from the
    // local date to read Today.
    EXPECT_EQ(activityDateLabel(reloaded.timestamp, today, english), QStringLiteral("Today"));
}

}  // namespace

namespace {

// Builds a mod with a single variant under the id the check looks for, so version and enabled
// state are all that differ between cases.
Mod companionAt(const char* version, bool enabled) {
    ModVariant variant;
    variant.modInfo.id = QLatin1String(CompanionModUpdateCheck::companionModId);
    variant.modInfo.name = QStringLiteral("Halyx Companion");
    variant.modInfo.version = Version::parse(QLatin1String(version));
    return Mod(variant.modInfo.id, enabled, {variant});
}

TEST(CompanionModUpdateCheck, AnOlderEnabledCompanionIsOfferedOncePerRun) {
    CompanionModUpdateCheck check;
    // A list without the companion gives no offer and doesn't use up the one for this run, as the
    // next call shows.
    EXPECT_FALSE(check.offerFor({}).has_value());
    const std::optional<Version> offered = check.offerFor({companionAt("1.0.3", true)});
    ASSERT_TRUE(offered.has_value());
    // The offer carries the version that is installed.
    EXPECT_EQ(offered->toString(), QStringLiteral("1.0.3"));
    EXPECT_FALSE(check.offerFor({companionAt("1.0.3", true)}).has_value());

    // 1.0.4 and 1.1.0 are new enough, and 1.0.3 is old but disabled. Neither reason leads to an
    // offer.
    for (const auto& [version, enabled] :
         {std::pair{"1.0.4", true}, std::pair{"1.1.0", true}, std::pair{"1.0.3", false}}) {
        // A new check for each case, so that no offer made earlier can be the reason for the empty
        // answer.
        CompanionModUpdateCheck fresh;
        EXPECT_FALSE(fresh.offerFor({companionAt(version, enabled)}).has_value()) << version << enabled;
    }
}

}  // namespace
