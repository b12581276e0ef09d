#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Mod;

// The game's enabled_mods.json: the ids of the enabled mods, each once, in the file's order.
struct EnabledMods {
    QStringList enabledMods;

    // The ids that some installed mod has, in their order.
    EnabledMods filterOutMissingMods(const QList<Mod>& mods) const;

    struct Changes {
        std::optional<QStringList> enabledMods = {};
    };
    EnabledMods copyWith(const Changes& changes) const;

    // {"enabledMods": [...]}; an id repeated in the file is kept once. Throws
    // RecordMappingException.
    static EnabledMods fromJson(const Json& json);

    // The same ids, in any order.
    bool operator==(const EnabledMods& other) const;
};

Json toJson(const EnabledMods& enabledMods);
