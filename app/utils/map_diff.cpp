/*
 * Compares two JSON objects by their top-level keys and renders the outcome as text. compareWith
 * sorts the keys into added, removed and modified; a change deep inside a nested object shows up
 * as the whole old and new value of its top-level key. toString prints the three parts through
 * plainText, which calls itself for nested lists and objects.
 */
#include "utils/map_diff.h"

#include <QStringList>

#include <stdexcept>

namespace {

// The plain text form of a value as the settings log shows it: texts without quotes,
// lists as [a, b], objects as {key: value}.
QString plainText(const Json& value) {
    if (value.is_string()) return fromStd(value.get<std::string>());
    if (value.is_array()) {
        QStringList items;
        for (const Json& item : value) items.append(plainText(item));
        return QStringLiteral("[%1]").arg(items.join(QStringLiteral(", ")));
    }
    if (value.is_object()) {
        QStringList entries;
        for (const auto& [key, item] : value.items()) {
            entries.append(fromStd(key) + QStringLiteral(": ") + plainText(item));
        }
        return QStringLiteral("{%1}").arg(entries.join(QStringLiteral(", ")));
    }
    // Numbers, booleans and null keep their JSON spelling.
    return fromStd(value.dump());
}

}  // namespace

QString MapDiff::toString() const {
    QStringList changes;
    for (const auto& [key, values] : modified) {
        changes.append(fromStd(key) + QStringLiteral(": MapEntry(") + plainText(values.first) +
                       QStringLiteral(": ") + plainText(values.second) + QStringLiteral(")"));
    }
    return QStringLiteral("Added: ") + plainText(added) + QStringLiteral("\nRemoved: ") + plainText(removed) +
           QStringLiteral("\nModified: {") + changes.join(QStringLiteral(", ")) + QStringLiteral("}");
}

MapDiff compareWith(const Json& oldMap, const Json& newMap) {
    // A JSON null is not an object either, so it throws rather than counting as empty.
    if (!oldMap.is_object() || !newMap.is_object()) {
        throw std::invalid_argument("compareWith takes two JSON objects");
    }
    MapDiff diff;
    for (const auto& [key, newValue] : newMap.items()) {
        // Presence decides, not the value: a key holding null in the old object is compared, not
        // reported as added.
        const auto old = oldMap.find(key);
        if (old == oldMap.end()) {
            diff.added[key] = newValue;
        } else if (*old != newValue) {
            diff.modified.emplace_back(key, std::make_pair(*old, newValue));
        }
    }
    // The first pass walks the new object and cannot see keys that have gone, hence this second
    // one.
    for (const auto& [key, oldValue] : oldMap.items()) {
        if (!newMap.contains(key)) diff.removed[key] = oldValue;
    }
    return diff;
}
