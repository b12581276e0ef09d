#pragma once

// The mods page as the shell shows it: the toolbar row, the search, the side panel, the row and
// group menus, the dependency buttons and the widget cells, each built by its own view and
// handed to ModsGridPage through its hooks. Cells build widgets only where the user acts on
// them (favourite, version, update, VRAM estimate, category, a data warning); everything else
// stays the page's plain text.

#include "mod_manager/ui/mod_menu_items.h"
#include "mod_manager/ui/mods_grid_page.h"
#include "mod_manager/ui/mods_toolbar_selectors.h"

#include "mod_tag_manager/category.h"

#include "utils/state/observable_value.h"

#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

// What the mods page shows of other features. The shell fills it from each feature's own
// source (ui/page_parts.h), so this page includes no other page; a part left empty leaves its
// place empty.
struct ModsPageOutsideParts {
    // The profile selector's list, active profile and activation dialog, over `context`.
    std::function<ToolbarProfileSource(QPointer<QWidget> context)> profileSource;
    // The category entries of the mods' menus over `host`: one mod's, and several mods' (no header).
    std::function<ContextMenuEntries(QWidget* host, const QString& modId)> categoryMenuItems;
    std::function<ContextMenuEntries(QWidget* host, const QSet<QString>& modIds)> categoryBatchMenuEntries;
    // A category group header's own entries (rename, colour, icon).
    std::function<ContextMenuEntries(QWidget* host, const Category& category, const Mod& firstMod)> categoryEntries;
    // The Category column's cell, made inside `parent` (its grid cell's box); its batch menu acts
    // on `checkedModIds`.
    std::function<QWidget*(QWidget* host, const QString& modId, const QSet<QString>& checkedModIds, QWidget* parent)>
        categoryCell;
    // Opens the category management popup over `host`.
    std::function<void(QWidget* host)> manageCategories;
    // The dialog of a mod's record and where its values came from, over `host`.
    std::function<void(QWidget* host, const QString& modId, const QString& title)> showRecordSources;
    // Starts the VRAM estimator over exactly these variants.
    std::function<void(const QList<ModVariant>&)> startVramEstimate;
    // The VRAM column's cell and header, the groups' VRAM summary, the estimates the column
    // sorts by and their changes. The cells and summaries of one page share `columnHovered`; a
    // cell is made inside `parent` (its grid cell's box).
    std::function<QWidget*(const Mod& mod, const std::shared_ptr<ObservableValue<bool>>& columnHovered,
                           QWidget* parent)>
        vramCell;
    std::function<QWidget*(const QString& name)> vramHeader;
    std::function<std::optional<OverlayWidgetData>(const OverlayRequest<Mod>& request, const QString& groupName,
                                                   const std::shared_ptr<ObservableValue<bool>>& columnHovered)>
        vramGroupSummary;
    VramBytesLookup vramBytes;
    std::function<void(QObject* owner, std::function<void()> changed)> watchVram;
    // The installed factions one of whose sources is named exactly like the mod.
    std::function<QList<ModMenuFaction>(const QString& modDisplayName)> factionsOfMod;
};

// The hooks of the mods page, with what other features give it.
ModsGridPageHooks modsGridPageHooks(ProviderContainer& container, ModsPageOutsideParts parts);

// What a mod's context menu needs: the state, the widget it opens over, the category entries
// (left out with `withCategories` false) and the record dialog.
ModMenuContext modMenuContextFor(ProviderContainer& container, QWidget* host, const ModsPageOutsideParts& parts,
                                 bool withCategories = true);

// The toolbar row of `page` (add, refresh, profile, Group By, Then By, search, side panel,
// overflow), made inside `parent`. Part of the hooks; public for tests.
QWidget* buildModsGridToolbar(ProviderContainer& container, ModsGridPage& page, const ModsPageOutsideParts& parts,
                              QWidget* parent = nullptr);
