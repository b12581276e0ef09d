#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"

#include "halyx/settings/app_settings_notifier.h"
#include "ship_viewer/ship_manager.h"

#include <QSet>

#include <algorithm>

std::optional<double> FactionSpawnSummary::vanillaShare() const {
    if (total <= 0 || unattributed >= total) return std::nullopt;
    return vanillaWeight() / total;
}

QList<QPair<QString, double>> FactionSpawnSummary::topMods() const {
    QList<QPair<QString, double>> mods;
    for (auto it = bySource.cbegin(); it != bySource.cend(); ++it) {
        if (it.key() != QLatin1String("Vanilla")) mods.append({it.key(), it.value()});
    }
    std::stable_sort(mods.begin(), mods.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return mods;
}

const QList<SpawnWeightEntry>* FactionSpawnWeights::role(const QString& name) const {
    for (const auto& [role, entries] : byRole) {
        if (role == name) return &entries;
    }
    return nullptr;
}

SpawnWeightContext::SpawnWeightContext(SharedShipRoles roles, QHash<QString, QString> variantHullIds,
                                       std::shared_ptr<const ShipsByHullId> shipsByHullId)
    : roles_(std::move(roles)), variantHullIds_(std::move(variantHullIds)), ships_(std::move(shipsByHullId)) {
    if (!roles_) roles_ = std::make_shared<const MergedShipRoles>();
    if (!ships_) ships_ = std::make_shared<const ShipsByHullId>();
    for (const DefaultShipRole& role : roles_->roles) {
        QList<ResolvedDefault>& resolved = defaults_[role.role];
        resolved.reserve(role.weights.size());
        for (const auto& [variant, weight] : role.weights) {
            ResolvedDefault entry;
            entry.variantId = variant;
            entry.weight = weight;
            const auto attribution = role.attribution.constFind(variant);
            if (attribution != role.attribution.constEnd()) entry.attribution = *attribution;
            const auto hull = variantHullIds_.constFind(variant);
            if (hull != variantHullIds_.constEnd()) {
                entry.hullId = &*hull;
                const auto ship = ships_->constFind(*hull);
                if (ship != ships_->constEnd()) entry.ship = &*ship;
            }
            resolved.append(std::move(entry));
        }
    }
}

const QList<SpawnWeightContext::ResolvedDefault>* SpawnWeightContext::defaults(const QString& role) const {
    const auto found = defaults_.constFind(role);
    return found == defaults_.constEnd() ? nullptr : &*found;
}

const QStringList& warshipRoles() {
    static const QStringList roles{
        QStringLiteral("combatSmall"),   QStringLiteral("combatMedium"), QStringLiteral("combatLarge"),
        QStringLiteral("combatCapital"), QStringLiteral("carrierSmall"), QStringLiteral("carrierMedium"),
        QStringLiteral("carrierLarge"),  QStringLiteral("phaseSmall"),   QStringLiteral("phaseMedium"),
        QStringLiteral("phaseLarge"),    QStringLiteral("phaseCapital")};
    return roles;
}

namespace {

// What a faction brings to every role, gathered once per faction.
struct PreparedFaction {
    QSet<QString> knownHulls;
    QSet<QString> knownTags;
    QSet<QString> priorityHulls;
    QSet<QString> priorityTags;
    QHash<QString, double> overrides;
    QHash<QString, QString> overrideAttributions;
    QSet<QString> overriddenHulls;
    QHash<QString, double> hullMultipliers;
    QHash<QString, double> tagMultipliers;

    PreparedFaction(const Faction& faction, const SpawnWeightContext& context) {
        knownHulls = QSet<QString>(faction.knownShipIds.cbegin(), faction.knownShipIds.cend());
        knownTags = QSet<QString>(faction.knownShipTags.cbegin(), faction.knownShipTags.cend());
        priorityHulls = QSet<QString>(faction.priorityShipIds.cbegin(), faction.priorityShipIds.cend());
        priorityTags = QSet<QString>(faction.priorityShipTags.cbegin(), faction.priorityShipTags.cend());
        if (faction.variantOverrides) {
            for (const auto& [variant, weight] : shipRoleNumbers(*faction.variantOverrides)) {
                overrides.insert(variant, weight);
                const auto hull = context.variantHullIds().constFind(variant);
                if (hull != context.variantHullIds().constEnd()) overriddenHulls.insert(*hull);
            }
        }
        overrideAttributions = faction.itemAttributions.value(QStringLiteral("variantOverrides"));
        if (faction.hullFrequency && faction.hullFrequency->is_object()) {
            const auto hulls = faction.hullFrequency->find("hulls");
            if (hulls != faction.hullFrequency->end()) {
                for (const auto& [hull, multiplier] : shipRoleNumbers(*hulls)) hullMultipliers.insert(hull, multiplier);
            }
            const auto tags = faction.hullFrequency->find("tags");
            if (tags != faction.hullFrequency->end()) {
                for (const auto& [tag, multiplier] : shipRoleNumbers(*tags)) tagMultipliers.insert(tag, multiplier);
            }
        }
    }
};

struct Candidate {
    QString variantId;
    double weight = 0;
    std::optional<QString> attribution;
    WeightOrigin origin = WeightOrigin::defaultShipRoles;
    const QString* hullId = nullptr;
    const Ship* ship = nullptr;
};

QList<Candidate> candidatesOf(const SpawnWeightContext& context, const Faction& faction, const QString& role) {
    QList<Candidate> defaults;
    if (const auto* resolved = context.defaults(role)) {
        defaults.reserve(resolved->size());
        for (const auto& entry : *resolved) {
            defaults.append({entry.variantId, entry.weight, entry.attribution, WeightOrigin::defaultShipRoles,
                             entry.hullId, entry.ship});
        }
    }
    if (!faction.shipRoles || !faction.shipRoles->is_object()) return defaults;
    const auto roleObject = faction.shipRoles->find(toStd(role));
    if (roleObject == faction.shipRoles->end() || !roleObject->is_object()) return defaults;

    QList<Candidate> candidates;
    QHash<QString, qsizetype> places;
    const auto include = roleObject->find("includeDefault");
    // Only the boolean true: the text "true" includes nothing.
    if (include != roleObject->end() && include->is_boolean() && include->get<bool>()) {
        for (Candidate& candidate : defaults) {
            places.insert(candidate.variantId, candidates.size());
            candidates.append(std::move(candidate));
        }
    }
    const QHash<QString, QString> attributions = faction.itemAttributions.value(QStringLiteral("shipRoles.") + role);
    for (const auto& [variant, weight] : shipRoleNumbers(*roleObject)) {
        if (variant == QLatin1String("includeDefault") || variant == QLatin1String("fallback") ||
            variant == QLatin1String("fallback2")) {
            continue;
        }
        Candidate candidate;
        candidate.variantId = variant;
        candidate.weight = weight;
        const auto attribution = attributions.constFind(variant);
        if (attribution != attributions.constEnd()) candidate.attribution = *attribution;
        candidate.origin = WeightOrigin::factionFile;
        const auto hull = context.variantHullIds().constFind(variant);
        if (hull != context.variantHullIds().constEnd()) {
            candidate.hullId = &*hull;
            const auto ship = context.shipsByHullId().constFind(*hull);
            if (ship != context.shipsByHullId().constEnd()) candidate.ship = &*ship;
        }
        const auto place = places.constFind(variant);
        if (place != places.constEnd()) {
            candidates[*place] = std::move(candidate);
        } else {
            places.insert(variant, candidates.size());
            candidates.append(std::move(candidate));
        }
    }
    return candidates;
}

RoleWeightResult weighRole(const SpawnWeightContext& context, const Faction& faction, const PreparedFaction& prepared,
                           const QString& role) {
    RoleWeightResult result;
    const QList<Candidate> candidates = candidatesOf(context, faction, role);
    for (const Candidate& candidate : candidates) {
        if (!candidate.hullId || !candidate.ship) {
            ++result.skipped;
            continue;
        }
        const QString& hull = *candidate.hullId;
        const QStringList* tags = candidate.ship->tags ? candidate.ship->tags.get() : nullptr;
        bool known = prepared.knownHulls.contains(hull);
        if (!known && tags) {
            known = std::any_of(tags->cbegin(), tags->cend(),
                                [&](const QString& tag) { return prepared.knownTags.contains(tag); });
        }
        if (!known) continue;
        double weight = candidate.weight;
        std::optional<QString> attribution = candidate.attribution;
        WeightOrigin origin = candidate.origin;
        if (prepared.overriddenHulls.contains(hull)) {
            const auto override = prepared.overrides.constFind(candidate.variantId);
            if (override == prepared.overrides.constEnd()) continue;
            weight = *override;
            const auto overrideSource = prepared.overrideAttributions.constFind(candidate.variantId);
            if (overrideSource != prepared.overrideAttributions.constEnd()) attribution = *overrideSource;
            origin = WeightOrigin::factionFile;
        }
        double multiplier = prepared.hullMultipliers.value(hull, 1.0);
        bool priority = prepared.priorityHulls.contains(hull);
        if (tags) {
            for (const QString& tag : *tags) {
                const auto tagMultiplier = prepared.tagMultipliers.constFind(tag);
                if (tagMultiplier != prepared.tagMultipliers.constEnd()) multiplier *= *tagMultiplier;
                priority = priority || prepared.priorityTags.contains(tag);
            }
        }
        weight *= multiplier;
        if (weight <= 0) continue;
        SpawnWeightEntry entry;
        entry.variantId = candidate.variantId;
        entry.hullId = hull;
        entry.displayName = candidate.ship->name.value_or(hull);
        entry.hullSize = candidate.ship->hullSize;
        entry.weight = weight;
        entry.attribution = std::move(attribution);
        entry.origin = origin;
        entry.isPriority = priority;
        result.entries.append(std::move(entry));
    }
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const SpawnWeightEntry& a, const SpawnWeightEntry& b) { return a.weight > b.weight; });
    return result;
}

