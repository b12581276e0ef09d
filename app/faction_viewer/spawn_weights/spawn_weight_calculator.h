#pragma once

// How likely a faction is to field each ship variant per fleet role: the default role tables
// and the faction's own "shipRoles", "variantOverrides" and "hullFrequency", limited to the
// hulls and tags it knows, each weight attributed to the source that set it.

#include "faction_viewer/faction_manager.h"
#include "faction_viewer/spawn_weights/ship_roles_manager.h"
#include "ship_viewer/models/ship.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

enum class WeightOrigin { defaultShipRoles, factionFile };

struct SpawnWeightEntry {
    QString variantId;
    QString hullId;
    QString displayName;  // the ship's name, else the hull id
    std::optional<QString> hullSize;
    double weight = 0;
    std::optional<QString> attribution;
    WeightOrigin origin = WeightOrigin::defaultShipRoles;
    bool isPriority = false;

    bool operator==(const SpawnWeightEntry&) const = default;
};

struct RoleWeightResult {
    QList<SpawnWeightEntry> entries;  // heaviest first
    int skipped = 0;                  // variants without a known hull, hulls not in the ship list
};

struct FactionSpawnSummary {
    double total = 0;
    double unattributed = 0;
    QMap<QString, double> bySource;
    int skipped = 0;

    double vanillaWeight() const { return bySource.value(QStringLiteral("Vanilla"), 0.0); }
    // None when there is no weight, or none of it is attributed.
    std::optional<double> vanillaShare() const;
    // The sources other than the game core, heaviest first.
    QList<QPair<QString, double>> topMods() const;

    bool operator==(const FactionSpawnSummary&) const = default;
};

struct FactionSpawnWeights {
    QList<QPair<QString, QList<SpawnWeightEntry>>> byRole;  // in role order
    FactionSpawnSummary summary;
    QHash<QString, std::optional<QString>> fallbacks;

    const QList<SpawnWeightEntry>* role(const QString& name) const;

    bool operator==(const FactionSpawnWeights&) const = default;
};

using ShipsByHullId = QHash<QString, Ship>;

// What the weights are computed from. Each default role's variants are looked up once, when
// the context is made, so a faction's pass over them does no table look-ups for them.
class SpawnWeightContext {
public:
    SpawnWeightContext(SharedShipRoles roles, QHash<QString, QString> variantHullIds,
                       std::shared_ptr<const ShipsByHullId> shipsByHullId);

    struct ResolvedDefault {
        QString variantId;
        double weight = 0;
        std::optional<QString> attribution;
        // Null when the variant has no hull or the hull no ship.
        const QString* hullId = nullptr;
        const Ship* ship = nullptr;
        // The hull's number (below), -1 without a ship; the attribution's, -1 without one.
        int hull = -1;
        int source = -1;
    };

    const MergedShipRoles& roles() const { return *roles_; }
    const QHash<QString, QString>& variantHullIds() const { return variantHullIds_; }
    const ShipsByHullId& shipsByHullId() const { return *ships_; }
    // The default candidates of a role, resolved; null when the tables have no such role.
    const QList<ResolvedDefault>* defaults(const QString& role) const;

    // Every ship's hull and every ship tag gets a number, so a faction's pass over thousands of
    // candidates looks them up in arrays rather than by text.
    int hullCount() const { return int(hullShips_.size()); }
    int hullNumber(const QString& hullId) const { return hullNumbers_.value(hullId, -1); }
    const Ship& hullShip(int hull) const { return *hullShips_[size_t(hull)]; }
    const QString& hullIdOf(int hull) const { return *hullIds_[size_t(hull)]; }
    const QList<int>& hullTags(int hull) const { return hullTags_[size_t(hull)]; }
    int tagCount() const { return int(tagNumbers_.size()); }
    int tagNumber(const QString& tag) const { return tagNumbers_.value(tag, -1); }
    const QStringList& sourceNames() const { return sourceNames_; }
    int sourceNumber(const QString& name) const { return sourceNumbers_.value(name, -1); }

private:
    SharedShipRoles roles_;
    QHash<QString, QString> variantHullIds_;
    std::shared_ptr<const ShipsByHullId> ships_;
    QHash<QString, QList<ResolvedDefault>> defaults_;
    QHash<QString, int> hullNumbers_;
    std::vector<const Ship*> hullShips_;
    std::vector<const QString*> hullIds_;
    std::vector<QList<int>> hullTags_;
    QHash<QString, int> tagNumbers_;
    QStringList sourceNames_;
    QHash<QString, int> sourceNumbers_;
};

