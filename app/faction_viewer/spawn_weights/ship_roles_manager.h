#pragma once

// The default fleet role tables (data/world/factions/default_ship_roles.json) of the game core
// and the mods, deep-merged as the game merges them, with the source that set each weight.

#include "models/merge_source.h"
#include "starsector_json/merge/game_data_merge.h"
#include "utils/state/provider_container.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

// The entries of an object that read as numbers (numbers, or numeric texts with a trailing f,
// F, d or D), in order; other entries are dropped.
QList<QPair<QString, double>> shipRoleNumbers(const Json& object);

struct DefaultShipRole {
    QString role;
    // Variant id and weight, in the table's order ("fallback", "fallback2" and
    // "includeDefault" are no variants).
    QList<QPair<QString, double>> weights;
    // Variant id to the name of the source that set its weight last.
    QHash<QString, QString> attribution;
    // The first role named in a non-empty "fallback" object.
    std::optional<QString> fallback;

    bool operator==(const DefaultShipRole&) const = default;
};

struct MergedShipRoles {
    QList<DefaultShipRole> roles;  // in the merged file's key order
    // The source name to its role file, for the sources that have one that was read.
    QMap<QString, QString> files;

    const DefaultShipRole* find(const QString& role) const;
    bool operator==(const MergedShipRoles&) const = default;
};

MergedShipRoles buildMergedShipRoles(const DeepMergeResult& merged, QMap<QString, QString> files);

// Reads and merges the role files of `sources` (mods in load order, the game core last); a
// file that cannot be read or parsed is left out with a warning. Blocking: run it off the
// user-interface thread.
MergedShipRoles readMergedShipRoles(const QList<MergeSource>& sources, const QString& gameCoreFolder);

using SharedShipRoles = std::shared_ptr<const MergedShipRoles>;

// The merged tables of orderedSourcesProvider(flag); empty without a game core folder.
class MergedShipRolesProviderFamily final {
    Q_DISABLE_COPY_MOVE(MergedShipRolesProviderFamily)

public:
    MergedShipRolesProviderFamily();
    const AsyncProvider<SharedShipRoles>& operator()(bool onlyEnabledMods) const { return family_(onlyEnabledMods); }

private:
    ProviderFamily<bool, AsyncProvider<SharedShipRoles>> family_;
};

extern const MergedShipRolesProviderFamily mergedShipRolesProvider;
