/*
 * Turns the audit log into display rows. groupAuditEntries walks the log from its newest end and
 * splits it into bursts; buildAuditRows flattens these into one list again and marks where each
 * burst ends. Entries are matched by zuliId to the given variants for title and icon, and the
 * reason is worded from its parts where they exist. The rows hold finished text, so they must be
 * built again when the log, the variants or the language change.
 */
#include "mod_manager/audit_rows.h"

#include "l10n/app_localizations.h"

#include <QHash>

#include <cstdlib>

namespace {

QString actionLabel(ModAction action) {
    switch (action) {
    case ModAction::enable: return appText("modManager.audit.enabled"_msg);
    case ModAction::disable: return appText("modManager.audit.disabled"_msg);
    case ModAction::delete_: return appText("modManager.audit.deleted"_msg);
    }
    return {};
}

// The reason in the active language when the entry keeps its parts; else the stored text.
QString reasonText(const AuditEntry& entry) {
    if (!entry.reasonParts) return entry.reason;
    const AuditReason& parts = *entry.reasonParts;
    const QString name = parts.modName.value_or(parts.modId);
    QString text;
    switch (parts.kind) {
    case AuditReason::Kind::changed:
        // The arg call with several strings fills the markers in one pass, so a mod name that
        // itself contains "%2" is left as it is.
        text = parts.fromVersion
                   ? appText("modManager.audit.reason.changed"_msg).arg(name, parts.version, *parts.fromVersion)
                   : appText("modManager.audit.reason.enabled"_msg).arg(name, parts.version);
        break;
    case AuditReason::Kind::changedAway:
        text = appText("modManager.audit.reason.changedAway"_msg)
                   .arg(name, parts.version, parts.fromVersion.value_or(QString()));
        break;
    case AuditReason::Kind::disabled:
        text = appText("modManager.audit.reason.disabled"_msg).arg(name, parts.version);
        break;
    case AuditReason::Kind::keptHighest:
        text = appText("modManager.audit.reason.keptHighest"_msg).arg(name, parts.version);
        break;
    }
    // Wraps the finished sentence, so the profile is added in the same way for each kind.
    if (parts.profile) text = appText("modManager.audit.reason.profile"_msg).arg(text, *parts.profile);
    return text;
}

}  // namespace

QList<QList<AuditEntry>> groupAuditEntries(const QList<AuditEntry>& auditLog) {
    QList<QList<AuditEntry>> groups;
    for (auto it = auditLog.crbegin(); it != auditLog.crend(); ++it) {
        if (!groups.isEmpty()) {
            // Measured from the last entry added to the burst, not its first, so bursts can chain:
            // entries at 10, 7 and 4 seconds form one. The division drops the fraction, so 3.9
            // seconds still joins and 4.0 does not. The absolute value covers entries whose times
            // run backwards, as after a clock change.
            const qint64 apart = std::llabs(groups.last().last().timestamp.msecsTo(it->timestamp)) / 1000;
            if (apart <= 3) {
                groups.last().append(*it);
                continue;
            }
        }
        groups.append(QList<AuditEntry>{*it});
    }
    return groups;
}

QList<AuditRow> buildAuditRows(const QList<AuditEntry>& auditLog, const QList<ModVariant>& variants,
                               const QLocale& locale) {
    QHash<QString, ModVariant> byZuliId;
    for (const ModVariant& variant : variants) {
        // The first variant with an id wins; a plain insert would let a later one replace it.
        if (!byZuliId.contains(variant.zuliId())) byZuliId.insert(variant.zuliId(), variant);
    }
    const QString timeFormat = appText("modManager.audit.timeFormat"_msg);
    QList<AuditRow> rows;
    for (const QList<AuditEntry>& group : groupAuditEntries(auditLog)) {
        for (qsizetype i = 0; i < group.size(); ++i) {
            const AuditEntry& entry = group[i];
            AuditRow row;
            row.entry = entry;
            const auto found = byZuliId.constFind(entry.zuliId);
            if (found != byZuliId.cend()) {
                const ModInfo& info = found->modInfo;
                row.title = info.name.value_or(info.id) + QLatin1Char(' ') +
                            (info.version ? info.version->toString() : QString());
                row.iconPath = found->iconFilePath();
            } else {
                row.title = entry.zuliId;
            }
            row.details = actionLabel(entry.action) + QLatin1Char(' ') + locale.toString(entry.timestamp, timeFormat) +
                          QLatin1Char('\n') + appText("modManager.audit.reason"_msg).arg(reasonText(entry));
            // Groups are created with one entry in them, so none is empty and each marks exactly
            // one row.
            row.endsGroup = i == group.size() - 1;
            rows.append(std::move(row));
        }
    }
    return rows;
}
