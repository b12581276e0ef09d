#pragma once

// Where a page's filter groups live, and the form in which the settings keep one group's state.

#include "utils/json.h"

#include <QHash>
#include <QString>

struct FilterScope {
    // The page, such as "ships", and its pane or variant, such as "main".
    QString page;
    QString instance;

    // "<page>::<instance>::<group id>": the group's key in Settings.persistedFilterGroups.
    QString keyFor(const QString& groupId) const { return prefix() + groupId; }
    // The start every key of this scope shares; it ends with "::", so "main2" is not "main".
    QString prefix() const { return toString() + QStringLiteral("::"); }
    QString toString() const { return page + QStringLiteral("::") + instance; }

    bool operator==(const FilterScope&) const = default;
};

inline size_t qHash(const FilterScope& scope, size_t seed = 0) { return qHash(scope.toString(), seed); }

// One group's saved state: every write stores schema 2; entries of another schema are dropped
// when the settings load.
struct PersistedFilterGroup {
    static constexpr qint64 currentSchemaVersion = 2;

    qint64 schemaVersion = currentSchemaVersion;
    // The group's serialized state (FilterGroup::serialize).
    Json selections = Json::object();

    // Throws RecordMappingException when a member cannot be read.
    static PersistedFilterGroup fromJson(const Json& json);
    QString toString() const;

    bool operator==(const PersistedFilterGroup&) const = default;
};

Json toJson(const PersistedFilterGroup& group);

// Same members with equal values, whatever their order.
bool sameFilterSelections(const Json& a, const Json& b);
