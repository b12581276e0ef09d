/*
 * Shows cards in a grid of equal columns and builds them only as scrolling brings them near.
 * AdaptiveGridBox lays out a fixed number of places, each filled or empty, and works out row
 * heights from real cards, remembered heights or an estimate. AdaptiveGridView turns the scroll
 * position into a range of places, builds the empty ones in it, and releases cards far outside it,
 * either for reuse or for deletion. Geometry has to be current before places are looked up, so the
 * view activates the layout before each round of building.
 */
#include "widgets/layout/adaptive_grid_view.h"

#include <QApplication>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

AdaptiveGridBox::AdaptiveGridBox(Spacing spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridBox::~AdaptiveGridBox() {
    // A layout owns its items, not their widgets.
    qDeleteAll(items_);
}

// Only grows. keptHeights_ runs parallel to places_, and -1 in it means that no height is known.
void AdaptiveGridBox::reserve(int count) {
    while (places_.size() < count) places_.append(nullptr);
    keptHeights_.resize(places_.size(), -1);
    invalidate();
}

// A filled place is left alone, so release it first to put another card there. The null branch
// still adds an item, which makes the place count as filled.
void AdaptiveGridBox::place(int index, QWidget* widget) {
    if (index < 0 || index >= places_.size() || places_.at(index)) return;
    // A builder that gives nothing leaves a place of no height, so the row is not estimated forever.
    QLayoutItem* item = nullptr;
    if (widget) {
        addChildWidget(widget);
        item = new QWidgetItemV2(widget);
    } else {
        item = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    items_.append(item);
    places_[index] = item;
    keptHeights_[index] = -1;
    invalidate();
}

// Empties the place but remembers the card's height, so the rows below do not move when it goes.
// The widget is handed back still a child of the same parent and still shown; hiding or deleting
// it is up to the caller.
QWidget* AdaptiveGridBox::release(int index) {
    if (index < 0 || index >= places_.size() || !places_.at(index)) return nullptr;
    QLayoutItem* item = places_.at(index);
    const int width = int(std::floor(current_.itemWidth));
    // Kept heights are valid for one card width only. If they were taken at 200 and the cards are
    // now 180 wide, all of them are dropped before this one is stored.
    if (width != keptWidth_) {
        keptHeights_.fill(-1);
        keptWidth_ = width;
    }
    // Has to be measured before the item is deleted below.
    keptHeights_[index] = itemHeight(item, width);
    places_[index] = nullptr;
    items_.removeOne(item);
    QWidget* widget = item->widget();
    delete item;
    invalidate();
    return widget;
}

// Deletes the layout items but not their widgets, so cards still in place must be released
// beforehand or they stay behind as unmanaged children.
void AdaptiveGridBox::resetPlaces(int count) {
    qDeleteAll(items_);
    items_.clear();
    places_.fill(nullptr, std::max(count, 0));
    keptHeights_.fill(-1, places_.size());
    invalidate();
}

// A list of its own, so the caller may release places while going through it.
QList<int> AdaptiveGridBox::filledPlaces() const {
    QList<int> filled;
    filled.reserve(items_.size());
    for (int index = 0; index < places_.size(); ++index) {
        if (places_.at(index)) filled.append(index);
    }
    return filled;
}

// Without a positive width, as before the first layout, the size hint stands in for the height at
// that width.
int AdaptiveGridBox::itemHeight(const QLayoutItem* item, int itemWidth) const {
    return item->hasHeightForWidth() && itemWidth > 0 ? item->heightForWidth(itemWidth) : item->sizeHint().height();
}

QLayoutItem* AdaptiveGridBox::placeAt(int index) const {
    return index >= 0 && index < places_.size() ? places_.at(index) : nullptr;
}

// A configured estimate wins. Otherwise the card that has been held longest is measured, at the
// width of the last setGeometry, and its height is remembered for when no card is left.
int AdaptiveGridBox::estimatedItemHeight() const {
    if (estimatedHeight_ > 0) return estimatedHeight_;
    const int itemWidth = int(std::floor(current_.itemWidth));
    for (QLayoutItem* item : items_) {
        if (!item->widget()) continue;
        seenHeight_ = itemHeight(item, itemWidth);
        return seenHeight_;
    }
    // Every card released (a jump far down): the rows keep the height the last one had.
    return seenHeight_;
}

void AdaptiveGridBox::addItem(QLayoutItem* item) {
    items_.append(item);
    places_.append(item);
    keptHeights_.append(-1);
}

// QLayout walks its items until it gets null, so this index counts held items without gaps, in the
// order they were added. It is not a place number: with places 5 and 2 filled in that order,
// itemAt(0) is the card at place 5.
QLayoutItem* AdaptiveGridBox::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// The caller owns the returned item from here on.
QLayoutItem* AdaptiveGridBox::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    // The place stays empty: the places after it keep their indexes.
    if (const qsizetype place = places_.indexOf(item); place >= 0) places_[place] = nullptr;
    return item;
}

QSize AdaptiveGridBox::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width = spacing_.minItemWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

// Margins only, so the cards never keep the grid from being made narrower.
QSize AdaptiveGridBox::minimumSize() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

// A dry run of arrange: only the width of the rectangle matters, and no card is moved.
int AdaptiveGridBox::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() + margins.bottom();
}

