#pragma once

// The six ways the mods grid groups its mods: none, enabled state, author, category, mod type
// and game version. Each gives the group a mod falls into, the group's name and the value the
// groups are ordered by; the category grouping also gives icons and colours, takes dropped
// mods and shows a mod in every category of its own while "Repeat Mods In Each Category" is on.
// The header overlays (VRAM summary) and header menus are the page's: it wraps these.

#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/mods_grid_page_controller.h"
#include "mod_tag_manager/category.h"
#include "mod_tag_manager/category_store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The mods' grouping base is compiled once, in mods_groupings.cpp.
extern template class OxleGridGroup<Mod>;

// What a group sorts by when it must come last among Latin names ("Uncategorized", "Other").
inline const QString modGroupLastSortValue = QStringLiteral("zzzzzzzzz");

class UngroupedModGridGroup final : public OxleGridGroup<Mod> {
public:
    UngroupedModGridGroup();
    QString displayName() const override;
    bool isGroupingEnabled() const override { return false; }
    QString getGroupName(const Mod& mod, const std::optional<SortValue>& groupSortValue) const override;
    SortValue getGroupSortValue(const Mod& mod) const override;
};

class EnabledStateModGridGroup final : public OxleGridGroup<Mod> {
public:
    EnabledStateModGridGroup();
    QString displayName() const override;
    QString getGroupName(const Mod& mod, const std::optional<SortValue>& groupSortValue) const override;
    SortValue getGroupSortValue(const Mod& mod) const override;
};

// Authors as one whole text each; texts differing only in case share a group.
class AuthorModGridGroup final : public OxleGridGroup<Mod> {
public:
    AuthorModGridGroup();
    QString displayName() const override;
    QString getGroupName(const Mod& mod, const std::optional<SortValue>& groupSortValue) const override;
    SortValue getGroupSortValue(const Mod& mod) const override;
};

class ModTypeModGridGroup final : public OxleGridGroup<Mod> {
public:
    ModTypeModGridGroup();
    QString displayName() const override;
    QString getGroupName(const Mod& mod, const std::optional<SortValue>& groupSortValue) const override;
    SortValue getGroupSortValue(const Mod& mod) const override;
};

class GameVersionModGridGroup final : public OxleGridGroup<Mod> {
public:
    GameVersionModGridGroup();
    QString displayName() const override;
    QString getGroupName(const Mod& mod, const std::optional<SortValue>& groupSortValue) const override;
    SortValue getGroupSortValue(const Mod& mod) const override;
};

// What the category grouping reads and calls; the page fills it from the application state
// (modCategoryAccessFor in ui/), tests with plain values.
struct ModCategoryAccess {
    // The store, or null while it has no value (loading or failed): then no mod has a category.
    std::function<const CategoryStore*()> store;
    // The setting "Repeat Mods In Each Category".
    std::function<bool()> showModInAllCategories;
    // CategoryManagerNotifier::moveModsToCategory; none clears the mods' categories.
    std::function<void(const QStringList& modIds, const std::optional<QString>& categoryId)> moveModsToCategory;
};

class CategoryModGridGroup final : public OxleGridGroup<Mod> {
public:
    explicit CategoryModGridGroup(ModCategoryAccess access);

    QString displayName() const override;
    bool supportsDragAndDrop() const override { return true; }
    QString getGroupName(const Mod& mod, const std::optional<SortValue>& groupSortValue) const override;
    SortValue getGroupSortValue(const Mod& mod) const override;
    QList<SortValue> getAllGroupSortValues(const Mod& mod) const override;
    std::optional<CategoryIcon> getGroupIcon(const Mod& mod,
                                             const std::optional<SortValue>& groupSortValue) const override;
    std::optional<QColor> getGroupColor(const Mod& mod, const std::optional<SortValue>& groupSortValue) const override;

    void onItemsDropped(const QStringList& itemKeys, const QList<Mod>& targetGroupItems,
                        ProviderContainer* state) override;
    // The group's own value names its category (with the repeat option a mod stands in several
    // groups); "Uncategorized" clears the dropped mods' categories.
    void onItemsDroppedOnGroup(const QStringList& itemKeys, const QList<Mod>& targetGroupItems,
                               const std::optional<SortValue>& groupSortValue, ProviderContainer* state) override;
    std::optional<QString> dragHoverLabel(const QString& groupName, const QStringList& itemKeys) const override;
    QString dragFeedbackLabel(const QStringList& itemKeys, const QList<Mod>& allItems) const override;

    // The category of a group's sort value: the first of the store's list whose lower-cased
    // name is the value; none for "Uncategorized" and while the store has no value.
    std::optional<Category> categoryFromSortValue(const SortValue& groupSortValue) const;
    // The category a group stands for. With the repeat option on, a mod stands in every one of
    // its categories' groups, so the group's own category is the one all its mods share (the
    // first mod's primary one only with the option off); none for "Uncategorized".
    std::optional<Category> categoryForGroup(const QList<Mod>& groupItems) const;
    // Moves the mods into the category (none: out of every category); nothing while the store
    // has no value.
    void dropOnCategory(const QStringList& modIds, const std::optional<Category>& category) const;

private:
    const CategoryStore* store() const { return access_.store ? access_.store() : nullptr; }
    SortValue sortValueForName(const QString& name) const;
    std::optional<Category> iconCategory(const Mod& mod, const std::optional<SortValue>& groupSortValue) const;

    ModCategoryAccess access_;
};

// The six groupings in menu order: none, enabled state, author, category, mod type, game
// version.
QList<std::shared_ptr<OxleGridGroup<Mod>>> modsGridGroupings(ModCategoryAccess categories);
