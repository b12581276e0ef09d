/*
 * Paints the rows a menu is made of and decides what choosing an item does. The views of
 * selectable entries keep references to the state and the entry, so both must stay alive while the
 * view is used; the state's changed signal repaints them, and they read focus and ticks afresh at
 * each paint. Selection runs the other way: handleItemSelection tells the state to open or close a
 * submenu or to pop the menu, and the item's own action follows. The widths added up in sizeHint
 * mirror the offsets used in paintEvent, so the two have to change together.
 */
#include "widgets/context_menu/context_menu.h"

#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/menu_icons.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// In logical pixels: the column an icon is centred in, the icon itself, and the narrower column
// used for leading views and for the popup look's icons.
constexpr int iconBox = 32;
constexpr int iconSize = 16;
constexpr int leadingBox = 24;

bool isPopupLook(const ContextMenuState& state) { return state.menu().look == ContextMenuLook::popupMenu; }

int rowHeight(const ContextMenuState& state) { return isPopupLook(state) ? 48 : 32; }

// The popup menus' rows keep 16 at the sides where the context menus keep 4 before the icon
// and 8 after the label.
int rowStart(const ContextMenuState& state) { return isPopupLook(state) ? 16 : 4; }
int rowEnd(const ContextMenuState& state) { return isPopupLook(state) ? 16 : 8; }

// The focused row's text at full strength, the others' at 70 %.
QColor rowTextColor(const ContextMenuState& state, const ContextMenuEntry& entry) {
    QColor color = state.theme().colorScheme.onSurface;
    // Multiplied rather than set, so a theme colour that is already translucent keeps its share:
    // an alpha of 0.8 becomes 0.56.
    if (state.focusedEntry() != &entry) color.setAlphaF(color.alphaF() * 0.7);
    return color;
}

