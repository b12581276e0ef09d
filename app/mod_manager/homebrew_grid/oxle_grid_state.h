#pragma once

// The persisted layout of one data grid: sort, column widths, order, visibility, freezing and
// grouping. A page keeps it in the settings under its own key and hands the grid an update
// function; the grid never stores anything itself.
//
// Copies with changes: each record has a `Changes` struct of optionals and `copyWith(changes)`;
// a field is replaced only when its optional holds a value. A nullable field
// (`sortedColumnKey`, `groupingSetting`, `secondaryGroupedByKey`) has a doubly optional
// change: leaving it out keeps the field, an empty inner value clears it:
//     state.copyWith({.groupingSetting = std::optional<GroupingSetting>()})   // no grouping
//     state.copyWith({.sortedColumnKey = QStringLiteral("name")})            // sort by name

#include "utils/json.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

// The size of group header rows, smallest first.
enum class GroupHeaderStyle { small, medium, large };

// "small", "medium", "large".
QString groupHeaderStyleName(GroupHeaderStyle style);
// The member of that name; any other name reads as medium.
GroupHeaderStyle groupHeaderStyleFromName(const QString& name);

// The saved state of one column.
struct OxleGridColumnState {
    // Display order; lower comes first.
    qint64 position = 0;
    // In logical pixels.
    double width = 0;
    bool isVisible = true;
    // Frozen columns come first and stay in view while the grid scrolls sideways.
    bool isFrozen = false;

    struct Changes {
        std::optional<qint64> position = {};
        std::optional<double> width = {};
        std::optional<bool> isVisible = {};
        std::optional<bool> isFrozen = {};
    };
    OxleGridColumnState copyWith(const Changes& changes) const;

    // `position` and `width` are required; throws RecordMappingException.
    static OxleGridColumnState fromJson(const Json& json);
    QString toString() const;
    bool operator==(const OxleGridColumnState&) const = default;
};
Json toJson(const OxleGridColumnState& state);
size_t qHash(const OxleGridColumnState& state, size_t seed = 0);

// How the grid groups its items.
struct GroupingSetting {
    // Key of the grouping that forms the groups.
    QString currentGroupedByKey = {};
    // Key of the grouping that forms subgroups inside each group.
    std::optional<QString> secondaryGroupedByKey = {};
    // Order of the groups, not of the rows.
    bool isSortDescending = false;
    GroupHeaderStyle headerStyle = GroupHeaderStyle::medium;

    struct Changes {
        std::optional<QString> currentGroupedByKey = {};
        std::optional<std::optional<QString>> secondaryGroupedByKey = {};
        std::optional<bool> isSortDescending = {};
        std::optional<GroupHeaderStyle> headerStyle = {};
    };
    GroupingSetting copyWith(const Changes& changes) const;

    // `currentGroupedByKey` is required; throws RecordMappingException.
    static GroupingSetting fromJson(const Json& json);
    QString toString() const;
    bool operator==(const GroupingSetting&) const = default;
};
Json toJson(const GroupingSetting& setting);
size_t qHash(const GroupingSetting& setting, size_t seed = 0);

// One column in display order: its key and its effective state (the stored one, else the
// column's default).
struct OxleGridColumnEntry {
    QString key = {};
    OxleGridColumnState state = {};
    bool operator==(const OxleGridColumnEntry&) const = default;
};

struct OxleGridState {
    // None: the page's default sort column.
    std::optional<QString> sortedColumnKey = {};
    bool isSortDescending = false;
    // By column key. A column without an entry uses its default state; entries of columns the
    // page no longer has are ignored.
    QMap<QString, OxleGridColumnState> columnsState = {};
    // None: no grouping.
    std::optional<GroupingSetting> groupingSetting = {};

    struct Changes {
        std::optional<std::optional<QString>> sortedColumnKey = {};
        std::optional<bool> isSortDescending = {};
        std::optional<QMap<QString, OxleGridColumnState>> columnsState = {};
        std::optional<std::optional<GroupingSetting>> groupingSetting = {};
    };
    OxleGridState copyWith(const Changes& changes) const;

    // The operations below take the page's columns in the page's own order: any list whose
    // elements have `key` and `defaultState` (OxleGridColumn<T> among them).

    // Every column, ascending by position; equal positions keep the page's order.
    template <class Columns>
    QList<OxleGridColumnEntry> sortedColumns(const Columns& columns) const {
        return sortedColumnsOf(pageColumns(columns));
    }
    // The columns the grid displays: the visible ones, frozen first, each part in position
    // order. When none is visible, the first "name" or "id" column (else the first column) is
    // shown alone, as visible, while the stored state still hides it.
    template <class Columns>
    QList<OxleGridColumnEntry> sortedVisibleColumns(const Columns& columns) const {
        return sortedVisibleColumnsOf(pageColumns(columns));
    }
    // The frozen entries of sortedVisibleColumns, in the same order.
    template <class Columns>
    QList<OxleGridColumnEntry> frozenVisibleColumns(const Columns& columns) const {
        return frozenVisibleColumnsOf(pageColumns(columns));
    }
    // The offset of the column from the start of the first displayed column: the widths of
    // the displayed columns before it, each plus 8; all of them when it is not displayed.
    template <class Columns>
    double getWidthUpToColumn(const QString& columnKey, const Columns& columns) const {
        return widthUpToColumnOf(columnKey, pageColumns(columns));
    }
    // The width of the frozen block: their widths + 16 + 8 each; 0 when none is frozen.
    template <class Columns>
    double frozenBlockWidth(const Columns& columns) const {
        return frozenBlockWidthOf(pageColumns(columns));
    }

    // The same operations on the page's columns as (key, default state) entries.
    QList<OxleGridColumnEntry> sortedColumnsOf(const QList<OxleGridColumnEntry>& pageColumns) const;
    QList<OxleGridColumnEntry> sortedVisibleColumnsOf(const QList<OxleGridColumnEntry>& pageColumns) const;
    QList<OxleGridColumnEntry> frozenVisibleColumnsOf(const QList<OxleGridColumnEntry>& pageColumns) const;
    double widthUpToColumnOf(const QString& columnKey, const QList<OxleGridColumnEntry>& pageColumns) const;
    double frozenBlockWidthOf(const QList<OxleGridColumnEntry>& pageColumns) const;

    // The page's columns as (key, default state) entries, in the page's order.
    template <class Columns>
    static QList<OxleGridColumnEntry> pageColumns(const Columns& columns) {
        QList<OxleGridColumnEntry> entries;
        entries.reserve(static_cast<qsizetype>(std::size(columns)));
        for (const auto& column : columns) entries.append(OxleGridColumnEntry{column.key, column.defaultState});
        return entries;
    }

    // `columnsState` is required, `groupingSetting` may be null or absent; throws
    // RecordMappingException.
    static OxleGridState fromJson(const Json& json);
    QString toString() const;
    bool operator==(const OxleGridState&) const = default;
};
// Every key, a field without a value as null.
Json toJson(const OxleGridState& state);
size_t qHash(const OxleGridState& state, size_t seed = 0);

// A change of the layout: the next state, or none to ask for the key's default.
using GridStateUpdate = std::function<std::optional<OxleGridState>(const OxleGridState&)>;
// What a page hands its grid: applies one change to the stored state.
using UpdateGridState = std::function<void(GridStateUpdate)>;