void AdaptiveGridBox::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // Set before arranging, because the estimate used for incomplete rows is measured at
    // current_.itemWidth.
    current_ = calculateAdaptiveLayout(std::max(inner.width(), 0), spacing_.horizontal, spacing_.minItemWidth);
    arrange(inner, true);
}

// The tallest known card sets the height, and the estimate joins in only when some place is
// unknown. With cards of 120 and 150 and one unknown place, an estimate of 140 gives 150 and one
// of 200 gives 200.
int AdaptiveGridBox::rowHeight(qsizetype row, int columns, int itemWidth) const {
    int height = 0;
    bool estimated = false;
    for (int column = 0; column < columns; ++column) {
        const qsizetype index = row * columns + column;
        if (index >= places_.size()) break;
        QLayoutItem* item = places_.at(index);
        if (!item) {
            if (itemWidth == keptWidth_ && keptHeights_.at(index) >= 0) {
                height = std::max(height, keptHeights_.at(index));
            } else {
                estimated = true;
            }
            continue;
        }
        height = std::max(height, itemHeight(item, itemWidth));
    }
    return estimated ? std::max(height, estimatedItemHeight()) : height;
}

int AdaptiveGridBox::arrange(const QRect& rect, bool apply) const {
    const AdaptiveGridLayout layout =
        calculateAdaptiveLayout(std::max(rect.width(), 0), spacing_.horizontal, spacing_.minItemWidth);
    const int itemWidth = int(std::floor(layout.itemWidth));
    const qsizetype rows = adaptiveGridRowCount(places_.size(), layout.columns);
    int y = rect.top();
    for (qsizetype row = 0; row < rows; ++row) {
        const int height = rowHeight(row, layout.columns, itemWidth);
        if (apply) {
            for (int column = 0; column < layout.columns; ++column) {
                const qsizetype index = row * layout.columns + column;
                if (index >= places_.size()) break;
                QLayoutItem* item = places_.at(index);
                if (!item) continue;
                // Rounded from the fractional width, so the error does not add up across columns.
                // For 420 pixels, three columns and a spacing of 10, cards are 133 wide and start
                // at 0, 143 and 287, so the last ends exactly at 420.
                const int x = rect.left() + int(std::lround(column * (layout.itemWidth + spacing_.horizontal)));
                // Each card keeps its own height at the top of the row; shorter ones are not
                // stretched.
                item->setGeometry(QRect(x, y, itemWidth, itemHeight(item, itemWidth)));
            }
        }
        y += height;
        // Spacing goes between rows only: three rows of 100 with 10 between them make 320.
        if (row + 1 < rows) y += spacing_.vertical;
    }
    return y - rect.top();
}

