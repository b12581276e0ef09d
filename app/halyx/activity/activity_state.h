#pragma once

// What the activity button of the top bars shows: running downloads and installations, the
// finished activities the user has not seen, and the popup that opens by itself when an
// activity starts or an installation finishes. The download engine and the batch installer
// fill these values; until they exist the values stay empty.

#include "utils/state/provider_container.h"

#include <QList>
#include <QString>

#include <optional>

enum class ActivityStatus {
    queued,
    retrievingFileInfo,
    downloading,
    paused,
    completed,
    failed,
    canceled,
    // Batch-entry steps.
    scanning,
    scanned,
    extracting,
};

struct ActivityProgress {
    qint64 received = 0;
    qint64 total = 0;
    bool indeterminate = false;
    // What the installer says it is doing ("3 / 12 files"), shown in place of the sizes.
    std::optional<QString> customStatus;
    bool operator==(const ActivityProgress&) const = default;
};

// One download, batch entry or finished activity.
struct ActivityEntry {
    QString id;
    QString title;
    ActivityStatus status = ActivityStatus::queued;
    // Bytes of a download received so far and its size (0 while unknown).
    ActivityProgress downloaded;
    // The installation of a finished download, when one runs.
    std::optional<ActivityProgress> installProgress;
    // Set once the installation of a completed download has ended (well or not).
    bool installEnded = false;
    // For finished installations: the mod, by id when known, else by name.
    std::optional<QString> modId;
    std::optional<QString> modName;
    // The mod's icon file, when the installed variant or the mod's id names one.
    std::optional<QString> iconPath;

    bool operator==(const ActivityEntry&) const = default;
};

struct ActivityState {
    ActivityState() = delete;

    static const StateProvider<QList<ActivityEntry>> downloads;
    // The batch's entries without a download of their own that are still being worked on.
    static const StateProvider<QList<ActivityEntry>> activeBatchEntries;
    // Finished activities, newest first.
    static const StateProvider<QList<ActivityEntry>> history;
    static const StateProvider<int> unseenCount;
    // Installations finished since the popup was last cleared.
    static const StateProvider<QList<ActivityEntry>> recentInstalls;
    // Activities started since the popup was last cleared.
    static const StateProvider<int> startedCount;
};

// Downloads that are neither failed nor canceled, leaving out completed ones whose
// installation has ended.
QList<ActivityEntry> inProgressDownloads(const QList<ActivityEntry>& downloads);

struct ActivityData {
    QList<ActivityEntry> activeEntries;
    QList<ActivityEntry> runningDownloads;
    // The newest `unseenCount` entries of the history.
    QList<ActivityEntry> recentEntries;

    bool hasActivity() const {
        return !activeEntries.isEmpty() || !runningDownloads.isEmpty() || !recentEntries.isEmpty();
    }
};

ActivityData computeActivityData(const QList<ActivityEntry>& activeBatchEntries, const QList<ActivityEntry>& downloads,
                                 const QList<ActivityEntry>& history, int unseenCount);

// The badge's text: the count below 100, else "99+".
QString activityBadgeText(int unseenCount);

// Whether a download still moves bytes (queued, finding its file, downloading or paused).
bool isDownloadPhase(ActivityStatus status);

// The value of the button's progress bar: 1 when only finished activities are left, the share
// of all bytes received otherwise; none when no download says how large it is (the bar then
// runs without a value).
std::optional<double> aggregateActivityProgress(const QList<ActivityEntry>& runningDownloads, bool isComplete);

// Flips `isActivityPanelOpen`; opening the panel clears the unseen count and both popup sources.
void toggleActivityPanel(ProviderContainer& container);

// Empties the popup's two sources, which hides it.
void clearActivityPopup(ProviderContainer& container);

class Mod;

// The ids of the mods that "Enable All" would enable for the recent installs: each entry's
// mod by its id, else the first mod whose highest version's name (or id, without a name) is
// the entry's mod name; mods not found or already enabled in the game are skipped, and each
// mod is listed once.
QStringList modsToEnableFor(const QList<ActivityEntry>& recentInstalls, const QList<Mod>& mods);

// The popup's heading: by the number of recent installs, else whether a download still runs.
QString activityPopupTitle(int recentInstallCount, bool isDownloading);
