#pragma once

// The texts a catalog card works out from its entry: the forum post's compact age, the tags
// line and the license hint.

#include "catalog/mod_repo_entry.h"

#include <QDateTime>
#include <QString>

// "45m", "3h", "29d", "2mo", "1y": whole units, months and years to the nearest; a date in the
// future reads "0m".
QString catalogCompactAge(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
// More than 365 whole days ago.
bool catalogAgeIsOld(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
// The entry's categories, then one label per source, joined by ", "; empty for neither.
QString catalogTagsText(const ModRepoEntry& entry);
// The license cut to 200 characters; a longer one adds the hint on a line of its own.
QString catalogLicenseTooltip(const QString& license, const QString& hint);
// The first `length` characters and "…" when longer.
QString catalogTruncate(const QString& text, qsizetype length);
