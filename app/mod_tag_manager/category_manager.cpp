/*
 * Keeps the categories and the mods' assignments in one CategoryStore value and changes it through
 * pure functions that take a store and return the next one. Each changing method of the notifier
 * wraps such a function in a lambda and queues it with updateState, so the function works on the
 * state of the moment it runs, not of the call. Loading passes through reconcileDefaultCategories,
 * which merges the stored list with the built-in one. The query methods forward the current state
 * to the free functions at the end, which also serve callers that hold their own store.
 */
#include "mod_tag_manager/category_manager.h"

#include "l10n/app_localizations.h"
#include "mod_tag_manager/category_auto_color.h"

#include <algorithm>

const AsyncNotifierProvider<CategoryManagerNotifier> categoryManagerProvider(QStringLiteral("categoryManager"));

namespace {

using Assignments = QList<ModCategoryAssignment>;
using AssignmentMap = InsertionOrderedMap<Assignments>;

// Both user flags stay false, which is what lets reconcileDefaultCategories replace a stored copy
// later. The name is looked up during the call and kept as plain text, so it does not follow a
// later change of language.
Category builtIn(const char* id, MessageId name, QRgb color, qint64 sortOrder) {
    Category category;
    category.id = QLatin1String(id);
    category.name = appText(name);
    category.color = QColor::fromRgba(color);
    category.sortOrder = sortOrder;
    return category;
}

bool containsCategory(const Assignments& assignments, const QString& categoryId) {
    return std::any_of(assignments.begin(), assignments.end(),
                       [&](const ModCategoryAssignment& assignment) { return assignment.categoryId == categoryId; });
}

// The mod's assignments without those `drop` picks; when a dropped one was primary the first
// remaining one becomes primary. A mod left without assignments leaves the map.
template <class Drop>
void dropAssignments(AssignmentMap& map, const QString& modId, Drop drop) {
    // Points into the map itself, so it must not be used after the insert or remove below.
    const Assignments* existing = map.find(modId);
    if (existing == nullptr) return;
    Assignments kept;
    bool primaryDropped = false;
    for (const ModCategoryAssignment& assignment : *existing) {
        if (drop(assignment)) {
            primaryDropped = primaryDropped || assignment.isPrimary;
        } else {
            kept.append(assignment);
        }
    }
    // Equal sizes mean nothing was dropped, so the map is left untouched.
    if (kept.size() == existing->size()) return;
    if (kept.isEmpty()) {
        map.remove(modId);
        return;
    }
    // The list is known not to be empty here. With A primary, B and C, dropping A makes B primary;
    // dropping C leaves A as it was.
    if (primaryDropped) kept.first().isPrimary = true;
    map.insert(modId, std::move(kept));
}

// The category with the id (the first such), or null.
const Category* findCategory(const CategoryStore& store, const QString& categoryId) {
    const auto found = std::find_if(store.categories.begin(), store.categories.end(),
                                    [&](const Category& category) { return category.id == categoryId; });
    return found == store.categories.end() ? nullptr : &*found;
}

// Merges in two passes: the first walks the stored list and keeps, refreshes or drops each entry
// in place, the second appends built-in categories the store has never held. Stored positions
// therefore survive, and new built-in ones come last in the list, whatever their sortOrder.
CategoryStore reconcileDefaultCategories(const CategoryStore& store, const QList<Category>& builtIns) {
    bool changed = false;
    QList<Category> categories;
    QSet<QString> storedIds;
    for (const Category& stored : store.categories) {
        // Recorded before the checks below, so a built-in category the player modified also counts
        // as present and is not appended a second time.
        storedIds.insert(stored.id);
        if (stored.isUserCreated || stored.isUserModified) {
            categories.append(stored);
            continue;
        }
        const auto current = std::find_if(builtIns.begin(), builtIns.end(),
                                          [&](const Category& category) { return category.id == stored.id; });
        if (current == builtIns.end()) {
            // A built-in category that has left the list is dropped. Assignments that name it stay
            // in the store, and categoriesForMod skips them.
            changed = true;
            continue;
        }
        // Compares the whole value, so a name in another language, a new colour or a shifted order
        // counts as a change.
        changed = changed || !(*current == stored);
        categories.append(*current);
    }
    for (const Category& category : builtIns) {
        if (storedIds.contains(category.id)) continue;
        categories.append(category);
        changed = true;
    }
    // Without a difference the loaded store goes back as it came, not a rebuilt copy.
    if (!changed) return store;
    CategoryStore next = store;
    next.categories = std::move(categories);
    return next;
}

// Changes the first category with the id; an unknown id gives the store back unchanged. For colour
// and icon the clear flag wins over a value given with it.
CategoryStore withCategoryUpdated(const CategoryStore& store, const QString& categoryId,
                                  const CategoryChanges& changes) {
    CategoryStore next = store;
    for (Category& category : next.categories) {
        if (category.id != categoryId) continue;
        if (changes.name) category.name = *changes.name;
        if (changes.clearColor) {
            category.color.reset();
        } else if (changes.color) {
            // Brought to the stored 8-bit RGB form, since a picker's HSL colour would not compare
            // equal to the same colour read from the file.
            category.color = storedCategoryColor(*changes.color);
        }
        if (changes.clearIcon) {
            category.icon.reset();
        } else if (changes.icon) {
            category.icon = changes.icon;
        }
        // Set for any update that reaches a built-in category, even one whose values are the same
        // as before. Without it the next load would put the built-in name, colour and icon back.
        if (!category.isUserCreated) category.isUserModified = true;
        return next;
    }
    return store;
}

CategoryStore withCategoryDeleted(const CategoryStore& store, const QString& categoryId) {
    if (findCategory(store, categoryId) == nullptr) return store;
    CategoryStore next = store;
    next.categories.removeIf([&](const Category& category) { return category.id == categoryId; });
    // Walks the keys of the old store while entries leave the new one, so the removal cannot
    // disturb the loop.
    for (const QString& modId : store.modAssignments.keys()) {
        dropAssignments(next.modAssignments, modId,
                        [&](const ModCategoryAssignment& assignment) { return assignment.categoryId == categoryId; });
    }
    return next;
}

CategoryStore withCategoriesReordered(const CategoryStore& store, const QStringList& categoryIds) {
    CategoryStore next = store;
    for (Category& category : next.categories) {
        // With the ids "b", "a" the categories get orders 0 for b and 1 for a. An id that appears
        // twice counts at its first place, and an id without a category has no effect.
        const qsizetype position = categoryIds.indexOf(category.id);
        // An unlisted category may now share its order value with a listed one; sortedCategories
        // then falls back on the stored sequence.
        if (position < 0) continue;
        category.sortOrder = position;
        if (!category.isUserCreated) category.isUserModified = true;
    }
    return next;
}

CategoryStore withDefaultsRestored(const CategoryStore& store, const QList<Category>& builtIns) {
    QSet<QString> builtInIds;
    for (const Category& category : builtIns) builtInIds.insert(category.id);
    CategoryStore next = store;
    next.categories = builtIns;
    for (const QString& modId : store.modAssignments.keys()) {
        // Decided by id alone, so an assignment to a built-in category survives even if that
        // category had been edited. A mod that had just categories of the player's loses its
        // entry.
        dropAssignments(next.modAssignments, modId, [&](const ModCategoryAssignment& assignment) {
            return !builtInIds.contains(assignment.categoryId);
        });
    }
    return next;
}

CategoryStore withCategoryAdded(const CategoryStore& store, const QString& modId, const QString& categoryId,
                                bool isPrimary) {
    const Assignments* existing = store.modAssignments.find(modId);
    // Returns before isPrimary is looked at: adding a category the mod already has does not make
    // it primary. withPrimaryCategory does that.
    if (existing != nullptr && containsCategory(*existing, categoryId)) return store;
    Assignments assignments = existing ? *existing : Assignments();
    if (isPrimary) {
        // Clears the old flag first, so the mod does not end up with two primary categories.
        for (ModCategoryAssignment& assignment : assignments) assignment.isPrimary = false;
    }
    // The emptiness test is evaluated before the append, so it asks whether the mod had no
    // assignment until now.
    assignments.append({categoryId, isPrimary || assignments.isEmpty(), CategoryAssignmentSource::user});
    CategoryStore next = store;
    next.modAssignments.insert(modId, std::move(assignments));
    return next;
}

CategoryStore withCategoryRemoved(const CategoryStore& store, const QString& modId, const QString& categoryId) {
    CategoryStore next = store;
    // A mod without an entry, or one that lacks the category, comes through unchanged because
    // dropAssignments returns early.
    dropAssignments(next.modAssignments, modId,
                    [&](const ModCategoryAssignment& assignment) { return assignment.categoryId == categoryId; });
    return next;
}

CategoryStore withPrimaryCategory(const CategoryStore& store, const QString& modId, const QString& categoryId) {
    const Assignments* existing = store.modAssignments.find(modId);
    // Without this check an unassigned category would match nothing below, and the loop would
    // clear the mod's existing primary flag.
    if (existing == nullptr || !containsCategory(*existing, categoryId)) return store;
    Assignments assignments = *existing;
    for (ModCategoryAssignment& assignment : assignments) assignment.isPrimary = assignment.categoryId == categoryId;
    CategoryStore next = store;
    next.modAssignments.insert(modId, std::move(assignments));
    return next;
}

CategoryStore withModsMoved(const CategoryStore& store, const QStringList& modIds,
                            const std::optional<QString>& categoryId) {
    CategoryStore next = store;
    for (const QString& modId : modIds) {
        if (!categoryId) {
            // No target category means the whole entry goes, not an empty list left under the
            // mod's id.
            next.modAssignments.remove(modId);
            continue;
        }
        // Read from the store being built, so a mod listed twice finds the result of its first
        // move and gets no duplicate assignment.
        const Assignments* existing = next.modAssignments.find(modId);
        Assignments assignments = existing ? *existing : Assignments();
        const bool has = containsCategory(assignments, *categoryId);
        for (ModCategoryAssignment& assignment : assignments) {
            // With A primary and B assigned, moving to B leaves A and B with B primary. Moving to
            // C clears both flags, and C is then appended as the primary one.
            assignment.isPrimary = has && assignment.categoryId == *categoryId;
        }
        if (!has) assignments.append({*categoryId, true, CategoryAssignmentSource::user});
        next.modAssignments.insert(modId, std::move(assignments));
    }
    return next;
}

}  // namespace