// Gives whole rows that touch the range, in ascending order without gaps, which lets releaseFar
// use just the first and last. With rows of 100 and a spacing of 10, the range 105 to 200 finds
// only the second row, at 110 to 210.
QList<int> AdaptiveGridBox::placesBetween(int top, int bottom) const {
    QList<int> found;
    const QRect inner = geometry().marginsRemoved(contentsMargins());
    const AdaptiveGridLayout layout =
        calculateAdaptiveLayout(std::max(inner.width(), 0), spacing_.horizontal, spacing_.minItemWidth);
    const int itemWidth = int(std::floor(layout.itemWidth));
    const qsizetype rows = adaptiveGridRowCount(places_.size(), layout.columns);
    int y = inner.top();
    for (qsizetype row = 0; row < rows && y <= bottom; ++row) {
        const int height = rowHeight(row, layout.columns, itemWidth);
        if (y + height >= top) {
            for (int column = 0; column < layout.columns; ++column) {
                const qsizetype index = row * layout.columns + column;
                if (index >= places_.size()) break;
                found.append(int(index));
            }
        }
        y += height + spacing_.vertical;
    }
    return found;
}

AdaptiveGridView::AdaptiveGridView(int itemCount, ItemBuilder builder, Options options, QWidget* parent)
    : QScrollArea(parent), options_(options), builder_(std::move(builder)), itemCount_(std::max(itemCount, 0)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("adaptiveGridContent"));
    grid_ = new AdaptiveGridBox(options.spacing, content);
    grid_->setContentsMargins(options.padding);
    grid_->setEstimatedItemHeight(options.estimatedItemHeight);
    // Places and tried_ must both cover itemCount_ before the first build, which indexes into
    // them.
    grid_->reserve(itemCount_);
    tried_.fill(false, itemCount_);
    setWidget(content);
    if (options_.shrinkWrap) {
        // Whatever holds the grid decides what is visible: build everything.
        for (int index = 0; index < itemCount_; ++index) build(index);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Makes a surrounding layout ask heightForWidth, since the height depends on how many
        // columns fit.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        // The first card gives the estimated height of the others.
        if (itemCount_ > 0 && options_.estimatedItemHeight <= 0) build(0);
        // Far cards go first, so those coming into view can be rebound from them.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            releaseFar();
            fillVisible();
        });
    }
}

// Returns true when the place was newly tried, even if the builder gave nothing, so callers know
// that row heights may have changed. Marking it tried first keeps a place from being asked for
// again until it is released.
bool AdaptiveGridView::build(int index) {
    if (index < 0 || index >= itemCount_ || tried_.at(index)) return false;
    tried_[index] = true;
    QWidget* widget = nullptr;
    // A spare that rebind refuses is dropped and the next one tried. retire stores spares only
    // when rebind is set, so it can be called here without a check.
    while (!widget && !spares_.isEmpty()) {
        QWidget* spare = spares_.takeLast();
        if (options_.rebind(spare, index)) widget = spare;
        else
            spare->deleteLater();
    }
    if (!widget && builder_) widget = builder_(index);
    grid_->place(index, widget);
    // A reused card was hidden by retire and has to be shown again.
    if (widget && isVisible()) widget->show();
    return true;
}

QWidget* AdaptiveGridView::item(int index) const {
    QLayoutItem* item = grid_->placeAt(index);
    return item ? item->widget() : nullptr;
}

// Pins one place at a time: releaseFar keeps this card wherever the view scrolls, until another
// call moves the pin or reset clears it.
QWidget* AdaptiveGridView::ensureItem(int index) {
    if (build(index)) widget()->updateGeometry();
    if (item(index)) pinned_ = index;
    return item(index);
}

void AdaptiveGridView::releaseFar() {
    if (options_.shrinkWrap || !widget()) return;
    // Not while a button is held: the card pressed may be running a drag of its own.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
    // With a viewport of 800 scrolled to 2000, cards between 800 and 4000 stay, while fillVisible
    // builds only from 1600 to 3200. The gap between the two ranges prevents a card from being
    // released and rebuilt on small scrolls.
    const int viewportHeight = viewport()->height();
    const int top = verticalScrollBar()->value();
    // Well beyond what `fillVisible` builds, so scrolling back and forth a little keeps its cards.
    const int margin = viewportHeight * 3 / 2;
    const QList<int> near = grid_->placesBetween(top - margin, top + viewportHeight + margin);
    if (near.isEmpty()) return;
    const int first = near.front();
    const int last = near.back();
    bool released = false;
    QWidget* focus = QApplication::focusWidget();
    for (int index : grid_->filledPlaces()) {
        if ((index >= first && index <= last) || index == pinned_) continue;
        // Null for a place whose builder gave nothing; it is released as well, so the builder is
        // asked again when it comes back into range.
        QWidget* card = grid_->placeAt(index)->widget();
        // The card the user works in stays.
        if (card && (card->underMouse() || card == focus || card->isAncestorOf(focus))) continue;
        grid_->release(index);
        // Without this, build would refuse the place and it would stay empty after scrolling back.
        tried_[index] = false;
        released = true;
        retire(card);
    }
    if (released) widget()->updateGeometry();
}

