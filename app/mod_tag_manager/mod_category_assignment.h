#pragma once

// One category of one mod, as the category store keeps it.

#include "utils/json.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// Who made an assignment. Everything Halyx itself assigns today is `user`; an `automatic`
// assignment read from the file passes through unchanged.
enum class CategoryAssignmentSource { user, automatic };

// "user" or "automatic".
QString categoryAssignmentSourceName(CategoryAssignmentSource source);
// The member named `name`; none for any other text.
std::optional<CategoryAssignmentSource> categoryAssignmentSourceNamed(const QString& name);

struct ModCategoryAssignment {
    QString categoryId;
    // The mod's primary category; at most one of a mod's assignments is.
    bool isPrimary = false;
    CategoryAssignmentSource source = CategoryAssignmentSource::user;

    // {"categoryId", "isPrimary", "source"}. A missing categoryId (or a value that is not an
    // object) throws RecordMappingException; a `source` that names no member reads as `user`
    // with a warning: one bad value never costs the player's whole file.
    static ModCategoryAssignment fromJson(const Json& json, const QString& modId = QString());

    QString toString() const;
    bool operator==(const ModCategoryAssignment&) const = default;
};

Json toJson(const ModCategoryAssignment& assignment);
size_t qHash(const ModCategoryAssignment& assignment, size_t seed = 0);
