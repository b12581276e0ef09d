#pragma once

// The pages' less frequent actions and view options, behind a button of three vertical dots
// (`OverflowMenuButton`), and the cascading popup-style menu of the mods grid and the blueprint
// view (`PopupStyleMenuAnchor`). Both open the shared context menu in its popup look.

#include "widgets/context_menu/context_menu.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>

class ContextMenuRoute;
class ProviderContainer;

// An action of the overflow list.
struct OverflowMenuItem {
    QString title;
    QIcon icon;
    std::function<void()> onTap;

    // A 48-high entry with value `index`: the icon and the title.
    std::shared_ptr<ContextMenuEntry> toEntry(int index) const;
};

// A view option of the overflow list, with a check mark while `checked`.
struct OverflowMenuCheckItem {
    QString title;
    QIcon icon;
    bool checked = false;
    std::function<void()> onTap;
    QString tooltip;
    bool enabled = true;

    // A 48-high entry with value `index`: a 24-wide slot with the check mark (empty while
    // unchecked, so titles line up), the icon and the title, 8 apart; with `tooltip` as its hint.
    // A disabled entry is shown but cannot be chosen.
    std::shared_ptr<ContextMenuEntry> toEntry(int index) const;
};

// The three-dots button. Its list opens right at the button; its hint is "More options".
class OverflowMenuButton final : public QToolButton {
    Q_OBJECT

public:
    // `items`: entries made with `toEntry`, dividers between them where the page wants.
    OverflowMenuButton(ContextMenuEntries items, ProviderContainer* container = nullptr, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OverflowMenuButton)

    void setItems(ContextMenuEntries items) { items_ = std::move(items); }
    // The entries made each time the list opens, for a list that shows state as it is then: most
    // starts never open it.
    void setItemsBuilder(std::function<ContextMenuEntries()> build) { build_ = std::move(build); }
    // Opens the list; the menu open now, or null.
    ContextMenuRoute* openMenu();
    ContextMenuRoute* openedMenu() const;

private:
    ContextMenuEntries items_;
    std::function<ContextMenuEntries()> build_;
    ProviderContainer* container_;
    QPointer<ContextMenuRoute> open_;
};

// A menu anchored below a widget the page builds, which opens and closes it through the
// controller. The items may carry submenus.
class PopupStyleMenuAnchor final : public QWidget {
    Q_OBJECT

public:
    class Controller {
    public:
        explicit Controller(PopupStyleMenuAnchor& anchor) : anchor_(anchor) {}
        void open() { anchor_.open(); }
        void close() { anchor_.close(); }
        bool isOpen() const { return anchor_.isOpen(); }

    private:
        PopupStyleMenuAnchor& anchor_;
    };
    using Builder = std::function<QWidget*(Controller& controller)>;

    PopupStyleMenuAnchor(Builder builder, ContextMenuEntries menuChildren, ProviderContainer* container = nullptr,
                         QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PopupStyleMenuAnchor)

    void setMenuChildren(ContextMenuEntries children) { menuChildren_ = std::move(children); }
    void open();
    void close();
    bool isOpen() const;
    ContextMenuRoute* openedMenu() const;
    QWidget* anchor() const { return anchor_; }

    // The popup look: the surface container, 8 above and below the entries, none at the sides,
    // corners of radius 6; rows at least 48 high with 16 at the sides.
    static ContextMenu popupMenuStyle(ContextMenuEntries entries);
    // An item with a rounded check box (24, then 4) before the label; choosing it calls
    // `onPressed` and closes the menu.
    static std::shared_ptr<MenuItem> checkboxItem(const QString& label, std::function<void()> onPressed, bool checked);
    // What lines plain items up with the check box items: a leading view of the icon (24) with
    // 4 on its right, and an item whose label has 4 on its left.
    static std::function<QWidget*()> paddedIcon(const QIcon& icon);
    static std::shared_ptr<MenuItem> paddedLabel(const QString& text, std::function<void()> onPressed);

private:
    Controller controller_{*this};
    ContextMenuEntries menuChildren_;
    ProviderContainer* container_;
    QWidget* anchor_ = nullptr;
    QPointer<ContextMenuRoute> open_;
};
