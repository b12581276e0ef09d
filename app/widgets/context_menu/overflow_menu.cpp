/*
 * Opens menus in the popup look from a three-dot button or from an anchor around a caller's
 * widget, and supplies items for them. Both openers start from popupMenuStyle, set a position in
 * window coordinates and keep the route that openContextMenu returns in a guarded pointer.
 * Overflow items turn into OverflowEntry objects, whose build makes a row that paints its tick,
 * icon and title itself. The row takes colour and focus from the menu's state at each repaint,
 * which the state's changed signal triggers.
 */
#include "widgets/context_menu/overflow_menu.h"

#include "l10n/app_localizations.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/menu_icons.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>

namespace {

constexpr int popupRowHeight = 48;
constexpr int popupIconSize = 18;

// The overflow list's row: a 24-wide check slot when it is a check entry, the icon (18) and the
// title, 8 apart, 16 at the sides.
class OverflowRow final : public QWidget {
public:
    OverflowRow(ContextMenuState& state, ContextMenuEntry& entry, QString title, QIcon icon,
                std::optional<bool> checked, bool enabled)
        : state_(state), entry_(entry), title_(std::move(title)), icon_(std::move(icon)), checked_(checked),
          enabled_(enabled) {
        setFixedHeight(popupRowHeight);
        // The title is painted: assistive tools read it here.
        setAccessibleName(title_);
        connect(&state, &ContextMenuState::changed, this, qOverload<>(&QWidget::update));
    }

    // Must add up the same parts as paintEvent: a title 100 wide with a check slot and an icon
    // needs 16 + 100 + 16 + 32 + 26 = 190.
    QSize sizeHint() const override {
        int width = 16 + fontMetrics().horizontalAdvance(title_) + 16;
        // Tests whether this is a check entry at all, not whether it is ticked.
        if (checked_) width += 24 + 8;
        if (!icon_.isNull()) width += popupIconSize + 8;
        return {width, popupRowHeight};
    }
    // Much narrower than the wanted width, so a box at its maximum width can squeeze the row; the
    // title is then shortened with an ellipsis.
    QSize minimumSizeHint() const override { return {48, popupRowHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!enabled_) painter.setOpacity(0.38);
        QColor color = state_.theme().colorScheme.onSurface;
        // Scales the alpha that the theme colour already has, so an opaque colour drops to 0.87
        // and the focused row stands out at full strength.
        if (state_.focusedEntry() != &entry_) color.setAlphaF(color.alphaF() * 0.87);
        int left = 16;
        const auto drawIcon = [&](const QIcon& icon, int slot) {
            const QPixmap pixmap = icon.pixmap(QSize(popupIconSize, popupIconSize), devicePixelRatioF());
            if (!pixmap.isNull()) {
                QPixmap tinted = pixmap;
                QPainter tint(&tinted);
                // SourceIn keeps the picture's alpha and replaces its colours, so an icon of
                // several colours comes out in one.
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                // rect() counts device pixels while the painter works in logical ones; on a scaled
                // screen the fill reaches past the edge and is clipped, so the whole picture is
                // covered.
                tint.fillRect(tinted.rect(), color);
                tint.end();
                // Centred in its slot: 18 in a slot of 24 starts 3 further right, and in a row 48
                // high it starts 15 down.
                painter.drawPixmap(QPointF(left + (slot - popupIconSize) / 2.0, (height() - popupIconSize) / 2.0),
                                   tinted);
            }
            // Moves on even if the pixmap was null, because sizeHint has counted the slot.
            left += slot + 8;
        };
        if (checked_) {
            // The slot stays while unchecked, so that the titles line up.
            if (*checked_) drawIcon(menuCheckMarkIcon(color, popupIconSize), 24);
            else
                left += 24 + 8;
        }
        if (!icon_.isNull()) drawIcon(icon_, popupIconSize);
        painter.setPen(color);
        // With a check slot and an icon, `left` is 16 + 32 + 26 = 74 here, and a row 190 wide
        // leaves 190 - 16 - 74 = 100 for the title, just what sizeHint asked for.
        const QRect text(left, 0, width() - 16 - left, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         fontMetrics().horizontalAdvance(title_) <= text.width()
                             ? title_
                             : fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
    }

private:
    // Plain references are enough: the menu's box deletes its rows before the state, and the
    // state's menu keeps the entries alive.
    ContextMenuState& state_;
    ContextMenuEntry& entry_;
    QString title_;
    QIcon icon_;
    std::optional<bool> checked_;
    bool enabled_;
};

// Serves plain and check items alike. An empty `checked` means no check slot, while false keeps
// the slot and leaves it blank.
class OverflowEntry final : public ContextMenuItem {
public:
    QString title;
    QIcon icon;
    std::optional<bool> checked;
    QString tooltip;
    bool enabled = true;