// The icon recoloured to `color`, as a glyph takes the colour of its text.
QPixmap tintedIcon(const QIcon& icon, const QColor& color, int size, double devicePixelRatio) {
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    // A painter cannot work on a null pixmap; drawIconCentred skips the null one handed back.
    if (pixmap.isNull()) return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and replaces its colours, so the fill takes
    // the icon's shape instead of covering the square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

void drawIconCentred(QPainter& painter, const QPixmap& pixmap, const QRect& box, double opacity) {
    if (pixmap.isNull()) return;
    // Centred by logical size, not by device pixels: at a ratio of 2 a 32-pixel pixmap counts as
    // 16, and in a box 32 wide it starts 8 from the left.
    const QSizeF logical = pixmap.deviceIndependentSize();
    const QPointF topLeft(box.x() + (box.width() - logical.width()) / 2, box.y() + (box.height() - logical.height()) / 2);
    painter.save();
    // Multiplied into the opacity already set, so a disabled row at 0.5 with an icon opacity of
    // 0.4 draws that icon at 0.2.
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawPixmap(topLeft, pixmap);
    painter.restore();
}

// One painted row of a selectable entry: cheap, one widget however long the label. A leading
// view given by the page sits in the icon's box as a child.
class MenuRowView : public QWidget {
public:
    MenuRowView(ContextMenuState& state, ContextMenuEntry& entry, QString label,
                const std::function<QWidget*()>& leading, int leadingSize)
        : state_(state), entry_(entry), label_(std::move(label)) {
        // The entry's row takes the pointer; this only draws.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(rowHeight(state));
        if (leading) {
            // The factory may return null; the row then goes on as if it had no leading view. A
            // view it does return becomes the row's child and is deleted with it.
            leading_ = leading();
            if (leading_ != nullptr) {
                leading_->setParent(this);
                // A fixed-size view says so by its size, not its hint.
                QSize wanted = leading_->sizeHint();
                if (!wanted.isValid()) wanted = leading_->size();
                // Larger views are capped, smaller ones keep their size: with a limit of 16, a
                // wanted 40 by 12 becomes 16 by 12.
                leading_->setFixedSize(std::min(wanted.width(), leadingSize), std::min(wanted.height(), leadingSize));
            }
        }
        // Focus and check changes both arrive through this one signal; a repaint is enough because
        // the row's size does not depend on them.
        connect(&state, &ContextMenuState::changed, this, qOverload<>(&QWidget::update));
    }

    QString label() const { return label_; }

protected:
    int labelWidth() const { return label_.isEmpty() ? 0 : fontMetrics().horizontalAdvance(label_); }

    // Draws the label from `left` up to `right`, cut with an ellipsis, in `color`.
    void drawLabel(QPainter& painter, int left, int right, const QColor& color) const {
        // Without room there is nothing to cut: a row squeezed to its minimum width gets here with
        // right at or before left.
        if (label_.isEmpty() || right <= left) return;
        painter.setPen(color);
        // Cut only what does not fit: elidedText may cut a label exactly as wide as its room.
        const int room = right - left;
        const QString shown = labelWidth() <= room ? label_ : fontMetrics().elidedText(label_, Qt::ElideRight, room);
        painter.drawText(QRect(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         shown);
    }

    // Does nothing without a leading view, so the rows can call it on each resize without asking
    // first.
    void placeLeading(const QRect& box) {
        if (leading_ == nullptr) return;
        leading_->move(box.x() + (box.width() - leading_->width()) / 2, box.y() + (box.height() - leading_->height()) / 2);
    }

    ContextMenuState& state_;
    ContextMenuEntry& entry_;
    QString label_;
    QWidget* leading_ = nullptr;
};

class MenuItemRow final : public MenuRowView {
public:
    // The last argument caps a leading view's size: 32 in the popup look, 16 in the context menus.
    MenuItemRow(ContextMenuState& state, MenuItem& item)
        : MenuRowView(state, item, item.label, item.leading, isPopupLook(state) ? iconBox : iconSize), item_(item) {
        setContentsMargins(item.padding);
    }

    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        // For a context menu row with a label 100 wide and no padding: 4 + 32 + 100 + 8 is 144,
        // the gap before the label makes 148, and a submenu arrow makes 180.
        int width = m.left() + rowStart(state_) + iconBoxWidth() + labelWidth() + rowEnd(state_) + m.right();
        if (!label_.isEmpty()) width += 4;
        if (item_.hasSubmenu()) width += iconBox;
        return {width, height()};
    }
    // Far below the hint, so a narrow menu can squeeze the row; the label is then cut when
    // painted.
    QSize minimumSizeHint() const override { return {iconBox, height()}; }

protected:
    void resizeEvent(QResizeEvent*) override { placeLeading(iconRect()); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor color = rowTextColor(state_, item_);
        const QRect icon = iconRect();
        // The popup look's icon column is 28 wide, of which the last 4 are a gap. Taking them off
        // centres the 16-wide icon in the remaining 24.
        if (leading_ == nullptr && !item_.icon.isNull())
            drawIconCentred(painter, tintedIcon(item_.icon, color, iconSize, devicePixelRatioF()),
                            isPopupLook(state_) ? icon.adjusted(0, 0, -4, 0) : icon, item_.iconOpacity.value_or(1.0));
        const QRect inner = contentsRect();
        // QRect::right() is the last column inside, hence the 1: from here on, right is the first
        // column past the label's room.
        int right = inner.right() + 1 - rowEnd(state_);
        if (item_.hasSubmenu()) {
            // In a context menu row 200 wide, right goes from 192 to 160, where the label must
            // end. The arrow's box then starts at 168 and leaves 16 free after the 16-wide arrow.
            right -= iconBox;
            // The arrow at the start of its box.
            const QRect arrow(right + rowEnd(state_), inner.top(), iconSize, inner.height());
            drawIconCentred(painter, tintedIcon(menuSubmenuArrowIcon(color, iconSize), color, iconSize,
                                                devicePixelRatioF()),
                            arrow, 1.0);
        }
        // The label starts 4 after the icon column, the same 4 sizeHint adds, so a row at its
        // hinted width shows the label whole.
        drawLabel(painter, icon.right() + 1 + (label_.isEmpty() ? 0 : 4), right, color);
    }

private:
    // The popup look gives the icon only the room it takes, and none without one.
    int iconBoxWidth() const {
        // The context menus reserve the column even without an icon, which keeps the labels of all
        // their item rows on one line down the menu.
        if (!isPopupLook(state_)) return iconBox;
        if (leading_ != nullptr) return leading_->width();
        return item_.icon.isNull() ? 0 : leadingBox + 4;
    }
    QRect iconRect() const {
        const QRect inner = contentsRect();
        return {inner.left() + rowStart(state_), inner.top(), iconBoxWidth(), inner.height()};
    }

    MenuItem& item_;
};

// Fixed columns: the check box in the first 32, an optional leading view in the next 24, then the
// label. The look changes the row's height and the check box's shape, not these offsets.
class CheckableMenuItemRow final : public MenuRowView {
public:
    CheckableMenuItemRow(ContextMenuState& state, CheckableMenuItem& item)
        : MenuRowView(state, item, item.label, item.leading, leadingBox), item_(item) {}

    QSize sizeHint() const override {
        // With a label 100 wide this is 144, or 172 with a leading view. Painting then starts the
        // label at 36 or 64 and stops it 8 before the edge, which leaves exactly 100 for it.
        int width = iconBox + 4 + labelWidth() + 8;
        if (leading_ != nullptr) width += leadingBox + 4;
        return {width, height()};
    }
    QSize minimumSizeHint() const override { return {iconBox, height()}; }

protected:
    void resizeEvent(QResizeEvent*) override { placeLeading(leadingRect()); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Disabled: shown at half strength (its row takes no pointer).
        if (!item_.enabled) painter.setOpacity(0.5);
        const QColor color = rowTextColor(state_, item_);
        const bool rounded = isPopupLook(state_);
        // Icons given by the page are tinted to the text colour below just as the default boxes
        // are, so only their shape shows.
        const QIcon icon = item_.isChecked ? item_.checkedIcon.value_or(menuCheckBoxIcon(true, color, iconSize, rounded))
                                           : item_.uncheckedIcon.value_or(menuCheckBoxIcon(false, color, iconSize, rounded));
        const double opacity = item_.isChecked ? 1.0 : item_.uncheckedIconOpacity.value_or(1.0);
        drawIconCentred(painter, tintedIcon(icon, color, iconSize, devicePixelRatioF()), QRect(0, 0, iconBox, height()),
                        opacity);
        int left = iconBox;
        if (leading_ != nullptr) left = leadingRect().right() + 1 + 4;
        drawLabel(painter, left + 4, width() - 8, color);
    }

private:
    QRect leadingRect() const { return {iconBox, (height() - leadingBox) / 2, leadingBox, leadingBox}; }

    CheckableMenuItem& item_;
};

// The small caption of a group: the disabled text colour at 80 %, 4 / 8 / 8 / 4 around it.
class MenuHeaderView final : public QWidget {
public:
    // Copies the text and the colour, so unlike the item rows it shows the entry as it was when
    // the view was made.
    MenuHeaderView(ContextMenuState& state, const MenuHeader& header)
        : text_(header.showAsWritten ? header.text : header.text.toUpper()) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont small = font();
        small.setPixelSize(11);
        small.setWeight(QFont::Medium);
        // Set on the widget and not just on the painter, because sizeHint and the ellipsis both
        // measure with fontMetrics().
        setFont(small);
        color_ = state.theme().colorScheme.onSurface;
        // The two factors multiply to 0.304 of the theme colour's own alpha.
        color_.setAlphaF(color_.alphaF() * 0.38 * 0.8);
        setContentsMargins(4, 8, 8, 4);
    }

    QString text() const { return text_; }
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        return {m.left() + fontMetrics().horizontalAdvance(text_) + m.right(),
                m.top() + fontMetrics().height() + m.bottom()};
    }
    // No minimum width: a long caption gives way and is cut with an ellipsis instead of forcing
    // the menu wider.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color_);
        const QRect inner = contentsRect();
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text_, Qt::ElideRight, inner.width()));
    }

