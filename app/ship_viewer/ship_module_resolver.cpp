/*
 * Joins a station variant, the variant-to-hull ids and a ship list to tell which hulls fill a
 * station's module slots. The chain for one slot runs from slot id to module variant id to hull id
 * to ship, and a break at any link drops that slot without an error. The functions keep no state;
 * resolvedModulesProvider feeds them from the watched setting, ship list and variant maps.
 */
#include "ship_viewer/ship_module_resolver.h"

#include "halyx/settings/app_settings_notifier.h"

namespace {

QHash<QString, Ship> shipsByIdForModules(const QList<Ship>& ships) {
    QHash<QString, Ship> byId;
    byId.reserve(ships.size());
    for (const Ship& ship : ships) byId.insert(ship.id, ship);
    return byId;
}

}  // namespace

QList<ResolvedModule> resolveModulesWithIndex(const Ship& ship, const QHash<QString, Ship>& shipsById,
                                              const ModuleVariants& moduleVariants, const VariantHullIds& hullIds) {
    if (!ship.hasStationSlots() || !ship.weaponSlots) return {};
    const ShipVariant* station = nullptr;
    for (const auto& [variantId, variant] : moduleVariants) {
        // A variant of this hull with an empty module map is passed over, so it cannot hide a
        // later one that does fill slots.
        if (variant.hullId == ship.id && variant.modules && !variant.modules->isEmpty()) {
            station = &variant;
            break;
        }
    }
    if (station == nullptr) return {};
    QList<ResolvedModule> modules;
    for (const ShipWeaponSlot& slot : *ship.weaponSlots) {
        if (!slot.isStationModule()) continue;
        const auto moduleVariant = station->modules->constFind(slot.id);
        if (moduleVariant == station->modules->cend()) continue;
        const auto hullId = hullIds.constFind(*moduleVariant);
        if (hullId == hullIds.cend()) continue;
        const auto module = shipsById.constFind(*hullId);
        if (module == shipsById.cend()) continue;
        modules.append(ResolvedModule{slot, *module});
    }
    return modules;
}

QList<ResolvedModule> resolveModules(const Ship& ship, const QList<Ship>& ships, const ModuleVariants& moduleVariants,
                                     const VariantHullIds& hullIds) {
    // Tested here as well as in the callee, so that an ordinary ship does not cost an index of the
    // whole list.
    if (!ship.hasStationSlots()) return {};
    return resolveModulesWithIndex(ship, shipsByIdForModules(ships), moduleVariants, hullIds);
}

QSet<QString> computeModuleShipIds(const ModuleVariants& moduleVariants, const VariantHullIds& hullIds) {
    QSet<QString> ids;
    for (const auto& [variantId, variant] : moduleVariants) {
        if (!variant.modules) continue;
        for (const QString& moduleVariant : *variant.modules) {
            const auto hullId = hullIds.constFind(moduleVariant);
            if (hullId != hullIds.cend()) ids.insert(*hullId);
        }
    }
    return ids;
}

QSet<QString> computeShipsWithModuleIds(const QList<Ship>& ships, const ModuleVariants& moduleVariants,
                                        const VariantHullIds& hullIds) {
    // A station's modules are hulls some variant mounts as a module: only those are looked up,
    // so thousands of other ships are not copied into the index.
    const QSet<QString> moduleHulls = computeModuleShipIds(moduleVariants, hullIds);
    QHash<QString, Ship> byId;
    for (const Ship& ship : ships) {
        if (moduleHulls.contains(ship.id)) byId.insert(ship.id, ship);
    }
    QSet<QString> stations;
    for (const Ship& ship : ships) {
        // The reduced index gives the same answer as a full one: a hull looked up here comes from
        // some variant's modules through hullIds, which is just how moduleHulls was filled.
        if (!resolveModulesWithIndex(ship, byId, moduleVariants, hullIds).isEmpty()) stations.insert(ship.id);
    }
    return stations;
}

const ProviderFamily<QString, Provider<QList<ResolvedModule>>> resolvedModulesProvider([](const QString& hullId) {
    return std::make_unique<Provider<QList<ResolvedModule>>>(
        QStringLiteral("resolvedModulesProvider(") + hullId + QLatin1Char(')'), [hullId](Ref& ref) {
            // The setting, the list and both maps are watched before the search, so a hull that is
            // missing now is looked for again when one of them changes.
            const bool onlyEnabled = ref.watch(onlyEnabledModsProvider);
            const QList<Ship> ships = shipsOf(ref.watch(shipListNotifierProvider(onlyEnabled)));
            const ModuleVariants& moduleVariants = ref.watch(moduleVariantsProvider);
            const VariantHullIds& hullIds = ref.watch(variantHullIdMapProvider);
            for (const Ship& ship : ships) {
                if (ship.id == hullId) return resolveModules(ship, ships, moduleVariants, hullIds);
            }
            return QList<ResolvedModule>();
        });
});
