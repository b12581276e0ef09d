/*
 * Converts the activity history to and from JSON and keeps the stored history and the shell's list
 * in step. One table per record ties each key to its member and codec, and both reading and
 * writing walk that table. Anything unreadable is refused with an exception instead of being
 * replaced by a default. Each change to the store first goes through updateState, and the
 * resulting history is then mapped to shell entries and published.
 */
#include "halyx/activity/activity_history.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "utils/json/record_mapping.h"

namespace {

// The history is read strictly, with failures of its own: a text must be a JSON text and a
// name must name a member.
[[noreturn]] void refuseHistory(const QString& message) { throw ActivityHistoryMappingException(message); }

// The other entry codecs read their text through this one, so a number or boolean under a text key
// is refused, not converted.
struct EntryTextCodec {
    static QString read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_string()) refuseHistory(QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)));
        return fromStd(value.get<std::string>());
    }
    static Json write(const QString& value) { return Json(toStd(value)); }
    static QString text(const QString& value) { return value; }
};

// Adds to a codec the mark that its key must be present. A missing key throws, so no entry is made
// up with an empty id or a default status.
template <class Codec>
struct EntryRequired : Codec {
    static constexpr bool required = true;
    [[noreturn]] static void missing(const char* key) {
        refuseHistory(QStringLiteral("Activity entry without \"%1\"").arg(QLatin1String(key)));
    }
};

// These names are the file format. SourceTypeCodec::read accepts exactly these two, so changing
// one here alone makes written histories unreadable.
QString sourceTypeName(ActivitySourceType type) {
    return type == ActivitySourceType::download ? QStringLiteral("download") : QStringLiteral("archive");
}

// The file spells "cancelled" with two l's while the enum member has one, and StatusCodec::read
// accepts only the file's spelling. Only the three finished statuses have a name of their own
// here.
QString statusName(ActivityStatus status) {
    switch (status) {
    case ActivityStatus::failed: return QStringLiteral("failed");
    case ActivityStatus::canceled: return QStringLiteral("cancelled");
    default: return QStringLiteral("completed");
    }
}

struct SourceTypeCodec {
    static ActivitySourceType read(const JsonRecordReader& reader, const char* key) {
        const QString name = EntryTextCodec::read(reader, key);
        if (name == QLatin1String("download")) return ActivitySourceType::download;
        if (name == QLatin1String("archive")) return ActivitySourceType::archive;
        refuseHistory(QStringLiteral("Unknown source type \"%1\"").arg(name));
    }
    static Json write(ActivitySourceType type) { return Json(toStd(sourceTypeName(type))); }
    static QString text(ActivitySourceType type) { return sourceTypeName(type); }
};

struct StatusCodec {
    static ActivityStatus read(const JsonRecordReader& reader, const char* key) {
        const QString name = EntryTextCodec::read(reader, key);
        if (name == QLatin1String("completed")) return ActivityStatus::completed;
        if (name == QLatin1String("failed")) return ActivityStatus::failed;
        if (name == QLatin1String("cancelled")) return ActivityStatus::canceled;
        refuseHistory(QStringLiteral("Unknown activity status \"%1\"").arg(name));
    }
    static Json write(ActivityStatus status) { return Json(toStd(statusName(status))); }
    static QString text(ActivityStatus status) { return statusName(status); }
};

// Written as the stores write a time; read from ISO text or milliseconds since the epoch.
struct TimestampCodec : StoredTimeCodec {
    static QDateTime read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        // JSON may hold the number with a fraction or exponent, so it is read as a double and cut
        // to whole milliseconds: 1500.7 becomes 1500, one and a half seconds after the epoch.
        if (value.is_number()) return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value.get<double>()), Qt::UTC);
        if (value.is_string()) {
            // Text without a zone is taken as local time by Qt, and toUTC then brings both forms
            // to the same base. Text that does not parse falls through to the refusal below.
            const QDateTime parsed = QDateTime::fromString(fromStd(value.get<std::string>()), Qt::ISODateWithMs);
            if (parsed.isValid()) return parsed.toUTC();
        }
        refuseHistory(QStringLiteral("\"%1\" is not a time").arg(QLatin1String(key)));
    }
};

// The single list of an entry's keys. A new field belongs here once and serves both directions;
// make it Optional, since a required key would cause histories written without it to be refused.
struct EntryFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using E = ActivityHistoryEntry;
        visit("id", &E::id, EntryRequired<EntryTextCodec>{});
        visit("modName", &E::modName, EntryRequired<EntryTextCodec>{});
        visit("modId", &E::modId, Optional<EntryTextCodec>{});
        visit("modVersion", &E::modVersion, Optional<EntryTextCodec>{});
        visit("sourceType", &E::sourceType, EntryRequired<SourceTypeCodec>{});
        visit("sourceDetail", &E::sourceDetail, Optional<EntryTextCodec>{});
        visit("timestamp", &E::timestamp, EntryRequired<TimestampCodec>{});
        visit("status", &E::status, EntryRequired<StatusCodec>{});
        visit("errorMessage", &E::errorMessage, Optional<EntryTextCodec>{});
        visit("modIconPath", &E::modIconPath, Optional<EntryTextCodec>{});
    }
};

