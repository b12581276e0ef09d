/*
 * Turns the grid's stored state into JSON, text and hash values and back, and works out from it
 * which columns are displayed, in what order and how wide. A field list per record drives reading,
 * writing, printing, copying and hashing alike, so a field added to a list takes part in all of
 * them. The layout methods build on one another: stored column states are merged over the page's
 * defaults and sorted, then hidden columns are dropped and frozen ones moved to the front, and the
 * widths are summed over that result.
 */
#include "mod_manager/homebrew_grid/oxle_grid_state.h"

#include "utils/json/record_mapping.h"

#include <QByteArray>

#include <algorithm>

QString groupHeaderStyleName(GroupHeaderStyle style) {
    switch (style) {
    case GroupHeaderStyle::small: return QStringLiteral("small");
    case GroupHeaderStyle::medium: return QStringLiteral("medium");
    case GroupHeaderStyle::large: return QStringLiteral("large");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("medium");
}

// Case-sensitive, and the inverse of groupHeaderStyleName for the three members. The medium
// fallback is for names that match none; a grid with no grouping setting at all gets small from
// the model's headerStyleFor.
GroupHeaderStyle groupHeaderStyleFromName(const QString& name) {
    if (name == QLatin1String("small")) return GroupHeaderStyle::small;
    if (name == QLatin1String("large")) return GroupHeaderStyle::large;
    return GroupHeaderStyle::medium;
}

namespace {

// A header style by member name; a name that is no member reads as medium.
struct HeaderStyleCodec {
    static GroupHeaderStyle read(const JsonRecordReader& reader, const char* key) {
        return groupHeaderStyleFromName(jsonTextForm(reader.value(key)));
    }
    static Json write(GroupHeaderStyle style) { return Json(toStd(groupHeaderStyleName(style))); }
    static QString text(GroupHeaderStyle style) { return groupHeaderStyleName(style); }
};

struct ColumnsStateCodec {
    static constexpr bool required = true;
    static QMap<QString, OxleGridColumnState> read(const JsonRecordReader& reader, const char* key) {
        const Json* object = reader.optionalObject(key);
        QMap<QString, OxleGridColumnState> columns;
        for (const auto& [column, state] : object->items()) {
            try {
                columns.insert(fromStd(column), OxleGridColumnState::fromJson(state));
            } catch (const std::exception& error) {
                // The column's key goes in front of the nested message, since the inner error
                // comes from a record that does not know which column it belongs to.
                reader.fail(key, fromStd(column) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
            }
        }
        return columns;
    }
    // QMap iterates in key order, so equal maps give the same object whatever order their columns
    // were inserted in; recordHash relies on this.
    static Json write(const QMap<QString, OxleGridColumnState>& columns) {
        Json object = Json::object();
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) object[toStd(it.key())] = toJson(it.value());
        return object;
    }
    static QString text(const QMap<QString, OxleGridColumnState>& columns) {
        QStringList texts;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            texts.append(it.key() + QStringLiteral(": ") + it.value().toString());
        }
        return QLatin1Char('{') + texts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// The strings are the keys of the stored JSON, so renaming one makes states saved earlier lose
// that field or fail to read. Position and width are marked Required, while the two flags are not.
struct ColumnStateFields {
    template <class S = OxleGridColumnState, class Visit>
    static void forEach(Visit&& visit) {
        visit("position", &S::position, Required<IntCodec>{});
        visit("width", &S::width, Required<DoubleCodec>{});
        visit("isVisible", &S::isVisible, BoolCodec{});
        visit("isFrozen", &S::isFrozen, BoolCodec{});
    }
};

struct GroupingSettingFields {
    template <class S = GroupingSetting, class Visit>
    static void forEach(Visit&& visit) {
        visit("currentGroupedByKey", &S::currentGroupedByKey, RequiredTextCodec{});
        visit("secondaryGroupedByKey", &S::secondaryGroupedByKey, Optional<TextCodec>{});
        visit("isSortDescending", &S::isSortDescending, BoolCodec{});
        visit("headerStyle", &S::headerStyle, HeaderStyleCodec{});
    }
};

// The state nests the other two records: the columns through ColumnsStateCodec, which calls their
// own fromJson and toJson, and the grouping through RecordCodec, as an optional.
struct GridStateFields {
    template <class S = OxleGridState, class Visit>
    static void forEach(Visit&& visit) {
        visit("sortedColumnKey", &S::sortedColumnKey, Optional<TextCodec>{});
        visit("isSortDescending", &S::isSortDescending, BoolCodec{});
        visit("columnsState", &S::columnsState, ColumnsStateCodec{});
        visit("groupingSetting", &S::groupingSetting, Optional<RecordCodec<GroupingSetting>>{});
    }
};

// The mapping the three records share: read, write, print and hash through their field list.
template <class Fields, class Record>
Record readRecord(const Json& json, const char* name) {
    Record record;
    readFields<Fields>(JsonRecordReader(json, name), record);
    return record;
}

template <class Fields, class Record>
QString recordText(const Record& record, const char* name) {
    return QString::fromLatin1(name) + QLatin1Char('(') + fieldsText<Fields>(record) + QLatin1Char(')');
}

// Equal records write the same JSON form.
template <class Fields, class Record>
size_t recordHash(const Record& record, size_t seed) {
    // Hashing the written form covers nested records and the column map without a hash function
    // for each member, at the price of a full serialization per call.
    return qHash(QByteArray::fromStdString(writeFields<Fields>(record).dump()), seed);
}

}  // namespace

// ---- OxleGridColumnState

OxleGridColumnState OxleGridColumnState::copyWith(const Changes& changes) const {
    return copyWithFields<ColumnStateFields>(*this, changes);
}

OxleGridColumnState OxleGridColumnState::fromJson(const Json& json) {
    return readRecord<ColumnStateFields, OxleGridColumnState>(json, "OxleGridColumnState");
}

QString OxleGridColumnState::toString() const { return recordText<ColumnStateFields>(*this, "OxleGridColumnState"); }

Json toJson(const OxleGridColumnState& state) { return writeFields<ColumnStateFields>(state); }

size_t qHash(const OxleGridColumnState& state, size_t seed) { return recordHash<ColumnStateFields>(state, seed); }

// ---- GroupingSetting

GroupingSetting GroupingSetting::copyWith(const Changes& changes) const {
    return copyWithFields<GroupingSettingFields>(*this, changes);
}

GroupingSetting GroupingSetting::fromJson(const Json& json) {
    return readRecord<GroupingSettingFields, GroupingSetting>(json, "GroupingSetting");
}

QString GroupingSetting::toString() const { return recordText<GroupingSettingFields>(*this, "GroupingSetting"); }

Json toJson(const GroupingSetting& setting) { return writeFields<GroupingSettingFields>(setting); }

size_t qHash(const GroupingSetting& setting, size_t seed) { return recordHash<GroupingSettingFields>(setting, seed); }

// ---- OxleGridState

OxleGridState OxleGridState::copyWith(const Changes& changes) const {
    return copyWithFields<GridStateFields>(*this, changes);
}

OxleGridState OxleGridState::fromJson(const Json& json) {
    return readRecord<GridStateFields, OxleGridState>(json, "OxleGridState");
}

QString OxleGridState::toString() const { return recordText<GridStateFields>(*this, "OxleGridState"); }

Json toJson(const OxleGridState& state) { return writeFields<GridStateFields>(state); }

size_t qHash(const OxleGridState& state, size_t seed) { return recordHash<GridStateFields>(state, seed); }

// The page's columns decide what is in the result: a stored entry for a key the page does not have
// is ignored, and a page column with no stored entry keeps its default state. Hidden columns are
// still included here.
QList<OxleGridColumnEntry> OxleGridState::sortedColumnsOf(const QList<OxleGridColumnEntry>& pageColumns) const {
    QList<OxleGridColumnEntry> entries;
    entries.reserve(pageColumns.size());
    for (const OxleGridColumnEntry& column : pageColumns) {
        // A stored entry replaces the default whole.
        entries.append(OxleGridColumnEntry{column.key, columnsState.value(column.key, column.state)});
    }
    // Stable, so columns that share a position keep the page's order: with A at 1, B at 0 and C at
    // 1 the result is B, A, C.
    std::stable_sort(entries.begin(), entries.end(), [](const OxleGridColumnEntry& a, const OxleGridColumnEntry& b) {
        return a.state.position < b.state.position;
    });
    return entries;
}

// Frozen columns come first whatever their position, and both parts keep the sorted order: with A,
// B and C at 0, 1 and 2 and only B frozen, the result is B, A, C.
QList<OxleGridColumnEntry> OxleGridState::sortedVisibleColumnsOf(const QList<OxleGridColumnEntry>& pageColumns) const {
    const QList<OxleGridColumnEntry> sorted = sortedColumnsOf(pageColumns);
    QList<OxleGridColumnEntry> frozen;
    QList<OxleGridColumnEntry> others;
    for (const OxleGridColumnEntry& entry : sorted) {
        if (!entry.state.isVisible) continue;
        (entry.state.isFrozen ? frozen : others).append(entry);
    }
    // An empty page list returns here with an empty result, which also makes front() below valid.
    if (!frozen.isEmpty() || !others.isEmpty() || sorted.isEmpty()) return frozen + others;

    // The grid always shows one column, though the stored state hides them all.
    auto fallback = std::find_if(sorted.begin(), sorted.end(), [](const OxleGridColumnEntry& entry) {
        return entry.key == QLatin1String("name") || entry.key == QLatin1String("id");
    });
    OxleGridColumnEntry shown = fallback != sorted.end() ? *fallback : sorted.front();
    // Only the returned copy becomes visible; the stored state still hides the column. Its frozen
    // flag is kept, so it can also turn up in frozenVisibleColumnsOf.
    shown.state.isVisible = true;
    return {shown};
}

// As frozen columns lead the displayed order, this is the leading part of sortedVisibleColumnsOf.
QList<OxleGridColumnEntry> OxleGridState::frozenVisibleColumnsOf(const QList<OxleGridColumnEntry>& pageColumns) const {
    QList<OxleGridColumnEntry> frozen;
    for (const OxleGridColumnEntry& entry : sortedVisibleColumnsOf(pageColumns)) {
        if (entry.state.isFrozen) frozen.append(entry);
    }
    return frozen;
}

// The offset of the column's left edge, counting 8 of spacing after each column before it. With
// displayed widths 100 and 50, the first column gives 0 and the second 108. A key that is not
// displayed never stops the loop and gives the sum over all columns, here 166.
double OxleGridState::widthUpToColumnOf(const QString& columnKey, const QList<OxleGridColumnEntry>& pageColumns) const {
    double width = 0;
    for (const OxleGridColumnEntry& entry : sortedVisibleColumnsOf(pageColumns)) {
        if (entry.key == columnKey) break;
        width += entry.state.width + 8;
    }
    return width;
}

double OxleGridState::frozenBlockWidthOf(const QList<OxleGridColumnEntry>& pageColumns) const {
    const QList<OxleGridColumnEntry> frozen = frozenVisibleColumnsOf(pageColumns);
    // With nothing frozen the block takes no room at all, not even the fixed 16.
    if (frozen.isEmpty()) return 0;
    // Frozen widths of 100 and 50 give 16 + 108 + 58 = 182.
    double width = 16;
    for (const OxleGridColumnEntry& entry : frozen) width += entry.state.width + 8;
    return width;
}
