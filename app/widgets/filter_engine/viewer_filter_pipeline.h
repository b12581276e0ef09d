#pragma once

// The one filter pipeline of the viewer pages (ships, weapons, hull mods) and their search
// history: every change runs the range groups, the page's own rules, the chip groups and the
// search query, in that order, keeping the items' order.

#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/search_field.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

inline constexpr qsizetype viewerSearchHistoryLimit = 10;

// The history after `query` is submitted: the trimmed query first, an older equal entry
// dropped, at most `limit` entries; a blank query leaves it as it is.
inline QStringList searchHistoryWith(const QStringList& history, const QString& query,
                                     qsizetype limit = viewerSearchHistoryLimit) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return history;
    QStringList next{trimmed};
    for (const QString& entry : history) {
        if (entry != trimmed) next.append(entry);
    }
    return next.mid(0, limit);
}

template <class T>
struct ViewerFilterResult {
    // After the page's rules, before the chip groups and the search: the filter panel counts
    // its chip values over these.
    QList<T> beforeGridFilter;
    QList<T> filtered;
};

// `pageRules` applies what the page's composite groups stand for (only enabled mods, hidden
// items, spoilers), which the composite groups' own predicates do not express.
template <class T>
ViewerFilterResult<T> runViewerFilterPipeline(const QList<T>& items, const FilterScopeController<T>& filters,
                                              const std::function<QList<T>(const QList<T>&)>& pageRules,
                                              const QString& query, const QHash<QString, SearchField<T>>& fields,
                                              const QHash<QString, QString>& searchIndices,
                                              const std::function<QString(const T&)>& idOf) {
    ViewerFilterResult<T> result;
    result.beforeGridFilter =
        pageRules ? pageRules(filters.applyRangeFilters(items)) : filters.applyRangeFilters(items);
    result.filtered = applyQuery(filters.applyChipFilters(result.beforeGridFilter), query, fields, searchIndices, idOf);
    return result;
}
