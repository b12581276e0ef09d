/*
 * Sorts activity entries into day sections by giving each timestamp a label and collecting entries
 * with equal labels. The label text is itself the grouping key, so the language of the texts and
 * the given `today` decide the groups.
 */
#include "halyx/activity/activity_date_groups.h"

#include "l10n/app_localizations.h"

#include <QLocale>

QString activityDateLabel(const QDateTime& timestamp, const QDate& today, const AppLocalizations& texts) {
    const QDate date = timestamp.toLocalTime().date();
    if (date == today) return texts.text("activityPanel.today"_msg);
    if (date == today.addDays(-1)) return texts.text("activityPanel.yesterday"_msg);
    const bool chinese = texts.isChinese();
    const QLocale locale(chinese ? QLocale::Chinese : QLocale::English,
                         chinese ? QLocale::China : QLocale::UnitedStates);
    // Yesterday is tested before the year: on 1 January 2025, 31 December 2024 is "Yesterday",
    // while 30 December 2024 reads "Dec 30, 2024".
    if (date.year() == today.year()) {
        return locale.toString(date, chinese ? QStringLiteral("M月d日") : QStringLiteral("MMM d"));
    }
    return locale.toString(date, chinese ? QStringLiteral("yyyy年M月d日") : QStringLiteral("MMM d, yyyy"));
}

QList<ActivityDateGroup> groupActivityByDate(const QList<ActivityHistoryEntry>& entries, const QDate& today,
                                             const AppLocalizations& texts) {
    QList<ActivityDateGroup> groups;
    for (const ActivityHistoryEntry& entry : entries) {
        const QString label = activityDateLabel(entry.timestamp, today, texts);
        // Searches all groups, not just the last, so an entry out of time order joins its day's
        // group instead of opening a second one.
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&label](const ActivityDateGroup& group) { return group.label == label; });
        if (found == groups.end()) {
            groups.append({label, {entry}});
        } else {
            found->entries.append(entry);
        }
    }
    return groups;
}
