#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// A map from text to value that keeps its keys in the order they were first put in (a
// replaced entry keeps its place), so stored files keep their order. Equal when both hold the
// same keys with equal values, in whatever order.
template <class V>
class InsertionOrderedMap {
public:
    const V* find(const QString& key) const {
        const auto found = values_.constFind(key);
        return found == values_.cend() ? nullptr : &found.value();
    }
    bool contains(const QString& key) const { return values_.contains(key); }
    // A new key goes last; an existing key keeps its place.
    void insert(const QString& key, V value) {
        if (!values_.contains(key)) keys_.append(key);
        values_.insert(key, std::move(value));
    }
    bool remove(const QString& key) {
        if (!values_.remove(key)) return false;
        keys_.removeOne(key);
        return true;
    }
    const QList<QString>& keys() const { return keys_; }
    const V& at(const QString& key) const { return values_.find(key).value(); }
    qsizetype size() const { return keys_.size(); }
    bool isEmpty() const { return keys_.isEmpty(); }

    bool operator==(const InsertionOrderedMap& other) const { return values_ == other.values_; }

private:
    QList<QString> keys_;
    QHash<QString, V> values_;
};
