#include "widgets/layout/adaptive_grid_view.h"

#include <QScrollBar>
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

void AdaptiveGridBox::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* AdaptiveGridBox::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* AdaptiveGridBox::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize AdaptiveGridBox::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width = spacing_.minItemWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridBox::minimumSize() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

int AdaptiveGridBox::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() + margins.bottom();
}

void AdaptiveGridBox::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    current_ = calculateAdaptiveLayout(std::max(inner.width(), 0), spacing_.horizontal, spacing_.minItemWidth);
    arrange(inner, true);
}

int AdaptiveGridBox::arrange(const QRect& rect, bool apply) const {
    const AdaptiveGridLayout layout =
        calculateAdaptiveLayout(std::max(rect.width(), 0), spacing_.horizontal, spacing_.minItemWidth);
    const int itemWidth = int(std::floor(layout.itemWidth));
    const qsizetype rows = adaptiveGridRowCount(items_.size(), layout.columns);
    int y = rect.top();
    for (qsizetype row = 0; row < rows; ++row) {
        int rowHeight = 0;
        for (int column = 0; column < layout.columns; ++column) {
            const qsizetype index = row * layout.columns + column;
            if (index >= items_.size()) break;
            QLayoutItem* item = items_.at(index);
            const int height = item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
            if (apply) {
                const int x = rect.left() + int(std::lround(column * (layout.itemWidth + spacing_.horizontal)));
                item->setGeometry(QRect(x, y, itemWidth, height));
            }
        }
        y += rowHeight;
        if (row + 1 < rows) y += spacing_.vertical;
    }
    return y - rect.top();
}

AdaptiveGridView::AdaptiveGridView(int itemCount, ItemBuilder builder, Options options, QWidget* parent)
    : QScrollArea(parent), options_(options) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("adaptiveGridContent"));
    grid_ = new AdaptiveGridBox(options.spacing, content);
    grid_->setContentsMargins(options.padding);
    for (int index = 0; index < itemCount; ++index) {
        if (QWidget* item = builder(index)) grid_->addWidget(item);
    }
    setWidget(content);
    if (options_.shrinkWrap) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

QWidget* AdaptiveGridView::item(int index) const {
    QLayoutItem* item = grid_->itemAt(index);
    return item ? item->widget() : nullptr;
}

QSize AdaptiveGridView::sizeHint() const {
    if (!options_.shrinkWrap) return QScrollArea::sizeHint();
    return grid_->sizeHint();
}

QSize AdaptiveGridView::minimumSizeHint() const {
    if (!options_.shrinkWrap) return QScrollArea::minimumSizeHint();
    return grid_->minimumSize();
}

bool AdaptiveGridView::hasHeightForWidth() const { return options_.shrinkWrap; }

int AdaptiveGridView::heightForWidth(int width) const {
    if (!options_.shrinkWrap) return QScrollArea::heightForWidth(width);
    return grid_->heightForWidth(width);
}

#include "moc_adaptive_grid_view.cpp"
