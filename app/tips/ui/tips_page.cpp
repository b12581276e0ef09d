/*
 * Shows the tips page: a toolbar above a stack of message, spinner and grid. Data runs one way:
 * buttons and cards call the page controller, its new state reaches TipsPage::showState(), and
 * that updates the toolbar and hands the state on to TipsGridView. The grid works out a rectangle
 * for every item but keeps widgets only for those near the visible part, building and deleting
 * them as it scrolls. Its steps depend on their order: the items are filled first, layoutItems()
 * then sets their geometry, and syncToView() makes widgets from both.
 */
#include "tips/ui/tips_page.h"

#include "l10n/app_localizations.h"
#include "tips/ui/tip_card_view.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/painted_views.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int tipsMinCardWidth = 350;
constexpr int tipsCardSpacing = 8;
constexpr int tipsSectionHeaderHeight = 44;
constexpr int tipsGridPadding = 8;

QString tipsGroupingLabel(TipsGrouping grouping) {
    return grouping == TipsGrouping::mod ? appText("tips.groupByMod"_msg) : appText("tips.noGrouping"_msg);
}

// The weight is compared on top of ==, since the cards show it and a changed weight needs a
// rebuilt card.
bool sameTipsInOrder(const QList<ModTip>& a, const QList<ModTip>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] || a[i].tipObj.freq != b[i].tipObj.freq) return false;
    }
    return true;
}

}  // namespace

TipsGridView::TipsGridView(ProviderContainer& container, QWidget* parent) : QScrollArea(parent), container_(container) {
    // The grid sizes the content widget itself in layoutItems(), so the scroll bar covers all
    // items although few of them have a widget.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_ = new QWidget;
    setWidget(content_);
}

void TipsGridView::showState(const TipsPageState& state, const std::vector<std::pair<Mod, QList<ModTip>>>& groups) {
    const bool grouped = state.persisted.grouping == TipsGrouping::mod;
    // Has to be worked out before state_ is overwritten below. Hidden tips count as well, because
    // hiding changes a card's height and header even when the visible list stays the same.
    const bool sameItems = grouped == grouped_ && sameTipsInOrder(state.visibleTips, state_.visibleTips) &&
                           state.hiddenTips == state_.hiddenTips;
    state_ = state;
    if (sameItems && !items_.empty()) {
        // When only the selection changed, the cards on screen take new flags in place, keeping
        // the scroll position. Cards not built yet read state_ when buildItem() makes them.
        for (const auto& [index, widget] : built_) {
            if (auto* card = qobject_cast<TipCardView*>(widget)) {
                card->setFlags(state_.selectedTips.contains(card->tip()), state_.isHidden(card->tip()));
            }
        }
        return;
    }
    const bool queryChanged = true;
    grouped_ = grouped;
    items_.clear();
    // An item with a mod is a section header that carries the tips of its section; an item without
    // one is a single card.
    if (grouped) {
        for (const auto& [mod, tips] : groups) {
            items_.push_back(Item{mod, tips, {}, {}});
            for (const ModTip& tip : tips) items_.push_back(Item{std::nullopt, {}, tip, {}});
        }
    } else {
        for (const ModTip& tip : state.visibleTips) items_.push_back(Item{std::nullopt, {}, tip, {}});
    }
    // The indices in built_ belong to the old items, so the map has to be emptied before the next
    // syncToView(). Cards wait in spare_ for buildItem() to take them again; section headers are
    // deleted, as their count and tips may be out of date.
    for (auto& [index, widget] : built_) {
        auto* card = qobject_cast<TipCardView*>(widget);
        if (card) {
            spare_.insert(cardKey(card->tip(), card->isHidden(), card->showsMod()), card);
        } else {
            delete widget;
        }
    }
    built_.clear();
    laidOutWidth_ = -1;
    layoutItems();
    if (queryChanged) verticalScrollBar()->setValue(0);
    syncToView();
}