struct EntriesCodec {
    static QList<ActivityHistoryEntry> read(const JsonRecordReader& reader, const char* key) {
        const Json& entries = reader.value(key);
        if (!entries.is_array()) refuseHistory(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
        QList<ActivityHistoryEntry> read;
        // An entry that cannot be read throws out of this loop, so one bad entry refuses the whole
        // list and no shortened history is returned.
        for (const Json& entry : entries) read.append(activityHistoryEntryFromJson(entry));
        return read;
    }
    static Json write(const QList<ActivityHistoryEntry>& entries) {
        Json list = Json::array();
        for (const ActivityHistoryEntry& entry : entries) list.push_back(toJson(entry));
        return list;
    }
};

struct HistoryFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("entries", &ActivityHistory::entries, EntriesCodec{});
    }
};

}  // namespace

Json toJson(const ActivityHistoryEntry& entry) { return writeFields<EntryFields>(entry); }

Json toJson(const ActivityHistory& history) { return writeFields<HistoryFields>(history); }

ActivityHistoryEntry activityHistoryEntryFromJson(const Json& json) {
    // An entry that is no object has no id either.
    if (!json.is_object()) EntryRequired<EntryTextCodec>::missing("id");
    ActivityHistoryEntry entry;
    readFields<EntryFields>(JsonRecordReader(json, "activity entry"), entry);
    return entry;
}

ActivityHistory activityHistoryFromJson(const Json& json) {
    if (!json.is_object()) refuseHistory(QStringLiteral("The activity history is not an object"));
    ActivityHistory history;
    readFields<HistoryFields>(JsonRecordReader(json, "activity history"), history);
    return history;
}

// A history entry stands for something already over, so installEnded is set whatever its status.
// The mod's name serves both as the title and as the fallback for finding the mod when there is no
// id.
ActivityEntry shellActivityEntry(const ActivityHistoryEntry& entry) {
    ActivityEntry shown;
    shown.id = entry.id;
    shown.title = entry.modName;
    shown.status = entry.status;
    shown.installEnded = true;
    shown.modId = entry.modId;
    shown.modName = entry.modName;
    return shown;
}

// The shell's list is filled before this task returns its value, so whoever awaits the load finds
// the history already shown. If loading throws, the shell's list stays as it was.
QCoro::Task<ActivityHistory> ActivityHistoryStore::build(Ref& ref) {
    auto holding = container().holdWhileRunning();
    auto loading = GenericSettingsAsyncNotifier<ActivityHistory>::build(ref);
    const ActivityHistory loaded = co_await loading;
    showInShell(loaded);
    co_return loaded;
}

// The entry is taken by value because the coroutine still needs it after the await, when a
// caller's object may be gone. If the update throws, neither the shell's list nor the recent
// installs change.
QCoro::Task<> ActivityHistoryStore::recordCompletion(ActivityHistoryEntry entry) {
    auto holding = container().holdWhileRunning();
    auto updating = updateState([entry](const ActivityHistory& current) {
        ActivityHistory next;
        next.entries.reserve(current.entries.size() + 1);
        next.entries.append(entry);
        // One place is kept for the new entry: with 100 stored, the newest 99 follow it and the
        // oldest drops out; with 5 stored, mid takes all 5 and the result has 6.
        next.entries.append(current.entries.mid(0, maxActivityHistoryEntries - 1));
        return next;
    });
    const ActivityHistory history = co_await updating;
    showInShell(history);
    // The panel's state is read after the await, so a panel opened while the history was being
    // updated already keeps the entry out of the popup.
    if (entry.status == ActivityStatus::completed && !container().read(appSettings).isActivityPanelOpen) {
        QList<ActivityEntry> recent = container().read(ActivityState::recentInstalls);
        // Recent installs grow at the end, oldest first, the opposite of the history's order.
        recent.append(shellActivityEntry(entry));
        container().notifier(ActivityState::recentInstalls).set(recent);
    }
}

QCoro::Task<> ActivityHistoryStore::removeEntry(QString id) {
    auto holding = container().holdWhileRunning();
    auto updating = updateState([id](const ActivityHistory& current) {
        ActivityHistory next = current;
        // Removes every entry with this id. An unknown id leaves the entries as they are, and the
        // unchanged list is published again.
        next.entries.removeIf([&id](const ActivityHistoryEntry& entry) { return entry.id == id; });
        return next;
    });
    const ActivityHistory history = co_await updating;
    showInShell(history);
}

QCoro::Task<> ActivityHistoryStore::clearHistory() {
    auto holding = container().holdWhileRunning();
    auto updating = updateState([](const ActivityHistory&) { return ActivityHistory{}; });
    const ActivityHistory history = co_await updating;
    showInShell(history);
}

// Rebuilds the shell's list in full from the given history, keeping its order. The unseen entries
// are later taken from the front of that list, so newest first must hold here.
void ActivityHistoryStore::showInShell(const ActivityHistory& history) {
    QList<ActivityEntry> shown;
    shown.reserve(history.entries.size());
    for (const ActivityHistoryEntry& entry : history.entries) shown.append(shellActivityEntry(entry));
    container().notifier(ActivityState::history).set(shown);
}

const AsyncNotifierProvider<ActivityHistoryStore> AppState::activityHistoryStore(
    QStringLiteral("activityHistoryStore"), [] { return std::make_unique<ActivityHistoryStore>(); });
