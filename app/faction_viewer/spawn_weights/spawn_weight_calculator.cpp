/*
 * Works out how heavily each ship variant weighs in a faction's fleet roles and which source is
 * behind that weight. SpawnWeightContext numbers the hulls, tags and sources once for all
 * factions; PreparedFaction then turns one faction's lists into arrays indexed by those numbers.
 * For each role, candidatesOf collects the variants and weighCandidates filters and scales them,
 * passing what remains to a callback that either builds sorted entries or adds up totals. The
 * providers at the end rebuild the context when its inputs change and run the summary of all
 * factions on the background pool.
 */
#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"

#include "halyx/settings/app_settings_notifier.h"
#include "ship_viewer/ship_manager.h"
#include "utils/background_pool.h"

#include <QSet>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>

// Empty when nothing was weighed or no weight has a known source. Unattributed weight stays in the
// denominator: a vanilla weight of 3 in a total of 10 with 4 unattributed is a share of 0.3, not
// 0.5.
std::optional<double> FactionSpawnSummary::vanillaShare() const {
    if (total <= 0 || unattributed >= total) return std::nullopt;
    return vanillaWeight() / total;
}

// Heaviest first; mods of equal weight keep the order in which `bySource` is iterated.
QList<QPair<QString, double>> FactionSpawnSummary::topMods() const {
    QList<QPair<QString, double>> mods;
    for (auto it = bySource.cbegin(); it != bySource.cend(); ++it) {
        if (it.key() != QLatin1String("Vanilla")) mods.append({it.key(), it.value()});
    }
    std::stable_sort(mods.begin(), mods.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return mods;
}

const QList<SpawnWeightEntry>* FactionSpawnWeights::role(const QString& name) const {
    // Bound by reference, because the returned address must point into `byRole` and not at a copy
    // local to the loop.
    for (const auto& [role, entries] : byRole) {
        if (role == name) return &entries;
    }
    return nullptr;
}

// Builds the lookup tables that every later calculation shares. The tables hold pointers into
// `ships_` and `variantHullIds_`, so neither may change once they are filled. Null arguments are
// replaced by empty tables, which lets the rest of the code dereference them unchecked.
SpawnWeightContext::SpawnWeightContext(SharedShipRoles roles, QHash<QString, QString> variantHullIds,
                                       std::shared_ptr<const ShipsByHullId> shipsByHullId)
    : roles_(std::move(roles)), variantHullIds_(std::move(variantHullIds)), ships_(std::move(shipsByHullId)) {
    if (!roles_) roles_ = std::make_shared<const MergedShipRoles>();
    if (!ships_) ships_ = std::make_shared<const ShipsByHullId>();
    hullShips_.reserve(size_t(ships_->size()));
    hullIds_.reserve(size_t(ships_->size()));
    hullTags_.reserve(size_t(ships_->size()));
    for (auto ship = ships_->cbegin(); ship != ships_->cend(); ++ship) {
        // The number is taken before the push, so it equals the hull's position in `hullShips_`,
        // `hullIds_` and `hullTags_`. All three must grow together, exactly once per ship.
        hullNumbers_.insert(ship.key(), int(hullShips_.size()));
        hullShips_.push_back(&ship.value());
        hullIds_.push_back(&ship.key());
        QList<int> tags;
        if (ship->tags) {
            for (const QString& tag : *ship->tags) {
                auto found = tagNumbers_.constFind(tag);
                // Tags are numbered from 0 in order of first appearance. If one hull has tags x
                // and y and the next has y and z, they get 0 and 1, then 1 and 2.
                if (found == tagNumbers_.constEnd()) found = tagNumbers_.insert(tag, int(tagNumbers_.size()));
                tags.append(*found);
            }
        }
        hullTags_.push_back(std::move(tags));
    }
    // Gives a source name its number on first use; the number is also the name's index in
    // `sourceNames_`. Only sources that set a default weight are numbered here, so a name found
    // only in faction files has none.
    const auto sourceOf = [this](const QString& name) {
        auto found = sourceNumbers_.constFind(name);
        if (found == sourceNumbers_.constEnd()) {
            found = sourceNumbers_.insert(name, int(sourceNames_.size()));
            sourceNames_.append(name);
        }
        return *found;
    };
    for (const DefaultShipRole& role : roles_->roles) {
        // The reference stays good through the inner loop because nothing else is inserted into
        // `defaults_` until the next role.
        QList<ResolvedDefault>& resolved = defaults_[role.role];
        resolved.reserve(role.weights.size());
        for (const auto& [variant, weight] : role.weights) {
            ResolvedDefault entry;
            entry.variantId = variant;
            entry.weight = weight;
            const auto attribution = role.attribution.constFind(variant);
            if (attribution != role.attribution.constEnd()) {
                entry.attribution = *attribution;
                entry.source = sourceOf(*attribution);
            }
            const auto hull = variantHullIds_.constFind(variant);
            if (hull != variantHullIds_.constEnd()) {
                entry.hullId = &*hull;
                // A hull that is not in the ship list gets -1, which weighCandidates later counts
                // as skipped.
                entry.hull = hullNumbers_.value(*hull, -1);
                if (entry.hull >= 0) entry.ship = hullShips_[size_t(entry.hull)];
            }
            resolved.append(std::move(entry));
        }
    }
}

// Null means the default tables do not have the role, while a pointer to an empty list means the
// role exists without variants.
const QList<SpawnWeightContext::ResolvedDefault>* SpawnWeightContext::defaults(const QString& role) const {
    const auto found = defaults_.constFind(role);
    return found == defaults_.constEnd() ? nullptr : &*found;
}

// The roles that summarize adds up. Other roles still get their entries in factionSpawnWeights but
// do not count towards the totals.
const QStringList& warshipRoles() {
    static const QStringList roles{
        QStringLiteral("combatSmall"),   QStringLiteral("combatMedium"), QStringLiteral("combatLarge"),
        QStringLiteral("combatCapital"), QStringLiteral("carrierSmall"), QStringLiteral("carrierMedium"),
        QStringLiteral("carrierLarge"),  QStringLiteral("phaseSmall"),   QStringLiteral("phaseMedium"),
        QStringLiteral("phaseLarge"),    QStringLiteral("phaseCapital")};
    return roles;
}

namespace {

// What a faction brings to every role, gathered once per faction, by hull and tag number.
struct PreparedFaction {
    // Marks hulls named by id only; hulls known through a tag are found in weighCandidates by way
    // of `knownTag`.
    std::vector<char> knownHull;
    std::vector<char> priorityHull;
    // Set when at least one variant of the hull has an override. The hull's variants without an
    // override are then dropped.
    std::vector<char> overriddenHull;
    // Starts at 1.0, so a hull the faction does not mention keeps its weight.
    std::vector<double> hullMultiplier;
    std::vector<char> knownTag;
    std::vector<char> priorityTag;
    std::vector<double> tagMultiplier;
    // Variant id to the weight that replaces the candidate's own, before the multipliers are
    // applied.
    QHash<QString, double> overrides;
    QHash<QString, QString> overrideAttributions;

    // Ids and tags the context does not know are ignored, since no candidate could refer to them.
    // The arrays are sized from the context, so this object may only be used with the context it
    // was built from.
    PreparedFaction(const Faction& faction, const SpawnWeightContext& context)
        : knownHull(size_t(context.hullCount()), 0), priorityHull(size_t(context.hullCount()), 0),
          overriddenHull(size_t(context.hullCount()), 0), hullMultiplier(size_t(context.hullCount()), 1.0),
          knownTag(size_t(context.tagCount()), 0), priorityTag(size_t(context.tagCount()), 0),
          tagMultiplier(size_t(context.tagCount()), 1.0) {
        const auto markHulls = [&](const QStringList& ids, std::vector<char>& marks) {
            for (const QString& id : ids) {
                const int hull = context.hullNumber(id);
                if (hull >= 0) marks[size_t(hull)] = 1;
            }
        };
        const auto markTags = [&](const QStringList& tags, std::vector<char>& marks) {
            for (const QString& tag : tags) {
                const int number = context.tagNumber(tag);
                if (number >= 0) marks[size_t(number)] = 1;
            }
        };
        markHulls(faction.knownShipIds, knownHull);
        markHulls(faction.priorityShipIds, priorityHull);
        markTags(faction.knownShipTags, knownTag);
        markTags(faction.priorityShipTags, priorityTag);
        if (faction.variantOverrides) {
            for (const auto& [variant, weight] : shipRoleNumbers(*faction.variantOverrides)) {
                overrides.insert(variant, weight);
                const auto hull = context.variantHullIds().constFind(variant);
                // The override is stored even if the variant's hull is unknown, but then there is
                // no hull to mark.
                if (hull == context.variantHullIds().constEnd()) continue;
                const int number = context.hullNumber(*hull);
                if (number >= 0) overriddenHull[size_t(number)] = 1;
            }
        }
        overrideAttributions = faction.itemAttributions.value(QStringLiteral("variantOverrides"));
        if (faction.hullFrequency && faction.hullFrequency->is_object()) {
            const auto hulls = faction.hullFrequency->find("hulls");
            if (hulls != faction.hullFrequency->end()) {
                for (const auto& [hull, multiplier] : shipRoleNumbers(*hulls)) {
                    const int number = context.hullNumber(hull);
                    // A multiplier of 0 is kept as it is and later removes the hull's variants,
                    // because weights of 0 are not kept.
                    if (number >= 0) hullMultiplier[size_t(number)] = multiplier;
                }
            }
            const auto tags = faction.hullFrequency->find("tags");
            if (tags != faction.hullFrequency->end()) {
                for (const auto& [tag, multiplier] : shipRoleNumbers(*tags)) {
                    const int number = context.tagNumber(tag);
                    if (number >= 0) tagMultiplier[size_t(number)] = multiplier;
                }
            }
        }
    }
};

// One candidate of a role, pointing into the context or into the faction's own table.
struct Candidate {
    // Points into the context's defaults or into the caller's `ownTexts`; both must outlive the
    // candidate.
    const QString* variantId = nullptr;
    double weight = 0;
    const std::optional<QString>* attribution = nullptr;
    // The context's number for the source, or -1 if it has none; the name in `attribution` may
    // still be known.
    int source = -1;
    WeightOrigin origin = WeightOrigin::defaultShipRoles;
    // Stays -1 when the variant or its hull is unknown.
    int hull = -1;
};

// A candidate that is kept, with its final weight and source.
struct Kept {
    // Leads back to the candidate for its variant id and hull. The other fields begin as copies of
    // the candidate's and may be replaced by an override.
    const Candidate* candidate = nullptr;
    double weight = 0;
    const std::optional<QString>* attribution = nullptr;
    int source = -1;
    WeightOrigin origin = WeightOrigin::defaultShipRoles;
    bool isPriority = false;
};

// The candidates of a role; `ownTexts` keeps what the faction's own table adds alive.
QList<Candidate> candidatesOf(const SpawnWeightContext& context, const Faction& faction, const QString& role,
                              QList<std::pair<QString, std::optional<QString>>>& ownTexts) {
    QList<Candidate> defaults;
    if (const auto* resolved = context.defaults(role)) {
        defaults.reserve(resolved->size());
        for (const auto& entry : *resolved) {
            defaults.append({&entry.variantId, entry.weight, &entry.attribution, entry.source,
                             WeightOrigin::defaultShipRoles, entry.hull});
        }
    }
    // A faction that says nothing about the role uses the defaults unchanged. Once it has an
    // object for the role, even an empty one, the defaults count only if that object includes
    // them.
    if (!faction.shipRoles || !faction.shipRoles->is_object()) return defaults;
    const auto roleObject = faction.shipRoles->find(toStd(role));
    if (roleObject == faction.shipRoles->end() || !roleObject->is_object()) return defaults;

    QList<Candidate> candidates;
    // Variant id to its index in `candidates`, so that a faction's weight can replace a default
    // one where it stands.
    QHash<QString, qsizetype> places;
    const auto include = roleObject->find("includeDefault");
    // Only the boolean true: the text "true" includes nothing.
    if (include != roleObject->end() && include->is_boolean() && include->get<bool>()) {
        for (const Candidate& candidate : defaults) {
            places.insert(*candidate.variantId, candidates.size());
            candidates.append(candidate);
        }
    }
    const QHash<QString, QString> attributions = faction.itemAttributions.value(QStringLiteral("shipRoles.") + role);
    const QList<QPair<QString, double>> numbers = shipRoleNumbers(*roleObject);
    // The candidates made below keep addresses of elements in `ownTexts`. Room for all numbers is
    // reserved first, because a reallocation in the loop would leave earlier candidates pointing
    // at freed memory.
    ownTexts.reserve(ownTexts.size() + numbers.size());
    for (const auto& [variant, weight] : numbers) {
        if (variant == QLatin1String("includeDefault") || variant == QLatin1String("fallback") ||
            variant == QLatin1String("fallback2")) {
            continue;
        }
        const auto attribution = attributions.constFind(variant);
        ownTexts.append({variant, attribution != attributions.constEnd() ? std::optional(*attribution) : std::nullopt});
        Candidate candidate;
        candidate.variantId = &ownTexts.last().first;
        candidate.weight = weight;
        candidate.attribution = &ownTexts.last().second;
        candidate.source = ownTexts.last().second ? context.sourceNumber(*ownTexts.last().second) : -1;
        candidate.origin = WeightOrigin::factionFile;
        const auto hull = context.variantHullIds().constFind(variant);
        if (hull != context.variantHullIds().constEnd()) candidate.hull = context.hullNumber(*hull);
        const auto place = places.constFind(variant);
        if (place != places.constEnd()) {
            // The faction's weight replaces the default and keeps its place. With defaults a = 10
            // and b = 5, and a faction object that includes them and sets b = 20 and c = 3, the
            // result is a = 10, b = 20, c = 3.
            candidates[*place] = candidate;
        } else {
            places.insert(variant, candidates.size());
            candidates.append(candidate);
        }
    }
    return candidates;
}

// Calls `keep` for every candidate that stays, in candidate order; returns the skipped count.
template <class Keep>
int weighCandidates(const SpawnWeightContext& context, const PreparedFaction& prepared,
                    const QList<Candidate>& candidates, QList<std::optional<QString>>& overrideTexts, Keep&& keep) {
    // Counts only candidates without a usable hull; those dropped as unknown to the faction, not
    // overridden or without weight are not included.
    int skipped = 0;
    for (const Candidate& candidate : candidates) {
        if (candidate.hull < 0) {
            ++skipped;
            continue;
        }
        const auto hull = size_t(candidate.hull);
        const QList<int>& tags = context.hullTags(candidate.hull);
        // One match is enough, either the hull's id or any of its tags, and the loop stops at the
        // first tag that fits.
        bool known = prepared.knownHull[hull] != 0;
        for (qsizetype index = 0; !known && index < tags.size(); ++index) {
            known = prepared.knownTag[size_t(tags[index])] != 0;
        }
        if (!known) continue;
        Kept kept{&candidate, candidate.weight, candidate.attribution, candidate.source, candidate.origin, false};
        // With overrides {v1: 4} on a hull that has variants v1 and v2, v1 weighs 4 and v2 is
        // dropped. An override changes only variants that are already candidates of the role and
        // adds none.
        if (prepared.overriddenHull[hull]) {
            const auto override = prepared.overrides.constFind(*candidate.variantId);
            if (override == prepared.overrides.constEnd()) continue;
            kept.weight = *override;
            const auto overrideSource = prepared.overrideAttributions.constFind(*candidate.variantId);
            // Without a recorded source for the override, the candidate's own attribution stays
            // beside the new weight.
            if (overrideSource != prepared.overrideAttributions.constEnd()) {
                // At most one text is added per candidate, which is why callers reserve
                // candidates.size() beforehand; `kept.attribution` points into this list.
                overrideTexts.append(*overrideSource);
                kept.attribution = &overrideTexts.last();
                kept.source = context.sourceNumber(*overrideSource);
            }
            kept.origin = WeightOrigin::factionFile;
        }
        // The hull's factor and those of all its tags multiply together. A weight of 10 with a
        // hull factor of 0.5 and tag factors of 2 and 1.5 becomes 15.
        double multiplier = prepared.hullMultiplier[hull];
        bool priority = prepared.priorityHull[hull] != 0;
        for (const int tag : tags) {
            multiplier *= prepared.tagMultiplier[size_t(tag)];
            // Priority is only a mark on the result and does not change the weight.
            priority = priority || prepared.priorityTag[size_t(tag)] != 0;
        }
        kept.weight *= multiplier;
        if (kept.weight <= 0) continue;
        kept.isPriority = priority;
        // `kept` is a local of this loop, so the callback must copy what it needs before it
        // returns.
        keep(kept);
    }
    return skipped;
}

RoleWeightResult weighRole(const SpawnWeightContext& context, const Faction& faction, const PreparedFaction& prepared,
                           const QString& role) {
    RoleWeightResult result;
    // Both lists own texts that the candidates point to, so they have to live until
    // weighCandidates returns. The entries copy their strings and are independent of them.
    QList<std::pair<QString, std::optional<QString>>> ownTexts;
    QList<std::optional<QString>> overrideTexts;
    const QList<Candidate> candidates = candidatesOf(context, faction, role, ownTexts);
    // Kept pointers into both lists stay valid: neither grows while an entry is made.
    overrideTexts.reserve(candidates.size());
    result.skipped = weighCandidates(context, prepared, candidates, overrideTexts, [&](const Kept& kept) {
        const Ship& ship = context.hullShip(kept.candidate->hull);
        const QString& hull = context.hullIdOf(kept.candidate->hull);
        SpawnWeightEntry entry;
        entry.variantId = *kept.candidate->variantId;
        entry.hullId = hull;
        // A ship without a name is shown by its hull id.
        entry.displayName = ship.name.value_or(hull);
        entry.hullSize = ship.hullSize;
        entry.weight = kept.weight;
        entry.attribution = kept.attribution ? *kept.attribution : std::nullopt;
        entry.origin = kept.origin;
        entry.isPriority = kept.isPriority;
        result.entries.append(std::move(entry));
    });
    // Heaviest first; the stable sort leaves equal weights in candidate order.
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const SpawnWeightEntry& a, const SpawnWeightEntry& b) { return a.weight > b.weight; });
    return result;
}

