#pragma once

// Where the download list meets the activity history and the activity button: a finished
// entry of the list (a download, or the installation of a picked mod folder) becomes one
// history entry, recorded exactly once; the list's running entries are what the button and
// the panel show as downloads.

#include "halyx/activity/activity_history.h"
#include "halyx/downloads/download.h"
#include "models/mod.h"
#include "models/version.h"
#include "utils/state/provider_container.h"

#include <QDateTime>
#include <QSet>

#include <functional>
#include <optional>

// The history entry of a finished list entry; none while it has not finished (a paused or
// running download, an installation still running) and none for an installation the user
// cancelled. `now` is the entry's time.
std::optional<ActivityHistoryEntry> finishedDownloadActivity(const Download& download, const QDateTime& now);

// Remembers which list entries were handled, so a finished one is recorded once however often
// the list is published.
class FinishedDownloadRecorder {
public:
    // The entries to record, in the list's order, for the entries that finished since the last
    // call; each finished id (also a cancelled installation) is handled only once.
    QList<ActivityHistoryEntry> take(const QList<Download>& downloads, const QDateTime& now);

private:
    QSet<QString> handled_;
};

// The download list's entry as the activity button and panel show it.
ActivityEntry shellActivityEntry(const Download& download);

// For as long as `owner` lives: every publication of the download list updates
// ActivityState::downloads and, after the current event, records the entries that finished in
// the history (raising the unseen count while the panel is closed); each entry that joined
// the list raises the started count while the panel is closed, which opens the popup. `clock`
// gives "now".
void connectDownloadsToActivity(
    ProviderContainer& container, QObject* owner,
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); });

// The companion mod's update offer, at most once per run: the installed version of the
// enabled companion mod ("oxle_halyx_companion") when it is older than the version this build
// carries ("1.0.4"); none for a disabled or current one, for an empty list, and after the
// first offer.
class CompanionModUpdateCheck {
public:
    static constexpr const char* companionModId = "oxle_halyx_companion";
    static constexpr const char* bundledVersion = "1.0.4";

    std::optional<Version> offerFor(const QList<Mod>& mods);

private:
    bool offered_ = false;
};
