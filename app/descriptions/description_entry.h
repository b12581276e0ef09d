#pragma once

// One merged row of the sources' data/strings/descriptions.csv, looked up by the pair of its
// trimmed id and type ("SHIP", "SHIP_SYSTEM", "HULL_MOD", "WEAPON", …), compared exactly.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct DescriptionEntry {
    QString id;
    std::optional<QString> text1;
    std::optional<QString> text2;
    std::optional<QString> text3;

    bool operator==(const DescriptionEntry&) const = default;
};

// (id, type), both trimmed; case counts.
using DescriptionKey = std::pair<QString, QString>;

// One row of a source: "id" and "type" non-empty and trimmed, the texts the typed cells' text
// forms (none for a blank cell). "text4" is read into the merge but no entry keeps it.
struct DescriptionRow {
    QString id;
    QString type;
    std::optional<QString> text1;
    std::optional<QString> text2;
    std::optional<QString> text3;
    std::optional<QString> text4;

    bool operator==(const DescriptionRow&) const = default;
};

// One published map of a build. Replaced as a whole, never changed: two values are the same
// map only when they are the same object. It indexes the sources' rows in place rather than
// copying them, since a build publishes a new map after every few sources.
class DescriptionMap {
public:
    DescriptionMap();
    // `sources` in merge order, each without repeated pairs: the first one holding a pair wins.
    explicit DescriptionMap(std::vector<QList<DescriptionRow>> sources);

    qsizetype size() const { return data_->index.size(); }
    std::optional<DescriptionEntry> find(const QString& id, const QString& type) const;
    // Every entry with its key, in no particular order.
    void forEach(
        const std::function<void(const QString& id, const QString& type, const DescriptionEntry&)>& visit) const;

    bool operator==(const DescriptionMap& other) const { return data_ == other.data_; }

private:
    using ViewKey = std::pair<QStringView, QStringView>;
    struct Data {
        // Kept unchanged: the index points into their rows.
        std::vector<QList<DescriptionRow>> sources;
        QHash<ViewKey, const DescriptionRow*> index;
    };
    static DescriptionEntry entryOf(const DescriptionRow& row) { return {row.id, row.text1, row.text2, row.text3}; }

    std::shared_ptr<const Data> data_;
};
