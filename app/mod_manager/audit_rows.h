#pragma once

// What the audit page shows: the log newest first, in bursts of changes made together, each
// entry named by the installed variant it concerns when there still is one.

#include "mod_manager/audit_log.h"
#include "models/mod_variant.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

struct AuditRow {
    AuditEntry entry;
    // The matching installed variant's icon, when it has one.
    std::optional<QString> iconPath;
    // "{name} {version}" of the matching installed variant (its id without a name), else the
    // bare zuliId.
    QString title;
    // "{action label} {date and time}\nReason: {reason}"; the reason said in the active
    // language from the entry's parts, or its stored text when it has none.
    QString details;
    // The last row of its burst: a separator line follows it.
    bool endsGroup = false;
};

// The entries newest first, grouped: an entry joins the burst of the one before it when their
// times are at most 3 whole seconds apart.
QList<QList<AuditEntry>> groupAuditEntries(const QList<AuditEntry>& auditLog);

// The page's rows in order. `locale` formats the times (full month name, day, year, then
// hours, minutes and seconds); the texts come in the active language.
QList<AuditRow> buildAuditRows(const QList<AuditEntry>& auditLog, const QList<ModVariant>& variants,
                               const QLocale& locale = QLocale());
