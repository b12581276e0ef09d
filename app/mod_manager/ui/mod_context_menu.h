#pragma once

// The right-click menus of mods: one mod's menu and the menu over several checked mods. The
// entries are built each time a menu opens, so every entry shows the state of that moment.

#include "mod_manager/ui/mod_menu_items.h"

#include <QColor>

#include <functional>
#include <optional>

// A colour swatch in a colour submenu: a 32-high row with the swatch centred in a 32 box,
// drawn larger while it is the current colour.
class ColorMenuItem final : public ContextMenuItem {
public:
    ColorMenuItem(QColor color, bool isSelected, std::function<void()> onChosen);

    QColor color;
    bool isSelected;

    QWidget* build(ContextMenuState& state) override;
};

// The menu of one mod. `openSidebar` adds "Open in side panel"; `showEstimateVram` false leaves
// out the VRAM entry (the dashboard's list).
ContextMenu buildModContextMenu(const Mod& mod, const ModMenuContext& context,
                                std::function<void(const Mod&)> openSidebar = {}, bool showEstimateVram = true);
// The menu over `mods`, a non-empty list in display order.
ContextMenu buildModBulkActionContextMenu(const QList<Mod>& mods, const ModMenuContext& context);
// The entries of the bulk menu, for group headers that add their own after them.
ContextMenuEntries buildModBulkActionEntries(const QList<Mod>& mods, const ModMenuContext& context);

// "Mod Color" for one mod and for several.
std::shared_ptr<MenuItem> buildColorSubmenu(const QString& modId, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildBulkColorSubmenu(const QList<Mod>& mods, const ModMenuContext& context);
// "Categories" with the category entries of the mod.
std::shared_ptr<MenuItem> buildCategorySubmenu(const QString& modId, const ModMenuContext& context);

// The menu a right-click on a row opens: the bulk menu for the displayed checked mods when
// there are two or more, else the row's own menu.
ContextMenu buildRowContextMenu(const Mod& row, const QList<Mod>& displayedMods, const QSet<QString>& checkedModIds,
                                const ModMenuContext& context, std::function<void(const Mod&)> openSidebar = {});
