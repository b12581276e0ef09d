#pragma once

// One merged row of the sources' data/strings/descriptions.csv, looked up by the pair of its
// trimmed id and type ("SHIP", "SHIP_SYSTEM", "HULL_MOD", "WEAPON", …), compared exactly.

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

struct DescriptionEntry {
    QString id;
    std::optional<QString> text1;
    std::optional<QString> text2;
    std::optional<QString> text3;

    bool operator==(const DescriptionEntry&) const = default;
};

// (id, type), both trimmed; case counts.
using DescriptionKey = std::pair<QString, QString>;

// One published map of a build. Replaced as a whole, never changed: two values are the same
// map only when they are the same object.
class DescriptionMap {
public:
    using Entries = QHash<DescriptionKey, DescriptionEntry>;

    DescriptionMap() : entries_(std::make_shared<const Entries>()) {}
    explicit DescriptionMap(Entries entries) : entries_(std::make_shared<const Entries>(std::move(entries))) {}

    const Entries& entries() const { return *entries_; }
    qsizetype size() const { return entries_->size(); }
    std::optional<DescriptionEntry> find(const QString& id, const QString& type) const;

    bool operator==(const DescriptionMap& other) const { return entries_ == other.entries_; }

private:
    std::shared_ptr<const Entries> entries_;
};