// The card is still a child of the content but no longer laid out, so it must be hidden or it
// would stay painted at its old position. deleteLater lets an event the card is still handling
// finish first.
void AdaptiveGridView::retire(QWidget* card) {
    if (!card) return;
    card->hide();
    if (options_.rebind) spares_.append(card);
    else
        card->deleteLater();
}

void AdaptiveGridView::reset(int itemCount) {
    // Release comes before resetPlaces, which would forget the widgets. With rebind set, the old
    // cards become spares for the builds below.
    for (int index : grid_->filledPlaces()) retire(grid_->release(index));
    itemCount_ = std::max(itemCount, 0);
    grid_->resetPlaces(itemCount_);
    tried_.fill(false, itemCount_);
    pinned_ = -1;
    if (options_.shrinkWrap) {
        for (int index = 0; index < itemCount_; ++index) build(index);
    } else if (itemCount_ > 0 && options_.estimatedItemHeight <= 0) {
        build(0);
    }
    widget()->updateGeometry();
    // The scroll bar signals only a real change, so a view already at the top gets its cards from
    // the explicit fill that follows.
    verticalScrollBar()->setValue(0);
    if (isVisible()) fillVisible();
    else
        scheduleFill();
}

void AdaptiveGridView::fillVisible() {
    // Cleared first, so a resize caused by the building below can schedule another fill.
    fillScheduled_ = false;
    if (options_.shrinkWrap || !widget()) return;
    // Building changes the rows' heights, which may bring further rows into view: repeat until
    // the visible part is settled (a few rounds at most, as the estimate is usually right).
    for (int round = 0; round < 8; ++round) {
        // placesBetween reads the laid-out geometry, so pending changes from the previous round
        // have to be applied first.
        if (QLayout* layout = widget()->layout()) layout->activate();
        const int viewportHeight = viewport()->height();
        const int top = verticalScrollBar()->value();
        // Half a screen either way, so a scroll step finds its cards already built.
        const int margin = viewportHeight / 2;
        // The |= below calls build for every index; a short-circuiting || would stop building
        // after the first success.
        bool built = false;
        for (int index : grid_->placesBetween(top - margin, top + viewportHeight + margin)) built |= build(index);
        // Places already tried return false, so the rounds end once nothing new comes into range.
        if (!built) break;
        widget()->updateGeometry();
    }
}

// Several resizes before the event loop runs again lead to a single fill. With this as its
// context, the timer does nothing once the view is destroyed.
void AdaptiveGridView::scheduleFill() {
    if (fillScheduled_ || options_.shrinkWrap) return;
    fillScheduled_ = true;
    QTimer::singleShot(0, this, [this] { fillVisible(); });
}

void AdaptiveGridView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    scheduleFill();
}

void AdaptiveGridView::showEvent(QShowEvent* event) {
    // Filled at once rather than scheduled, so the cards are there for the first paint.
    QScrollArea::showEvent(event);
    fillVisible();
}

QSize AdaptiveGridView::sizeHint() const {
    if (!options_.shrinkWrap) return QScrollArea::sizeHint();
    return grid_->sizeHint();
}

// When wrapping, this is just the grid's margins, so the holder may make the view narrower than
// its cards.
QSize AdaptiveGridView::minimumSizeHint() const {
    if (!options_.shrinkWrap) return QScrollArea::minimumSizeHint();
    return grid_->minimumSize();
}

bool AdaptiveGridView::hasHeightForWidth() const { return options_.shrinkWrap; }

// When wrapping, every place has been tried, so this height comes from real items and not from
// estimates.
int AdaptiveGridView::heightForWidth(int width) const {
    if (!options_.shrinkWrap) return QScrollArea::heightForWidth(width);
    return grid_->heightForWidth(width);
}

#include "moc_adaptive_grid_view.cpp"