FactionSpawnSummary summarize(const SpawnWeightContext& context, const Faction& faction,
                              const PreparedFaction& prepared) {
    FactionSpawnSummary summary;
    // By source number; names the context does not know are summed by name.
    std::vector<double> bySource(size_t(context.sourceNames().size()), 0.0);
    // Keeps sources that contributed nothing out of the result, as `bySource` has a slot for every
    // numbered source.
    std::vector<char> seen(bySource.size(), 0);
    QHash<QString, double> byName;
    QList<std::pair<QString, std::optional<QString>>> ownTexts;
    QList<std::optional<QString>> overrideTexts;
    for (const QString& role : warshipRoles()) {
        // Texts of the previous role can go, because its candidates no longer exist and only sums
        // were taken from them. Clearing has to happen before candidatesOf stores new addresses.
        ownTexts.clear();
        overrideTexts.clear();
        const QList<Candidate> candidates = candidatesOf(context, faction, role, ownTexts);
        overrideTexts.reserve(candidates.size());
        summary.skipped += weighCandidates(context, prepared, candidates, overrideTexts, [&](const Kept& kept) {
            summary.total += kept.weight;
            // Each kept weight goes into exactly one of three places: the numbered sum, the sum by
            // name, or the unattributed rest. Weights of 6 from Vanilla, 3 from a mod and 1
            // without a source give a total of 10 with 1 unattributed.
            if (kept.source >= 0) {
                bySource[size_t(kept.source)] += kept.weight;
                seen[size_t(kept.source)] = 1;
            } else if (kept.attribution && *kept.attribution) {
                byName[**kept.attribution] += kept.weight;
            } else {
                summary.unattributed += kept.weight;
            }
        });
    }
    for (size_t index = 0; index < bySource.size(); ++index) {
        if (seen[index]) summary.bySource[context.sourceNames().at(qsizetype(index))] += bySource[index];
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) summary.bySource[it.key()] += it.value();
    return summary;
}

}  // namespace

