#pragma once

// Which hull sits in each station-module slot of a station: the station's ".variant" names a
// module variant per slot, and that variant's file names the module's hull.

#include "ship_viewer/models/ship.h"
#include "ship_viewer/models/ship_weapon_slot.h"
#include "ship_viewer/ship_manager.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// One filled module slot of a station.
struct ResolvedModule {
    ShipWeaponSlot slot;
    Ship ship;

    bool operator==(const ResolvedModule&) const = default;
};

// The filled module slots of `ship`, in slot order, through the first station variant (in the
// maps' order) of its hull that names modules. A slot that variant leaves out, or whose module
// variant or hull is unknown, gives no entry.
QList<ResolvedModule> resolveModulesWithIndex(const Ship& ship, const QHash<QString, Ship>& shipsById,
                                              const ModuleVariants& moduleVariants, const VariantHullIds& hullIds);
// The same over a list (a later ship of an id replaces an earlier one).
QList<ResolvedModule> resolveModules(const Ship& ship, const QList<Ship>& ships, const ModuleVariants& moduleVariants,
                                     const VariantHullIds& hullIds);

// Every hull that fills a module slot in some station variant.
QSet<QString> computeModuleShipIds(const ModuleVariants& moduleVariants, const VariantHullIds& hullIds);
// The stations of the list whose modules can be shown.
QSet<QString> computeShipsWithModuleIds(const QList<Ship>& ships, const ModuleVariants& moduleVariants,
                                        const VariantHullIds& hullIds);

// The resolved modules of one hull over the ship list of the onlyEnabledMods setting; empty
// while that list loads and for a hull not in it.
extern const ProviderFamily<QString, Provider<QList<ResolvedModule>>> resolvedModulesProvider;
