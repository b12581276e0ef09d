/*
 * Turns dates, categories, sources and license text into the short strings of a card, keeping no
 * state between calls.
 */
#include "catalog/catalog_card_text.h"

#include "l10n/app_localizations.h"

#include <QStringList>

#include <cmath>

QString catalogCompactAge(const QDateTime& date, const QDateTime& now) {
    // The clamp makes a future date count as zero seconds; an invalid date gives zero from secsTo
    // as well, so both read "0m".
    const qint64 seconds = std::max<qint64>(0, date.secsTo(now));
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (hours < 1) return QString::number(minutes) + QStringLiteral("m");
    if (days < 1) return QString::number(hours) + QStringLiteral("h");
    if (days < 30) return QString::number(days) + QStringLiteral("d");
    // std::round takes halves away from zero: 45 days are 1.5 months, shown as 2.
    if (days < 365) return QString::number(qint64(std::round(double(days) / 30.0))) + QStringLiteral("mo");
    // 547 days are 1.499 years and read "1y", 548 are 1.501 and read "2y".
    return QString::number(qint64(std::round(double(days) / 365.0))) + QStringLiteral("y");
}

// The division drops the part day: 365 days and 23 hours is not yet old, 366 days is.
bool catalogAgeIsOld(const QDateTime& date, const QDateTime& now) { return date.secsTo(now) / 86400 > 365; }

QString catalogTagsText(const ModRepoEntry& entry) {
    QStringList items = entry.getCategories();
    for (const ModSource source : entry.getSources()) {
        switch (source) {
        case ModSource::Index: items.append(appText("catalog.source.index"_msg)); break;
        case ModSource::ModdingSubforum: items.append(appText("catalog.source.moddingSubforum"_msg)); break;
        case ModSource::Discord: items.append(QStringLiteral("Discord")); break;
        case ModSource::NexusMods: items.append(QStringLiteral("NexusMods")); break;
        }
    }
    return items.join(QStringLiteral(", "));
}

QString catalogTruncate(const QString& text, qsizetype length) {
    if (text.size() <= length) return text;
    return text.left(length) + QStringLiteral("…");
}

QString catalogLicenseTooltip(const QString& license, const QString& hint) {
    QString text = catalogTruncate(license, 200);
    // Tests the uncut license, since the cut text is 201 characters long with its ellipsis.
    // Exactly 200 characters get neither ellipsis nor hint.
    if (license.size() > 200) text += QStringLiteral("\n\n") + hint;
    return text;
}
