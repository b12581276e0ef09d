/*
 * Converts audit entries to JSON and back through field lists that pair each member with a codec,
 * and appends new entries to the stored list. Loading runs from fromMap through
 * AuditEntry::fromJson to the codecs, where an unusable text, time or action throws and so ends
 * the reading of the whole list, while unusable reason parts merely come back empty. Saving takes
 * the same field lists the other way, through toMap and toJson. A new entry enters by
 * addAuditEntry, which hands appended to updateState, so the length limit is applied as part of
 * the state change.
 */
#include "mod_manager/audit_log.h"

#include "utils/json/record_mapping.h"
#include "utils/logging.h"

namespace {

[[noreturn]] void lacksText(const char* key) {
    throw StoreFormatException(QStringLiteral("Audit entry lacks the text \"") + QLatin1String(key) +
                               QStringLiteral("\"."));
}

// The audit log is read strictly: every key is a JSON text, or the file is refused.
struct AuditTextCodec {
    // The time and action codecs inherit this flag and missing, so they replace only read and
    // write.
    static constexpr bool required = true;
    [[noreturn]] static void missing(const char* key) { lacksText(key); }
    static QString read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        // A number, null or object is refused here rather than converted, so the get below only
        // ever sees a string.
        if (!value.is_string()) lacksText(key);
        return QString::fromStdString(value.get<std::string>());
    }
    static Json write(const QString& value) { return value.toStdString(); }
};

// ISO-8601 local date and time without a zone.
struct AuditTimeCodec : AuditTextCodec {
    static QDateTime read(const JsonRecordReader& reader, const char* key) {
        const QString time = AuditTextCodec::read(reader, key);
        // A text without a zone is taken as local time, so 2024-05-01T10:00:00.250 passes through
        // toLocalTime unchanged.
        QDateTime timestamp = QDateTime::fromString(time, Qt::ISODateWithMs);
        if (!timestamp.isValid()) throw StoreFormatException(QStringLiteral("Unreadable audit time: ") + time);
        // A time written with a zone is shown in local time like the others.
        timestamp = timestamp.toLocalTime();
        // Written back as four-digit local years only.
        if (timestamp.date().year() < 1 || timestamp.date().year() > 9999) {
            // The range is checked after the conversion because a zone can move a time into
            // another year: 9999-12-31T23:30:00Z falls in the year 10000 two hours east of UTC.
            throw StoreFormatException(QStringLiteral("Audit time out of range: ") + time);
        }
        return timestamp;
    }
    // The pattern carries no zone, so the time has to be made local first; read will take the text
    // as local time again.
    static Json write(const QDateTime& time) {
        return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    }
};

struct AuditActionCodec : AuditTextCodec {
    static ModAction read(const JsonRecordReader& reader, const char* key) {
        const QString action = AuditTextCodec::read(reader, key);
        // The match is case sensitive: "Enable" gives none and the entry is refused.
        const std::optional<ModAction> parsed = modActionFromName(action);
        if (!parsed) throw StoreFormatException(QStringLiteral("Unknown audit action: ") + action);
        return *parsed;
    }
    static Json write(ModAction action) { return modActionName(action).toStdString(); }
};

// The kind is not in this list because AuditReasonCodec handles it itself, before it reads these
// fields.
struct AuditReasonFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using R = AuditReason;
        visit("modId", &R::modId, Required<TextCodec>{});
        visit("modName", &R::modName, Optional<TextCodec>{});
        visit("version", &R::version, Required<TextCodec>{});
        visit("fromVersion", &R::fromVersion, Optional<TextCodec>{});
        visit("profile", &R::profile, Optional<TextCodec>{});
    }
};

// Written only when the entry has parts, so an entry without them keeps the four keys. Parts
// this build cannot read (a kind of a later build, a broken object) are dropped: the entry
// still has its text.
struct AuditReasonCodec {
    static std::optional<AuditReason> read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_object()) return std::nullopt;
        try {
            const JsonRecordReader parts(value, "audit reason");
            const std::optional<AuditReason::Kind> kind = tryDecodeEnum<AuditReason::Kind>(parts.value("kind"));
            // Going on without a kind would leave the default, changed, and the entry would then
            // tell the wrong story.
            if (!kind) return std::nullopt;
            AuditReason reason;
            reason.kind = *kind;
            readFields<AuditReasonFields>(parts, reason);
            return reason;
        } catch (const std::exception&) {
            // A std::exception from the reader or from readFields stops here and the half-filled
            // reason is discarded; passed on, it would cost the whole log instead of one entry's
            // parts.
            return std::nullopt;
        }
    }
    static Json write(const std::optional<AuditReason>& reason) {
        if (!reason) return nullptr;
        Json object = Json::object();
        object["kind"] = encodeEnum(reason->kind);
        // Merges the listed fields in beside the kind. Optional ones without a value are left out,
        // so a reason without a profile has no "profile" key.
        object.update(writeFields<AuditReasonFields>(*reason, FieldsWithoutValue::leftOut));
        return object;
    }
};

