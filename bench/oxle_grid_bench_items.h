#pragma once

// The made-up items of the data grid benchmarks: a mod-like item in one or two of `groups`
// groups (every fifth in two), and a grouping by those groups or by author.

#include "mod_manager/homebrew_grid/oxle_grid_group.h"

#include <QList>
#include <QString>

struct BenchItem {
    QString id;
    QString name;
    QString author;
    double size = 0;
    // The names of the item's groups, as a page keeps them (a mod's category ids).
    QList<SortValue> groups;
};

inline QString gridKey(const BenchItem& item) { return item.id; }

class BenchGrouping final : public OxleGridGroup<BenchItem> {
public:
    BenchGrouping(const char* key, bool byGroups)
        : OxleGridGroup<BenchItem>(QString::fromLatin1(key), QString::fromLatin1(key)), byGroups_(byGroups) {}

    QString getGroupName(const BenchItem& item, const std::optional<SortValue>& value) const override {
        return value ? value->toString() : getGroupSortValue(item).toString();
    }
    SortValue getGroupSortValue(const BenchItem& item) const override {
        return byGroups_ ? item.groups.front() : SortValue(item.author);
    }
    QList<SortValue> getAllGroupSortValues(const BenchItem& item) const override {
        return byGroups_ ? item.groups : QList<SortValue>{SortValue(item.author)};
    }

private:
    bool byGroups_;
};

// `count` items in a fixed scramble, so a sort has work to do.
inline QList<BenchItem> benchItems(int count, int groups) {
    QList<BenchItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int scrambled = (i * 7919) % count;
        BenchItem item;
        item.id = QStringLiteral("item_%1").arg(i);
        item.name = QStringLiteral("Item %1").arg(scrambled % (count / 2));
        item.author = QStringLiteral("Author %1").arg(scrambled % 12);
        item.size = (scrambled * 31) % 97;
        const auto groupName = [](int group) {
            return SortValue(QStringLiteral("Group %1").arg(group, 2, 10, QLatin1Char('0')));
        };
        item.groups = {groupName(scrambled % groups)};
        if (i % 5 == 0) item.groups.append(groupName((scrambled + 7) % groups));
        items.append(item);
    }
    return items;
}
