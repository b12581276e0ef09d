/*
 * Shows a long list through the few row widgets that are in view. syncToView is the centre: it
 * finds the scroll area around the column, works out the visible strip, drops the rows outside it
 * and builds the missing ones. Scrolling, viewport resizes and the column's own events all lead
 * there. Positions follow from index times the shared row height, which only grows as taller rows
 * are built.
 */
#include "widgets/layout/lazy_tile_column.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {

// At least 1, so a row without a size still takes up space.
int tallest(const QWidget* row) { return std::max({1, row->sizeHint().height(), row->minimumSizeHint().height()}); }

}  // namespace

LazyTileColumn::LazyTileColumn(int count, Builder builder, QWidget* parent)
    : QWidget(parent), count_(std::max(0, count)), builder_(std::move(builder)) {
    setObjectName(QStringLiteral("lazyTileColumn"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The first row gives the height of all; it stays while it is in view.
    if (count_ > 0) build(0);
    // Needed although build can set the height too: build does so only for a row taller than 1,
    // and with no rows the height must become 0.
    setFixedHeight(count_ * rowHeight_);
    syncToView();
}

LazyTileColumn::~LazyTileColumn() = default;

QList<int> LazyTileColumn::builtRows() const {
    QList<int> indexes;
    for (const auto& [index, row] : rows_) indexes << index;
    return indexes;
}

QWidget* LazyTileColumn::rowWidget(int index) const {
    const auto found = rows_.find(index);
    return found == rows_.end() ? nullptr : found->second;
}

void LazyTileColumn::build(int index) {
    QWidget* row = builder_ ? builder_(index) : nullptr;
    if (!row) row = new QWidget;
    row->setParent(this);
    // Recorded before the height can change, so that placeRows moves the new row along with the
    // others.
    rows_[index] = row;
    const int height = tallest(row);
    if (height > rowHeight_) {
        rowHeight_ = height;
        setFixedHeight(count_ * rowHeight_);
        placeRows();
    } else {
        row->setGeometry(0, index * rowHeight_, width(), rowHeight_);
    }
    row->show();
}

void LazyTileColumn::placeRows() {
    for (const auto& [index, row] : rows_) row->setGeometry(0, index * rowHeight_, width(), rowHeight_);
}

QRect LazyTileColumn::visibleArea() const {
    QWidget* frame = followed_ ? followed_->viewport() : nullptr;
    // mapFrom below needs an ancestor, so a viewport that does not contain the column gives way to
    // the window.
    if (!frame || !frame->isAncestorOf(this)) frame = window() == this ? nullptr : window();
    if (!frame) {
        // Not placed anywhere yet: no more than a screen could show.
        const QScreen* shown = screen();
        const int limit = shown ? shown->availableGeometry().height() : 1080;
        return rect() & QRect(0, 0, width(), limit);
    }
    // Brings the frame's rectangle into the column's coordinates: scrolled down by 300, with the
    // column at the top of the content, the strip starts at 300.
    return rect() & QRect(mapFrom(frame, QPoint(0, 0)), frame->size());
}

void LazyTileColumn::followScrollArea() {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* ancestor = parentWidget(); ancestor && !area; ancestor = ancestor->parentWidget()) {
        area = qobject_cast<QAbstractScrollArea*>(ancestor);
    }
    // Runs on every sync, so this return also prevents a second connection to the same scroll bar.
    if (area == followed_) return;
    if (followed_) {
        disconnect(scrolled_);
        followed_->viewport()->removeEventFilter(this);
    }
    followed_ = area;
    if (!area) return;
    scrolled_ = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncToView(); });
    area->viewport()->installEventFilter(this);
}

void LazyTileColumn::syncToView() {
    // Not placed yet: nothing can be in view.
    if (syncing_ || count_ == 0 || !parentWidget()) return;
    // Building a row can resize the column, and the resize event calls this method again; the flag
    // stops that inner call while the rows are being changed.
    syncing_ = true;
    followScrollArea();
    const QRect view = visibleArea();
    int first = 0;
    // With nothing in view the range 0 to -1 is empty: every row is dropped and none built.
    int last = -1;
    if (!view.isEmpty()) {
        // With rows 40 tall and a view from 100 to 299, first is 2 and last is 7.
        first = std::clamp(view.top() / rowHeight_, 0, count_ - 1);
        last = std::clamp(view.bottom() / rowHeight_, 0, count_ - 1);
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        // Out of the tree at once, so nothing finds a dropped row before it is deleted.
        QWidget* row = it->second;
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
        it = rows_.erase(it);
    }
    for (int index = first; index <= last; ++index) {
        if (!rows_.count(index)) build(index);
        // A taller row moved the rows below: the view may now end at another row.
        last = std::clamp(view.bottom() / rowHeight_, 0, count_ - 1);
    }
    syncing_ = false;
}

bool LazyTileColumn::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
        // Rows are placed by hand, so a new width reaches them only here.
        placeRows();
        syncToView();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::ParentChange:
        syncToView();
        break;
    default:
        break;
    }
    return handled;
}

bool LazyTileColumn::eventFilter(QObject* watched, QEvent* event) {
    // A taller viewport shows more rows even when the scroll value stays the same.
    if (followed_ && watched == followed_->viewport() && event->type() == QEvent::Resize) syncToView();
    return QWidget::eventFilter(watched, event);
}

#include "moc_lazy_tile_column.cpp"
