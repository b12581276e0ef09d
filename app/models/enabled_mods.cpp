/*
 * Reads, writes, copies and compares the list of enabled mod ids, dropping repeats when ids come
 * in through fromJson or copyWith.
 */
#include "models/enabled_mods.h"

#include "models/mod.h"
#include "utils/json/record_mapping.h"

#include <QSet>

namespace {

QStringList withoutRepeats(const QStringList& ids) {
    QStringList unique;
    unique.reserve(ids.size());
    // The set only answers whether an id was seen; the list keeps the order, so b, a, b becomes b,
    // a.
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        unique.append(id);
    }
    return unique;
}

struct EnabledModsFields {
    template <class E = EnabledMods, class Visit>
    static void forEach(Visit&& visit) {
        // This one field list serves reading, writing and copyWith alike, so the three cannot
        // drift apart.
        visit("enabledMods", &E::enabledMods, Required<AnyTextListCodec>{});
    }
};

}  // namespace

EnabledMods EnabledMods::filterOutMissingMods(const QList<Mod>& mods) const {
    // Collecting the installed ids first saves a walk over all mods for each enabled id.
    QSet<QString> installed;
    for (const Mod& mod : mods) installed.insert(mod.id());
    EnabledMods filtered;
    for (const QString& id : enabledMods) {
        if (installed.contains(id)) filtered.enabledMods.append(id);
    }
    return filtered;
}

EnabledMods EnabledMods::copyWith(const Changes& changes) const {
    EnabledMods copy = copyWithFields<EnabledModsFields>(*this, changes);
    // Only a newly given list needs the check for repeats.
    if (changes.enabledMods) copy.enabledMods = withoutRepeats(copy.enabledMods);
    return copy;
}

EnabledMods EnabledMods::fromJson(const Json& json) {
    EnabledMods enabled;
    readFields<EnabledModsFields>(JsonRecordReader(json, "enabled mods"), enabled);
    enabled.enabledMods = withoutRepeats(enabled.enabledMods);
    return enabled;
}

bool EnabledMods::operator==(const EnabledMods& other) const {
    // Compared as sets, so repeats do not count either: a, a, b equals b, a.
    return QSet<QString>(enabledMods.cbegin(), enabledMods.cend()) ==
           QSet<QString>(other.enabledMods.cbegin(), other.enabledMods.cend());
}

Json toJson(const EnabledMods& enabledMods) { return writeFields<EnabledModsFields>(enabledMods); }