void TipsGridView::layoutItems() {
    // The lower limit of 175 keeps the card width positive while the viewport is still very
    // narrow.
    const int width = std::max(tipsMinCardWidth / 2, viewport()->width());
    laidOutWidth_ = width;
    // Heights are kept per card width, so a search or a grouping measures each text once.
    if (heightCache_.size() > 50000) heightCache_.clear();
    const int inner = width - 2 * tipsGridPadding;
    // One spacing is added because n cards have only n - 1 gaps. At a width of 1000, inner is 984,
    // columns is 992 / 358 = 2, and each card is (984 - 8) / 2 = 488 wide.
    const int columns = std::max(1, (inner + tipsCardSpacing) / (tipsMinCardWidth + tipsCardSpacing));
    const int cardWidth = (inner - (columns - 1) * tipsCardSpacing) / columns;
    const QString fontKey = content_->font().key();
    int y = tipsGridPadding;
    std::size_t i = 0;
    while (i < items_.size()) {
        // A header takes the full width and ends the row before it, so the cards of each section
        // start on a new row.
        if (items_[i].mod) {
            items_[i].geometry = QRect(tipsGridPadding, y, inner, tipsSectionHeaderHeight);
            y += tipsSectionHeaderHeight + tipsCardSpacing;
            ++i;
            continue;
        }
        // One row: up to `columns` cards of the same section, as tall as its tallest.
        std::size_t end = i;
        while (end < items_.size() && end - i < std::size_t(columns) && !items_[end].mod) ++end;
        // With two columns, five cards of a section give rows of 2, 2 and 1. The cards of a row
        // share one height, which also keeps the bottom edges in the order that the search in
        // syncToView() relies on.
        int rowHeight = 0;
        for (std::size_t k = i; k < end; ++k) {
            const ModTip& tip = items_[k].tip;
            const bool hidden = state_.isHidden(tip);
            // The key has to hold whatever heightFor() depends on: font, width, hiding, grouping
            // and text. For a hidden tip in a grouped grid with cards 488 wide it is the font key,
            // then "488hg", then the text. A new input to heightFor() must be added here too, or
            // old heights would be served.
            const QString key = fontKey + QString::number(cardWidth) + (hidden ? QLatin1Char('h') : QLatin1Char('v')) +
                                (grouped_ ? QLatin1Char('g') : QLatin1Char('f')) + tip.tipObj.tip.value_or(QString());
            auto cached = heightCache_.constFind(key);
            if (cached == heightCache_.cend()) {
                cached = heightCache_.insert(
                    key, TipCardView::heightFor(tip, cardWidth, hidden, !grouped_, content_->font()));
            }
            rowHeight = std::max(rowHeight, *cached);
        }
        // Placed only now that the row's height is known. With cards 488 wide the second one
        // starts at 8 + 1 * (488 + 8) = 504 and ends at 992, leaving the padding of 8 in a width
        // of 1000.
        for (std::size_t k = i; k < end; ++k) {
            items_[k].geometry =
                QRect(tipsGridPadding + int(k - i) * (cardWidth + tipsCardSpacing), y, cardWidth, rowHeight);
        }
        y += rowHeight + tipsCardSpacing;
        i = end;
    }
    content_->resize(width, y + tipsGridPadding);
}

// Decides when an old card may stand in for a new item. The two flags are part of it because a
// card's rows are fixed when it is built, and the zero characters keep weight, text and path from
// running into one another.
QString TipsGridView::cardKey(const ModTip& tip, bool hidden, bool showMod) {
    return QString(hidden ? QLatin1Char('h') : QLatin1Char('v')) + (showMod ? QLatin1Char('m') : QLatin1Char('n')) +
           tip.tipObj.freq.value_or(QStringLiteral("-")) + QChar(0) + tip.tipObj.tip.value_or(QString()) + QChar(0) +
           tip.tipFile;
}

