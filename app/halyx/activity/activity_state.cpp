/*
 * Holds the shared activity values and works out what the button and popup show from them. Running
 * downloads are filtered from the full list, and the unseen count decides how much of the
 * history's front counts as recent. The calculations take plain lists and change nothing; only
 * toggling the panel and clearing the popup write to the container.
 */
#include "halyx/activity/activity_state.h"

#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "models/mod.h"
#include "utils/logging.h"

const StateProvider<QList<ActivityEntry>> ActivityState::downloads(QStringLiteral("downloads"), {});
const StateProvider<QList<ActivityEntry>> ActivityState::activeBatchEntries(QStringLiteral("activeBatchEntries"), {});
const StateProvider<QList<ActivityEntry>> ActivityState::history(QStringLiteral("activityHistoryStore"), {});
const StateProvider<int> ActivityState::unseenCount(QStringLiteral("activityUnseenCount"), 0);
const StateProvider<QList<ActivityEntry>> ActivityState::recentInstalls(QStringLiteral("recentInstallPopupProvider"),
                                                                          {});
const StateProvider<int> ActivityState::startedCount(QStringLiteral("activityStartedPopupProvider"), 0);

QList<ActivityEntry> inProgressDownloads(const QList<ActivityEntry>& downloads) {
    QList<ActivityEntry> result;
    for (const ActivityEntry& download : downloads) {
        if (download.status == ActivityStatus::failed || download.status == ActivityStatus::canceled) continue;
        // A completed download still counts as running until its installation has ended, so the
        // button stays active between the two.
        if (download.status == ActivityStatus::completed && download.installEnded) continue;
        result.append(download);
    }
    return result;
}

ActivityData computeActivityData(const QList<ActivityEntry>& activeBatchEntries, const QList<ActivityEntry>& downloads,
                                 const QList<ActivityEntry>& history, int unseenCount) {
    ActivityData data;
    data.activeEntries = activeBatchEntries;
    data.runningDownloads = inProgressDownloads(downloads);
    // The history is newest first, so the front holds the unseen entries; a count of 5 over 3
    // entries gives 3. The guard also matters for a negative count, for which mid could return the
    // whole list.
    if (unseenCount >= 1) data.recentEntries = history.mid(0, unseenCount);
    return data;
}

QString activityBadgeText(int unseenCount) {
    return unseenCount < 100 ? QString::number(unseenCount) : QStringLiteral("99+");
}

bool isDownloadPhase(ActivityStatus status) {
    return status == ActivityStatus::queued || status == ActivityStatus::retrievingFileInfo ||
           status == ActivityStatus::downloading || status == ActivityStatus::paused;
}

// Sums bytes before dividing, so large downloads weigh more: 50 of 100 and 0 of 300 give 50 / 400
// = 0.125, not the average 0.25. A download past its transfer phase counts with its installation's
// figures, or not at all when that is absent or indeterminate.
std::optional<double> aggregateActivityProgress(const QList<ActivityEntry>& runningDownloads, bool isComplete) {
    if (isComplete) return 1.0;
    qint64 received = 0;
    qint64 total = 0;
    for (const ActivityEntry& download : runningDownloads) {
        if (isDownloadPhase(download.status)) {
            received += download.downloaded.received;
            total += download.downloaded.total;
        } else if (download.installProgress && !download.installProgress->indeterminate) {
            received += download.installProgress->received;
            total += download.installProgress->total;
        }
    }
    // Also keeps the division below from dividing by zero.
    if (total < 1) return std::nullopt;
    return static_cast<double>(received) / static_cast<double>(total);
}

void clearActivityPopup(ProviderContainer& container) {
    container.notifier(ActivityState::recentInstalls).set({});
    container.notifier(ActivityState::startedCount).set(0);
}

void toggleActivityPanel(ProviderContainer& container) {
    const bool opening = !container.read(appSettings).isActivityPanelOpen;
    // The container and the flag are passed as parameters, not captured: the lambda object is gone
    // after this statement, while parameters live in the coroutine's frame. Nobody awaits the
    // task, so failures are caught and logged inside it.
    auto updating = [](ProviderContainer& c, bool open) -> QCoro::Task<> {
        try {
            auto task = c.notifier(appSettings).update([open](const Settings& settings) {
                return settings.copyWith([open](Settings& s) { s.isActivityPanelOpen = open; });
            });
            co_await task;
        } catch (...) {
            Fimber::e(QStringLiteral("Error toggling the activity panel"), std::current_exception());
        }
    }(container, opening);
    // Uses the value worked out at the start and does not wait for the settings update to finish.
    if (opening) {
        container.notifier(ActivityState::unseenCount).set(0);
        clearActivityPopup(container);
    }
}

QStringList modsToEnableFor(const QList<ActivityEntry>& recentInstalls, const QList<Mod>& mods) {
    QStringList ids;
    for (const ActivityEntry& entry : recentInstalls) {
        const Mod* found = nullptr;
        for (const Mod& mod : mods) {
            // An entry with an id is matched by id alone; when no mod has that id, its name is not
            // tried.
            if (entry.modId) {
                if (mod.id() == *entry.modId) found = &mod;
            } else if (entry.modName) {
                const auto highest = mod.findHighestVersion();
                if (highest && highest->modInfo.name.value_or(highest->modInfo.id) == *entry.modName) found = &mod;
            }
            if (found) break;
        }
        // The check on ids covers one mod installed twice, for example in two versions, which
        // gives two entries but one id.
        if (!found || found->isEnabledInGame() || ids.contains(found->id())) continue;
        ids.append(found->id());
    }
    return ids;
}

QString activityPopupTitle(int recentInstallCount, bool isDownloading) {
    if (recentInstallCount == 0) {
        return appText(isDownloading ? "activity.downloading"_msg : "activity.installing"_msg);
    }
    return appText(recentInstallCount == 1 ? "activity.modInstalled"_msg : "activity.modsInstalled"_msg);
}
