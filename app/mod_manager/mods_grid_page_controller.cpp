/*
 * Holds the widget-free decisions of the mods page: which mods have updates, favourites,
 * load-order numbers or unmet dependencies, what a row menu acts on, and how a row is coloured.
 * The per-mod helpers feed the list builders, and those feed either a one-off derivation or a
 * cache that skips the costlier lists while its inputs are unchanged. Null metadata or update
 * checks are accepted and mean that nothing is known yet.
 */
#include "mod_manager/mods_grid_page_controller.h"

#include "halyx/settings/settings.h"
#include "mod_manager/mod_sort_values.h"
#include "models/standing_variant.h"

#include <algorithm>
#include <cmath>

// An explicit instantiation definition, so the members of the column template are compiled for Mod
// here, where Mod must be a complete type.
template struct OxleGridColumn<Mod>;

namespace {

// Muting a mod as a whole wins and needs no remote version. Hiding a single version applies only
// when the remote version is known and is that one, so a later release shows up again.
bool isUpdateToMuted(const Mod& mod, const std::optional<QString>& remote, const ModsMetadata* metadata) {
    if (metadata == nullptr) return false;
    const ModMetadata* leading = metadata->leadingModMetadata(mod.id());
    if (leading == nullptr) return false;
    if (leading->areUpdatesMuted) return true;
    return remote && leading->isUpdateHidden(*remote);
}

}  // namespace

bool isModUpdateMuted(const Mod& mod, const VersionCheckComparison& comparison, const ModsMetadata* metadata) {
    return isUpdateToMuted(mod, comparison.remoteVersionString(), metadata);
}

QList<Mod> modsWithUpdates(const QList<Mod>& filteredMods, const ModsUpdatesInputs& inputs) {
    if (inputs.visibility == ModsGridUpdateVisibility::hide || inputs.versionChecks == nullptr ||
        inputs.versionChecks->versionCheckResultsByZuliId.isEmpty()) {
        return {};
    }
    QList<Mod> updates;
    for (const Mod& mod : filteredMods) {
        if (!inputs.showDisabledMods && !mod.isEnabledOnUi()) continue;
        // Every mod is asked on every rebuild: the pick copies nothing.
        const std::optional<UpdateCheckPick> comparison =
            pickUpdateCheck(mod.modVariants(), inputs.versionChecks->versionCheckResultsByZuliId);
        if (!comparison || !comparison->hasUpdate()) continue;
        // The hide setting has already returned, so any setting but showUnmuted keeps muted
        // updates in the list.
        if (inputs.visibility == ModsGridUpdateVisibility::showUnmuted &&
            isUpdateToMuted(mod, comparison->remoteVersionString(), inputs.metadata)) {
            continue;
        }
        updates.append(mod);
    }
    return updates;
}

QSet<QString> modsWithChangedChecks(const QList<Mod>& mods, const VersionCheckerState* before,
                                    const VersionCheckerState* after) {
    // Gives the references below something lasting to bind to when a state is null, so a null
    // state reads as one without results.
    static const QMap<QString, RemoteVersionCheckResult> none;
    const QMap<QString, RemoteVersionCheckResult>& old = before ? before->versionCheckResultsByZuliId : none;
    const QMap<QString, RemoteVersionCheckResult>& now = after ? after->versionCheckResultsByZuliId : none;
    QSet<QString> changed;
    // Maps that share their data cannot differ, so the common case of unchanged results ends
    // without visiting a single mod.
    if (old.isSharedWith(now)) return changed;
    for (const Mod& mod : mods) {
        for (const ModVariant& variant : mod.modVariants()) {
            const QString zuliId = variant.zuliId();
            const auto was = old.constFind(zuliId);
            const auto is = now.constFind(zuliId);
            const bool hadOne = was != old.cend();
            // True when a result appeared, vanished or changed. The comparison of values is
            // reached only if both maps agree on having one, so neither end iterator is
            // dereferenced. One such variant is enough to report the mod.
            if (hadOne != (is != now.cend()) || (hadOne && !(*was == *is))) {
                changed.insert(mod.id());
                break;
            }
        }
    }
    return changed;
}

