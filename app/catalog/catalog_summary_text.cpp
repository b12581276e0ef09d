/*
 * Prepares the texts and icon names of a mod's summary from raw catalog values. The functions are
 * independent of each other and share no changing state; the only things kept between calls are
 * compiled patterns.
 */
#include "catalog/catalog_summary_text.h"

#include "catalog/catalog_card_text.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QStringList>

CleanedChangelogEntry cleanChangelogEntry(const QString& version, const QString& text) {
    QString spaced = text;
    // Done before the split, so that the trimming further down also removes spaces that were
    // written as entities.
    spaced.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    QStringList lines = spaced.split(QLatin1Char('\n'));
    CleanedChangelogEntry cleaned;
    if (!lines.isEmpty()) {
        QString first = lines.first();
        // Works on a copy, so a first line that proves not to be a title stays in the list with
        // its marks for the loop below. With version "1.2", "## 1.2 (3 May)" becomes "1.2 (3 May)"
        // and yields the date "3 May".
        first.remove(QLatin1Char('#'));
        first = first.trimmed();
        if (first.toLower().startsWith(version.toLower())) {
            static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]+)\\)"));
            const QRegularExpressionMatch match = inParentheses.match(first);
            // A title without parentheses leaves the date empty, but the line is still removed.
            if (match.hasMatch()) cleaned.date = match.captured(1).trimmed();
            lines.removeFirst();
        }
    }
    static const QRegularExpression leadingMarks(QStringLiteral("^\\s*#+\\s*"));
    static const QRegularExpression trailingMarks(QStringLiteral("\\s*#+\\s*$"));
    static const QRegularExpression trailingSpace(QStringLiteral("\\s+$"));
    for (QString& line : lines) {
        // Needs at least one mark to match, so the indentation of a plain line, such as a nested
        // list item, survives.
        line.remove(leadingMarks);
        line.remove(trailingMarks);
        line.remove(trailingSpace);
    }
    cleaned.body = lines.join(QLatin1Char('\n')).trimmed();
    return cleaned;
}

LicenseView catalogLicenseView(const QString& license, const std::optional<QString>& address, bool interactive) {
    LicenseView view;
    // The preview ignores the address and goes on to show the license as text.
    if (interactive && address) {
        view.address = address;
        return view;
    }
    const qsizetype limit = interactive ? 300 : 200;
    view.text = catalogTruncate(license, limit);
    // Uses the same 300 as the cut above, so the button appears exactly when text was left out;
    // the two numbers must change together.
    view.readFullButton = interactive && license.size() > 300;
    return view;
}

QString summaryPlaceName(const QList<ModSource>& sources) {
    if (sources.size() == 1) {
        switch (sources.first()) {
        case ModSource::Index: return appText("catalog.summary.place.index"_msg);
        case ModSource::ModdingSubforum: return appText("catalog.summary.place.subforum"_msg);
        case ModSource::NexusMods: return QStringLiteral("Nexus Mods");
        case ModSource::Discord: return QStringLiteral("Discord");
        }
    }
    // Several sources or none: the entry came from the catalog itself.
    return appText("catalog.summary.place.catalog"_msg);
}

QString donationIconName(const QString& type) {
    // Only case is ignored; the whole type must match, and anything else gets the general icon.
    const QString lower = type.toLower();
    if (lower == QLatin1String("patreon")) return QStringLiteral("favorite");
    if (lower == QLatin1String("kofi")) return QStringLiteral("coffee");
    if (lower == QLatin1String("paypal")) return QStringLiteral("paid");
    if (lower == QLatin1String("boosty")) return QStringLiteral("rocket");
    return QStringLiteral("volunteer");
}