private:
    QString text_;
    QColor color_;
};

// One device pixel across an 8-high band.
class MenuDividerView final : public QWidget {
public:
    explicit MenuDividerView(ContextMenuState& state) : color_(state.theme().colorScheme.outlineVariant) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(8);
    }
    // A width of 0 leaves the menu's width to the other rows; the line is drawn across whatever
    // width the divider gets.
    QSize sizeHint() const override { return {0, 8}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPen pen(color_);
        pen.setWidth(0);  // cosmetic: one device pixel whatever the scale
        painter.setPen(pen);
        painter.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
    }

private:
    QColor color_;
};

}  // namespace

void ContextMenuItem::handleItemSelection(ContextMenuState& state, QWidget* itemView) {
    // The action may end the menu; it runs from a copy, last.
    const std::function<void()> action = onSelected;
    if (hasSubmenu()) {
        // showSubmenu records the item it opened for as the selected one, so focus and selection
        // agreeing means the open submenu belongs to the focused item. For another item,
        // showSubmenu closes the open one itself.
        if (state.isSubmenuOpen() && state.focusedEntry() == state.selectedItem())
            state.closeSubmenu();
        else
            state.showSubmenu(itemView, *this);
    } else if (!keepOpen) {
        state.setSelectedItem(this);
        // Another path may have ended the menu already; the action below still runs then.
        if (state.canPop()) state.pop(value);
    }
    // Reached on all paths, so an item that opens a submenu or keeps the menu open runs its action
    // too. Nothing after this may touch the item or the state.
    if (action) action();
}