// Numbers the enabled mods from 1 and leaves disabled ones out of the map. Sort values "b", "A"
// and "a" give A 1, a 2 and b 3, since capitals have lower code units. Mods with equal values keep
// their list order.
QHash<QString, int> loadOrderNumbers(const QList<Mod>& allMods) {
    struct Entry {
        QString sortValue;
        QString id;
    };
    std::vector<Entry> enabled;
    enabled.reserve(static_cast<size_t>(allMods.size()));
    for (const Mod& mod : allMods) {
        if (!mod.isEnabledOnUi()) continue;
        // A mod without a load-order value is placed by its id.
        enabled.push_back({getSortValueForLoadOrder(mod).value_or(mod.id()), mod.id()});
    }
    // QString's operator< compares UTF-16 code units, as the game does.
    std::stable_sort(enabled.begin(), enabled.end(),
                     [](const Entry& a, const Entry& b) { return a.sortValue < b.sortValue; });
    QHash<QString, int> numbers;
    numbers.reserve(static_cast<qsizetype>(enabled.size()));
    int next = 1;
    for (const Entry& entry : enabled) numbers.insert(entry.id, next++);
    return numbers;
}

QString loadOrderText(const QHash<QString, int>& numbers, const QString& modId) {
    const auto found = numbers.constFind(modId);
    return found == numbers.cend() ? QStringLiteral("—") : QString::number(*found);
}

bool isModFavorited(const Mod& mod, const ModsMetadata* metadata) {
    if (metadata == nullptr) return false;
    const ModMetadata* leading = metadata->leadingModMetadata(mod.id());
    return leading != nullptr && leading->isFavorited;
}

// None means that favourites do not decide, either because pinning is off or because both mods are
// alike in this, and leaves the order to the caller's next criterion.
std::optional<int> compareFavoritesFirst(const Mod& a, const Mod& b, const QSet<QString>& favoriteIds,
                                         bool pinFavorites) {
    if (!pinFavorites) return std::nullopt;
    const bool first = favoriteIds.contains(a.id());
    if (first == favoriteIds.contains(b.id())) return std::nullopt;
    return first ? -1 : 1;
}

QSet<QString> favoriteModIds(const QList<Mod>& mods, const ModsMetadata* metadata) {
    QSet<QString> ids;
    for (const Mod& mod : mods) {
        if (isModFavorited(mod, metadata)) ids.insert(mod.id());
    }
    return ids;
}

// Follows the displayed order, ignores checked ids that are not displayed, and takes a mod once
// even if the grid shows it in several rows.
QList<Mod> displayedCheckedMods(const QList<Mod>& displayedItems, const QSet<QString>& checkedIds) {
    QList<Mod> mods;
    QSet<QString> seen;
    for (const Mod& mod : displayedItems) {
        if (!checkedIds.contains(mod.id()) || seen.contains(mod.id())) continue;
        seen.insert(mod.id());
        mods.append(mod);
    }
    return mods;
}

ModRowMenuTarget modRowMenuTarget(const Mod& rowMod, const QList<Mod>& displayedItems,
                                  const QSet<QString>& checkedIds) {
    QList<Mod> checked = displayedCheckedMods(displayedItems, checkedIds);
    // A group needs at least two displayed checked mods; with one or none the menu acts on the row
    // itself, even if the one checked mod is another.
    if (checked.size() >= 2) return {std::move(checked), true};
    return {{rowMod}, false};
}

// An empty update function keeps the current state, while a function that returns none asks for a
// reset to the state of default-constructed settings.
OxleGridState applyModsGridStateUpdate(const OxleGridState& current, const GridStateUpdate& update) {
    std::optional<OxleGridState> next = update ? update(current) : std::optional<OxleGridState>(current);
    return next ? *next : Settings().modsGridState;
}

// Adds up the width plus 8 of each visible column ahead of the version selector, starting at 16:
// with one column of width 50 before it, the inset is 16 + 50 + 8 = 74. If the selector is hidden
// the sum is dropped and 16 is returned.
double dependencyButtonLeftInset(const OxleGridState& state, const QList<OxleGridColumnEntry>& pageColumns) {
    static const QString versionSelectKey = QStringLiteral("changeVariantButton");
    double inset = 16;
    for (const OxleGridColumnEntry& entry : state.sortedVisibleColumnsOf(pageColumns)) {
        if (entry.key == versionSelectKey) return inset;
        inset += entry.state.width + 8;
    }
    return 16;
}

QList<ModDependencyCheckResult> unsatisfiedDependencies(const Mod& mod,
                                                        const QHash<QString, DependencyCheck>& compatibility) {
    // Asked for every mod on a build: the standing variant, not a copy of it.
    const ModVariant* variant = standingVariant(mod);
    if (variant == nullptr) return {};
    const auto found = compatibility.constFind(variant->zuliId());
    // Without an entry the dependencies are unknown, and the result is empty just as if all were
    // satisfied.
    if (found == compatibility.cend()) return {};
    QList<ModDependencyCheckResult> unsatisfied;
    for (const ModDependencyCheckResult& check : found->dependencyChecks) {
        if (check.satisfiedAmount.kind != ModDependencySatisfiedState::Kind::satisfied) unsatisfied.append(check);
    }
    return unsatisfied;
}

