#include "mod_manager/homebrew_grid/ui/oxlegrid_row_parts.h"

#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"
#include "utils/logging.h"
#include "widgets/controls/plain_polish.h"
#include "widgets/tooltip/hoverable_widget.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/tooltip_stand_in.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

QWidget* buildFailedGridEntry(const LoggedError& error) {
    const QString text = error.text();
    Fimber::v([text] { return QStringLiteral("Error in OxleGrid: ") + text; }, error);
    auto* label = new QLabel(appText("gridView.incoherentScreaming"_msg));
    label->setObjectName(QStringLiteral("oxleGridFailedEntry"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

namespace {
constexpr const char* fillsCellProperty = "oxleGridFillsCell";
}  // namespace

void oxleGridFillCell(QWidget* content) { content->setProperty(fillsCellProperty, true); }

QLabel* oxleGridTextCell(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setProperty(fillsCellProperty, true);
    return label;
}

// The row's own holders (the row, its hover box, its lines and cell boxes) are plain widgets no
// style rule names: they take their polish themselves.

// The row's parts are placed by hand, not by layouts: a layout asks every cell for its size
// hints (text shaping) whenever the row is measured or shown, which shows when a page of rows is
// built while scrolling.

namespace {

// One cell box: exactly as wide as its column and 40 high, its content left and vertically
// centred (as an aligned layout item is placed), cut off at its edges.
class OxleGridCellBox final : public QWidget {
public:
    // Made inside their parent: a widget made without one is set up as a window first.
    OxleGridCellBox(QString columnKey, int width, QWidget* parent) : QWidget(parent), columnKey_(std::move(columnKey)) {
        setObjectName(QStringLiteral("oxleGridCell"));
        // Sized, not fixed: no layout places it, and a fixed size costs every box more memory.
        resize(width, OxleGridRowParts::cellHeight);
    }

    // The content, best made inside the box already: taking a styled widget styles it again.
    void setContent(QWidget* content) {
        content_ = content;
        if (content_ == nullptr) return;
        // Read once: a look-up by name walks every property of the content's classes.
        fillsCell_ = content_->property(fillsCellProperty).toBool();
        // Placed when the box first shows (its resize event is pending until then).
        if (content_->parentWidget() != this) content_->setParent(this);
    }

    const QString& columnKey() const { return columnKey_; }

protected:
    bool event(QEvent* event) override {
        if (takePlainPolish(this, event)) return true;
        // The content's size hint changed (a new text, an icon that arrived).
        if (event->type() == QEvent::LayoutRequest) placeContent();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeContent();
    }

private:
    void placeContent() {
        if (content_ == nullptr) return;
        const QSize area = size();
        if (fillsCell_) {
            content_->setGeometry(QRect(QPoint(0, 0), area));
            return;
        }
        const QSize hint = content_->sizeHint()
                               .expandedTo(content_->minimumSize())
                               .boundedTo(content_->maximumSize())
                               .expandedTo(QSize(0, 0));
        const int width = std::min(area.width(), hint.width());
        const int wanted = content_->hasHeightForWidth() ? content_->heightForWidth(width) : hint.height();
        const int height = std::clamp(wanted, 0, area.height());
        content_->setGeometry(0, (area.height() - height) / 2, width, height);
    }

    QString columnKey_;
    QPointer<QWidget> content_;
    bool fillsCell_ = false;
};

// A line of cells: a gap of 8, then the cells 8 apart (8 from the gap), then, for the full
// line, another gap; the cells sit at the top of the line's contents. A cell is a box holding a
// widget, or painted by the line itself. The pointer over a painted cell whose text is cut gets
// a bare stand-in widget over the cell that shows the whole text in a tooltip.
class OxleGridCellLine final : public QWidget {
public:
    OxleGridCellLine(bool trailingGap, QWidget* parent) : QWidget(parent), trailingGap_(trailingGap) {
        setObjectName(trailingGap ? QStringLiteral("oxleGridFullLine") : QStringLiteral("oxleGridFrozenLine"));
    }

    void addCell(OxleGridCellBox* cell) { slots_.append({cell->columnKey(), cell->width(), cell, {}}); }
    void addPainted(QString columnKey, int width, OxleGridPaintedCell painted) {
        slots_.append({std::move(columnKey), width, nullptr, std::move(painted)});
        setMouseTracking(true);
    }

    void placeCells() {
        const QRect area = contentsRect();
        int x = area.left() + 2 * OxleGridRowParts::cellGap;
        for (Slot& slot : slots_) {
            slot.x = x;
            if (slot.box != nullptr) slot.box->move(x, area.top());
            x += slot.width + OxleGridRowParts::cellGap;
        }
        dropStandIn();
        update();
    }

    // Takes the new widths of the columns it holds; the caller places the cells after.
    bool setWidths(const QHash<QString, int>& widths) {
        bool changed = false;
        for (Slot& slot : slots_) {
            const auto width = widths.constFind(slot.columnKey);
            if (width == widths.constEnd()) continue;
            slot.width = *width;
            if (slot.box != nullptr) slot.box->resize(*width, slot.box->height());
            changed = true;
        }
        return changed;
    }

    void appendPainted(QList<OxleGridPaintedCellPlace>& cells, const QWidget* to) const {
        for (const Slot& slot : slots_) {
            if (!slot.painted) continue;
            const QRect box = slotRect(slot);
            cells.append({slot.columnKey, slot.painted->text, QRect(mapTo(to, box.topLeft()), box.size())});
        }
    }

    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        int width = margins.left() + margins.right() + 2 * OxleGridRowParts::cellGap +
                    (trailingGap_ ? 2 * OxleGridRowParts::cellGap : 0);
        for (const Slot& slot : slots_) width += slot.width + OxleGridRowParts::cellGap;
        return {width, OxleGridRowParts::cellHeight + margins.top() + margins.bottom()};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    bool event(QEvent* event) override { return takePlainPolish(this, event) || QWidget::event(event); }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeCells();
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ContentsRectChange) {
            placeCells();
            updateGeometry();
        }
    }
    void paintEvent(QPaintEvent* event) override {
        QPainter* painter = nullptr;
        std::optional<QPainter> owned;
        const QColor windowText = palette().color(QPalette::WindowText);
        for (const Slot& slot : slots_) {
            if (!slot.painted) continue;
            const QRect box = slotRect(slot);
            if (!event->rect().intersects(box)) continue;
            if (painter == nullptr) painter = &owned.emplace(this);
            const QFont font = slot.painted->font.value_or(this->font());
            painter->setFont(font);
            QColor color = slot.painted->color.value_or(windowText);
            if (slot.painted->opacity < 1.0) color.setAlphaF(color.alphaF() * slot.painted->opacity);
            painter->setPen(color);
            painter->setClipRect(box);
            const QString shown = QFontMetrics(font).elidedText(slot.painted->text, Qt::ElideRight, box.width());
            painter->drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        offerStandIn(event->position().toPoint());
        QWidget::mouseMoveEvent(event);
    }

private:
    struct Slot {
        QString columnKey;
        int width = 0;
        OxleGridCellBox* box = nullptr;
        std::optional<OxleGridPaintedCell> painted;
        int x = 0;
    };

    QRect slotRect(const Slot& slot) const {
        return {slot.x, contentsRect().top(), slot.width, OxleGridRowParts::cellHeight};
    }

    void offerStandIn(const QPoint& at) {
        for (int i = 0; i < slots_.size(); ++i) {
            const Slot& slot = slots_.at(i);
            if (!slot.painted || !slotRect(slot).contains(at)) continue;
            if (i == standInSlot_ && standIn_.widget() != nullptr) return;
            dropStandIn();
            const QFontMetrics metrics(slot.painted->font.value_or(font()));
            if (metrics.horizontalAdvance(slot.painted->text) <= slot.width) return;
            standIn_.show(this, slotRect(slot), QStringLiteral("oxleGridCutText"), slot.painted->text);
            standInSlot_ = i;
            return;
        }
        dropStandIn();
    }
    void dropStandIn() {
        standIn_.drop();
        standInSlot_ = -1;
    }

    bool trailingGap_;
    QVector<Slot> slots_;
    TooltipStandIn standIn_;
    int standInSlot_ = -1;
};

}  // namespace

namespace {

// The lines of cells at or below `widget`: the row builder may wrap them in its own widgets.
QList<OxleGridCellLine*> cellLinesIn(const QWidget* widget) {
    QList<OxleGridCellLine*> lines;
    if (widget == nullptr) return lines;
    QList<QWidget*> found = widget->findChildren<QWidget*>();
    found.prepend(const_cast<QWidget*>(widget));
    for (QWidget* candidate : std::as_const(found)) {
        if (auto* line = dynamic_cast<OxleGridCellLine*>(candidate)) lines.append(line);
    }
    return lines;
}

}  // namespace

QList<OxleGridPaintedCellPlace> oxleGridPaintedCells(const QWidget* widget) {
    QList<OxleGridPaintedCellPlace> cells;
    for (const OxleGridCellLine* line : cellLinesIn(widget)) line->appendPainted(cells, widget);
    return cells;
}

OxleGridRowParts::OxleGridRowParts(QString key, Parts parts, TapCallback onTap, OxleGridScrollController* horizontal,
                                   QWidget* parent)
    : QWidget(parent), key_(std::move(key)), parts_(std::move(parts)), onTap_(std::move(onTap)), horizontal_(horizontal) {
    setObjectName(QStringLiteral("oxleGridRow"));
    // The line goes straight into the hover box, which the row keeps as large as itself: a holder
    // between them would be one more widget to build, polish and show for every row.
    box_ = new HoverableWidget(
        {}, std::nullopt,
        [this] {
            if (onTap_) onTap_(tapModifiers_);
        },
        this);
    skipStylePolish(box_);
    box_->installEventFilter(this);
    // Every cell and the row builder see the hover state; they are built again when it changes,
    // after the event that changed it has been handled.
    connect(box_, &HoverableWidget::hoveringChanged, this, [this] {
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            build();
        });
    });
    build();
}