// The ids tie stored categories and assignments to this list, so changing one makes the old entry
// count as retired and the new one as added. The order values run from 0 to 17 in list order.
QList<Category> CategoryManagerNotifier::defaultCategories() {
    return {
        builtIn("cat-library", "categories.builtin.library"_msg, 0xFF607D8B, 0),
        builtIn("cat-utility", "categories.builtin.utility"_msg, 0xFF4CAF50, 1),
        builtIn("cat-qol", "categories.builtin.qol"_msg, 0xFF009688, 2),
        builtIn("cat-megamod", "categories.builtin.megamod"_msg, 0xFF9C27B0, 3),
        builtIn("cat-faction", "categories.builtin.faction"_msg, 0xFF2196F3, 4),
        builtIn("cat-ship-pack", "categories.builtin.shipPack"_msg, 0xFFFF9800, 5),
        builtIn("cat-weapon-fighter-pack", "categories.builtin.weaponFighterPack"_msg, 0xFFFF5722, 6),
        builtIn("cat-graphics", "categories.builtin.graphics"_msg, 0xFFE91E63, 7),
        builtIn("cat-colonies", "categories.builtin.colonies"_msg, 0xFF8BC34A, 8),
        builtIn("cat-quests-bars", "categories.builtin.questsBars"_msg, 0xFFFFC107, 9),
        builtIn("cat-exploration", "categories.builtin.exploration"_msg, 0xFF00BCD4, 10),
        builtIn("cat-officers", "categories.builtin.officers"_msg, 0xFF3F51B5, 11),
        builtIn("cat-skills-abilities", "categories.builtin.skillsAbilities"_msg, 0xFF673AB7, 12),
        builtIn("cat-audio", "categories.builtin.audio"_msg, 0xFFE040FB, 13),
        builtIn("cat-portrait-pack", "categories.builtin.portraitPack"_msg, 0xFF795548, 14),
        builtIn("cat-flag-pack", "categories.builtin.flagPack"_msg, 0xFFCDDC39, 15),
        [] {
            // Built inside a lambda because builtIn sets no icon and this entry needs one.
            Category category =
                builtIn("cat-total-conversion", "categories.builtin.totalConversion"_msg, 0xFFF44336, 16);
            category.icon = CategoryIcon::svg(QStringLiteral("assets/images/icon-death-star.svg"));
            return category;
        }(),
        builtIn("cat-misc-campaign", "categories.builtin.miscCampaign"_msg, 0xFF9E9E9E, 17),
    };
}

