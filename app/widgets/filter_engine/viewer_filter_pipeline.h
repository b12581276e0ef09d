#pragma once

// The one filter pipeline of the viewer pages (ships, weapons, hull mods), their search
// history, and the order their details dialogs page through: every change runs the range
// groups, the page's own rules, the chip groups and the search query, in that order, keeping
// the items' order.

#include "utils/background_pool.h"
#include "utils/search/search_index.h"
#include "widgets/filter_engine/filter_scope_controller.h"
#include "utils/json.h"
#include "widgets/filter_engine/search_field.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtConcurrent>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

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

// The stored record of a page's switches with `switches` written over it: keys the page does
// not know survive, and every switch is present after the first change.
inline Json mergedViewerPageSwitches(const std::optional<Json>& stored, const Json& switches) {
    Json merged = stored && stored->is_object() ? *stored : Json::object();
    for (const auto& [key, value] : switches.items()) merged[key] = value;
    return merged;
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
    result.filtered = runViewerSearchPass(result.beforeGridFilter, filters, query, fields, searchIndices, idOf);
    return result;
}

// The pipeline's last two stages over a list that already passed the others: what a change of
// the query alone has to run again.
template <class T>
QList<T> runViewerSearchPass(const QList<T>& beforeGridFilter, const FilterScopeController<T>& filters,
                             const QString& query, const QHash<QString, SearchField<T>>& fields,
                             const QHash<QString, QString>& searchIndices,
                             const std::function<QString(const T&)>& idOf) {
    return applyQuery(filters.applyChipFilters(beforeGridFilter), query, fields, searchIndices, idOf);
}

// A free word reads each item's whole search text: over thousands of items that takes longer
// than a frame on one thread, so long lists are tested in blocks on our pool.
inline constexpr qsizetype viewerParallelTestFrom = 2048;
inline constexpr qsizetype viewerParallelTestBlock = 512;

// Runs `each` with every position of a list of `count` items, in blocks on our pool when the
// list is long.
template <class Each>
void forEachViewerPosition(qsizetype count, const Each& each) {
    const auto block = [&](qsizetype from) {
        const qsizetype to = std::min(count, from + viewerParallelTestBlock);
        for (qsizetype position = from; position < to; ++position) each(position);
    };
    std::vector<qsizetype> blocks;
    for (qsizetype from = 0; from < count; from += viewerParallelTestBlock) blocks.push_back(from);
    if (count < viewerParallelTestFrom) {
        for (const qsizetype from : blocks) block(from);
    } else {
        QtConcurrent::blockingMap(&backgroundPool(), blocks, block);
    }
}

// The positions (into `items`) whose item passes `test`, in their order; all of them without one.
template <class T>
QList<qsizetype> viewerPositionsPassing(const QList<T>& items, const QList<qsizetype>& positions,
                                        const std::function<bool(const T&)>& test) {
    if (!test) return positions;
    std::vector<char> passes(size_t(positions.size()), 0);
    forEachViewerPosition(positions.size(),
                          [&](qsizetype index) { passes[size_t(index)] = test(items.at(positions.at(index))); });
    QList<qsizetype> kept;
    kept.reserve(positions.size());
    for (qsizetype index = 0; index < positions.size(); ++index) {
        if (passes[size_t(index)]) kept.append(positions.at(index));
    }
    return kept;
}

// The same pipeline as positions into the items, which it never copies; `pageRule` keeps an
// item by what the page's composite groups stand for.
struct ViewerFilterPositions {
    QList<qsizetype> beforeGridFilter;
    QList<qsizetype> filtered;
};

// The chip groups and the query over `beforeGridFilter` (positions into `items`): what a change
// of the query alone has to run again.
template <class T>
QList<qsizetype> runViewerSearchPositions(const QList<T>& items, const QList<qsizetype>& beforeGridFilter,
                                          const FilterScopeController<T>& filters, const QString& query,
                                          const QHash<QString, SearchField<T>>& fields,
                                          const QHash<QString, QString>& searchIndices,
                                          const std::function<QString(const T&)>& idOf) {
    return viewerPositionsPassing(items, filters.chipFilterPositions(items, beforeGridFilter),
                                  queryPredicate(query, fields, searchIndices, idOf));
}

template <class T>
ViewerFilterPositions runViewerFilterPositions(const QList<T>& items, const FilterScopeController<T>& filters,
                                               const std::function<bool(const T&)>& pageRule, const QString& query,
                                               const QHash<QString, SearchField<T>>& fields,
                                               const QHash<QString, QString>& searchIndices,
                                               const std::function<QString(const T&)>& idOf) {
    ViewerFilterPositions result;
    result.beforeGridFilter = viewerPositionsPassing(items, filters.rangeFilterPositions(items), pageRule);
    result.filtered =
        runViewerSearchPositions(items, result.beforeGridFilter, filters, query, fields, searchIndices, idOf);
    return result;
}

// The items at `positions` (increasing); `items` itself, sharing its records, when they are all
// of them.
template <class T>
QList<T> viewerItemsAt(const QList<T>& items, const QList<qsizetype>& positions) {
    if (positions.size() == items.size()) return items;
    QList<T> picked;
    picked.reserve(positions.size());
    for (const qsizetype position : positions) picked.append(items.at(position));
    return picked;
}

// The items in the order the user sees them: the top grid's last displayed rows, or `fallback`
// while no grid has reported; each key (`gridKey`) once, at its first place.
template <class T>
QList<T> viewerItemsInDisplayedOrder(const std::optional<QList<T>>& displayed, const QList<T>& fallback) {
    const QList<T>& source = displayed ? *displayed : fallback;
    QList<T> unique;
    unique.reserve(source.size());
    QSet<QString> seen;
    seen.reserve(source.size());
    for (const T& item : source) {
        if (!seen.contains(gridKey(item))) {
            seen.insert(gridKey(item));
            unique.append(item);
        }
    }
    return unique;
}

// What a details dialog pages through, and where it starts: `items` at the first one with the
// chosen item's key, or the chosen item alone when the list does not hold it.
template <class T>
struct ViewerDetailsPages {
    QList<T> items;
    int start = 0;
};

template <class T>
ViewerDetailsPages<T> viewerDetailsPages(const T& chosen, const QList<T>& items) {
    const QString key = gridKey(chosen);
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (gridKey(items.at(index)) == key) return {items, int(index)};
    }
    return {QList<T>{chosen}, 0};
}