std::optional<QString> modRowIconPath(const Mod& mod) {
    if (const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion()) {
        if (std::optional<QString> icon = shown->iconFilePath()) return icon;
    }
    // Reached when the shown variant has no icon; the first variant in the list may be a different
    // one and still have it.
    if (!mod.modVariants().isEmpty()) return mod.modVariants().front().iconFilePath();
    return std::nullopt;
}

namespace {

QHash<QString, QList<ModDependencyCheckResult>> unsatisfiedDependenciesOf(
    const QList<Mod>& mods, const QHash<QString, DependencyCheck>& compatibility) {
    QHash<QString, QList<ModDependencyCheckResult>> found;
    for (const Mod& mod : mods) {
        QList<ModDependencyCheckResult> unsatisfied = unsatisfiedDependencies(mod, compatibility);
        if (!unsatisfied.isEmpty()) found.insert(mod.id(), std::move(unsatisfied));
    }
    return found;
}

}  // namespace

ModsGridDerivedLists deriveModsGridLists(const QList<Mod>& allMods, const QList<Mod>& filteredMods,
                                         const ModsUpdatesInputs& updates,
                                         const QHash<QString, DependencyCheck>& compatibility) {
    ModsGridDerivedLists lists;
    lists.updates = modsWithUpdates(filteredMods, updates);
    // Numbered from all mods, not the filtered ones, so a mod's number does not change as the user
    // filters the grid.
    lists.loadOrder = loadOrderNumbers(allMods);
    lists.favorites = favoriteModIds(filteredMods, updates.metadata);
    lists.unsatisfiedDependencies = unsatisfiedDependenciesOf(filteredMods, compatibility);
    return lists;
}

// Gives the same lists as deriveModsGridLists, so a list added there has to be added here too.
// Updates and favourites are redone on each call because they also depend on metadata and checks,
// which are not compared here. The returned reference is to the cache's own lists, which the next
// call overwrites.
const ModsGridDerivedLists& ModsGridDerivedListsCache::derive(const QList<Mod>& allMods, const QList<Mod>& filteredMods,
                                                              const ModsUpdatesInputs& updates,
                                                              const QHash<QString, DependencyCheck>& compatibility) {
    lists_.updates = modsWithUpdates(filteredMods, updates);
    lists_.favorites = favoriteModIds(filteredMods, updates.metadata);
    if (!derivedOnce_ || !loadOrderOf_.isSharedWith(allMods)) {
        lists_.loadOrder = loadOrderNumbers(allMods);
        // Keeping a copy holds on to the shared data: a changed list must detach to a new block,
        // and the old address cannot be reused while this copy exists. That is what makes the
        // pointer comparison a valid test.
        loadOrderOf_ = allMods;
    }
    if (!derivedOnce_ || !dependenciesOf_.isSharedWith(filteredMods) || !compatibility_.isSharedWith(compatibility)) {
        lists_.unsatisfiedDependencies = unsatisfiedDependenciesOf(filteredMods, compatibility);
        dependenciesOf_ = filteredMods;
        compatibility_ = compatibility;
    }
    derivedOnce_ = true;
    return lists_;
}

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Each channel (alpha too) half-way between the two colours.
QColor mixHalf(const QColor& a, const QColor& b) {
    // The average is rounded rather than truncated: 0 and 255 give 127.5 and so 128.
    const auto mid = [](int x, int y) { return int(std::lround((x + y) / 2.0)); };
    return QColor(mid(a.red(), b.red()), mid(a.green(), b.green()), mid(a.blue(), b.blue()), mid(a.alpha(), b.alpha()));
}

}  // namespace

QColor modRowBackground(const ModRowLook& look, const ModRowColors& colors) {
    QColor background(0, 0, 0, 0);
    // The colourful look takes precedence over the favourite tint, even when there is no palette
    // surface and the row stays transparent.
    if (look.colorful) {
        if (colors.paletteSurface) background = withAlpha(*colors.paletteSurface, 0.3);
    } else if (look.favorite) {
        background = withAlpha(colors.primary, 0.08);
    }
    // Checked wins over hovering. On a plain row the mix is with transparent black, so the
    // overlay's alpha is halved, from 102 to 51, and its colour channels are halved too.
    if (look.checked) return mixHalf(background, withAlpha(colors.onSurface, 0.4));
    if (look.hovering) return mixHalf(background, withAlpha(colors.onInverseSurface, 0.2));
    return background;
}