CategoryStore CategoryManagerNotifier::defaultState() { return CategoryStore{defaultCategories(), {}}; }

CategoryStore CategoryManagerNotifier::upgradeLoadedState(const CategoryStore& loaded) {
    // The list is created at load time, so unmodified built-in categories take their names from
    // the language active then.
    return reconcileDefaultCategories(loaded, defaultCategories());
}

Category CategoryManagerNotifier::createCategory(const QString& name, const std::optional<QColor>& color,
                                                 const std::optional<CategoryIcon>& icon) {
    // Before the first load has finished, the built-in list stands in. Its highest order is 17, so
    // a category created then gets 18.
    const CategoryStore base = current() ? *current() : defaultState();
    qint64 sortOrder = 0;
    if (!base.categories.isEmpty()) {
        // The order follows the highest value, not the last list entry, because reordering changes
        // values without moving entries. The emptiness check above keeps the end iterator from
        // being dereferenced.
        const auto last = std::max_element(base.categories.begin(), base.categories.end(),
                                           [](const Category& a, const Category& b) { return a.sortOrder < b.sortOrder; });
        sortOrder = last->sortOrder + 1;
    }
    Category category = Category::create(name, color ? *color : pickAutoColor(base.categories), sortOrder);
    category.icon = icon;
    // Id, colour and order are settled before queuing, so the returned category is the very one
    // that will be added. It is appended to the store passed in, not to base, which keeps changes
    // queued earlier.
    updateState([category](const CategoryStore& store) {
        CategoryStore next = store;
        next.categories.append(category);
        return next;
    });
    return category;
}

