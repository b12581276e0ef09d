/*
 * Lays entries out as a grid of equal cards on one tall canvas and holds widgets only for the rows
 * in view. New lists, resizes and scrolling lead to fill(), which first retires the cards outside
 * the view, then fills the empty positions from spare_ or with the builder. A live card sits
 * either in shown_ or in spare_. When a turn's time is used up, fill() queues itself on a zero
 * timer, and fillPending_ keeps that to one waiting turn. Positions depend on columns_, so
 * relayout() sets it before it places cards.
 */
#include "catalog/ui/catalog_card_grid.h"

#include "utils/adaptive_grid_layout.h"

#include <QElapsedTimer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

CatalogCardGrid::CatalogCardGrid(CardBuilder builder, CardBinder binder, QWidget* parent)
    : QScrollArea(parent), builder_(std::move(builder)), binder_(std::move(binder)) {
    setObjectName(QStringLiteral("catalogCardGrid"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    canvas_ = new QWidget;
    canvas_->setObjectName(QStringLiteral("catalogCardCanvas"));
    // The page's background shows between the cards.
    canvas_->setAutoFillBackground(false);
    canvas_->setFixedHeight(0);
    setWidget(canvas_);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
}

// At least 1 for a view too narrow for one card, because cardRect() divides by the column count.
int CatalogCardGrid::columnsForWidth(int width) const {
    return std::max(1, calculateAdaptiveLayout(width, spacing_, minItemWidth_).columns);
}

void CatalogCardGrid::setMods(QList<CatalogMod> mods, bool backToTop) {
    mods_ = std::move(mods);
    // Every card is bound again: the entry at a position may be another one now.
    for (const auto& [index, card] : shown_) retire(card);
    shown_.clear();
    const int kept = backToTop ? 0 : verticalScrollBar()->value();
    // The canvas takes its new height before the scroll position is put back, since a scroll bar
    // clamps a value to its current range.
    relayout();
    verticalScrollBar()->setValue(kept);
    fill();
}

void CatalogCardGrid::setSpacing(int minItemWidth, int spacing) {
    if (minItemWidth == minItemWidth_ && spacing == spacing_) return;
    minItemWidth_ = std::max(1, minItemWidth);
    spacing_ = std::max(0, spacing);
    relayout();
}

// Cards in view join the spare ones so that both are deleted; a spare card left over would come
// back in the old colours.
void CatalogCardGrid::rebuildInPlace() {
    for (const auto& [index, card] : shown_) spare_.append(card);
    shown_.clear();
    for (QWidget* card : std::as_const(spare_)) {
        card->hide();
        card->deleteLater();
    }
    spare_.clear();
    fill();
}

// Rounding each edge, not the width, spreads leftover pixels so the row ends flush. With width
// 1000, 3 columns and spacing 4, room is 992 and the cards span 0-330, 334-665 and 669-1000.
QRect CatalogCardGrid::cardRect(qsizetype index) const {
    const int row = int(index / columns_);
    const int column = int(index % columns_);
    const int room = std::max(0, viewport()->width() - (columns_ - 1) * spacing_);
    const int left = column * room / columns_ + column * spacing_;
    const int right = (column + 1) * room / columns_ + column * spacing_;
    return {left, row * (cardHeight + spacing_), right - left, cardHeight};
}

void CatalogCardGrid::relayout() {
    columns_ = columnsForWidth(viewport()->width());
    const int rows = int(adaptiveGridRowCount(mods_.size(), columns_));
    canvas_->setFixedHeight(rows * (cardHeight + spacing_));
    for (const auto& [index, card] : shown_) card->setGeometry(cardRect(index));
    fill();
}

// Whole rows count, even those partly in view. With rows 144 high, 3 columns, top 300 and height
// 500, rows 2 to 5 show, so positions 6 to 17, cut at the list's end.
std::pair<qsizetype, qsizetype> CatalogCardGrid::indexesInView() const {
    const int height = viewport()->height();
    if (mods_.isEmpty() || height <= 0) return {0, -1};
    const int rowHeight = cardHeight + spacing_;
    const int top = verticalScrollBar()->value();
    const qsizetype first = qsizetype(top / rowHeight) * columns_;
    const qsizetype last = std::min(mods_.size() - 1, qsizetype((top + height - 1) / rowHeight + 1) * columns_ - 1);
    return {std::min(first, mods_.size()), last};
}

int CatalogCardGrid::missingInView() const {
    const auto [first, last] = indexesInView();
    int missing = 0;
    for (qsizetype index = first; index <= last; ++index) missing += shown_.count(index) ? 0 : 1;
    return missing;
}

void CatalogCardGrid::retire(QWidget* card) {
    card->hide();
    if (binder_) {
        spare_.append(card);
        return;
    }
    // A card that cannot show another entry goes; out of the tree at once, so nothing finds it.
    card->setParent(nullptr);
    card->deleteLater();
}

void CatalogCardGrid::fill() {
    fillPending_ = false;
    const auto [first, last] = indexesInView();
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        retire(it->second);
        it = shown_.erase(it);
    }
    QElapsedTimer turn;
    turn.start();
    int done = 0;
    for (qsizetype index = first; index <= last; ++index) {
        if (shown_.count(index)) continue;
        // The rest waits for the next turn, after the screen has caught up.
        if (done > 0 && turn.elapsed() >= turnBudgetMs) {
            scheduleFill();
            return;
        }
        const CatalogMod& mod = mods_.at(index);
        QWidget* card = nullptr;
        // binder_ can be called unchecked: retire() adds to spare_ only when there is a binder,
        // and rebuildInPlace() empties it before filling.
        while (!card && !spare_.isEmpty()) {
            card = spare_.takeLast();
            if (binder_(card, mod)) break;
            card->setParent(nullptr);
            card->deleteLater();
            card = nullptr;
        }
        if (!card) card = builder_(mod, canvas_);
        card->setGeometry(cardRect(index));
        card->show();
        shown_[index] = card;
        // The count lets the first card past the time check, so every turn makes progress even
        // when one card takes longer than the budget.
        ++done;
    }
}

void CatalogCardGrid::scheduleFill() {
    if (fillPending_) return;
    fillPending_ = true;
    // A direct fill() in the meantime resets the flag, and this call then does nothing.
    QTimer::singleShot(0, this, [this] {
        if (fillPending_) fill();
    });
}

QList<QWidget*> CatalogCardGrid::builtCards() const {
    QList<QWidget*> cards;
    for (const auto& [index, card] : shown_) cards.append(card);
    return cards;
}

void CatalogCardGrid::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void CatalogCardGrid::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    fill();
}

#include "moc_catalog_card_grid.cpp"
