#include "halyx/activity/activity_history.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"

namespace {

const Json& required(const Json& json, const char* key) {
    if (!json.is_object() || !json.contains(key) || json.at(key).is_null()) {
        throw ActivityHistoryMappingException(QStringLiteral("Activity entry without \"%1\"").arg(QLatin1String(key)));
    }
    return json.at(key);
}

QString requiredText(const Json& json, const char* key) {
    const Json& value = required(json, key);
    if (!value.is_string()) {
        throw ActivityHistoryMappingException(QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)));
    }
    return fromStd(value.get<std::string>());
}

std::optional<QString> optionalText(const Json& json, const char* key) {
    if (!json.contains(key) || json.at(key).is_null()) return std::nullopt;
    if (!json.at(key).is_string()) {
        throw ActivityHistoryMappingException(QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)));
    }
    return fromStd(json.at(key).get<std::string>());
}

Json jsonOf(const std::optional<QString>& value) { return value ? Json(toStd(*value)) : Json(nullptr); }

QString sourceTypeName(ActivitySourceType type) {
    return type == ActivitySourceType::download ? QStringLiteral("download") : QStringLiteral("archive");
}

QString statusName(ActivityStatus status) {
    switch (status) {
    case ActivityStatus::failed:
        return QStringLiteral("failed");
    case ActivityStatus::canceled:
        return QStringLiteral("cancelled");
    default:
        return QStringLiteral("completed");
    }
}

QDateTime timestampOf(const Json& value) {
    if (value.is_number()) return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value.get<double>()), Qt::UTC);
    if (value.is_string()) {
        const QDateTime parsed = QDateTime::fromString(fromStd(value.get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid()) return parsed.toUTC();
    }
    throw ActivityHistoryMappingException(QStringLiteral("\"timestamp\" is not a time"));
}

}  // namespace

Json toJson(const ActivityHistoryEntry& entry) {
    return Json{{"id", toStd(entry.id)},
                {"modName", toStd(entry.modName)},
                {"modId", jsonOf(entry.modId)},
                {"modVersion", jsonOf(entry.modVersion)},
                {"sourceType", toStd(sourceTypeName(entry.sourceType))},
                {"sourceDetail", jsonOf(entry.sourceDetail)},
                {"timestamp", toStd(entry.timestamp.toUTC().toString(Qt::ISODateWithMs))},
                {"status", toStd(statusName(entry.status))},
                {"errorMessage", jsonOf(entry.errorMessage)},
                {"modIconPath", jsonOf(entry.modIconPath)}};
}

Json toJson(const ActivityHistory& history) {
    Json entries = Json::array();
    for (const ActivityHistoryEntry& entry : history.entries) entries.push_back(toJson(entry));
    return Json{{"entries", entries}};
}

ActivityHistoryEntry activityHistoryEntryFromJson(const Json& json) {
    ActivityHistoryEntry entry;
    entry.id = requiredText(json, "id");
    entry.modName = requiredText(json, "modName");
    entry.modId = optionalText(json, "modId");
    entry.modVersion = optionalText(json, "modVersion");
    const QString sourceType = requiredText(json, "sourceType");
    if (sourceType == QLatin1String("download")) {
        entry.sourceType = ActivitySourceType::download;
    } else if (sourceType == QLatin1String("archive")) {
        entry.sourceType = ActivitySourceType::archive;
    } else {
        throw ActivityHistoryMappingException(QStringLiteral("Unknown source type \"%1\"").arg(sourceType));
    }
    entry.sourceDetail = optionalText(json, "sourceDetail");
    entry.timestamp = timestampOf(required(json, "timestamp"));
    const QString status = requiredText(json, "status");
    if (status == QLatin1String("completed")) {
        entry.status = ActivityStatus::completed;
    } else if (status == QLatin1String("failed")) {
        entry.status = ActivityStatus::failed;
    } else if (status == QLatin1String("cancelled")) {
        entry.status = ActivityStatus::canceled;
    } else {
        throw ActivityHistoryMappingException(QStringLiteral("Unknown activity status \"%1\"").arg(status));
    }
    entry.errorMessage = optionalText(json, "errorMessage");
    entry.modIconPath = optionalText(json, "modIconPath");
    return entry;
}

ActivityHistory activityHistoryFromJson(const Json& json) {
    if (!json.is_object()) throw ActivityHistoryMappingException(QStringLiteral("The activity history is not an object"));
    ActivityHistory history;
    if (!json.contains("entries") || json.at("entries").is_null()) return history;
    const Json& entries = json.at("entries");
    if (!entries.is_array()) throw ActivityHistoryMappingException(QStringLiteral("\"entries\" is not a list"));
    for (const Json& entry : entries) history.entries.append(activityHistoryEntryFromJson(entry));
    return history;
}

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

QCoro::Task<ActivityHistory> ActivityHistoryStore::build(Ref& ref) {
    auto holding = container().holdWhileRunning();
    auto loading = GenericSettingsAsyncNotifier<ActivityHistory>::build(ref);
    const ActivityHistory loaded = co_await loading;
    showInShell(loaded);
    co_return loaded;
}

QCoro::Task<> ActivityHistoryStore::recordCompletion(ActivityHistoryEntry entry) {
    auto holding = container().holdWhileRunning();
    auto updating = updateState([entry](const ActivityHistory& current) {
        ActivityHistory next;
        next.entries.reserve(current.entries.size() + 1);
        next.entries.append(entry);
        next.entries.append(current.entries.mid(0, maxActivityHistoryEntries - 1));
        return next;
    });
    const ActivityHistory history = co_await updating;
    showInShell(history);
    if (entry.status == ActivityStatus::completed && !container().read(appSettings).isActivityPanelOpen) {
        QList<ActivityEntry> recent = container().read(ActivityState::recentInstalls);
        recent.append(shellActivityEntry(entry));
        container().notifier(ActivityState::recentInstalls).set(recent);
    }
}

QCoro::Task<> ActivityHistoryStore::removeEntry(QString id) {
    auto holding = container().holdWhileRunning();
    auto updating = updateState([id](const ActivityHistory& current) {
        ActivityHistory next = current;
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

void ActivityHistoryStore::showInShell(const ActivityHistory& history) {
    QList<ActivityEntry> shown;
    shown.reserve(history.entries.size());
    for (const ActivityHistoryEntry& entry : history.entries) shown.append(shellActivityEntry(entry));
    container().notifier(ActivityState::history).set(shown);
}

const AsyncNotifierProvider<ActivityHistoryStore> AppState::activityHistoryStore(
    QStringLiteral("activityHistoryStore"), [] { return std::make_unique<ActivityHistoryStore>(); });
