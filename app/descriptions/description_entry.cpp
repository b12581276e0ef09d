/*
 * Builds and searches the index over the sources' description rows. The constructor takes over the
 * row lists and fills a hash whose keys are views into those rows and whose values point at them,
 * so the lists must live, unmodified, as long as the index. Lookups copy the texts out.
 */
#include "descriptions/description_entry.h"

DescriptionMap::DescriptionMap() : data_(std::make_shared<const Data>()) {}

DescriptionMap::DescriptionMap(std::vector<QList<DescriptionRow>> sources) {
    auto data = std::make_shared<Data>();
    data->sources = std::move(sources);
    qsizetype total = 0;
    for (const QList<DescriptionRow>& rows : data->sources) total += rows.size();
    data->index.reserve(total);
    // From the last source to the first, each overwriting: the first source's row stays, at one
    // lookup per row.
    for (auto rows = data->sources.crbegin(); rows != data->sources.crend(); ++rows) {
        // On a repeated pair `QHash::insert` replaces the value but keeps the old key, so a key
        // may view a later source's row.
        for (const DescriptionRow& row : *rows) data->index.insert(ViewKey(row.id, row.type), &row);
    }
    data_ = std::move(data);
}

std::optional<DescriptionEntry> DescriptionMap::find(const QString& id, const QString& type) const {
    const auto found = data_->index.constFind(ViewKey(id, type));
    if (found == data_->index.constEnd()) return std::nullopt;
    return entryOf(**found);
}

void DescriptionMap::forEach(
    const std::function<void(const QString& id, const QString& type, const DescriptionEntry&)>& visit) const {
    for (auto it = data_->index.constBegin(); it != data_->index.constEnd(); ++it) {
        visit((*it)->id, (*it)->type, entryOf(**it));
    }
}
