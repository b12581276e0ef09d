/*
 * Holds what one open menu knows: its entries, its focused and selected entry, its place and its
 * open submenu. Each submenu gets a state and a widget of its own on the same route, which makes a
 * chain where closing a menu first closes those below it. Placing waits for the first layout,
 * because the box's size decides where it fits. Views listen to changed and read the state again.
 */
#include "widgets/context_menu/context_menu_state.h"

#include "utils/logging.h"
#include "widgets/context_menu/context_menu_widget.h"

#include <QApplication>
#include <QTimer>

ContextMenuState::ContextMenuState(ContextMenu menu, ContextMenuRoute* route) : menu_(std::move(menu)), route_(route) {}

ContextMenuState* ContextMenuState::submenu(ContextMenu menu, QRectF parentItemRect,
                                            std::function<void()> closeParentSubmenu, ContextMenuAlignment alignment,
                                            ContextMenuRoute* route) {
    auto* state = new ContextMenuState(std::move(menu), route);
    state->parentItemRect_ = parentItemRect;
    state->closeParentSubmenu_ = std::move(closeParentSubmenu);
    state->alignment_ = alignment;
    // Set apart from the rectangle and the callback because placement and closeThroughParent ask
    // for it directly; a top menu keeps it unset.
    state->isSubmenu_ = true;
    return state;
}

ContextMenuState::~ContextMenuState() {
    if (submenu_) submenu_->deleteLater();
}

ContextMenuState& ContextMenuState::of(const QWidget* view) {
    for (const QWidget* widget = view; widget != nullptr; widget = widget->parentWidget()) {
        if (const auto* menu = qobject_cast<const ContextMenuWidget*>(widget)) return menu->state();
    }
    throw HalyxException(QStringLiteral("No ContextMenuProvider found in context"));
}

ContextMenuWidget* ContextMenuState::openSubmenu() const { return submenu_.data(); }

ContextMenuRoute* ContextMenuState::route() const { return route_.data(); }

const HalyxThemeData& ContextMenuState::theme() const {
    // Made once, on first use, for a state whose route is absent or already deleted.
    static const HalyxThemeData fallback = contextMenuTheme(nullptr);
    return route_ ? route_->theme() : fallback;
}

void ContextMenuState::setFocusedEntry(ContextMenuEntry* entry) {
    // Setting the same entry again emits nothing, which spares the rows a repaint on repeated
    // calls.
    if (focusedEntry_ == entry) return;
    focusedEntry_ = entry;
    emit changed();
}

void ContextMenuState::setSelectedItem(ContextMenuItem* item) {
    if (selectedItem_ == item) return;
    selectedItem_ = item;
    emit changed();
}

void ContextMenuState::showSubmenu(QWidget* itemView, ContextMenuItem& item) {
    // A menu has at most one submenu. This comes before the checks, so an item that cannot open
    // its own still closes the previous one.
    closeSubmenu();
    // A row that has not been laid out has no place to open beside.
    if (itemView == nullptr || route_.isNull() || !itemView->isVisible() || itemView->size().isEmpty()) return;
    // In the route's coordinates, which place() also uses when it fits the box into the route's
    // size.
    const QRectF itemRect(QPointF(itemView->mapTo(route_.data(), QPoint(0, 0))), QSizeF(itemView->size()));
    const QPointF position = calculateSubmenuPosition(itemRect, menu_.padding);
    // The submenu starts from this menu's alignment, so a chain that had to turn to one side is
    // asked to go on that way.
    ContextMenuState* state = submenu(menu_.copyWith(position, item.items.value_or(ContextMenuEntries{})), itemRect,
                                      [this] { closeSubmenu(); }, alignment_, route_);
    submenu_ = new ContextMenuWidget(state, route_);
    // After closeSubmenu, which clears the selection. handleItemSelection compares this item with
    // the focused one to tell a second click that should close the submenu.
    setSelectedItem(&item);
}

void ContextMenuState::closeSubmenu() {
    if (!isSubmenuOpen()) return;
    ContextMenuWidget* closing = submenu_;
    // From here on openSubmenu() gives null, also to code that runs during the steps below.
    submenu_ = nullptr;
    // Deepest first: each level closes its own submenu, so the keyboard focus climbs back one menu
    // at a time.
    closing->state().closeSubmenu();
    // The keyboard goes back to this menu when it was in the closing one.
    QWidget* focus = QApplication::focusWidget();
    // The application has no focus widget while its window is inactive; the window still remembers
    // which one would get the keyboard.
    if (focus == nullptr && view_ != nullptr) focus = view_->window()->focusWidget();
    // Asked before hiding, since hiding a widget that has the focus makes Qt move it elsewhere.
    const bool hadFocus = focus != nullptr && (focus == closing || closing->isAncestorOf(focus));
    // Written directly, so listeners hear a single changed at the end, when the focus is settled
    // as well.
    selectedItem_ = nullptr;
    closing->hide();
    // Not at once: the call may come from a key or a pointer event of the closing menu.
    closing->deleteLater();
    if (hadFocus && view_ != nullptr) {
        QWidget* row = entryView(focusedEntry_);
        (row != nullptr ? row : view_)->setFocus(Qt::OtherFocusReason);
    }
    emit changed();
}

void ContextMenuState::closeThroughParent() const {
    if (isSubmenu_ && closeParentSubmenu_) closeParentSubmenu_();
}

void ContextMenuState::verifyPosition() {
    if (isPositionVerified_ || placementScheduled_) return;
    placementScheduled_ = true;
    // After the box's first layout.
    QTimer::singleShot(0, this, [this] { place(); });
}

void ContextMenuState::place() {
    // The timer may fire after the view or the route has gone; there is then nothing to place.
    if (isPositionVerified_ || view_ == nullptr || route_.isNull()) return;
    const QRectF box(menu_.position.value_or(QPointF(0, 0)), QSizeF(view_->size()));
    const ContextMenuBoundaries placed = calculateContextMenuBoundaries(
        QSizeF(route_->size()), box, menu_.padding, parentItemRect_, alignment_, isSubmenu_);
    // The corrected place replaces the wished one, so submenus copied from this menu later start
    // from what is on screen.
    menu_.position = placed.position;
    alignment_ = placed.alignment;
    isPositionVerified_ = true;
    // Placed, the box may take the room below its top.
    view_->layOutBox();
    // Shown before it takes the focus, because a widget that is not visible gets the keyboard only
    // once it is shown.
    view_->show();
    view_->raise();
    view_->setFocus(Qt::PopupFocusReason);
    emit changed();
}

bool ContextMenuState::canPop() const { return route_ && !route_->isPopped(); }

void ContextMenuState::pop(const std::optional<QVariant>& value) {
    // Checked here as well, so a late call on a menu that has already closed does nothing.
    if (canPop()) route_->pop(value);
}

#include "moc_context_menu_state.cpp"