MenuItem::MenuItem(QString label, std::function<void()> onSelected, QIcon icon)
    : label(std::move(label)), icon(std::move(icon)) {
    // A base class member, so it cannot go in the initialiser list; the plain name here is the
    // parameter.
    this->onSelected = std::move(onSelected);
}

QWidget* MenuItem::build(ContextMenuState& state) { return new MenuItemRow(state, *this); }

CheckableMenuItem::CheckableMenuItem(bool isChecked, QString label, std::function<void()> onSelected)
    : isChecked(isChecked), label(std::move(label)) {
    this->onSelected = std::move(onSelected);
    keepOpen = true;
}

void CheckableMenuItem::handleItemSelection(ContextMenuState& state, QWidget*) {
    // Flipped before the action runs, so an action that reads isChecked sees the new value.
    isChecked = !isChecked;
    const std::function<void()> action = onSelected;
    // The action may close the menu; the state is only told while it is still there.
    QPointer<ContextMenuState> alive(&state);
    if (action) action();
    // Tells the rows to repaint with the new tick. Only the guarded pointer is used after the
    // action, not the item's own members.
    if (alive) emit alive->changed();
}

QWidget* CheckableMenuItem::build(ContextMenuState& state) { return new CheckableMenuItemRow(state, *this); }

QWidget* MenuHeader::build(ContextMenuState& state) { return new MenuHeaderView(state, *this); }

QWidget* MenuDivider::build(ContextMenuState& state) { return new MenuDividerView(state); }

ContextMenu ContextMenu::copyWith(QPointF newPosition, std::optional<ContextMenuEntries> newEntries) const {
    ContextMenu copy;
    // The list holds shared pointers, so a copy shows the same entry objects: a box ticked in the
    // shown menu is ticked in the page's menu too.
    copy.entries = newEntries ? std::move(*newEntries) : entries;
    copy.position = newPosition;
    copy.padding = padding;
    copy.maxHeight = maxHeight;
    copy.look = look;
    return copy;
}
