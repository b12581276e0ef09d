#pragma once

#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <concepts>
#include <utility>

// The text free-text search looks a value up in: texts as they are, numbers and booleans
// as written, lists as "[a, b]" and objects as "{key: value}", all lower-cased.
QString searchValueText(const Json& value);

// An item's search text: the non-null values of its field map, in map order, each in its
// search form, joined with line breaks.
QString searchTextOf(const Json& fields);

// Per item of a viewer page, one lower-cased text of all its field values, kept between
// updates of the page's item list so that only new or changed items are indexed again.
// The item each text was built from is kept beside it to tell when it changed.
template <std::equality_comparable T>
class SearchIndex {
public:
    // The search text of the item with this id, or null when none is indexed.
    const QString* textOf(const QString& id) const {
        const auto it = entries_.constFind(id);
        return it == entries_.cend() ? nullptr : &it->text;
    }
    bool contains(const QString& id) const { return entries_.contains(id); }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }

    // Id to search text, as the query filter reads it.
    QHash<QString, QString> texts() const {
        QHash<QString, QString> result;
        result.reserve(entries_.size());
        for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) result.insert(it.key(), it->text);
        return result;
    }

    bool operator==(const SearchIndex&) const = default;

    template <typename U, typename IdOf, typename TextOf>
    friend SearchIndex<U> updateSearchIndicesByText(const QList<U>& items, const SearchIndex<U>& previousIndex,
                                                    IdOf idOf, TextOf textOf);

private:
    struct Entry {
        T item;
        QString text;
        bool operator==(const Entry&) const = default;
    };
    QHash<QString, Entry> entries_;
};

// The index of `items`: the previous entries of items that are still listed and unchanged
// are kept as they are; items that are new or differ from the one last indexed get their
// text built from `toMap` (a JSON object of the item's fields). When several items share an
// id, the last of them is indexed.
// As updateSearchIndices, with `textOf` giving an item's whole search text.
template <typename T, typename IdOf, typename TextOf>
SearchIndex<T> updateSearchIndicesByText(const QList<T>& items, const SearchIndex<T>& previousIndex, IdOf idOf,
                                         TextOf textOf) {
    QHash<QString, qsizetype> lastPositionById;
    lastPositionById.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) lastPositionById.insert(idOf(items[i]), i);

    SearchIndex<T> index;
    index.entries_.reserve(lastPositionById.size());
    for (auto it = lastPositionById.cbegin(); it != lastPositionById.cend(); ++it) {
        const T& item = items[it.value()];
        const auto previous = previousIndex.entries_.constFind(it.key());
        if (previous != previousIndex.entries_.cend() && previous->item == item) {
            index.entries_.insert(it.key(), *previous);
        } else {
            index.entries_.insert(it.key(), {item, textOf(item)});
        }
    }
    return index;
}

template <typename T, typename IdOf, typename ToMap>
SearchIndex<T> updateSearchIndices(const QList<T>& items, const SearchIndex<T>& previousIndex, IdOf idOf, ToMap toMap) {
    return updateSearchIndicesByText(items, previousIndex, idOf,
                                     [&toMap](const T& item) { return searchTextOf(toMap(item)); });
}