QCoro::Task<CategoryStore> CategoryManagerNotifier::updateCategory(QString categoryId, CategoryChanges changes) {
    // The arguments are captured by value because the update may run after this call has returned,
    // when references to the parameters would dangle.
    return updateState([categoryId, changes](const CategoryStore& store) {
        return withCategoryUpdated(store, categoryId, changes);
    });
}

QCoro::Task<CategoryStore> CategoryManagerNotifier::deleteCategory(QString categoryId) {
    return updateState([categoryId](const CategoryStore& store) { return withCategoryDeleted(store, categoryId); });
}

QCoro::Task<CategoryStore> CategoryManagerNotifier::reorderCategories(QStringList categoryIds) {
    return updateState(
        [categoryIds](const CategoryStore& store) { return withCategoriesReordered(store, categoryIds); });
}

QCoro::Task<CategoryStore> CategoryManagerNotifier::resetCategoriesToDefaults() {
    // The built-in list is made inside the lambda, so its names use the language active when the
    // update runs.
    return updateState([](const CategoryStore& store) { return withDefaultsRestored(store, defaultCategories()); });
}

QCoro::Task<CategoryStore> CategoryManagerNotifier::addCategoryToMod(QString modId, QString categoryId,
                                                                     bool isPrimary) {
    return updateState([modId, categoryId, isPrimary](const CategoryStore& store) {
        return withCategoryAdded(store, modId, categoryId, isPrimary);
    });
}

