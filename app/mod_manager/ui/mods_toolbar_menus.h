#pragma once

// The menus the mods page's toolbar and group headers add: the overflow list behind the
// three-dots button, the enable-all and disable-all confirmations, the entries of the pinned
// "Updates Available" header and of the Category column's header. Every choice changes a
// setting or calls the notifier that owns the change.

#include "halyx/settings/settings.h"
#include "widgets/context_menu/context_menu.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class ProviderContainer;
class QDialog;

// What the page hands the overflow list; a missing hook leaves its entry without effect.
struct ModsOverflowHooks {
    // The grid's own CSV of what it shows; none until the grid has reported its controller.
    std::function<std::optional<QString>()> gridCsv;
    // Opens the category management popup.
    std::function<void()> manageCategories;
};

// The overflow list, built from the settings as they are now (each time it opens).
ContextMenuEntries buildModsOverflowEntries(ProviderContainer& container, QWidget* host, ModsOverflowHooks hooks);
// The entries the pinned "Updates Available" group adds to its header menu.
ContextMenuEntries buildUpdatesGroupHeaderEntries(ProviderContainer& container, QWidget* host);
// The entry the Category column adds to its header menu.
std::shared_ptr<MenuItem> buildManageCategoriesHeaderEntry(QWidget* host, std::function<void()> manageCategories);

// "Repeat Mods In Each Category", ticked while the setting is on; a category group header's menu
// lists it.
std::shared_ptr<MenuItem> buildRepeatModsInEachCategoryEntry(ProviderContainer& container, QWidget* host);

// The confirmations over all installed mods; not shown yet.
QDialog* createEnableAllModsDialog(ProviderContainer& container, QWidget* host);
QDialog* createDisableAllModsDialog(ProviderContainer& container, QWidget* host);