// Prepares the faction for this single role; factionSpawnWeights prepares it once and reuses that
// for all roles.
RoleWeightResult computeRoleWeights(const SpawnWeightContext& context, const Faction& faction, const QString& role) {
    return weighRole(context, faction, PreparedFaction(faction, context), role);
}

FactionSpawnSummary summarizeFactionSpawns(const Faction& faction, const SpawnWeightContext& context) {
    return summarize(context, faction, PreparedFaction(faction, context));
}

// Roles of the default tables come first in their own order, followed by those that only the
// faction file defines.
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
        // The skipped count of a single role is dropped here; the summary carries the count for
        // the warship roles.
        weights.byRole.append({role, weighRole(context, faction, prepared, role).entries});
        const DefaultShipRole* defaults = context.roles().find(role);
        // Fallbacks are taken from the default tables alone, so a role found only in the faction
        // file gets an empty one.
        weights.fallbacks.insert(role, defaults ? defaults->fallback : std::nullopt);
    }
    weights.summary = summarize(context, faction, prepared);
    return weights;
}

// Keyed by merge key; if two factions shared one, the later summary would replace the earlier.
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
        // Null while there is no ship list, which spawn contexts treat as not ready. If ids
        // repeat, the last ship in the list wins.
        if (!list || !*list) return nullptr;
        auto byHull = std::make_shared<ShipsByHullId>();
        byHull->reserve((*list)->size());
        for (const Ship& ship : **list) byHull->insert(ship.id, ship);
        return byHull;
    });

