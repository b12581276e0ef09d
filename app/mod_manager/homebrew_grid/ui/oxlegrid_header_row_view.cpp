#include "mod_manager/homebrew_grid/ui/oxlegrid_header_row_view.h"

#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_cells.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_menu.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_layout_updates.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/controls/control_theme.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/hoverable_widget.h"

#include <QEvent>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

// The grid's rows start their first cell this far in; the header lines up with them.
constexpr int headerInset = 16;
constexpr int dividerWidth = 8;
constexpr int headerHeight = 30;
// How often a divider drag writes the state meanwhile.
constexpr std::chrono::milliseconds dragWriteInterval{300};

// Keeps a strip's cells placed whenever the strip is resized.
class ResizeWatch final : public QObject {
public:
    ResizeWatch(QWidget* watched, std::function<void()> resized) : QObject(watched), resized_(std::move(resized)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) resized_();
        return false;
    }

private:
    std::function<void()> resized_;
};

// Whether two inputs show the same header: the grid hands new inputs on every rebuild (a
// search letter, a mod list reload), mostly with the same columns and state, and rebuilding
// every title each time shows while typing. The callbacks are taken over without a rebuild;
// they are read when used.
bool sameHeaderLook(const OxleGridHeaderInputs& a, const OxleGridHeaderInputs& b) {
    if (!(a.gridState == b.gridState) || a.defaultSortField != b.defaultSortField ||
        bool(a.updateGridState) != bool(b.updateGridState) || a.columns.size() != b.columns.size() ||
        a.groups.size() != b.groups.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.columns.size(); ++i) {
        const OxleGridColumnHeader& x = a.columns[i];
        const OxleGridColumnHeader& y = b.columns[i];
        if (x.key != y.key || x.name != y.name || x.isSortable != y.isSortable || !(x.defaultState == y.defaultState) ||
            bool(x.headerCellBuilder) != bool(y.headerCellBuilder)) {
            return false;
        }
    }
    for (qsizetype i = 0; i < a.groups.size(); ++i) {
        const OxleGridGroupChoice& x = a.groups[i];
        const OxleGridGroupChoice& y = b.groups[i];
        if (x.key != y.key || x.displayName != y.displayName || x.isGroupingEnabled != y.isGroupingEnabled)
            return false;
    }
    return true;
}

// The inputs a header's cells are built with: their state updates go to the header's latest
// inputs, which may have been handed over without a rebuild.
template <class Header>
OxleGridHeaderInputs cellInputsOf(const Header* header) {
    OxleGridHeaderInputs inputs = header->inputs();
    if (inputs.updateGridState) {
        inputs.updateGridState = [header](GridStateUpdate update) {
            // A copy: the update may hand the header new inputs while it runs.
            const UpdateGridState latest = header->inputs().updateGridState;
            if (latest) latest(std::move(update));
        };
    }
    return inputs;
}

// Old cells go on the next turn of the event loop: a rebuild may come from inside one of their
// own event handlers (a drop, a divider release).
void retire(QWidget* widget) {
    widget->hide();
    widget->deleteLater();
}

}  // namespace

// ---- OxleGridHeaderRowView ----

OxleGridHeaderRowView::OxleGridHeaderRowView(OxleGridHeaderInputs inputs, ProviderContainer* container, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), container_(container) {
    setObjectName(QStringLiteral("oxleGridHeaderRow"));
    hover_ =
        new HoverableWidget([this](HoverableWidget* box) { return strip_ = new QWidget(box); }, std::nullopt, {}, this);
    hover_->setGeometry(rect());
    new ResizeWatch(strip_, [this] { layOutCells(); });
    // After the event that changed the hover: cells taken away while Qt hands out an enter lose
    // the header its later leave, and the header would stay hovered with its tooltip shown.
    connect(hover_, &HoverableWidget::hoveringChanged, this, [this](bool) { requestRebuild(); }, Qt::QueuedConnection);
    new ContextMenuRegion(
        hover_, [this] { return buildOxleGridHeaderContextMenu(std::nullopt, inputs_, this); }, container_);
    MovingTooltip::TextOptions tooltip;
    tooltip.container = container_;
    MovingTooltip::text(hover_, appText("gridHeaders.header.tooltip"_msg), tooltip);
    rebuild();
}

OxleGridHeaderRowView::~OxleGridHeaderRowView() = default;

void OxleGridHeaderRowView::setInputs(OxleGridHeaderInputs inputs) {
    const bool same = sameHeaderLook(inputs_, inputs);
    inputs_ = std::move(inputs);
    if (!same) requestRebuild();
}

void OxleGridHeaderRowView::requestRebuild() {
    // The dragged cell runs the drag: it must outlive it.
    if (isColumnDragActive()) {
        rebuildAfterDrag_ = true;
        return;
    }
    rebuild();
}