QWidget* TipsGridView::buildItem(const Item& item) {
    if (!item.mod) {
        // take() removes the card from spare_ and gives null when there is no match. The cast
        // below holds because showState() puts nothing but cards there.
        if (QWidget* spare = spare_.take(cardKey(item.tip, state_.isHidden(item.tip), !grouped_))) {
            auto* card = static_cast<TipCardView*>(spare);
            // Hiding already matches through the key; the selection is not in the key and may
            // differ, so it is set here. The card keeps the callbacks it was built with.
            card->setFlags(state_.selectedTips.contains(item.tip), state_.isHidden(item.tip));
            return card;
        }
    }
    if (item.mod) {
        auto* header = new QWidget(content_);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(ModIcon::fromVariant(item.mod->findFirstEnabledOrHighestVersion(), 32));
        const std::optional<ModVariant> variant = item.mod->findFirstEnabledOrHighestVersion();
        // A mod with no usable variant or no name is titled by its id.
        const QString name = variant && variant->modInfo.name ? *variant->modInfo.name : item.mod->id();
        auto* title =
            new QLabel(name + QStringLiteral(" (") + QString::number(item.sectionTips.size()) + QLatin1Char(')'));
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPixelSize(16);
        title->setFont(bold);
        row->addWidget(title);
        auto* select = new QPushButton(appText("tips.select"_msg));
        denseButton(select);
        // Copied for the lambda, because item refers into items_, which the next showState() may
        // replace. The header is the connection's context, so deleting it ends the connection.
        const QList<ModTip> tips = item.sectionTips;
        ProviderContainer* container = &container_;
        connect(select, &QPushButton::clicked, header,
                [container, tips] { container->notifier(tipsPageControllerProvider).toggleSelectAll(tips); });
        row->addWidget(select);
        row->addStretch(1);
        return header;
    }
    ProviderContainer* container = &container_;
    // The callbacks own a copy of the tip for the same reason: they can run long after item is
    // gone.
    const ModTip tip = item.tip;
    TipCardView::Actions actions;
    actions.select = [container, tip](bool selected) {
        container->notifier(tipsPageControllerProvider).setSelected(tip, selected);
    };
    // A menu action covers the whole selection plus the card it was opened on: with three tips
    // selected, a right click on a fourth acts on four, on one of the three it acts on three. The
    // selection is read when the action runs, not when the card is built.
    const auto withSelection = [container, tip] {
        QList<ModTip> tips(container->read(tipsPageControllerProvider).selectedTips.cbegin(),
                           container->read(tipsPageControllerProvider).selectedTips.cend());
        if (!tips.contains(tip)) tips.append(tip);
        return tips;
    };
    actions.hide = [container, withSelection] {
        container->notifier(tipsPageControllerProvider).hideTips(withSelection());
    };
    actions.restore = [container, withSelection] {
        container->notifier(tipsPageControllerProvider).unhideTips(withSelection());
    };
    return new TipCardView(container_, tip, state_.selectedTips.contains(tip), state_.isHidden(tip), std::move(actions),
                           !grouped_, content_);
}

// Brings the widgets in line with the scroll position, with a margin of 200 pixels above and below
// so that short scrolls find cards ready. Scrolled to 1000 in a viewport 600 high, it covers 800
// to 1799.
void TipsGridView::syncToView() {
    const int top = verticalScrollBar()->value();
    const QRect view(0, top - 200, content_->width(), viewport()->height() + 400);
    // The first item that may reach the view: items lie in rows of growing y.
    const auto first = std::lower_bound(items_.begin(), items_.end(), view.top(),
                                        [](const Item& item, int y) { return item.geometry.bottom() < y; });
    std::map<int, QWidget*> keep;
    for (auto it = first; it != items_.end() && it->geometry.top() <= view.bottom(); ++it) {
        const int index = int(it - items_.begin());
        QWidget* widget = nullptr;
        // Widgets still needed move from built_ to keep, so what is left in built_ after the loop
        // has gone out of range and is deleted.
        if (const auto found = built_.find(index); found != built_.end()) {
            widget = found->second;
            built_.erase(found);
        } else {
            widget = buildItem(*it);
        }
        widget->setGeometry(it->geometry);
        // A child added to a parent that is already visible stays hidden until it is shown.
        widget->show();
        keep.emplace(index, widget);
    }
    for (auto& [index, widget] : built_) delete widget;
    built_ = std::move(keep);
    // Spare cards last for one pass only: those that no item near the view took are deleted here.
    qDeleteAll(spare_);
    spare_.clear();
}

// Covers only the cards near the view, in item order, not every visible tip.
QList<TipCardView*> TipsGridView::builtCards() const {
    QList<TipCardView*> cards;
    for (const auto& [index, widget] : built_) {
        if (auto* card = qobject_cast<TipCardView*>(widget)) cards.append(card);
    }
    return cards;
}

void TipsGridView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A new width changes the columns and card sizes, so everything is laid out again; this can
    // also happen when the scroll bar appears and narrows the viewport. A change of height alone
    // only needs more or fewer widgets.
    if (viewport()->width() != laidOutWidth_ && !items_.empty()) {
        for (auto& [index, widget] : built_) delete widget;
        built_.clear();
        layoutItems();
    }
    syncToView();
}

void TipsGridView::scrollContentsBy(int dx, int dy) {
    // The base class moves the content first; then the items that came into range are built.
    QScrollArea::scrollContentsBy(dx, dy);
    syncToView();
}

