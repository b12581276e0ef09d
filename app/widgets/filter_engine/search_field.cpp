/*
 * Holds the search field helpers that need no item type: the localized numeric ending and the
 * tidying of suggestion values.
 */
#include "widgets/filter_engine/search_field.h"

#include "l10n/app_localizations.h"

QString numericFieldDescriptionSuffix() { return appText("filters.search.numericSuffix"_msg); }

QStringList search_field_detail::sortedDistinctLower(const QSet<QString>& texts) {
    // Lowering before insertion merges "Large" and "large".
    QSet<QString> lowered;
    for (const QString& text : texts) {
        if (!text.isEmpty()) lowered.insert(text.toLower());
    }
    QStringList values(lowered.cbegin(), lowered.cend());
    std::sort(values.begin(), values.end());
    return values;
}
