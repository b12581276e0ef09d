#pragma once

// The content of the category store file: every category and every mod's assignments.

#include "mod_tag_manager/category.h"
#include "mod_tag_manager/mod_category_assignment.h"
#include "utils/insertion_ordered_map.h"
#include "utils/json.h"

#include <QList>
#include <QString>

// What the category operations keep true (reading does not enforce it): ids are unique, a mod
// is a key only while it has assignments, a category occurs once per mod, at most one of a
// mod's assignments is primary. An assignment may name a category that no longer exists; it
// stays and is skipped wherever assignments are resolved to categories.
struct CategoryStore {
    // In stored order, which need not be the order of `sortOrder`.
    QList<Category> categories;
    // By mod id, each mod's assignments in the order they were made.
    InsertionOrderedMap<QList<ModCategoryAssignment>> modAssignments;

    // {"categories": [...], "modAssignments": {modId: [...]}}; either key may be absent.
    // Throws RecordMappingException when the value is no object, a list or map has the wrong
    // shape, or a record lacks a required key: then the whole file is backed up and reset.
    static CategoryStore fromJson(const Json& json);

    QString toString() const;
    bool operator==(const CategoryStore&) const = default;
};

Json toJson(const CategoryStore& store);