OxleGridRowParts::~OxleGridRowParts() = default;

bool OxleGridRowParts::isHovering() const { return box_->isHovering(); }

void OxleGridRowParts::tap() {
    tapModifiers_ = Qt::NoModifier;
    if (onTap_) onTap_(tapModifiers_);
}

QSize OxleGridRowParts::sizeHint() const { return fullLine_ != nullptr ? fullLine_->sizeHint() : QSize(); }

QSize OxleGridRowParts::minimumSizeHint() const {
    return fullLine_ != nullptr ? fullLine_->minimumSizeHint() : QSize();
}

bool OxleGridRowParts::hasHeightForWidth() const { return fullLine_ != nullptr && fullLine_->hasHeightForWidth(); }

int OxleGridRowParts::heightForWidth(int width) const {
    return fullLine_ != nullptr ? fullLine_->heightForWidth(width) : -1;
}

void OxleGridRowParts::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    box_->setGeometry(rect());
    if (fullLine_ != nullptr) fullLine_->setGeometry(box_->rect());
}

bool OxleGridRowParts::event(QEvent* event) { return takePlainPolish(this, event) || QWidget::event(event); }

bool OxleGridRowParts::eventFilter(QObject* watched, QEvent* event) {
    // The keys held come with the click itself: the tap callback runs from this release.
    if (watched == box_ && event->type() == QEvent::MouseButtonRelease) {
        tapModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* OxleGridRowParts::buildLine(int count, bool trailingGap, bool hovering) {
    // Owned here until handed on: a cell builder may throw.
    auto line = std::make_unique<OxleGridCellLine>(trailingGap, box_);
    for (int i = 0; i < count; ++i) {
        const Cell& cell = parts_.cells.at(i);
        if (parts_.paintCell) {
            if (std::optional<OxleGridPaintedCell> painted = parts_.paintCell(i, hovering)) {
                line->addPainted(cell.columnKey, cell.width, std::move(*painted));
                continue;
            }
        }
        auto* box = new OxleGridCellBox(cell.columnKey, cell.width, line.get());
        box->setContent(parts_.buildCell ? parts_.buildCell(i, hovering, box) : nullptr);
        line->addCell(box);
    }
    line->placeCells();
    if (!parts_.wrapLine) return line.release();
    QWidget* plain = line.get();
    QWidget* wrapped = parts_.wrapLine(plain, hovering);
    line.release();
    return wrapped;
}

void OxleGridRowParts::build() {
    const bool hovering = box_->isHovering();
    QWidget* full = nullptr;
    bool failed = false;
    try {
        full = buildLine(int(parts_.cells.size()), true, hovering);
    } catch (...) {
        full = buildFailedGridEntry(std::current_exception());
        failed = true;
    }
    // The old parts go after the event that led here has been handled: it may be theirs.
    for (QWidget* old : {static_cast<QWidget*>(fullLine_), static_cast<QWidget*>(overlay_)}) {
        if (old == nullptr) continue;
        old->hide();
        old->deleteLater();
    }
    // Built again on hover: its controls stay out of the window's Tab chain as the first ones.
    OxleGridScrollView::takeEntryControls(full);
    fullLine_ = full;
    if (full->parentWidget() != box_) full->setParent(box_);
    full->setGeometry(box_->rect());
    full->show();
    overlay_ = nullptr;
    if (parts_.frozenCount > 0 && !failed) {
        // The frozen copy is made when the row is first seen scrolled sideways.
        overlay_ = new OxleGridFrozenOverlay(
            horizontal_, parts_.frozenBlockWidth,
            [this, hovering]() -> QWidget* {
                try {
                    QWidget* line = buildLine(parts_.frozenCount, false, hovering);
                    OxleGridScrollView::takeEntryControls(line);
                    return line;
                } catch (...) {
                    return buildFailedGridEntry(std::current_exception());
                }
            },
            std::nullopt, box_);
    }
    updateGeometry();
}

void OxleGridRowParts::setColumnWidths(const QHash<QString, int>& widths, double frozenBlockWidth) {
    for (Cell& cell : parts_.cells) cell.width = widths.value(cell.columnKey, cell.width);
    parts_.frozenBlockWidth = frozenBlockWidth;
    // Placed now, not on the next turn of the event loop: the header moves at once.
    const auto resize = [&widths](QWidget* line) {
        for (OxleGridCellLine* cells : cellLinesIn(line)) {
            if (cells->setWidths(widths)) cells->placeCells();
        }
    };
    resize(fullLine_);
    if (overlay_ != nullptr) {
        resize(overlay_->child());
        overlay_->setFrozenWidth(frozenBlockWidth);
    }
}

#include "moc_oxlegrid_row_parts.cpp"