void OxleGridHeaderRowView::rebuild() {
    const QList<OxleGridColumnEntry> visible = headerVisibleColumns(inputs_.gridState, inputs_.columns);
    QList<QString> keys;
    QList<double> sizes;
    for (const OxleGridColumnEntry& entry : visible) {
        keys.append(entry.key);
        sizes.append(entry.state.width);
    }
    // During a divider drag the dragged sizes stay; otherwise the state's sizes are taken.
    if (draggedDivider_ < 0 || keys != areaKeys_) {
        if (draggedDivider_ >= 0 && keys != areaKeys_) draggedDivider_ = -1;
        areaKeys_ = keys;
        areaSizes_ = sizes;
    }

    for (OxleGridHeaderCell* cell : std::as_const(cells_)) retire(cell);
    cells_.clear();
    const bool hovering = hover_->isHovering();
    // The dragged divider holds the pointer: it stays while the drag lasts.
    const bool keepDividers = draggedDivider_ >= 0 && dividers_.size() == visible.size();
    if (keepDividers) {
        for (OxleGridHeaderDivider* divider : std::as_const(dividers_)) divider->setRowHovered(hovering);
    } else {
        for (OxleGridHeaderDivider* divider : std::as_const(dividers_)) retire(divider);
        dividers_.clear();
    }

    const OxleGridHeaderInputs cellInputs = cellInputsOf(this);
    for (int i = 0; i < visible.size(); ++i) {
        const QString& key = visible[i].key;
        const auto column = std::find_if(inputs_.columns.begin(), inputs_.columns.end(),
                                         [&](const OxleGridColumnHeader& c) { return c.key == key; });
        OxleGridHeaderCell::Options options;
        options.columnKey = key;
        options.isDraggable = true;
        options.isLast = i == visible.size() - 1;
        options.isHovering = hovering;
        auto* cell = new OxleGridHeaderCell(
            column == inputs_.columns.end() ? nullptr : buildOxleGridHeaderCellContent(*column, cellInputs, hovering),
            options, this, strip_);
        new ContextMenuRegion(
            cell, [this, key] { return buildOxleGridColumnContextMenu(key, inputs_, this); }, container_);
        cell->show();
        cells_.append(cell);

        if (!keepDividers) {
            auto* divider = new OxleGridHeaderDivider(this, i, hovering, strip_);
            divider->show();
            dividers_.append(divider);
        }
    }
    layOutCells();
    updateGeometry();
}

void OxleGridHeaderRowView::layOutCells() {
    if (strip_ == nullptr) return;
    const int height = strip_->height();
    double x = headerInset;
    for (int i = 0; i < cells_.size(); ++i) {
        const int width = std::max(0, int(std::lround(areaSizes_.value(i))));
        cells_[i]->setGeometry(int(std::lround(x)), 0, width, height);
        x += areaSizes_.value(i);
        dividers_[i]->setGeometry(int(std::lround(x)), 0, dividerWidth, height);
        x += dividerWidth;
    }
}

void OxleGridHeaderRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    hover_->setGeometry(rect());
}

QSize OxleGridHeaderRowView::sizeHint() const {
    double width = 2 * headerInset;
    for (double size : areaSizes_) width += size + dividerWidth;
    return {int(std::ceil(width)), headerHeight};
}

QHash<QString, double> OxleGridHeaderRowView::shownWidths() const {
    QHash<QString, double> widths;
    for (int i = 0; i < areaKeys_.size(); ++i) widths.insert(areaKeys_[i], areaSizes_.value(i));
    return widths;
}

OxleGridState OxleGridHeaderRowView::shownGridState() const {
    if (draggedDivider_ < 0 && !widthsUnwritten_) return inputs_.gridState;
    return withColumnWidths(inputs_.gridState, inputs_.columns, shownWidths());
}

OxleGridHeaderCell* OxleGridHeaderRowView::cellFor(const QString& columnKey) const {
    const auto index = areaKeys_.indexOf(columnKey);
    return index < 0 || index >= cells_.size() ? nullptr : cells_[index];
}

OxleGridHeaderDivider* OxleGridHeaderRowView::dividerAfter(int index) const { return dividers_.value(index); }

void OxleGridHeaderRowView::dividerPressed(int index) {
    draggedDivider_ = index;
    pressedSizes_ = areaSizes_;
}

void OxleGridHeaderRowView::dividerMoved(int index, double delta) {
    if (index != draggedDivider_ || index >= pressedSizes_.size()) return;
    // Width moves between the two areas beside the divider; the last column's neighbour is the
    // filler, which takes whatever is left.
    const bool hasNext = index + 1 < pressedSizes_.size();
    double low = -pressedSizes_[index];
    double high = hasNext ? pressedSizes_[index + 1] : std::numeric_limits<double>::infinity();
    delta = std::clamp(delta, low, high);
    QList<double> sizes = pressedSizes_;
    sizes[index] += delta;
    if (hasNext) sizes[index + 1] -= delta;
    if (sizes == areaSizes_) return;
    areaSizes_ = sizes;
    widthsUnwritten_ = true;
    layOutCells();
    updateGeometry();
    if (!writeTimer_.isActive()) writeTimer_.start(int(dragWriteInterval.count()), this);
    emit resized();
}