// Each family makes one provider per key. The factories capture `this` and reach their sibling
// families through it, so the object must stay at its address while providers are in use.
SpawnWeightProviders::SpawnWeightProviders()
    : context_([](const bool& onlyEnabledMods) {
          return std::make_unique<Provider<SharedSpawnContext>>(
              QStringLiteral("_spawnWeightContextProvider"), [onlyEnabledMods](Ref& ref) -> SharedSpawnContext {
                  const auto& roles = ref.watch(mergedShipRolesProvider(onlyEnabledMods));
                  const auto ships = ref.watch(shipsByHullIdProvider);
                  const VariantHullIds& hullIds = ref.watch(variantHullIdMapProvider);
                  const SharedShipRoles* merged = roles.valueOrNull();
                  // Needs all three inputs. An empty hull map also counts as not ready, since
                  // every candidate would otherwise lack a hull and be skipped.
                  if (!merged || !ships || hullIds.isEmpty()) return nullptr;
                  return std::make_shared<const SpawnWeightContext>(*merged, hullIds, ships);
              });
      }),
      ready_([this](const bool& onlyEnabledMods) {
          return std::make_unique<Provider<bool>>(
              QStringLiteral("spawnWeightsReadyProvider"),
              [this, onlyEnabledMods](Ref& ref) { return ref.watch(context(onlyEnabledMods)) != nullptr; });
      }),
      computedSummaries_([this](const bool& onlyEnabledMods) {
          return std::make_unique<AsyncProvider<SpawnSummaries>>(
              QStringLiteral("_computedSpawnSummariesProvider"),
              [this, onlyEnabledMods](Ref& ref) -> QCoro::Task<SpawnSummaries> {
                  const SharedSpawnContext spawnContext = ref.watch(context(onlyEnabledMods));
                  const FactionList factions = ref.watch(mergedFactionListProvider(onlyEnabledMods));
                  // Finishes with an empty map rather than null, so a reader can tell having
                  // nothing to summarize from having no result yet.
                  if (!spawnContext || !factions)
                      co_return std::make_shared<const QHash<QString, FactionSpawnSummary>>();
                  // The context and the list are immutable and shared: the pool reads them as they
                  // are. Started apart from the co_await: GCC 12 destroys a temporary of a
                  // co_await's own expression twice.
                  QFuture<SpawnSummaries> working =
                      QtConcurrent::run(&backgroundPool(), [spawnContext, factions]() -> SpawnSummaries {
                          return std::make_shared<const QHash<QString, FactionSpawnSummary>>(
                              summarizeAllFactions(*factions, *spawnContext));
                      });
                  const SpawnSummaries summaries = co_await working;
                  co_return summaries;
              });
      }),
      summaries_([this](const bool& onlyEnabledMods) {
          return std::make_unique<Provider<SpawnSummaries>>(
              QStringLiteral("factionSpawnSummariesProvider"), [this, onlyEnabledMods](Ref& ref) -> SpawnSummaries {
                  const AsyncValue<SpawnSummaries>& computed = ref.watch(computedSummaries_(onlyEnabledMods));
                  const SpawnSummaries* known = computed.valueOrNull();
                  // Null until the background calculation has delivered a value.
                  return known ? *known : nullptr;
              });
      }),
      weights_([this](const std::pair<QString, bool>& key) {
          return std::make_unique<Provider<std::shared_ptr<const FactionSpawnWeights>>>(
              QStringLiteral("factionSpawnWeightsProvider"),
              [this, key](Ref& ref) -> std::shared_ptr<const FactionSpawnWeights> {
                  const SharedSpawnContext spawnContext = ref.watch(context(key.second));
                  if (!spawnContext) return std::make_shared<const FactionSpawnWeights>();
                  const FactionList factions = ref.watch(mergedFactionListProvider(key.second));
                  // Stands in for a faction that is not in the list. It knows no hulls or tags, so
                  // every role is listed but none has entries.
                  Faction placeholder;
                  placeholder.mergeKey = key.first;
                  placeholder.id = key.first;
                  const Faction* faction = &placeholder;
                  if (factions) {
                      for (const Faction& candidate : *factions) {
                          // Points into the list held by `factions`, which stays alive until the
                          // weights are computed.
                          if (candidate.mergeKey == key.first) faction = &candidate;
                      }
                  }
                  return std::make_shared<const FactionSpawnWeights>(factionSpawnWeights(*spawnContext, *faction));
              });
      }) {}

const SpawnWeightProviders spawnWeightProviders;
