#pragma once

#include "utils/json.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

// What changed between an old and a new JSON object. Each part keeps its keys in the
// order they were found.
struct MapDiff {
    // Keys only in the new object, with their new values.
    Json added = Json::object();
    // Keys only in the old object, with their old values.
    Json removed = Json::object();
    // Keys in both whose values differ: key -> (old value, new value).
    std::vector<std::pair<std::string, std::pair<Json, Json>>> modified;

    bool isEmpty() const { return added.empty() && removed.empty() && modified.empty(); }

    // "Added: {k: v, ...}\nRemoved: {...}\nModified: {k: MapEntry(old: new), ...}".
    QString toString() const;

    bool operator==(const MapDiff&) const = default;
};

// The difference from `oldMap` to `newMap`; values are compared deeply, so lists and
// nested objects with the same content are equal. Both must be JSON objects
// (std::invalid_argument otherwise).
MapDiff compareWith(const Json& oldMap, const Json& newMap);