QCoro::Task<CategoryStore> CategoryManagerNotifier::removeCategoryFromMod(QString modId, QString categoryId) {
    return updateState([modId, categoryId](const CategoryStore& store) {
        return withCategoryRemoved(store, modId, categoryId);
    });
}

QCoro::Task<CategoryStore> CategoryManagerNotifier::setPrimaryCategory(QString modId, QString categoryId) {
    return updateState([modId, categoryId](const CategoryStore& store) {
        return withPrimaryCategory(store, modId, categoryId);
    });
}

QCoro::Task<CategoryStore> CategoryManagerNotifier::moveModsToCategory(QStringList modIds,
                                                                       std::optional<QString> categoryId) {
    return updateState([modIds, categoryId](const CategoryStore& store) {
        return withModsMoved(store, modIds, categoryId);
    });
}

QList<Category> CategoryManagerNotifier::getAllCategories() const {
    // The state pointer is null while loading; this and the queries below then answer with an
    // empty result.
    return current() == nullptr ? QList<Category>() : sortedCategories(*current());
}

QList<ModCategoryAssignment> CategoryManagerNotifier::getAssignmentsForMod(const QString& modId) const {
    return current() == nullptr ? Assignments() : assignmentsForMod(*current(), modId);
}

QList<Category> CategoryManagerNotifier::getCategoriesForMod(const QString& modId) const {
    return current() == nullptr ? QList<Category>() : categoriesForMod(*current(), modId);
}

std::optional<Category> CategoryManagerNotifier::getPrimaryCategory(const QString& modId) const {
    return current() == nullptr ? std::nullopt : primaryCategoryOf(*current(), modId);
}

QList<Category> sortedCategories(const CategoryStore& store) {
    // Sorts a copy, so the store's own sequence, which decides between equal order values, stays
    // as it is.
    QList<Category> categories = store.categories;
    std::stable_sort(categories.begin(), categories.end(),
                     [](const Category& a, const Category& b) { return a.sortOrder < b.sortOrder; });
    return categories;
}

QList<ModCategoryAssignment> assignmentsForMod(const CategoryStore& store, const QString& modId) {
    const Assignments* assignments = store.modAssignments.find(modId);
    return assignments ? *assignments : Assignments();
}

QList<Category> categoriesForMod(const CategoryStore& store, const QString& modId) {
    QList<Category> categories;
    for (const ModCategoryAssignment& assignment : assignmentsForMod(store, modId)) {
        // The pointer refers into the store and is used only while the store is alive; the result
        // holds copies.
        if (const Category* category = findCategory(store, assignment.categoryId)) categories.append(*category);
    }
    return categories;
}

std::optional<Category> primaryCategoryOf(const CategoryStore& store, const QString& modId) {
    const Assignments assignments = assignmentsForMod(store, modId);
    // Must come before the fallback below, since first() needs a list that is not empty.
    if (assignments.isEmpty()) return std::nullopt;
    const auto primary = std::find_if(assignments.begin(), assignments.end(),
                                      [](const ModCategoryAssignment& assignment) { return assignment.isPrimary; });
    // Refers into the local list, which outlives its use. A file may hold assignments with no
    // primary flag set, and then the first one stands in.
    const ModCategoryAssignment& chosen = primary == assignments.end() ? assignments.first() : *primary;
    const Category* category = findCategory(store, chosen.categoryId);
    return category ? std::optional<Category>(*category) : std::nullopt;
}
