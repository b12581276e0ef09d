#pragma once

// The category menus of the mods grid, as entries other menus reuse: the mod context menu's
// "Categories" submenu, the bulk actions' "Change Category" submenu and a category group
// header's menu. Everything is read from categoryManagerProvider and every change goes through
// CategoryManagerNotifier; the menus keep no category data of their own.

#include "mod_tag_manager/category.h"
#include "models/mod.h"
#include "widgets/context_menu/context_menu.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class ProviderContainer;
class QWidget;

struct CategoryMenuContext {
    // Where dialogs open (its window).
    QWidget* context = nullptr;
    ProviderContainer* container = nullptr;
    // The installed mod of an id; none when it is not installed.
    std::function<std::optional<Mod>(const QString& modId)> findMod;
    // Opens the category management popup.
    std::function<void()> manageCategories;
};

// The mods of the application's mod list; "Manage Categories..." opens the management popup.
CategoryMenuContext categoryMenuContext(QWidget* context, ProviderContainer& container);

ContextMenu buildCategoryCellContextMenu(const CategoryMenuContext& context, const QString& modId);
ContextMenu buildCategoryBatchContextMenu(const CategoryMenuContext& context, const QSet<QString>& modIds);
ContextMenuEntries buildCategoryMenuItems(const CategoryMenuContext& context, const QString& modId);
ContextMenuEntries buildCategoryBatchMenuEntries(const CategoryMenuContext& context, const QSet<QString>& modIds,
                                                 bool includeHeader = true);
// "Rename", "Category Color" and "Category Icon" for one category.
ContextMenuEntries buildCategoryContextMenuEntries(const CategoryMenuContext& context, const Category& category,
                                                   const Mod& mod);

// The icons offered for `category`: the palette's, less those another category uses.
QList<CategoryIcon> unusedCategoryIcons(const QList<Category>* categories, const Category& category);

// The rename dialog of a category (trimmed; a blank name changes nothing). Returned at once.
QWidget* showRenameCategoryDialog(QWidget* context, ProviderContainer& container, const Category& category);