// The 11 warship roles, combat, carrier and phase, small to capital.
const QStringList& warshipRoles();

RoleWeightResult computeRoleWeights(const SpawnWeightContext& context, const Faction& faction, const QString& role);
FactionSpawnSummary summarizeFactionSpawns(const Faction& faction, const SpawnWeightContext& context);
// Every role of the tables, then the faction's own roles.
FactionSpawnWeights factionSpawnWeights(const SpawnWeightContext& context, const Faction& faction);

// ---- Providers (families keyed by the only-enabled-mods flag) -------------------------------

// By hull id, over the ship list of the user's only-enabled-mods setting; null while it has
// no value. A later ship with the same id replaces an earlier one.
extern const Provider<std::shared_ptr<const ShipsByHullId>> shipsByHullIdProvider;

using SharedSpawnContext = std::shared_ptr<const SpawnWeightContext>;
using SpawnSummaries = std::shared_ptr<const QHash<QString, FactionSpawnSummary>>;

class SpawnWeightProviders final {
    Q_DISABLE_COPY_MOVE(SpawnWeightProviders)

public:
    SpawnWeightProviders();
    // Null while the roles, the ships or the variant table are missing.
    const Provider<SharedSpawnContext>& context(bool onlyEnabledMods) const { return context_(onlyEnabledMods); }
    const Provider<bool>& ready(bool onlyEnabledMods) const { return ready_(onlyEnabledMods); }
    // Faction merge key to its summary; empty without a context. Worked out off the UI thread
    // (a thousand factions take a good part of a second): null until the first result, then
    // the latest one while the next is worked out.
    const Provider<SpawnSummaries>& summaries(bool onlyEnabledMods) const { return summaries_(onlyEnabledMods); }
    const Provider<std::shared_ptr<const FactionSpawnWeights>>& weights(const QString& mergeKey,
                                                                        bool onlyEnabledMods) const {
        return weights_({mergeKey, onlyEnabledMods});
    }

private:
    ProviderFamily<bool, Provider<SharedSpawnContext>> context_;
    ProviderFamily<bool, Provider<bool>> ready_;
    ProviderFamily<bool, AsyncProvider<SpawnSummaries>> computedSummaries_;
    ProviderFamily<bool, Provider<SpawnSummaries>> summaries_;
    ProviderFamily<std::pair<QString, bool>, Provider<std::shared_ptr<const FactionSpawnWeights>>> weights_;
};

extern const SpawnWeightProviders spawnWeightProviders;

// The summaries of every faction of `factions`.
QHash<QString, FactionSpawnSummary> summarizeAllFactions(const QList<Faction>& factions,
                                                         const SpawnWeightContext& context);

// The names the rest of the program asks for.
inline const Provider<bool>& spawnWeightsReadyProvider(bool onlyEnabledMods) {
    return spawnWeightProviders.ready(onlyEnabledMods);
}
inline const Provider<SpawnSummaries>& factionSpawnSummariesProvider(bool onlyEnabledMods) {
    return spawnWeightProviders.summaries(onlyEnabledMods);
}
inline const Provider<std::shared_ptr<const FactionSpawnWeights>>& factionSpawnWeightsProvider(const QString& mergeKey,
                                                                                               bool onlyEnabledMods) {
    return spawnWeightProviders.weights(mergeKey, onlyEnabledMods);
}
