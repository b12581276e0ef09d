#pragma once

// The persisted history of finished activities: downloads that ended and installations from
// archives and folders that ended, the newest 100, newest first, in
// "halyx_activity_history-v1.json" in the configuration folder. The activity button and panel
// show it through ActivityState::history.

#include "halyx/activity/activity_state.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/json.h"
#include "utils/logging.h"
#include "utils/store/store_notifier.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class ActivitySourceType { download, archive };

// One finished activity. Its status is one of ActivityStatus::completed, failed or canceled
// (written "cancelled"). The shell's ActivityEntry is the view of it that the button shows.
struct ActivityHistoryEntry {
    QString id;
    QString modName;
    std::optional<QString> modId;
    std::optional<QString> modVersion;
    ActivitySourceType sourceType = ActivitySourceType::archive;
    // A download's address, or the path of an installed archive or folder.
    std::optional<QString> sourceDetail;
    QDateTime timestamp;
    ActivityStatus status = ActivityStatus::completed;
    std::optional<QString> errorMessage;
    std::optional<QString> modIconPath;

    bool operator==(const ActivityHistoryEntry&) const = default;
};

struct ActivityHistory {
    QList<ActivityHistoryEntry> entries;
    bool operator==(const ActivityHistory&) const = default;
};

// A history file that cannot be understood: a wrong type, a missing required key, or a source
// type or status that names no member.
class ActivityHistoryMappingException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// The history keeps this many entries.
inline constexpr int maxActivityHistoryEntries = 100;

// Every field written, an absent optional as null; the time as ISO-8601 UTC text with
// milliseconds. Reading accepts ISO text or milliseconds since the epoch and reads a missing
// or null optional as none. Throws ActivityHistoryMappingException.
Json toJson(const ActivityHistoryEntry& entry);
Json toJson(const ActivityHistory& history);
ActivityHistoryEntry activityHistoryEntryFromJson(const Json& json);
ActivityHistory activityHistoryFromJson(const Json& json);

// The entry as the activity button and panel show it.
ActivityEntry shellActivityEntry(const ActivityHistoryEntry& entry);

class ActivityHistoryManager final : public GenericAsyncSettingsManager<ActivityHistory> {
public:
    static constexpr const char* storeFileName = "halyx_activity_history-v1.json";

    QString fileName() const override { return QLatin1String(storeFileName); }
    Json toMap(const ActivityHistory& value) const override { return toJson(value); }
    ActivityHistory fromMap(const Json& map) const override { return activityHistoryFromJson(map); }
};

// The store of the history (provider AppState::activityHistoryStore). Every change also
// becomes the shell's ActivityState::history.
class ActivityHistoryStore final : public GenericSettingsAsyncNotifier<ActivityHistory> {
public:
    // Puts the entry first (the 100 newest stay). A completed one also joins the popup's
    // recent installs, unless the activity panel is open.
    QCoro::Task<> recordCompletion(ActivityHistoryEntry entry);
    QCoro::Task<> removeEntry(QString id);
    QCoro::Task<> clearHistory();

    // Loads the stored history and shows it in the shell at once.
    QCoro::Task<ActivityHistory> build(Ref& ref) override;

protected:
    std::unique_ptr<GenericAsyncSettingsManager<ActivityHistory>> createSettingsManager() override {
        return std::make_unique<ActivityHistoryManager>();
    }
    ActivityHistory createDefaultState() override { return {}; }

private:
    void showInShell(const ActivityHistory& history);
};
