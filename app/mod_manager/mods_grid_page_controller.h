#pragma once

// What the mods page derives from the application state on every build, as plain functions
// over values: the pinned updates list, the load-order numbers, the favourites-first order, the
// mods a row's context menu acts on, the grid-state update and the dependency buttons' place.
// The page (ui/mods_grid_page.h) only watches the inputs and hands the results to the grid, so
// all of this is tested and measured without widgets.

#include "halyx/settings/settings_enums.h"
#include "halyx/state/mod_metadata.h"
#include "mod_manager/homebrew_grid/oxle_grid.h"
#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "mod_manager/version_checker.h"
#include "models/dependency_checks.h"
#include "models/mod.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Mods are grid items by their id.
inline QString gridKey(const Mod& mod) { return mod.id(); }

// The mods' column type is compiled once, in mods_grid_page_controller.cpp.
extern template struct OxleGridColumn<Mod>;

// What the updates section reads besides the search result.
struct ModsUpdatesInputs {
    const VersionCheckerState* versionChecks = nullptr;
    const ModsMetadata* metadata = nullptr;
    ModsGridUpdateVisibility visibility = ModsGridUpdateVisibility::hide;
    bool showDisabledMods = true;
};

// The mods of `filteredMods` (in its order) that have an update, as the visibility setting
// shows them: none under `hide`, the unmuted ones under `showUnmuted`, all under `showAll`;
// disabled mods only while `showDisabledMods` is on.
QList<Mod> modsWithUpdates(const QList<Mod>& filteredMods, const ModsUpdatesInputs& inputs);

// Whether the user muted this mod's update: all updates, or the comparison's remote version.
// A mod without metadata is not muted.
bool isModUpdateMuted(const Mod& mod, const VersionCheckComparison& comparison, const ModsMetadata* metadata);

// The game's load order: the mods with an enabled variant, ascending by the name as written
// (else the id) in code-unit order, numbered from 1. Computed from every mod, never from a
// search result; a disabled mod has no number.
QHash<QString, int> loadOrderNumbers(const QList<Mod>& allMods);

// The Load # cell's and CSV's text: the number, else "—".
QString loadOrderText(const QHash<QString, int>& numbers, const QString& modId);

// The grid's item comparator while favourites are pinned: -1 when only `a` is a favourite, 1
// when only `b` is, none otherwise (the column sort decides). Always none while not pinned.
// The favourites are looked up once per build (favoriteModIds): merging a mod's metadata for
// every comparison shows with 1,000 mods.
std::optional<int> compareFavoritesFirst(const Mod& a, const Mod& b, const QSet<QString>& favoriteIds,
                                         bool pinFavorites);
QSet<QString> favoriteModIds(const QList<Mod>& mods, const ModsMetadata* metadata);

// The favourite flag of the mod's merged metadata; false without metadata.
bool isModFavorited(const Mod& mod, const ModsMetadata* metadata);

// The mods a row's context menu acts on. The checked mods the user sees (displayed and
// checked, in display order, each once even when shown in several places); when fewer than
// two are, the row's mod alone. A checked mod the search hides is never acted on.
struct ModRowMenuTarget {
    QList<Mod> mods;
    bool isBulk = false;
};
ModRowMenuTarget modRowMenuTarget(const Mod& rowMod, const QList<Mod>& displayedItems, const QSet<QString>& checkedIds);

// The displayed checked mods, in display order, each once.
QList<Mod> displayedCheckedMods(const QList<Mod>& displayedItems, const QSet<QString>& checkedIds);

// One layout change of the grid applied to the stored state; a change that yields nothing
// resets to the default mods grid (sorted by name, grouped by enabled state).
OxleGridState applyModsGridStateUpdate(const OxleGridState& current, const GridStateUpdate& update);

// Where the missing-dependency buttons start, so they line up under Version Select: 16 plus
// each displayed column before it (its width plus 8); 16 when that column is hidden.
double dependencyButtonLeftInset(const OxleGridState& state, const QList<OxleGridColumnEntry>& pageColumns);

// The dependency checks of the mod's shown variant that are not satisfied, in order; none for
// a mod without a variant or without a compatibility entry.
QList<ModDependencyCheckResult> unsatisfiedDependencies(const Mod& mod,
                                                        const QHash<QString, DependencyCheck>& compatibility);

// The icon a row's palette comes from: the shown variant's icon, else the first variant's.
std::optional<QString> modRowIconPath(const Mod& mod);

// The colours a row's background is made of, from the page's theme and the row's icon.
struct ModRowColors {
    QColor primary;
    QColor onSurface;
    // The theme's on-inverse-surface colour, else its surface colour.
    QColor onInverseSurface;
    // The surface-dim colour (else surface) of the theme made from the row's icon; none
    // without a palette.
    std::optional<QColor> paletteSurface;
};
struct ModRowLook {
    bool colorful = false;
    bool favorite = false;
    bool checked = false;
    bool hovering = false;
};
// The background of a mod's row: under "Colorful" the icon theme's surface at 30 %
// (transparent without a palette), else the primary colour at 8 % for a favourite; then a
// checked row mixed half-and-half with on-surface at 40 %, else a hovered one with
// on-inverse-surface at 20 %. Transparent: nothing to paint.
QColor modRowBackground(const ModRowLook& look, const ModRowColors& colors);

// The ids of the mods among `mods` for which a variant's stored result differs between the two
// states (none counts as empty): only their rows show something new when results arrive.
QSet<QString> modsWithChangedChecks(const QList<Mod>& mods, const VersionCheckerState* before,
                                    const VersionCheckerState* after);

// Everything the page derives in one build; one call, so a benchmark measures exactly what a
// build costs.
struct ModsGridDerivedLists {
    QList<Mod> updates;
    QHash<QString, int> loadOrder;
    QSet<QString> favorites;
    QHash<QString, QList<ModDependencyCheckResult>> unsatisfiedDependencies;
};
ModsGridDerivedLists deriveModsGridLists(const QList<Mod>& allMods, const QList<Mod>& filteredMods,
                                         const ModsUpdatesInputs& updates,
                                         const QHash<QString, DependencyCheck>& compatibility);

// The same lists, derived again only where an input is no longer the very list or table of the
// last call (shared data, not equal contents): most builds change nothing they read, and the
// load order and the dependencies were most of a build's time.
class ModsGridDerivedListsCache {
public:
    const ModsGridDerivedLists& derive(const QList<Mod>& allMods, const QList<Mod>& filteredMods,
                                       const ModsUpdatesInputs& updates,
                                       const QHash<QString, DependencyCheck>& compatibility);
    const ModsGridDerivedLists& lists() const { return lists_; }

private:
    // Kept so that their data, and with it their identity, stays alive.
    QList<Mod> loadOrderOf_;
    QList<Mod> dependenciesOf_;
    QHash<QString, DependencyCheck> compatibility_;
    bool derivedOnce_ = false;
    ModsGridDerivedLists lists_;
};
