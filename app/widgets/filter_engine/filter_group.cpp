/*
 * Holds chip entries in a list that keeps their order, beside a hash from value to list position
 * that spares lookups a scan; every change here updates both together.
 */
#include "widgets/filter_engine/filter_group.h"

void ChipSelections::set(const QString& value, ChipState state) {
    const auto found = index_.constFind(value);
    if (found != index_.cend()) {
        entries_[*found].second = state;
        return;
    }
    index_.insert(value, entries_.size());
    entries_.append({value, state});
}

void ChipSelections::remove(const QString& value) {
    const auto found = index_.constFind(value);
    if (found == index_.cend()) return;
    // Copied out first, since removing the value from the index invalidates the iterator.
    const qsizetype at = *found;
    entries_.removeAt(at);
    index_.remove(value);
    // Entries behind the gap moved down by one: removing b from a, b, c puts c at 1, not 2.
    for (qsizetype i = at; i < entries_.size(); ++i) index_[entries_[i].first] = i;
}

QStringList ChipSelections::valuesIn(bool state) const {
    QStringList values;
    for (const Entry& entry : entries_) {
        if (entry.second == state) values.append(entry.first);
    }
    return values;
}

Json ChipSelections::toJson() const {
    Json json = Json::object();
    for (const auto& [value, state] : entries_) json[toStd(value)] = state ? Json(*state) : Json(nullptr);
    return json;
}

ChipSelections ChipSelections::fromJson(const Json& json) {
    ChipSelections selections;
    if (!json.is_object()) return selections;
    for (const auto& [key, value] : json.items()) {
        // The group's logic mode shares this object with the chips and must not become one.
        if (key == "_logic") continue;
        if (value.is_boolean()) {
            selections.set(fromStd(key), value.get<bool>());
        } else if (value.is_null()) {
            selections.set(fromStd(key), std::nullopt);
        }
    }
    return selections;
}

Json filterNumberToJson(double value) {
    // Below this bound a double holds whole numbers exactly: 5.0 becomes 5, 2.5 stays.
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 9.0e15) return qint64(value);
    return value;
}