struct AuditEntryFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using E = AuditEntry;
        visit("zuliId", &E::zuliId, AuditTextCodec{});
        visit("timestamp", &E::timestamp, AuditTimeCodec{});
        visit("action", &E::action, AuditActionCodec{});
        visit("reason", &E::reason, AuditTextCodec{});
        visit("reasonParts", &E::reasonParts, AuditReasonCodec{});
    }
};

}  // namespace

// AuditActionCodec stores these names, so changing one makes logs written with the old name fail
// to load.
QString modActionName(ModAction action) {
    switch (action) {
    case ModAction::enable: return QStringLiteral("enable");
    case ModAction::disable: return QStringLiteral("disable");
    case ModAction::delete_: return QStringLiteral("delete");
    }
    return {};
}

// Compares against modActionName, so both directions share one set of names. A new action must
// join this list as well as the switch above, or it could be written but not read back.
std::optional<ModAction> modActionFromName(const QString& name) {
    for (ModAction action : {ModAction::enable, ModAction::disable, ModAction::delete_}) {
        if (modActionName(action) == name) return action;
    }
    return std::nullopt;
}

AuditEntry AuditEntry::fromJson(const Json& json) {
    if (!json.is_object()) throw StoreFormatException(QStringLiteral("An audit entry is not an object."));
    AuditEntry entry;
    readFields<AuditEntryFields>(JsonRecordReader(json, "audit entry"), entry);
    return entry;
}

Json toJson(const AuditEntry& entry) { return writeFields<AuditEntryFields>(entry, FieldsWithoutValue::leftOut); }

Json AuditLogPersistenceManager::toMap(const QList<AuditEntry>& value) const {
    Json entries = Json::array();
    for (const AuditEntry& entry : value) entries.push_back(toJson(entry));
    Json map = Json::object();
    map["auditLog"] = std::move(entries);
    return map;
}

QList<AuditEntry> AuditLogPersistenceManager::fromMap(const Json& map) const {
    const auto found = map.find("auditLog");
    // An empty list is a valid empty log, but an absent one or a value of another type is an
    // error, so a damaged file is not mistaken for a log without entries.
    if (found == map.end() || !found->is_array()) {
        throw StoreFormatException(QStringLiteral("The audit log has no \"auditLog\" list."));
    }
    QList<AuditEntry> entries;
    // The list is not cut to maxEntries here; a longer file is kept as read until the next entry
    // is appended.
    for (const Json& entry : *found) entries.append(AuditEntry::fromJson(entry));
    return entries;
}

QList<AuditEntry> AuditLog::appended(const QList<AuditEntry>& entries, AuditEntry entry) {
    QList<AuditEntry> next = entries;
    next.append(std::move(entry));
    // The oldest entries stand first, so the surplus goes from the front: 100 entries and a new
    // one make 101, and the one at index 0 is removed.
    if (next.size() > maxEntries) next.remove(0, next.size() - maxEntries);
    return next;
}

QCoro::Task<> AuditLog::addAuditEntry(QString zuliId, ModAction action, QString reason,
                                      std::optional<AuditReason> reasonParts) {
    // The time is taken before the update is awaited, so it marks the call and not the moment of
    // storing.
    AuditEntry entry{zuliId, QDateTime::currentDateTime(), action, reason, std::move(reasonParts)};
    try {
        // Builds on the list that updateState passes in; a list read beforehand could lack an
        // entry added in the meantime.
        auto updating = updateState([entry](const QList<AuditEntry>& current) { return appended(current, entry); });
        co_await updating;
    } catch (...) {
        // updateState has logged it; the change that is being recorded stands.
    }
}

const AsyncNotifierProvider<AuditLog> modAudit(QStringLiteral("modAudit"));
