/*
 * Writes the results of a finished batch into two stores: the mod records and the activity
 * history. Both recorders first wait for their store to load, then work through their list one
 * item at a time, awaiting each write before the next. A failed write therefore leaves the earlier
 * items recorded and the later ones not.
 */
#include "mod_manager/install/install_recorders.h"

#include "halyx/activity/activity_history.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "mod_records/mod_records_store.h"
#include "utils/state/provider_container.h"
#include "halyx/state/mod_state.h"

#include <QDateTime>

namespace {

// None both when no variant matches and when the variants have not loaded; the record is then
// written without a folder.
std::optional<QString> installedFolderOf(ProviderContainer& container, const QString& zuliId) {
    const auto& variants = container.read(ModState::modVariants);
    if (!variants.hasValue()) return std::nullopt;
    for (const ModVariant& variant : *variants.valueOrNull()) {
        if (variant.zuliId() == zuliId) return variant.modFolder;
    }
    return std::nullopt;
}

// Also false while the store has no value, so the answer means something only after the store's
// load has been awaited, as the caller does.
bool hasRecord(ProviderContainer& container, const QString& key) {
    const auto& records = container.read(AppState::modRecordsStore);
    return records.hasValue() && records.valueOrNull()->records.contains(key);
}

}  // namespace

QCoro::Task<void> recordInstallsInModRecords(ProviderContainer& container,
                                             QList<std::shared_ptr<BatchEntry>> entries) {
    auto holding = container.holdWhileRunning();
    auto loading = container.future(AppState::modRecordsStore);
    co_await loading;
    ModRecordsStore& store = container.notifier(AppState::modRecordsStore);
    for (const auto& entry : entries) {
        const QString address = entry->download ? entry->download->address() : QString();
        const std::optional<QString> catalogEntry =
            entry->download ? entry->download->catalogEntryName() : std::nullopt;
        // `modInfo` refers into the entry across several suspensions, so the entry's list of
        // installed mods must not change while this runs.
        for (const ModInfo& modInfo : entry->installedModInfos) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // The catalog entry names one mod, so with two or more in the download there is no
            // telling which it belongs to, and none is linked.
            if (catalogEntry && entry->installedModInfos.size() == 1) {
                const DownloadSourceHint hint{*catalogEntry, std::nullopt, std::nullopt};
                auto linking = store.linkCatalogEntryToMod(modInfo.id, hint);
                co_await linking;
            } else {
                const QString syntheticKey = ModRecord::syntheticKey(modInfo.name.value_or(modInfo.id));
                // Must come before the update below: once a record exists under the real id, this
                // condition is false and the synthetic one would stay beside it. The synthetic key
                // is built from the mod's name, or its id when it has no name.
                if (!hasRecord(container, modInfo.id) && hasRecord(container, syntheticKey)) {
                    auto merging = store.mergeSyntheticIntoReal(syntheticKey, modInfo.id);
                    co_await merging;
                }
            }
            InstalledSource installed;
            installed.name = modInfo.name;
            installed.author = modInfo.author;
            installed.installPath = installedFolderOf(container, modInfo.zuliId());
            if (modInfo.version) installed.version = modInfo.version->toString();
            installed.lastSeen = now;
            const QString modId = modInfo.id;
            // The change is made on the record as the store holds it at that point, including what
            // linking or merging has just added. Without a download address, an existing record
            // keeps its other data and only its installed source is set; a mod without a record
            // gets a new one.
            auto updating = store.updateRecord(modId, [=](const std::optional<ModRecord>& current) {
                ModRecord record = address.isEmpty() ? current.value_or(ModRecord{modId, modId, now, {}, {}})
                                                     : withDownloadHistory(current, modId, address, now);
                record.sources.insert(QLatin1String(InstalledSource::sourceType), installed);
                record.modId = modId;
                return record;
            });
            co_await updating;
        }
    }
}

QCoro::Task<void> recordInstallActivities(ProviderContainer& container, QList<InstallActivity> activities) {
    auto holding = container.holdWhileRunning();
    auto loading = container.future(AppState::activityHistoryStore);
    co_await loading;
    for (const InstallActivity& activity : activities) {
        ActivityHistoryEntry entry;
        entry.id = activity.id;
        entry.modName = activity.title;
        entry.modId = activity.modId;
        entry.modVersion = activity.version;
        // Any source type other than "download" is filed as an archive.
        entry.sourceType =
            activity.sourceType == QLatin1String("download") ? ActivitySourceType::download : ActivitySourceType::archive;
        entry.sourceDetail = activity.detail;
        entry.timestamp = activity.time;
        entry.status = activity.failed ? ActivityStatus::failed : ActivityStatus::completed;
        entry.errorMessage = activity.errorMessage;
        auto recording = container.notifier(AppState::activityHistoryStore).recordCompletion(entry);
        co_await recording;
        // Asked anew for each activity: with the panel closed, three activities raise a count of 2
        // to 5, but if it is opened after the first, the other two add nothing.
        if (!container.read(appSettings).isActivityPanelOpen) {
            auto& unseen = container.notifier(ActivityState::unseenCount);
            unseen.set(container.read(ActivityState::unseenCount) + 1);
        }
    }
}
