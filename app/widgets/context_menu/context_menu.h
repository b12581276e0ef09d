#pragma once

// The one menu behind every right click and long press. A page describes a menu as a
// `ContextMenu` of entries; `ContextMenuRegion` (context_menu_region.h) opens it at the pointer,
// `showContextMenu` (context_menu_widget.h) shows it over the window and gives back the value
// of the item that closed it.
//
//     ContextMenu menu;
//     menu.entries = {std::make_shared<MenuHeader>(modName),
//                     std::make_shared<MenuItem>(enableLabel, [=] { enable(id); }),
//                     std::make_shared<MenuDivider>(),
//                     std::make_shared<CheckableMenuItem>(showIcons, showIconsLabel, toggle)};
//
// Pages add their own kinds of entry (colour swatches, icon choosers) by deriving from
// `ContextMenuItem` (or `ContextMenuEntry` for what cannot be chosen) and building their view.

#include "utils/context_menu_placement.h"

#include <QIcon>
#include <QKeyCombination>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ContextMenuItem;
class ContextMenuState;
class QWidget;

// Everything a menu lists. Each kind draws itself: `build` makes its view each time a menu
// showing it opens; the menu's row around it handles hover, focus and keys.
class ContextMenuEntry {
public:
    ContextMenuEntry() = default;
    virtual ~ContextMenuEntry() = default;
    Q_DISABLE_COPY_MOVE(ContextMenuEntry)

    virtual QWidget* build(ContextMenuState& state) = 0;
    // The selectable kinds return themselves; headers and dividers take no focus and no choice.
    virtual ContextMenuItem* asItem() { return nullptr; }
};

using ContextMenuEntries = QList<std::shared_ptr<ContextMenuEntry>>;

// A selectable entry. `value` is what the menu gives back when this item closes it; `items`
// makes it open a submenu beside itself.
class ContextMenuItem : public ContextMenuEntry {
public:
    QVariant value;
    std::optional<ContextMenuEntries> items;
    std::function<void()> onSelected;
    // Choosing the item leaves the menu open.
    bool keepOpen = false;

    ContextMenuItem* asItem() override { return this; }
    bool hasSubmenu() const { return items.has_value(); }
    // Disabled items are drawn but take no pointer, no focus and no choice.
    virtual bool isEnabled() const { return true; }

    // A click, Space or Enter on the item (`itemView` is its row in the open menu). An item
    // with a submenu opens it, or closes it when it is open and this item has the focus; any
    // other item that does not keep the menu open closes the menu with its value. The item's
    // own action runs last, after the menu has closed.
    virtual void handleItemSelection(ContextMenuState& state, QWidget* itemView);
};

// A row of an icon (or a leading view in its place) and a label, with an arrow when it opens a
// submenu.
class MenuItem final : public ContextMenuItem {
public:
    explicit MenuItem(QString label, std::function<void()> onSelected = {}, QIcon icon = {});

    QString label;
    QIcon icon;
    // None: the icon as it is; else drawn at this opacity.
    std::optional<double> iconOpacity;
    // Shown in the icon's place, made each time the menu opens.
    std::function<QWidget*()> leading;
    QMargins padding;

    QWidget* build(ContextMenuState& state) override;
};

// A row with a check box that toggles in place: choosing it flips `isChecked`, runs
// `onSelected` and leaves the menu open.
class CheckableMenuItem final : public ContextMenuItem {
public:
    CheckableMenuItem(bool isChecked, QString label, std::function<void()> onSelected = {});

    bool isChecked;
    QString label;
    // None: a ticked and an empty check box.
    std::optional<QIcon> checkedIcon;
    std::optional<QIcon> uncheckedIcon;
    std::optional<double> uncheckedIconOpacity;
    bool enabled = true;
    std::function<QWidget*()> leading;

    bool isEnabled() const override { return enabled; }
    void handleItemSelection(ContextMenuState& state, QWidget* itemView) override;
    QWidget* build(ContextMenuState& state) override;
};

// A small caption over a group of entries, in upper case unless `showAsWritten`.
class MenuHeader final : public ContextMenuEntry {
public:
    explicit MenuHeader(QString text, bool showAsWritten = false)
        : text(std::move(text)), showAsWritten(showAsWritten) {}

    QString text;
    bool showAsWritten;

    QWidget* build(ContextMenuState& state) override;
};

// A hairline between groups of entries.
class MenuDivider final : public ContextMenuEntry {
public:
    QWidget* build(ContextMenuState& state) override;
};

// How the box and its rows look: the right-click menus', or the popup menus' of the toolbars
// (a taller row with more room at the sides, a surface container with larger corners).
enum class ContextMenuLook { contextMenu, popupMenu };

// One menu as a page hands it over.
struct ContextMenu {
    ContextMenuEntries entries;
    // Top-left corner in window coordinates. A region opens a menu that has one there instead of
    // at the pointer.
    std::optional<QPointF> position;
    QMarginsF padding{8, 8, 8, 8};
    double maxWidth = 350;
    // None: the room the window leaves below the menu.
    std::optional<double> maxHeight;
    // Further keys of this menu, beside the arrows.
    QList<std::pair<QKeyCombination, std::function<void()>>> shortcuts;
    ContextMenuLook look = ContextMenuLook::contextMenu;

    // The menu as it is shown at `position`: its padding, largest height and look kept, `entries`
    // replaced when given (a submenu), the rest as a new menu has it.
    ContextMenu copyWith(QPointF position, std::optional<ContextMenuEntries> newEntries = std::nullopt) const;
};
