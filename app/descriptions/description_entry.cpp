#include "descriptions/description_entry.h"

std::optional<DescriptionEntry> DescriptionMap::find(const QString& id, const QString& type) const {
    const auto found = entries_->constFind(DescriptionKey(id, type));
    if (found == entries_->constEnd()) return std::nullopt;
    return *found;
}