    bool isEnabled() const override { return enabled; }
    QWidget* build(ContextMenuState& state) override {
        // The row gets copies of the title, icon and flags, so changing the entry later does not
        // alter a row that is already built.
        auto* row = new OverflowRow(state, *this, title, icon, checked, enabled);
        // The hint shows while the row is hovered; the row itself stays under the pointer's events.
        if (!tooltip.trimmed().isEmpty()) MovingTooltip::text(row, tooltip);
        return row;
    }
};

// The window position of a widget's corner.
QPointF windowPoint(const QWidget* widget, QPoint local) { return QPointF(widget->mapTo(widget->window(), local)); }

}  // namespace

namespace {

std::shared_ptr<OverflowEntry> overflowEntry(const QString& title, const QIcon& icon, int index,
                                             const std::function<void()>& onTap) {
    auto entry = std::make_shared<OverflowEntry>();
    entry->title = title;
    entry->icon = icon;
    // The position in the list is what the menu gives back when this entry closes it.
    entry->value = index;
    entry->onSelected = onTap;
    return entry;
}

}  // namespace

std::shared_ptr<ContextMenuEntry> OverflowMenuItem::toEntry(int index) const {
    return overflowEntry(title, icon, index, onTap);
}

std::shared_ptr<ContextMenuEntry> OverflowMenuCheckItem::toEntry(int index) const {
    // A disabled entry runs nothing, whatever reaches it.
    auto entry = overflowEntry(title, icon, index, enabled ? onTap : std::function<void()>{});
    entry->checked = checked;
    entry->tooltip = tooltip;
    entry->enabled = enabled;
    return entry;
}

// ---- OverflowMenuButton ------------------------------------------------------------------------

OverflowMenuButton::OverflowMenuButton(ContextMenuEntries items, ProviderContainer* container, QWidget* parent)
    : QToolButton(parent), items_(std::move(items)), container_(container) {
    setObjectName(QStringLiteral("overflowMenuButton"));
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    // The icon's 24 plus 8 on each side.
    setFixedSize(24 + 16, 24 + 16);
    // The colour is painted into the icon's pixels, so a change of palette needs a new icon and
    // not just a repaint.
    const auto paintIcon = [this] { setIcon(moreOptionsIcon(palette().color(QPalette::ButtonText), 24)); };
    followAppPalette(this, paintIcon);
    // Our own hint only: the button's toolTip() stays empty.
    MovingTooltip::text(this, appText("menus.moreOptions"_msg));
    connect(this, &QToolButton::clicked, this, [this] { openMenu(); });
}

ContextMenuRoute* OverflowMenuButton::openMenu() {
    // A builder, when set, is asked at each opening and can give entries that fit the moment;
    // otherwise the fixed list is copied, so it can be shown again.
    ContextMenu menu = PopupStyleMenuAnchor::popupMenuStyle(build_ ? build_() : items_);
    // Asks for the button's own top left corner, so the menu lies over the button and not below
    // it.
    menu.position = windowPoint(this, QPoint(0, 0));
    // The callback is empty because the chosen item acts through its own onSelected.
    open_ = openContextMenu(this, std::move(menu), {}, container_);
    return open_;
}

// ---- PopupStyleMenuAnchor ----------------------------------------------------------------------

PopupStyleMenuAnchor::PopupStyleMenuAnchor(Builder builder, ContextMenuEntries menuChildren,
                                           ProviderContainer* container, QWidget* parent)
    : QWidget(parent), menuChildren_(std::move(menuChildren)), container_(container) {
    setObjectName(QStringLiteral("popupStyleMenuAnchor"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builder runs once, during construction. It may return null, and the anchor then stays
    // empty.
    if (builder) anchor_ = builder(controller_);
    if (anchor_ != nullptr) layout->addWidget(anchor_);
}

void PopupStyleMenuAnchor::open() {
    // A second call while the menu is open would lay another route over the first.
    if (isOpen()) return;
    ContextMenu menu = popupMenuStyle(menuChildren_);
    // Below the anchor, at its left edge.
    menu.position = windowPoint(this, QPoint(0, height()));
    open_ = openContextMenu(this, std::move(menu), {}, container_);
}

void PopupStyleMenuAnchor::close() {
    if (isOpen()) open_->pop(std::nullopt);
}

// Both tests are needed: after pop the route lives on until its deferred deletion, so the pointer
// alone would still report an open menu.
bool PopupStyleMenuAnchor::isOpen() const { return open_ && !open_->isPopped(); }

ContextMenu PopupStyleMenuAnchor::popupMenuStyle(ContextMenuEntries entries) {
    ContextMenu menu;
    menu.entries = std::move(entries);
    menu.padding = QMarginsF(0, 8, 0, 8);
    menu.look = ContextMenuLook::popupMenu;
    return menu;
}

namespace {

// A fixed picture with room on its right.
class PaddedPicture final : public QWidget {
public:
    PaddedPicture(QIcon icon, int size, int right) : icon_(std::move(icon)), size_(size) {
        // The room on the right is part of the widget: a picture of 24 with 4 beside it is 28 wide
        // and 24 high.
        setFixedSize(size + right, size);
        // Hovering and clicking pass through the picture to the row that holds it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPixmap pixmap = icon_.pixmap(QSize(size_, size_), devicePixelRatioF());
        QPixmap tinted = pixmap;
        // A painter cannot start on a null pixmap, so an icon without a picture is left untinted
        // and draws nothing.
        if (!tinted.isNull()) {
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            // The palette is read at each repaint, so the picture takes on a new text colour
            // without a new icon.
            tint.fillRect(tinted.rect(), palette().color(QPalette::WindowText));
        }
        painter.drawPixmap(0, 0, tinted);
    }

private:
    QIcon icon_;
    int size_;
};

}  // namespace

std::shared_ptr<MenuItem> PopupStyleMenuAnchor::checkboxItem(const QString& label, std::function<void()> onPressed,
                                                             bool checked) {
    auto item = std::make_shared<MenuItem>(label, std::move(onPressed));
    // `checked` is captured by value: the box shows what held when the item was made, and a change
    // needs a new item.
    item->leading = [checked] {
        // The black does not show, since PaddedPicture keeps the icon's alpha alone and fills it
        // with the text colour.
        return new PaddedPicture(menuCheckBoxIcon(checked, Qt::black, 24, /*rounded=*/true), 24, 4);
    };
    return item;
}

std::function<QWidget*()> PopupStyleMenuAnchor::paddedIcon(const QIcon& icon) {
    // A new widget comes from each call, and the captured icon lets the function be called again.
    return [icon] { return new PaddedPicture(icon, 24, 4); };
}

std::shared_ptr<MenuItem> PopupStyleMenuAnchor::paddedLabel(const QString& text, std::function<void()> onPressed) {
    auto item = std::make_shared<MenuItem>(text, std::move(onPressed));
    item->padding = QMargins(4, 0, 0, 0);
    return item;
}

// Out of line: the route's class is only declared in the header, and a file that includes it
// alone could not turn the guarded pointer into a plain one.
ContextMenuRoute* OverflowMenuButton::openedMenu() const { return open_; }

// Null before the first opening and once the route is deleted. Shortly after closing it can still
// give the old route, which isOpen tells apart.
ContextMenuRoute* PopupStyleMenuAnchor::openedMenu() const { return open_; }

#include "moc_overflow_menu.cpp"