FactionSpawnSummary summarize(const SpawnWeightContext& context, const Faction& faction,
                              const PreparedFaction& prepared) {
    FactionSpawnSummary summary;
    for (const QString& role : warshipRoles()) {
        const RoleWeightResult result = weighRole(context, faction, prepared, role);
        summary.skipped += result.skipped;
        for (const SpawnWeightEntry& entry : result.entries) {
            summary.total += entry.weight;
            if (entry.attribution) {
                summary.bySource[*entry.attribution] += entry.weight;
            } else {
                summary.unattributed += entry.weight;
            }
        }
    }
    return summary;
}

}  // namespace

RoleWeightResult computeRoleWeights(const SpawnWeightContext& context, const Faction& faction, const QString& role) {
    return weighRole(context, faction, PreparedFaction(faction, context), role);
}

FactionSpawnSummary summarizeFactionSpawns(const Faction& faction, const SpawnWeightContext& context) {
    return summarize(context, faction, PreparedFaction(faction, context));
}

FactionSpawnWeights factionSpawnWeights(const SpawnWeightContext& context, const Faction& faction) {
    const PreparedFaction prepared(faction, context);
    FactionSpawnWeights weights;
    QStringList roles;
    for (const DefaultShipRole& role : context.roles().roles) roles.append(role.role);
    if (faction.shipRoles && faction.shipRoles->is_object()) {
        for (const auto& [key, value] : faction.shipRoles->items()) {
            const QString role = fromStd(key);
            if (!roles.contains(role)) roles.append(role);
        }
    }
    for (const QString& role : roles) {
        weights.byRole.append({role, weighRole(context, faction, prepared, role).entries});
        const DefaultShipRole* defaults = context.roles().find(role);
        weights.fallbacks.insert(role, defaults ? defaults->fallback : std::nullopt);
    }
    weights.summary = summarize(context, faction, prepared);
    return weights;
}

