/*
 * Opens a menu as a layer of widgets over a window and turns pointer and keyboard events into
 * selections. openMenuRoute makes the layer, then the menu's state, then the box, which builds a
 * row for each entry that is not null. The rows share the state by reference: they write the
 * focused entry to it and repaint on its changed signal. A key that the focused row ignores climbs
 * to the filter on the scroll view, which offers it to the box, and after that to the layer. The
 * result leaves through the layer, in pop or, if that did not run, in its destructor.
 */
#include "widgets/context_menu/context_menu_widget.h"

#include "utils/state/completer.h"
#include "widgets/layout/faded_scrollable.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Keys of the menus act only without modifiers; the keypad's arrows and Enter count as plain.
bool withoutModifiers(const QKeyEvent* event) { return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

// Works on a copy, so the theme's colour is untouched; the alpha replaces the old one and is not
// multiplied with it.
QColor withAlphaF(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

}  // namespace

HalyxThemeData contextMenuTheme(ProviderContainer* container) { return tooltipThemeData(container); }

// The result has no parent yet. setWidget makes the column a child of the scroll area, so deleting
// the scroll area deletes the rows too.
QScrollArea* wrapMenuEntriesInScrollView(QWidget* column) {
    // A menu taller than its limit scrolls with faded ends, as every long list of the program.
    auto* scroll = new FadedScrollable;
    scroll->setObjectName(QStringLiteral("contextMenuScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column is stretched to the viewport, which makes the rows as wide as the box.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keyboard focus belongs to the rows and the box, so the scroll area must not take it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(column);
    // The box draws the background; the scroll view only clips and scrolls.
    column->setAutoFillBackground(false);
    return scroll;
}

// ---- ContextMenuRoute --------------------------------------------------------------------------

ContextMenuRoute::ContextMenuRoute(QWidget* window, const HalyxThemeData& theme, Closed closed, QObject* receiver)
    : QWidget(window), theme_(theme), closed_(std::move(closed)), receiver_(receiver),
      hasReceiver_(receiver != nullptr) {
    setObjectName(QStringLiteral("contextMenuRoute"));
    // The layer paints nothing itself, so the window stays visible through it.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Covering the whole window is what brings a press outside the boxes to this widget;
    // eventFilter keeps the size up to date.
    setGeometry(window->rect());
    window->installEventFilter(this);
    // The keyboard goes to the menu while it is open; Escape works before the menu is placed.
    previousFocus_ = window->focusWidget();
    show();
    raise();
    // From here on the window's focus widget is this layer, so previousFocus_ has to be read
    // before this call.
    setFocus(Qt::PopupFocusReason);
}

// Covers a layer destroyed while its menu is still open, as when the window goes: the callback
// then hears of no value. After pop the flag is already set, so the deferred delete that ends here
// does not report a second time.
ContextMenuRoute::~ContextMenuRoute() {
    if (!popped_) {
        popped_ = true;
        tellClosed(std::nullopt);
    }
}

void ContextMenuRoute::tellClosed(const std::optional<QVariant>& value) {
    if (!closed_) return;
    // Never to an opener that has gone in the meantime.
    QObject* receiver = hasReceiver_ ? receiver_.data() : qApp;
    // Null means that the named receiver has been destroyed. hasReceiver_ tells this apart from a
    // layer opened without a receiver, which reports through the application object.
    if (receiver == nullptr) return;
    // The lambda holds copies of the callback and the value, so the layer may be deleted before
    // the call runs. Qt drops the queued call if the receiver is destroyed first.
    QMetaObject::invokeMethod(
        receiver, [closed = closed_, value] { closed(value); }, Qt::QueuedConnection);
}

void ContextMenuRoute::pop(const std::optional<QVariant>& value) {
    if (popped_) return;
    // Set before hiding and moving the focus: both deliver events at once, and a nested call must
    // already find the menu closed.
    popped_ = true;
    hide();
    // The guarded pointer is null if that widget has been deleted while the menu was open.
    if (previousFocus_) previousFocus_->setFocus(Qt::PopupFocusReason);
    // Deferred, since pop runs inside this layer's own press and key handlers, which still have to
    // return.
    deleteLater();
    // The one who opened the menu hears of it after the chosen item's own action.
    tellClosed(value);
}

bool ContextMenuRoute::eventFilter(QObject* watched, QEvent* event) {
    // The layer is not in a layout, so it has to follow the window's size by hand. The event is
    // passed on in any case, because the window needs it too.
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void ContextMenuRoute::mousePressEvent(QMouseEvent* event) {
    // A press outside every menu box.
    event->accept();
    pop(std::nullopt);
}

void ContextMenuRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        pop(std::nullopt);
        return;
    }
    // Keys that nothing in the menu used end here; ignored, they would go on to the window under
    // the menu.
    event->accept();
}

// ---- ContextMenuWidget -------------------------------------------------------------------------

ContextMenuWidget::ContextMenuWidget(ContextMenuState* state, ContextMenuRoute* route) : QWidget(route), state_(state) {
    setObjectName(state->isSubmenu() ? QStringLiteral("contextSubmenu") : QStringLiteral("contextMenu"));
    // The state becomes a child of the box, so the base class deletes it, after the body of the
    // destructor below has run.
    state->setParent(this);
    // The state knows its box before the rows are built with it, but scrollArea() is null until
    // the column is complete.
    state->view_ = this;
    setFocusPolicy(Qt::StrongFocus);
    // Unseen until placed.
    hide();

    const ContextMenu& menu = state->menu();
    const QMarginsF& padding = menu.padding;
    auto* layout = new QVBoxLayout(this);
    // Fractions of padding are rounded to the nearest pixel: 7.5 becomes 8.
    layout->setContentsMargins(int(std::lround(padding.left())), int(std::lround(padding.top())),
                               int(std::lround(padding.right())), int(std::lround(padding.bottom())));
    layout->setSpacing(0);
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("contextMenuEntries"));
    auto* columnLayout = new QVBoxLayout(column_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    // Null entries are skipped. A row keeps a plain reference to its entry, while the menu inside
    // the state holds the shared ownership, so the state has to outlive the rows.
    for (const std::shared_ptr<ContextMenuEntry>& entry : menu.entries) {
        if (entry) columnLayout->addWidget(new MenuEntryWidget(*entry, *state, column_));
    }
    // Spare height gathers below the last row and does not stretch the rows.
    columnLayout->addStretch(1);
    scroll_ = wrapMenuEntriesInScrollView(column_);
    // The scroll view would take the arrows for itself; the menu's keys come first.
    scroll_->installEventFilter(this);
    layout->addWidget(scroll_);

    const HalyxThemeData& theme = state->theme();
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(withAlphaF(theme.colorScheme.shadow, 0.5));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(10);
    setGraphicsEffect(shadow);

    // The size must be known before the placing that verifyPosition schedules; at this point the
    // height limit is still worked out without a top edge.
    layOutBox();
    state->verifyPosition();
}

// A row's destructor looks itself up in the state's entryViews_, and its entry is kept alive by
// the state's menu. The state is also a child of this box, so the scroll view with the rows is
// deleted here, ahead of the other children.
ContextMenuWidget::~ContextMenuWidget() {
    // The rows before the state they read.
    delete scroll_;
}

// The top edge counts only once the position is verified; before that `top` is empty and the limit
// comes from the menu's maximum and the window height. The parent is the layer, which has the
// window's height.
double ContextMenuWidget::heightLimit() const {
    const ContextMenuState& state = *state_;
    const double windowHeight = parentWidget() != nullptr ? parentWidget()->height() : 0;
    std::optional<double> top;
    if (state.isPositionVerified()) top = state.menu().position.value_or(QPointF(0, 0)).y();
    return contextMenuHeightLimit(state.menu().maxHeight, windowHeight, top);
}

QAbstractScrollArea* ContextMenuWidget::scrollArea() const { return scroll_; }

void ContextMenuWidget::layOutBox() {
    // Measured in the font and style the rows will be drawn with.
    ensurePolished();
    const ContextMenu& menu = state_->menu();
    const QMargins padding = layout()->contentsMargins();
    // Asked of the layout and not read from the column's present size, so that a repeated call
    // does not build on its own earlier result.
    const QSize entries = column_->layout()->sizeHint();
    const int frame = 2 * scroll_->frameWidth();
    // With entries 300 high, no frame and 8 of padding above and below, the natural height is 316.
    // Under a limit of 200.7 the box gets 200 and scrolls; under a limit of 400 it gets 316 and
    // does not.
    const int natural = entries.height() + frame + padding.top() + padding.bottom();
    const int height = std::max(0, std::min(natural, int(std::floor(heightLimit()))));
    int width = entries.width() + frame + padding.left() + padding.right();
    // A column that fits shows no scroll bar; one that scrolls keeps its width beside the bar.
    const bool scrolls = natural > height;
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (scrolls) width += scroll_->verticalScrollBar()->sizeHint().width();
    // The bar is added before the clamp, so the maximum holds for the whole box: 290 of content
    // and a bar of 14 make 304, which a maximum of 300 cuts to 300.
    width = std::clamp(width, 0, int(menu.maxWidth));
    setFixedSize(width, height);
    move(menu.position.value_or(QPointF(0, 0)).toPoint());
}

// The rows are collected anew at each call, in the order they were added. Entries that are not
// enabled items drop out through takesFocus.
void ContextMenuWidget::moveFocus(bool forward) {
    QList<MenuEntryWidget*> rows;
    for (MenuEntryWidget* row : column_->findChildren<MenuEntryWidget*>(Qt::FindDirectChildrenOnly)) {
        if (row->takesFocus()) rows << row;
    }
    if (rows.isEmpty()) return;
    QWidget* focus = window()->focusWidget();
    const qsizetype current = rows.indexOf(static_cast<MenuEntryWidget*>(focus));
    // Adding size - 1 steps back without a negative remainder: with 4 rows, going back from row 0
    // gives (0 + 3) % 4 = 3, and going forward from row 3 gives 4 % 4 = 0.
    qsizetype next = 0;
    // No row has the focus, for instance when the box itself holds it: Down starts at the first
    // row and Up at the last.
    if (current < 0) next = forward ? 0 : rows.size() - 1;
    else
        next = (current + (forward ? 1 : rows.size() - 1)) % rows.size();
    // The row's focusInEvent does the rest: it records the entry in the state and scrolls the row
    // into view.
    rows[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void ContextMenuWidget::paintEvent(QPaintEvent*) {
    const HalyxColorScheme& scheme = state_->theme().colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool popupLook = state_->menu().look == ContextMenuLook::popupMenu;
    const double radius = popupLook ? 6 : 4;
    const QColor background = popupLook ? scheme.surfaceContainer : scheme.surfaceContainerLow;
    // Half a pixel inwards, so that the outline of width 1 falls on whole pixels and is not cut
    // off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A scheme that leaves the container colour unset is drawn with its plain surface colour.
    painter.setBrush(background.isValid() ? background : scheme.surface);
    painter.setPen(popupLook ? QPen(Qt::NoPen) : QPen(withAlphaF(scheme.primary, 0.2), 1));
    painter.drawRoundedRect(box, radius, radius);
}

void ContextMenuWidget::keyPressEvent(QKeyEvent* event) {
    if (withoutModifiers(event)) {
        switch (event->key()) {
        case Qt::Key_Down: moveFocus(true); return;
        case Qt::Key_Up: moveFocus(false); return;
        // In a top-level menu this closes nothing, but the key is still used up.
        case Qt::Key_Left: state_->closeThroughParent(); return;
        default: break;
        }
    }
    // The key and its modifiers must match exactly, and the first match that has an action wins.
    // Plain Down, Up and Left have returned above, so a shortcut on one of them has no effect.
    for (const auto& [keys, action] : state_->menu().shortcuts) {
        if (keys == event->keyCombination() && action) {
            action();
            return;
        }
    }
    // Escape and the rest go on to the layer.
    event->ignore();
}

bool ContextMenuWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // keyPressEvent reports an unused key only by ignoring it, so the event has to start as
        // accepted for the test below to mean anything.
        key->accept();
        keyPressEvent(key);
        // Unused keys go on past the scroll view to the layer.
        if (!key->isAccepted()) {
            key->ignore();
            return false;
        }
        // The scroll view does not see a key that was used; otherwise Down would move the focus
        // and scroll as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ContextMenuWidget::mousePressEvent(QMouseEvent* event) {
    // Inside the box (on padding, a header or a divider): the menu stays.
    event->accept();
}

bool ContextMenuWidget::focusNextPrevChild(bool) {
    // Tab never leaves the menu for the page below it.
    return true;
}

// ---- MenuEntryWidget ---------------------------------------------------------------------------

MenuEntryWidget::MenuEntryWidget(ContextMenuEntry& entry, ContextMenuState& state, QWidget* parent)
    : QWidget(parent), entry_(entry), state_(state) {
    setObjectName(QStringLiteral("menuEntry"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // build may give no view; the row is then kept, but empty.
    if (QWidget* view = entry.build(state)) layout->addWidget(view);
    // The focus policy and the pointer setting below are fixed from the item's state at the time
    // the row is built.
    setFocusPolicy(takesFocus() ? Qt::StrongFocus : Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not
    // restore the focus on a hover.
    setMouseTracking(true);
    ContextMenuItem* item = entry.asItem();
    // A disabled item takes no pointer at all.
    if (item != nullptr && !item->isEnabled()) setAttribute(Qt::WA_TransparentForMouseEvents);
    state.entryViews_.insert(&entry, this);
    connect(&state, &ContextMenuState::changed, this, qOverload<>(&QWidget::update));
}

MenuEntryWidget::~MenuEntryWidget() {
    // If the same entry stands in a menu twice, the later row has taken over the record, and the
    // earlier one must not remove it.
    if (state_.entryViews_.value(&entry_) == this) state_.entryViews_.remove(&entry_);
}

bool MenuEntryWidget::takesFocus() const {
    ContextMenuItem* item = entry_.asItem();
    return item != nullptr && item->isEnabled();
}

void MenuEntryWidget::paintEvent(QPaintEvent*) {
    // The highlight follows the state's focused entry and not the widget's own keyboard focus,
    // which may be elsewhere.
    if (entry_.asItem() == nullptr || state_.focusedEntry() != &entry_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor highlight = state_.theme().colorScheme.onSurface;
    // 20 of 255 is about 8 percent, so the text stays readable through the highlight.
    highlight.setAlpha(20);
    painter.setBrush(highlight);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

// The state is set here as well, because a row that already has the keyboard focus gets no
// focusInEvent to do it.
void MenuEntryWidget::ensureFocused() {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    state_.setFocusedEntry(&entry_);
}

void MenuEntryWidget::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    ContextMenuItem* item = entry_.asItem();
    if (item == nullptr || !item->isEnabled()) return;
    if (!item->hasSubmenu()) {
        // Onto a plain item: the open submenu of another item closes.
        if (state_.focusedEntry() != &entry_) state_.closeSubmenu();
    } else if (state_.selectedItem() != item) {
        // Not repeated while this item is the selected one, so moving back onto its row leaves the
        // submenu as it is.
        state_.showSubmenu(this, *item);
    }
    // Comes last: the test above needs to see the entry that was focused before the pointer
    // arrived.
    ensureFocused();
}

void MenuEntryWidget::mouseMoveEvent(QMouseEvent* event) {
    // Restores the keyboard focus to the row that the state already names. When the arrow keys
    // have moved on to another row, a small move of the resting pointer does not pull the focus
    // back.
    if (state_.focusedEntry() == &entry_ && takesFocus()) ensureFocused();
    event->accept();
}

void MenuEntryWidget::mousePressEvent(QMouseEvent* event) {
    // Inside the menu: never a press outside it.
    event->accept();
}

void MenuEntryWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    ContextMenuItem* item = entry_.asItem();
    if (item == nullptr || !item->isEnabled() || event->button() != Qt::LeftButton) return;
    // The pressed row receives the release even when the pointer has been dragged off it, and that
    // does not count as a choice.
    if (!rect().contains(event->position().toPoint())) return;
    item->handleItemSelection(state_, this);
}

void MenuEntryWidget::keyPressEvent(QKeyEvent* event) {
    ContextMenuItem* item = entry_.asItem();
    if (item != nullptr && item->isEnabled() && withoutModifiers(event)) {
        switch (event->key()) {
        // On an enabled item a plain Right is used up here even if no submenu opens, so it does
        // not reach the menu's shortcuts.
        case Qt::Key_Right:
            if (state_.focusedEntry() == item && item->hasSubmenu() && !state_.isSubmenuOpen() &&
                state_.selectedItem() != item)
                item->handleItemSelection(state_, this);
            return;
        // The same call as for a left click, so keyboard and pointer choose an item in the same
        // way.
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter: item->handleItemSelection(state_, this); return;
        default: break;
        }
    }
    // The arrows of the whole menu.
    event->ignore();
}

void MenuEntryWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    state_.setFocusedEntry(&entry_);
    // With margins of 0 the view scrolls just far enough to show the row, and a row in full view
    // does not move. The cast gives null when there is no view or scroll area yet.
    if (auto* scroll = qobject_cast<QScrollArea*>(state_.view() ? state_.view()->scrollArea() : nullptr))
        scroll->ensureWidgetVisible(this, 0, 0);
}

// ---- Opening -----------------------------------------------------------------------------------

namespace {

// `context` must not be null. It only serves to find the window, and the layer then covers all of
// that window.
ContextMenuRoute* openMenuRoute(QWidget* context, ContextMenu menu, ContextMenuRoute::Closed closed,
                                ProviderContainer* container, QObject* receiver) {
    QWidget* window = context->window();
    auto* route = new ContextMenuRoute(window, contextMenuTheme(container), std::move(closed), receiver);
    if (!menu.position) menu.position = QPointF(0, 0);
    auto* state = new ContextMenuState(std::move(menu), route);
    route->setMenuWidget(new ContextMenuWidget(state, route));
    // The layer belongs to the window and deletes itself after pop, so a caller who keeps this
    // pointer needs a guarded one.
    return route;
}

}  // namespace

ContextMenuRoute* openContextMenu(QWidget* context, ContextMenu menu, ContextMenuRoute::Closed closed,
                                  ProviderContainer* container) {
    // Passing `context` as the receiver is what ties the callback to its lifetime.
    return openMenuRoute(context, std::move(menu), std::move(closed), container, context);
}

QCoro::Task<std::optional<QVariant>> showContextMenu(QWidget* context, ContextMenu menu, ProviderContainer* container) {
    Completer<std::optional<QVariant>> done;
    ContextMenuRoute::Closed closed = [done](const std::optional<QVariant>& value) mutable { done.complete(value); };
    // Told even when the opener goes first: the waiting coroutine must end.
    openMenuRoute(context, std::move(menu), std::move(closed), container, nullptr);
    auto waiting = done.future();
    // Resumes from the queued call in tellClosed, also when the window was destroyed under the
    // menu; the value is then none. `context` is not used after this point, so it may be gone by
    // then.
    auto value = co_await waiting;
    co_return value;
}

#include "moc_context_menu_widget.cpp"
