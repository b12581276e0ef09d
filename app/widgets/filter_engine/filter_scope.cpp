/*
 * Maps a group's saved state to and from JSON and to text through one shared field list, so the
 * three forms can't name different members. It also compares two states.
 */
#include "widgets/filter_engine/filter_scope.h"

#include "utils/json/record_mapping.h"

namespace {

struct PersistedFilterGroupFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("schemaVersion", &PersistedFilterGroup::schemaVersion, IntCodec{});
        visit("selections", &PersistedFilterGroup::selections, ObjectCodec{});
    }
};

}  // namespace

PersistedFilterGroup PersistedFilterGroup::fromJson(const Json& json) {
    PersistedFilterGroup group;
    readFields<PersistedFilterGroupFields>(JsonRecordReader(json, "PersistedFilterGroup"), group);
    return group;
}

QString PersistedFilterGroup::toString() const { return fieldsText<PersistedFilterGroupFields>(*this); }

Json toJson(const PersistedFilterGroup& group) { return writeFields<PersistedFilterGroupFields>(group); }

// Only objects are compared member by member; arrays go to ==, so [1,2] and [2,1] differ.
bool sameFilterSelections(const Json& a, const Json& b) {
    if (!a.is_object() || !b.is_object()) return a == b;
    // Equal sizes make the one-way key check below enough.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
        const auto found = b.find(key);
        if (found == b.end() || !sameFilterSelections(value, *found)) return false;
    }
    return true;
}