QHash<QString, FactionSpawnSummary> summarizeAllFactions(const QList<Faction>& factions,
                                                         const SpawnWeightContext& context) {
    QHash<QString, FactionSpawnSummary> summaries;
    summaries.reserve(factions.size());
    for (const Faction& faction : factions)
        summaries.insert(faction.mergeKey, summarizeFactionSpawns(faction, context));
    return summaries;
}

const Provider<std::shared_ptr<const ShipsByHullId>> shipsByHullIdProvider(
    QStringLiteral("shipsByHullIdProvider"), [](Ref& ref) -> std::shared_ptr<const ShipsByHullId> {
        const bool onlyEnabled = ref.watch(onlyEnabledModsProvider);
        const auto& value = ref.watch(shipListNotifierProvider(onlyEnabled));
        const ShipList* list = value.valueOrNull();
        if (!list || !*list) return nullptr;
        auto byHull = std::make_shared<ShipsByHullId>();
        byHull->reserve((*list)->size());
        for (const Ship& ship : **list) byHull->insert(ship.id, ship);
        return byHull;
    });

SpawnWeightProviders::SpawnWeightProviders()
    : context_([](const bool& onlyEnabledMods) {
          return std::make_unique<Provider<SharedSpawnContext>>(
              QStringLiteral("_spawnWeightContextProvider"), [onlyEnabledMods](Ref& ref) -> SharedSpawnContext {
                  const auto& roles = ref.watch(mergedShipRolesProvider(onlyEnabledMods));
                  const auto ships = ref.watch(shipsByHullIdProvider);
                  const VariantHullIds& hullIds = ref.watch(variantHullIdMapProvider);
                  const SharedShipRoles* merged = roles.valueOrNull();
                  if (!merged || !ships || hullIds.isEmpty()) return nullptr;
                  return std::make_shared<const SpawnWeightContext>(*merged, hullIds, ships);
              });
      }),
      ready_([this](const bool& onlyEnabledMods) {
          return std::make_unique<Provider<bool>>(
              QStringLiteral("spawnWeightsReadyProvider"),
              [this, onlyEnabledMods](Ref& ref) { return ref.watch(context(onlyEnabledMods)) != nullptr; });
      }),
      summaries_([this](const bool& onlyEnabledMods) {
          return std::make_unique<Provider<SpawnSummaries>>(
              QStringLiteral("factionSpawnSummariesProvider"), [this, onlyEnabledMods](Ref& ref) -> SpawnSummaries {
                  const SharedSpawnContext spawnContext = ref.watch(context(onlyEnabledMods));
                  const FactionList factions = ref.watch(mergedFactionListProvider(onlyEnabledMods));
                  if (!spawnContext || !factions) return std::make_shared<const QHash<QString, FactionSpawnSummary>>();
                  return std::make_shared<const QHash<QString, FactionSpawnSummary>>(
                      summarizeAllFactions(*factions, *spawnContext));
              });
      }),
      weights_([this](const std::pair<QString, bool>& key) {
          return std::make_unique<Provider<std::shared_ptr<const FactionSpawnWeights>>>(
              QStringLiteral("factionSpawnWeightsProvider"),
              [this, key](Ref& ref) -> std::shared_ptr<const FactionSpawnWeights> {
                  const SharedSpawnContext spawnContext = ref.watch(context(key.second));
                  if (!spawnContext) return std::make_shared<const FactionSpawnWeights>();
                  const FactionList factions = ref.watch(mergedFactionListProvider(key.second));
                  Faction placeholder;
                  placeholder.mergeKey = key.first;
                  placeholder.id = key.first;
                  const Faction* faction = &placeholder;
                  if (factions) {
                      for (const Faction& candidate : *factions) {
                          if (candidate.mergeKey == key.first) faction = &candidate;
                      }
                  }
                  return std::make_shared<const FactionSpawnWeights>(factionSpawnWeights(*spawnContext, *faction));
              });
      }) {}

const SpawnWeightProviders spawnWeightProviders;
