#include "mod_manager/audit_log.h"

#include "utils/logging.h"

namespace {

QString textOf(const Json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
        throw StoreFormatException(QStringLiteral("Audit entry lacks the text \"") + QLatin1String(key) +
                                   QStringLiteral("\"."));
    }
    return QString::fromStdString(found->get<std::string>());
}

}  // namespace

QString modActionName(ModAction action) {
    switch (action) {
    case ModAction::enable: return QStringLiteral("enable");
    case ModAction::disable: return QStringLiteral("disable");
    case ModAction::delete_: return QStringLiteral("delete");
    }
    return {};
}

std::optional<ModAction> modActionFromName(const QString& name) {
    for (ModAction action : {ModAction::enable, ModAction::disable, ModAction::delete_}) {
        if (modActionName(action) == name) return action;
    }
    return std::nullopt;
}

AuditEntry AuditEntry::fromJson(const Json& json) {
    if (!json.is_object()) throw StoreFormatException(QStringLiteral("An audit entry is not an object."));
    AuditEntry entry;
    entry.zuliId = textOf(json, "zuliId");
    const QString time = textOf(json, "timestamp");
    entry.timestamp = QDateTime::fromString(time, Qt::ISODateWithMs);
    if (!entry.timestamp.isValid()) {
        throw StoreFormatException(QStringLiteral("Unreadable audit time: ") + time);
    }
    // A time written with a zone is shown in local time like the others.
    entry.timestamp = entry.timestamp.toLocalTime();
    // Written back as four-digit local years only.
    if (entry.timestamp.date().year() < 1 || entry.timestamp.date().year() > 9999) {
        throw StoreFormatException(QStringLiteral("Audit time out of range: ") + time);
    }
    const QString action = textOf(json, "action");
    const std::optional<ModAction> parsed = modActionFromName(action);
    if (!parsed) throw StoreFormatException(QStringLiteral("Unknown audit action: ") + action);
    entry.action = *parsed;
    entry.reason = textOf(json, "reason");
    return entry;
}

Json toJson(const AuditEntry& entry) {
    Json json = Json::object();
    json["zuliId"] = entry.zuliId.toStdString();
    json["timestamp"] = entry.timestamp.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    json["action"] = modActionName(entry.action).toStdString();
    json["reason"] = entry.reason.toStdString();
    return json;
}

Json AuditLogPersistenceManager::toMap(const QList<AuditEntry>& value) const {
    Json entries = Json::array();
    for (const AuditEntry& entry : value) entries.push_back(toJson(entry));
    Json map = Json::object();
    map["auditLog"] = std::move(entries);
    return map;
}

QList<AuditEntry> AuditLogPersistenceManager::fromMap(const Json& map) const {
    const auto found = map.find("auditLog");
    if (found == map.end() || !found->is_array()) {
        throw StoreFormatException(QStringLiteral("The audit log has no \"auditLog\" list."));
    }
    QList<AuditEntry> entries;
    for (const Json& entry : *found) entries.append(AuditEntry::fromJson(entry));
    return entries;
}

QList<AuditEntry> AuditLog::appended(const QList<AuditEntry>& entries, AuditEntry entry) {
    QList<AuditEntry> next = entries;
    next.append(std::move(entry));
    if (next.size() > maxEntries) next.remove(0, next.size() - maxEntries);
    return next;
}

QCoro::Task<> AuditLog::addAuditEntry(QString zuliId, ModAction action, QString reason) {
    AuditEntry entry{zuliId, QDateTime::currentDateTime(), action, reason};
    try {
        auto updating = updateState([entry](const QList<AuditEntry>& current) { return appended(current, entry); });
        co_await updating;
    } catch (...) {
        // updateState has logged it; the change that is being recorded stands.
    }
}

const AsyncNotifierProvider<AuditLog> modAudit(QStringLiteral("modAudit"));