void OxleGridHeaderRowView::dividerReleased(int index) {
    if (index != draggedDivider_) return;
    draggedDivider_ = -1;
    writeTimer_.stop();
    // The last position is always written, however soon after the previous write.
    if (widthsUnwritten_) writeWidths();
}

void OxleGridHeaderRowView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != writeTimer_.timerId()) return QWidget::timerEvent(event);
    writeTimer_.stop();
    if (widthsUnwritten_) writeWidths();
}

void OxleGridHeaderRowView::writeWidths() {
    widthsUnwritten_ = false;
    if (!inputs_.updateGridState) return;
    const QHash<QString, double> widths = shownWidths();
    const QList<OxleGridColumnHeader> columns = inputs_.columns;
    inputs_.updateGridState([columns, widths](const OxleGridState& state) -> std::optional<OxleGridState> {
        return withColumnWidths(state, columns, widths);
    });
}

void OxleGridHeaderRowView::columnDragStarted() { ++activeColumnDrags_; }

void OxleGridHeaderRowView::columnDragFinished() {
    --activeColumnDrags_;
    if (activeColumnDrags_ > 0 || !rebuildAfterDrag_) return;
    rebuildAfterDrag_ = false;
    // Back in the outer event loop: the dragged cell may now go.
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// ---- OxleGridFrozenHeaderRowView ----

OxleGridFrozenHeaderRowView::OxleGridFrozenHeaderRowView(OxleGridHeaderInputs inputs, ProviderContainer* container,
                                                         QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), container_(container) {
    setObjectName(QStringLiteral("oxleGridFrozenHeaderRow"));
    hover_ =
        new HoverableWidget([this](HoverableWidget* box) { return strip_ = new QWidget(box); }, std::nullopt, {}, this);
    new ResizeWatch(strip_, [this] { layOutCells(); });
    // After the event, as the header's.
    connect(hover_, &HoverableWidget::hoveringChanged, this, [this](bool) { rebuild(); }, Qt::QueuedConnection);
    rebuild();
}

void OxleGridFrozenHeaderRowView::setInputs(OxleGridHeaderInputs inputs) {
    const bool same = sameHeaderLook(inputs_, inputs);
    inputs_ = std::move(inputs);
    if (!same) rebuild();
}

void OxleGridFrozenHeaderRowView::rebuild() {
    for (QWidget* cell : std::as_const(cells_)) retire(cell);
    cells_.clear();
    widths_.clear();
    const bool hovering = hover_->isHovering();
    const OxleGridHeaderInputs cellInputs = cellInputsOf(this);
    for (const OxleGridColumnEntry& entry : headerFrozenColumns(inputs_.gridState, inputs_.columns)) {
        const QString key = entry.key;
        const auto column = std::find_if(inputs_.columns.begin(), inputs_.columns.end(),
                                         [&](const OxleGridColumnHeader& c) { return c.key == key; });
        QWidget* cell = nullptr;
        if (column == inputs_.columns.end()) {
            // A frozen entry without a column keeps its width, empty.
            cell = new QWidget(strip_);
        } else {
            OxleGridHeaderCell::Options options;
            options.columnKey = key;
            options.isDraggable = false;
            options.isHovering = hovering;
            cell = new OxleGridHeaderCell(buildOxleGridHeaderCellContent(*column, cellInputs, hovering), options,
                                          nullptr, strip_);
            new ContextMenuRegion(
                cell, [this, key] { return buildOxleGridColumnContextMenu(key, inputs_, this); }, container_);
        }
        cell->show();
        cells_.append(cell);
        widths_.append(entry.state.width);
    }
    layOutCells();
    updateGeometry();
}

void OxleGridFrozenHeaderRowView::layOutCells() {
    if (strip_ == nullptr) return;
    double x = headerInset;
    for (int i = 0; i < cells_.size(); ++i) {
        cells_[i]->setGeometry(int(std::lround(x)), 0, std::max(0, int(std::lround(widths_[i]))), strip_->height());
        x += widths_[i] + dividerWidth;
    }
}

void OxleGridFrozenHeaderRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    hover_->setGeometry(rect());
}

QSize OxleGridFrozenHeaderRowView::sizeHint() const {
    double width = headerInset;
    for (double size : widths_) width += size + dividerWidth;
    return {int(std::ceil(width)), headerHeight};
}

QWidget* OxleGridFrozenHeaderRowView::cellFor(const QString& columnKey) const {
    for (QWidget* cell : cells_) {
        auto* header = qobject_cast<OxleGridHeaderCell*>(cell);
        if (header != nullptr && header->columnKey() == columnKey) return header;
    }
    return nullptr;
}

#include "moc_oxlegrid_header_row_view.cpp"
