#pragma once

// The history of every enable and disable of a mod variant: "mod_audit_log.json" in the
// configuration folder, the newest 100 entries, oldest first.

#include "utils/store/generic_settings_manager.h"
#include "utils/enum_table.h"
#include "utils/json.h"
#include "utils/state/provider_container.h"
#include "utils/store/store_notifier.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

enum class ModAction { enable, disable, delete_ };

// The member's name: "enable", "disable", "delete".
QString modActionName(ModAction action);
// The member of that name; none for any other text.
std::optional<ModAction> modActionFromName(const QString& name);

// What an entry's reason text says, kept beside it so that the reason can be said again in the
// reader's language and with the mod's name. Entries written before it have none.
struct AuditReason {
    enum class Kind {
        changed,      // the user changed the mod to `version`, from `fromVersion` (none: disabled)
        changedAway,  // the mod changed to `version`, so the variant `fromVersion` was disabled
        disabled,     // the user disabled the mod; `version` was enabled before
        keptHighest,  // several versions were enabled; only `version` was kept
    };
    Kind kind = Kind::changed;
    QString modId;
    std::optional<QString> modName;
    QString version;
    std::optional<QString> fromVersion;
    // The profile whose activation made the change.
    std::optional<QString> profile;

    bool operator==(const AuditReason&) const = default;
};

// Stored by member name.
HALYX_ENUM_TABLE(AuditReason::Kind, changed, false, {AuditReason::Kind::changed, "changed", "changed"},
                 {AuditReason::Kind::changedAway, "changedAway", "changedAway"},
                 {AuditReason::Kind::disabled, "disabled", "disabled"},
                 {AuditReason::Kind::keptHighest, "keptHighest", "keptHighest"});

struct AuditEntry {
    QString zuliId;
    // Local time of the change.
    QDateTime timestamp;
    ModAction action = ModAction::enable;
    QString reason;
    std::optional<AuditReason> reasonParts;

    // Keys "zuliId", "timestamp" (ISO-8601 local date and time, no zone), "action" (by
    // name), "reason", and "reasonParts" (an object) only when the entry has them. Reading
    // throws StoreFormatException when one of the four texts is missing or the action or the
    // time cannot be read; reason parts that cannot be read are dropped, so that the entry
    // shows its text.
    static AuditEntry fromJson(const Json& json);

    bool operator==(const AuditEntry&) const = default;
};

Json toJson(const AuditEntry& entry);

class AuditLogPersistenceManager final : public GenericAsyncSettingsManager<QList<AuditEntry>> {
public:
    static constexpr const char* storeFileName = "mod_audit_log.json";

    QString fileName() const override { return QLatin1String(storeFileName); }
    // {"auditLog": [entries in list order]}.
    Json toMap(const QList<AuditEntry>& value) const override;
    QList<AuditEntry> fromMap(const Json& map) const override;
};

class AuditLog final : public GenericSettingsAsyncNotifier<QList<AuditEntry>> {
public:
    static constexpr qsizetype maxEntries = 100;

    // Appends an entry stamped with the current local time and keeps the newest maxEntries.
    // Entries are added in call order. Never fails: a failure is logged.
    QCoro::Task<> addAuditEntry(QString zuliId, ModAction action, QString reason,
                                std::optional<AuditReason> reasonParts = std::nullopt);

    // The list with the entry appended, cut to the newest maxEntries.
    static QList<AuditEntry> appended(const QList<AuditEntry>& entries, AuditEntry entry);

protected:
    std::unique_ptr<GenericAsyncSettingsManager<QList<AuditEntry>>> createSettingsManager() override {
        return std::make_unique<AuditLogPersistenceManager>();
    }
    QList<AuditEntry> createDefaultState() override { return {}; }
};

// Registry name AppState.modAudit.
extern const AsyncNotifierProvider<AuditLog> modAudit;
