#pragma once

// How an open menu is shown: a transparent layer over the whole window (`ContextMenuRoute`)
// that a click outside the menus closes, holding one `ContextMenuWidget` per open menu and
// submenu, each a column of `MenuEntryWidget` rows.

#include "widgets/context_menu/context_menu.h"
#include "widgets/context_menu/context_menu_state.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;
class QAbstractScrollArea;
class QScrollArea;
class QVBoxLayout;

// The layer over the window while a menu is open. It ends, and says so once, when the menu is
// closed by an item, by a click outside, by Escape, or when the window goes.
class ContextMenuRoute final : public QWidget {
    Q_OBJECT

public:
    using Closed = std::function<void(const std::optional<QVariant>&)>;
    // `closed` is called through `receiver` (and not once it has gone); without one, always.
    ContextMenuRoute(QWidget* window, const HalyxThemeData& theme, Closed closed, QObject* receiver = nullptr);
    ~ContextMenuRoute() override;
    Q_DISABLE_COPY_MOVE(ContextMenuRoute)

    bool isPopped() const { return popped_; }
    void pop(const std::optional<QVariant>& value);
    const HalyxThemeData& theme() const { return theme_; }
    // The top-level menu's view.
    ContextMenuWidget* menuWidget() const { return menuWidget_; }
    void setMenuWidget(ContextMenuWidget* widget) { menuWidget_ = widget; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HalyxThemeData theme_;
    Closed closed_;
    void tellClosed(const std::optional<QVariant>& value);

    ContextMenuWidget* menuWidget_ = nullptr;
    QPointer<QObject> receiver_;
    bool hasReceiver_;
    QPointer<QWidget> previousFocus_;
    bool popped_ = false;
};

// The box of one open menu or submenu. Laid out unseen where it was asked for, then placed
// inside the window, shown and given the keyboard focus.
class ContextMenuWidget final : public QWidget {
    Q_OBJECT

public:
    // Takes `state` as its child.
    ContextMenuWidget(ContextMenuState* state, ContextMenuRoute* route);
    ~ContextMenuWidget() override;
    Q_DISABLE_COPY_MOVE(ContextMenuWidget)

    ContextMenuState& state() const { return *state_; }
    // The height the box may take now.
    double heightLimit() const;
    QAbstractScrollArea* scrollArea() const;
    // Sizes the box to its entries within the width and height limits, at the menu's position.
    void layOutBox();
    // Moves the keyboard focus to the next (or previous) row that takes it, round the ends.
    void moveFocus(bool forward);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ContextMenuState* state_;
    QWidget* column_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

// The row of one entry in an open menu: draws its focus highlight and, for items, takes hover,
// focus, clicks and the item's keys.
class MenuEntryWidget final : public QWidget {
    Q_OBJECT

public:
    MenuEntryWidget(ContextMenuEntry& entry, ContextMenuState& state, QWidget* parent = nullptr);
    ~MenuEntryWidget() override;
    Q_DISABLE_COPY_MOVE(MenuEntryWidget)

    ContextMenuEntry& entry() const { return entry_; }
    bool takesFocus() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void ensureFocused();
    ContextMenuEntry& entry_;
    ContextMenuState& state_;
};

// Puts a menu's column of rows in the scroll view whose ends fade; the one place to change it.
QScrollArea* wrapMenuEntriesInScrollView(QWidget* column);

// Opens `menu` at its position (window coordinates of `context`'s window; the window's origin
// without one) and calls `closed` on the next turn of the event loop after the menu has closed,
// with the chosen item's value, or none after a click outside; not when `context` has gone. `container` gives the theme (the
// application palette's without one).
ContextMenuRoute* openContextMenu(QWidget* context, ContextMenu menu, ContextMenuRoute::Closed closed = {},
                                  ProviderContainer* container = nullptr);

// The same, awaited: the value of the item that closed the menu, or none.
QCoro::Task<std::optional<QVariant>> showContextMenu(QWidget* context, ContextMenu menu,
                                                     ProviderContainer* container = nullptr);

// The colours of an open menu: the container's theme when it has loaded, else the palette's.
HalyxThemeData contextMenuTheme(ProviderContainer* container);