TipsPage::TipsPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The lambdas below keep this pointer, so the controller has to live as long as the page's
    // widgets.
    TipsPageController* controller = &container_.notifier(tipsPageControllerProvider);

    search_ = new ViewerSearchBox(appText("tips.searchHint"_msg), &container_);
    connect(search_, &ViewerSearchBox::edited, this,
            [controller](const QString& text) { controller->setSearchQuery(text); });
    connect(search_, &ViewerSearchBox::cleared, this, [controller] { controller->setSearchQuery(QString()); });

    about_ = new QToolButton;
    about_->setAutoRaise(true);
    MovingTooltip::text(about_, appText("tips.about"_msg));
    connect(about_, &QToolButton::clicked, this, [this] { showAboutDialog(); });

    grouping_ = new QToolButton;
    grouping_->setAutoRaise(true);
    grouping_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(grouping_, &QToolButton::clicked, this, [this] { chooseGrouping(); });

    selectAll_ = new QPushButton(appText("tips.selectAll"_msg));
    selectAll_->setFlat(true);
    connect(selectAll_, &QPushButton::clicked, this,
            [controller] { controller->toggleSelectAll(controller->state().visibleTips); });

    hide_ = new QPushButton;
    // about_ and grouping_ have to exist by now, as recolourIcons() sets their icons without a
    // null check.
    recolourIcons();
    hide_->setFlat(true);
    connect(hide_, &QPushButton::clicked, this, [controller] {
        const TipsPageState& state = controller->state();
        // Copied into a list before the call, because hiding or restoring takes these tips out of
        // the selection that state refers to.
        const QList<ModTip> selected(state.selectedTips.cbegin(), state.selectedTips.cend());
        const int hidden = controller->selectedHiddenCount();
        // Restores only when more than half of the selection is hidden: 3 of 5 gives 3 > 2 and
        // restores, 2 of 4 gives 2 > 2 and hides. showState() labels the button by the same rule,
        // so the two have to change together.
        if (hidden > int(selected.size()) - hidden) {
            controller->unhideTips(selected);
        } else {
            controller->hideTips(selected);
        }
    });

    // For both checkbox buttons the requested value is ignored: the controller flips its own
    // option, and showState() sets the button from the new state.
    enabledOnly_ = new HalyxToolbarCheckboxButton(appText("tips.enabledOnly"_msg), false);
    connect(enabledOnly_, &HalyxToolbarCheckboxButton::toggleRequested, this,
            [controller](bool) { controller->toggleOnlyEnabledMods(); });
    showHidden_ = new HalyxToolbarCheckboxButton(appText("tips.showHidden"_msg), false);
    MovingTooltip::text(showHidden_, appText("tips.showHiddenTooltip"_msg));
    connect(showHidden_, &HalyxToolbarCheckboxButton::toggleRequested, this,
            [controller](bool) { controller->toggleShowHidden(); });

    ViewerToolbar::Options options;
    options.title = appText("tips.title"_msg);
    options.onRefresh = [controller] { controller->refresh(); };
    options.searchBox = search_;
    options.leadingActions = {about_};
    options.trailingActions = {new HalyxToolbarItem(grouping_), new HalyxToolbarItem(selectAll_),
                               new HalyxToolbarItem(hide_), enabledOnly_, showHidden_};
    options.container = &container_;
    toolbar_ = new ViewerToolbar(options);
    column->addWidget(toolbar_);

    // The order of the pages matters: showState() picks the spinner by its index, 1, between the
    // message at 0 and the grid at 2.
    body_ = new QStackedWidget;
    message_ = new QLabel;
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    body_->addWidget(message_);
    auto* spinnerHolder = new QWidget;
    auto* spinnerRow = new QHBoxLayout(spinnerHolder);
    spinner_ = new ThemedCircularProgressIndicator;
    spinner_->setFixedSize(40, 40);
    spinnerRow->addWidget(spinner_, 0, Qt::AlignCenter);
    body_->addWidget(spinnerHolder);
    grid_ = new TipsGridView(container_);
    body_->addWidget(grid_);
    column->addWidget(body_, 1);

    // Comes last because showState() uses the toolbar, the stack and the grid without checking
    // that they exist.
    container_.listen(
        tipsPageControllerProvider, this, [this](const TipsPageState& state) { showState(state); }, true);
}

// Empty while the spinner or the grid is showing, even if the label still holds an earlier text.
QString TipsPage::messageText() const { return body_->currentWidget() == message_ ? message_->text() : QString(); }

