#pragma once

// The one owner of the player's categories and of every mod's category assignments: the store
// file "halyx_categories-v1.json", the built-in categories, every change and the queries the
// mods page and the category views use.

#include "mod_tag_manager/category_store.h"
#include "utils/state/provider_container.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/store_notifier.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The file of the categories, in the configuration folder.
class CategorySettingsManager final : public GenericAsyncSettingsManager<CategoryStore> {
public:
    static constexpr const char* storeFileName = "halyx_categories-v1.json";

    QString fileName() const override { return QLatin1String(storeFileName); }
    Json toMap(const CategoryStore& value) const override { return toJson(value); }
    CategoryStore fromMap(const Json& map) const override { return CategoryStore::fromJson(map); }
};

// What updateCategory changes; an unset field keeps its value.
struct CategoryChanges {
    std::optional<QString> name{};
    std::optional<QColor> color{};
    std::optional<CategoryIcon> icon{};
    bool clearColor = false;
    bool clearIcon = false;

    // A picker's answer: the colour or icon chosen, or none to clear it.
    static CategoryChanges colorOrClear(const std::optional<QColor>& color) {
        return color ? CategoryChanges{.color = *color} : CategoryChanges{.clearColor = true};
    }
    static CategoryChanges iconOrClear(const std::optional<CategoryIcon>& icon) {
        return icon ? CategoryChanges{.icon = *icon} : CategoryChanges{.clearIcon = true};
    }
};

// Every changing operation returns at once and queues one update: applied in call order on
// the state of that moment, written after the store's quiet time, and not written at all when
// it changes nothing. The returned task completes with the new state; nobody needs to wait for
// it. The queries read the current state (a store with no categories while loading); an
// operation that must wait for the first load or for earlier updates is not seen by them yet.
class CategoryManagerNotifier final : public GenericSettingsAsyncNotifier<CategoryStore> {
public:
    // The eighteen built-in categories, named in the active language at this moment.
    static QList<Category> defaultCategories();
    // The first run's store: the built-in categories, no assignments.
    static CategoryStore defaultState();
    // A category of the player's (colour: the given one, else pickAutoColor; order: after the
    // last), returned at once; the list has it once the queued update has run. The name is
    // taken as it is (the dialogs trim it and refuse an empty one).
    Category createCategory(const QString& name, const std::optional<QColor>& color = std::nullopt,
                            const std::optional<CategoryIcon>& icon = std::nullopt);
    // Changes name, colour or icon; a built-in category becomes user-modified.
    QCoro::Task<CategoryStore> updateCategory(QString categoryId, CategoryChanges changes);
    // Removes the category and its assignments; a mod that loses its primary one gets its
    // first remaining one as primary.
    QCoro::Task<CategoryStore> deleteCategory(QString categoryId);
    // The listed categories get their position (first occurrence) as order; built-in ones
    // become user-modified. Others keep their order; the stored list keeps its order.
    QCoro::Task<CategoryStore> reorderCategories(QStringList categoryIds);
    // A fresh built-in list; only assignments to built-in categories stay.
    QCoro::Task<CategoryStore> resetCategoriesToDefaults();
    // Appends the assignment unless the mod has it; it is primary when asked or when it is the
    // mod's first. The category is not checked.
    QCoro::Task<CategoryStore> addCategoryToMod(QString modId, QString categoryId, bool isPrimary = false);
    QCoro::Task<CategoryStore> removeCategoryFromMod(QString modId, QString categoryId);
    QCoro::Task<CategoryStore> setPrimaryCategory(QString modId, QString categoryId);
    // Dropping mods on a category: it becomes each mod's primary category (added when
    // missing, the others stay); none clears the mods' categories.
    QCoro::Task<CategoryStore> moveModsToCategory(QStringList modIds, std::optional<QString> categoryId);

    // By ascending order value; equal values keep their stored order.
    QList<Category> getAllCategories() const;
    QList<ModCategoryAssignment> getAssignmentsForMod(const QString& modId) const;
    // The categories of the mod's assignments in order, skipping those that do not exist.
    QList<Category> getCategoriesForMod(const QString& modId) const;
    // The category of the first primary assignment, else of the first one; none when the mod
    // has none or that category does not exist (no other assignment is tried).
    std::optional<Category> getPrimaryCategory(const QString& modId) const;

protected:
    std::unique_ptr<GenericAsyncSettingsManager<CategoryStore>> createSettingsManager() override {
        return std::make_unique<CategorySettingsManager>();
    }
    CategoryStore createDefaultState() override { return defaultState(); }
    // The built-in categories brought up to date (the list or the language may have changed
    // since the last run).
    CategoryStore upgradeLoadedState(const CategoryStore& loaded) override;

private:
    // The state, or none while loading.
    const CategoryStore* current() const { return state().valueOrNull(); }
};

// The same queries over a store value, for readers that hold a snapshot (the mods page's
// groupings and sort values read the store once per build).
QList<Category> sortedCategories(const CategoryStore& store);
QList<ModCategoryAssignment> assignmentsForMod(const CategoryStore& store, const QString& modId);
QList<Category> categoriesForMod(const CategoryStore& store, const QString& modId);
std::optional<Category> primaryCategoryOf(const CategoryStore& store, const QString& modId);

// The categories for the whole run of the application.
extern const AsyncNotifierProvider<CategoryManagerNotifier> categoryManagerProvider;
