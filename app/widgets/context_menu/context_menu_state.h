#pragma once

// The state of one open menu or submenu: what has the focus, which item's submenu is open,
// whether the box has found its place in the window. Entries read it while drawing and redraw
// when it changes.

#include "themes/theme_conversion.h"
#include "widgets/context_menu/context_menu.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class ContextMenuRoute;
class ContextMenuWidget;

class ContextMenuState final : public QObject {
    Q_OBJECT

public:
    // A top-level menu: unplaced, aligned to the end.
    ContextMenuState(ContextMenu menu, ContextMenuRoute* route);
    // A submenu beside `parentItemRect` (window coordinates), starting with its parent's side.
    static ContextMenuState* submenu(ContextMenu menu, QRectF parentItemRect, std::function<void()> closeParentSubmenu,
                                     ContextMenuAlignment alignment, ContextMenuRoute* route);
    ~ContextMenuState() override;
    Q_DISABLE_COPY_MOVE(ContextMenuState)

    // The state of the open menu `view` lies in; throws HalyxException outside an open menu.
    static ContextMenuState& of(const QWidget* view);

    const ContextMenu& menu() const { return menu_; }
    ContextMenuEntry* focusedEntry() const { return focusedEntry_; }
    ContextMenuItem* selectedItem() const { return selectedItem_; }
    bool isPositionVerified() const { return isPositionVerified_; }
    ContextMenuAlignment alignment() const { return alignment_; }
    const std::optional<QRectF>& parentItemRect() const { return parentItemRect_; }
    bool isSubmenu() const { return isSubmenu_; }
    // What the rows draw with.
    const HalyxThemeData& theme() const;

    void setFocusedEntry(ContextMenuEntry* entry);
    void setSelectedItem(ContextMenuItem* item);

    // Opens the submenu of `item` beside its row; nothing when the row has no size yet.
    void showSubmenu(QWidget* itemView, ContextMenuItem& item);
    void closeSubmenu();
    bool isSubmenuOpen() const { return !submenu_.isNull(); }
    // The open submenu's view, or null.
    ContextMenuWidget* openSubmenu() const;
    // Closes this submenu through its parent (nothing for a top-level menu).
    void closeThroughParent() const;

    // Places the box once, on the next turn of the event loop after its first layout.
    void verifyPosition();

    // Whether the menu is still open and can be closed with a value.
    bool canPop() const;
    // Closes the menu and all of its submenus; `value` is what the menu gives back.
    void pop(const std::optional<QVariant>& value);

    ContextMenuRoute* route() const;
    ContextMenuWidget* view() const { return view_; }
    // The open row of an entry, or null.
    QWidget* entryView(const ContextMenuEntry* entry) const { return entryViews_.value(entry); }

signals:
    void changed();

private:
    friend class ContextMenuWidget;
    friend class MenuEntryWidget;
    void place();

    ContextMenu menu_;
    QPointer<ContextMenuRoute> route_;
    ContextMenuWidget* view_ = nullptr;
    ContextMenuEntry* focusedEntry_ = nullptr;
    ContextMenuItem* selectedItem_ = nullptr;
    bool isPositionVerified_ = false;
    bool placementScheduled_ = false;
    ContextMenuAlignment alignment_ = ContextMenuAlignment::end;
    std::optional<QRectF> parentItemRect_;
    bool isSubmenu_ = false;
    std::function<void()> closeParentSubmenu_;
    QPointer<ContextMenuWidget> submenu_;
    QHash<const ContextMenuEntry*, QWidget*> entryViews_;
};
