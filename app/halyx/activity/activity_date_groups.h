#pragma once

// The history's day groups: "Today", "Yesterday", then the date (with the year only when it is
// not this year). An entry's day is its local calendar date, so an entry read back from the
// file (kept there in UTC) stays on the day it was recorded.

#include "halyx/activity/activity_history.h"

#include <QDate>
#include <QList>
#include <QString>

class AppLocalizations;

struct ActivityDateGroup {
    QString label;
    QList<ActivityHistoryEntry> entries;
};

// `today` is the local date; the texts are those of `texts`.
QString activityDateLabel(const QDateTime& timestamp, const QDate& today, const AppLocalizations& texts);

// The groups in the order their label first occurs (the history is newest first); each keeps
// its entries in history order.
QList<ActivityDateGroup> groupActivityByDate(const QList<ActivityHistoryEntry>& entries, const QDate& today,
                                             const AppLocalizations& texts);