void TipsPage::showState(const TipsPageState& state) {
    toolbar_->setCounts(int(state.allTips.size()), int(state.visibleTips.size()));
    toolbar_->setLoading(state.isLoading);
    grouping_->setText(tipsGroupingLabel(state.persisted.grouping));
    enabledOnly_->setValue(state.persisted.onlyEnabledMods);
    showHidden_->setValue(state.persisted.showHidden);
    int hidden = 0;
    for (const ModTip& tip : state.selectedTips) hidden += state.isHidden(tip) ? 1 : 0;
    const int selected = int(state.selectedTips.size());
    const bool unhide = hidden > selected - hidden;
    hide_->setText(unhide ? appText("tips.unhideSelected"_msg) : appText("tips.hideSelected"_msg));
    // Set before recolourIcons(), which chooses the button's icon by it.
    unhideShown_ = unhide;
    recolourIcons();
    hide_->setEnabled(selected > 0);

    // Compared with the list last seen, so other state changes do not repeat the message. An empty
    // list is remembered too, which lets the same files be reported again after a success.
    if (state.failedFiles != shownFailure_) {
        shownFailure_ = state.failedFiles;
        if (!state.failedFiles.isEmpty()) {
            showSnackBar(this, appText("tips.writeFailed"_msg).arg(state.failedFiles.join(QLatin1Char('\n'))),
                         SnackBarType::error);
        }
    }
    // An error goes before loading and before an empty list. The grid is left as it was and
    // catches up with the next state that reaches it.
    if (state.errorMessage) {
        message_->setText(appText("tips.error"_msg).arg(*state.errorMessage));
        body_->setCurrentWidget(message_);
        return;
    }
    // The spinner appears only while there are no tips yet; loading again with tips present keeps
    // them on screen, and only the toolbar shows the progress.
    if (state.isLoading && state.allTips.isEmpty()) {
        body_->setCurrentIndex(1);
        return;
    }
    if (state.visibleTips.isEmpty()) {
        message_->setText(appText("tips.none"_msg));
        body_->setCurrentWidget(message_);
        // The grid gets the empty list as well, so that it drops its old items and cards instead
        // of holding them behind the message.
        grid_->showState(state, {});
        return;
    }
    body_->setCurrentWidget(grid_);
    const auto groups = state.persisted.grouping == TipsGrouping::mod
                            ? container_.notifier(tipsPageControllerProvider).groupVisibleTipsByMod()
                            : std::vector<std::pair<Mod, QList<ModTip>>>();
    grid_->showState(state, groups);
}

void TipsPage::chooseGrouping() {
    ContextMenu menu;
    TipsPageController* controller = &container_.notifier(tipsPageControllerProvider);
    for (const TipsGrouping grouping : {TipsGrouping::none, TipsGrouping::mod}) {
        menu.entries.append(std::make_shared<MenuItem>(tipsGroupingLabel(grouping),
                                                       [controller, grouping] { controller->setGrouping(grouping); }));
    }
    showContextMenu(grouping_, std::move(menu), &container_);
}

void TipsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icons are drawn in the text colour: drawn again when a theme changes it.
    if (event->type() == QEvent::PaletteChange) recolourIcons();
}

void TipsPage::recolourIcons() {
    const QColor ink = palette().color(QPalette::WindowText);
    about_->setIcon(halyxIcon(QStringLiteral("info-outline"), ink, 20));
    grouping_->setIcon(halyxIcon(QStringLiteral("filter"), ink, 18));
    if (hide_) hide_->setIcon(halyxIcon(unhideShown_ ? QStringLiteral("eye") : QStringLiteral("delete"), ink, 18));
}

void TipsPage::showAboutDialog() {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    auto* bulb = new QLabel;
    bulb->setPixmap(
        halyxIconPixmap(QStringLiteral("light-bulb"), palette().color(QPalette::WindowText), 32, devicePixelRatioF()));
    row->addWidget(bulb, 0, Qt::AlignTop);
    auto* text = new QLabel(appText("tips.aboutText"_msg));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    QDialog* dialog =
        createAlertDialog(this, AlertDialogOptions{.title = appText("tips.aboutTitle"_msg), .widget = body});
    dialog->setObjectName(QStringLiteral("tipsAboutDialog"));
    showDialog(dialog);
}

// The page is made without a parent, so the caller has to give it one or delete it.
QWidget* createTipsPage(ProviderContainer& container) { return new TipsPage(container); }

#include "moc_tips_page.cpp"
