#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// A map from text to value that keeps its keys in the order they were first put in (a
// replaced entry keeps its place), so stored files keep their order. Equal when both hold the
// same keys with equal values, in whatever order.
//
// Most maps hold a handful of entries (a mod record's sources, a mod's variants), and one is
// kept per mod: the values lie in a plain list, found by a linear search, and only a map of
// more than a few entries keeps a hash of positions beside them. A hash of the values
// themselves would reserve room for dozens of values in each of a thousand small maps.
template <class V>
class InsertionOrderedMap {
public:
    const V* find(const QString& key) const {
        const qsizetype at = indexOf(key);
        return at < 0 ? nullptr : &values_.at(at);
    }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    // A new key goes last; an existing key keeps its place.
    void insert(const QString& key, V value) {
        if (const qsizetype at = indexOf(key); at >= 0) {
            values_[at] = std::move(value);
            return;
        }
        keys_.append(key);
        values_.append(std::move(value));
        if (!positions_.isEmpty()) {
            positions_.insert(key, keys_.size() - 1);
        } else if (keys_.size() > linearSearchLimit) {
            indexPositions();
        }
    }
    bool remove(const QString& key) {
        const qsizetype at = indexOf(key);
        if (at < 0) return false;
        keys_.removeAt(at);
        values_.removeAt(at);
        positions_.clear();
        if (keys_.size() > linearSearchLimit) indexPositions();
        return true;
    }
    const QList<QString>& keys() const { return keys_; }
    const V& at(const QString& key) const { return values_.at(indexOf(key)); }
    qsizetype size() const { return keys_.size(); }
    bool isEmpty() const { return keys_.isEmpty(); }

    bool operator==(const InsertionOrderedMap& other) const {
        if (size() != other.size()) return false;
        for (qsizetype i = 0; i < keys_.size(); ++i) {
            const V* theirs = other.find(keys_.at(i));
            if (theirs == nullptr || !(*theirs == values_.at(i))) return false;
        }
        return true;
    }

private:
    static constexpr qsizetype linearSearchLimit = 8;

    qsizetype indexOf(const QString& key) const {
        if (!positions_.isEmpty()) return positions_.value(key, -1);
        return keys_.indexOf(key);
    }
    void indexPositions() {
        positions_.reserve(keys_.size());
        for (qsizetype i = 0; i < keys_.size(); ++i) positions_.insert(keys_.at(i), i);
    }

    QList<QString> keys_;
    QList<V> values_;
    // Each key's place in the lists, for a map of more than a few entries; empty otherwise.
    QHash<QString, qsizetype> positions_;
};
