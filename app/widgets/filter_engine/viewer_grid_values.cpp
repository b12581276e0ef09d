/*
 * Builds the key that names are ordered by, and turns an optional mod name into a cell text and a
 * sort value.
 */
#include "widgets/filter_engine/viewer_grid_values.h"

#include "l10n/app_localizations.h"

QString viewerNameSortKey(const QString& displayName) {
    QString key;
    key.reserve(displayName.size());
    for (const QChar c : displayName) {
        // "Hull-2 (A)" gives "Hull2A"; a name with none of these characters gives an empty key.
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) key.append(c);
    }
    return key;
}

QString viewerModCellText(const std::optional<QString>& modName) {
    return modName ? *modName : appText("viewerPages.vanilla"_msg);
}

SortValue viewerModSortValue(const std::optional<QString>& modName) {
    return modName ? SortValue(*modName) : SortValue();
}
