#include "catalog/ui/catalog_card_grid.h"

#include "utils/adaptive_grid_layout.h"
#include "widgets/layout/lazy_tile_column.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollBar>

CatalogCardGrid::CatalogCardGrid(CardBuilder builder, QWidget* parent)
    : QScrollArea(parent), builder_(std::move(builder)) {
    setObjectName(QStringLiteral("catalogCardGrid"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

int CatalogCardGrid::columnsForWidth(int width) const {
    return std::max(1, calculateAdaptiveLayout(width, spacing_, minItemWidth_).columns);
}

void CatalogCardGrid::setMods(QList<CatalogMod> mods, bool backToTop) {
    mods_ = std::move(mods);
    const int kept = backToTop ? 0 : verticalScrollBar()->value();
    rebuild();
    verticalScrollBar()->setValue(kept);
}

void CatalogCardGrid::setSpacing(int minItemWidth, int spacing) {
    if (minItemWidth == minItemWidth_ && spacing == spacing_) return;
    minItemWidth_ = std::max(1, minItemWidth);
    spacing_ = std::max(0, spacing);
    const int kept = verticalScrollBar()->value();
    rebuild();
    verticalScrollBar()->setValue(kept);
}

void CatalogCardGrid::rebuildInPlace() {
    const int kept = verticalScrollBar()->value();
    rebuild();
    verticalScrollBar()->setValue(kept);
}

void CatalogCardGrid::rebuild() {
    columns_ = columnsForWidth(viewport()->width());
    const int rows = int(adaptiveGridRowCount(mods_.size(), columns_));
    auto* column = new LazyTileColumn(rows, [this](int row) { return buildRow(row); });
    // The old column goes after the new one is in place, so the scroll area never shows none.
    QWidget* old = takeWidget();
    setWidget(column);
    // The page's background shows between the cards.
    column->setAutoFillBackground(false);
    column_ = column;
    if (old) old->deleteLater();
    column->syncToView();
}

QWidget* CatalogCardGrid::buildRow(int row) {
    auto* line = new QWidget;
    line->setFixedHeight(cardHeight + spacing_);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, spacing_);
    layout->setSpacing(spacing_);
    for (int column = 0; column < columns_; ++column) {
        const qsizetype index = qsizetype(row) * columns_ + column;
        if (index >= mods_.size()) {
            // Keeps the last row's cards as wide as those above it.
            auto* gap = new QWidget(line);
            gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            layout->addWidget(gap, 1);
            continue;
        }
        QWidget* card = builder_(mods_.at(index), line);
        card->setFixedHeight(cardHeight);
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(card, 1);
    }
    return line;
}

QList<QWidget*> CatalogCardGrid::builtCards() const {
    QList<QWidget*> cards;
    if (!column_) return cards;
    for (const int row : column_->builtRows()) {
        QWidget* line = column_->rowWidget(row);
        if (!line) continue;
        for (QWidget* child : line->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->property("catalogCard").toBool()) cards.append(child);
        }
    }
    return cards;
}

void CatalogCardGrid::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (columnsForWidth(viewport()->width()) != columns_) {
        const int kept = verticalScrollBar()->value();
        rebuild();
        verticalScrollBar()->setValue(kept);
    }
}

#include "moc_catalog_card_grid.cpp"
