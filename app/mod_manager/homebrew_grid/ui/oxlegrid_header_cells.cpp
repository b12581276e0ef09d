/*
 * Builds the parts of a column header row: titles with a sort arrow, cells that are tapped to sort
 * or dragged to reorder columns, and dividers that resize them. None of them edits the grid state
 * directly: sorting and reordering are sent through updateGridState as functions from the current
 * state to a new one, and a divider reports pointer distances to the row. A left press on a cell
 * ends as a tap or a drag, decided by the one stored press position. A column drag carries its key
 * and the identity of its row, and the target cell checks both on entering, moving and dropping.
 * Events keep running during a drag, so the cell and row are checked for still existing
 * afterwards.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_cells.h"

#include "mod_manager/homebrew_grid/ui/oxlegrid_drag.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_layout_updates.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Holds the dragged column's key as UTF-8. It travels together with the row identity below, and a
// drop needs both.
const QString columnMimeType = QStringLiteral("application/x-halyx-grid-column");
// Which header row a column drag came from: columns move only within their own grid.
const QString columnSourceMimeType = QStringLiteral("application/x-halyx-grid-column-row");

constexpr int arrowSize = 20;
constexpr int gripSize = 16;
// Length of the two lines of a divider; gripSize above is for the drag grip inside a cell.
constexpr int gripLength = 20;

// The row's address written as a number. It is compared as text and not turned back into a
// pointer.
QByteArray rowIdentity(const void* row) { return QByteArray::number(quintptr(row)); }

QFont headerFont(const QWidget* widget) {
    QFont font = controlThemeData(widget).textTheme.style(TextStyleRole::bodySmall).toFont(widget->font());
    font.setWeight(QFont::Bold);
    return font;
}

}  // namespace

// ---- cell content ----

QWidget* buildOxleGridHeaderCellContent(const OxleGridColumnHeader& column, const OxleGridHeaderInputs& inputs,
                                        bool isHovering) {
    QWidget* title = column.headerCellBuilder ? column.headerCellBuilder(HeaderBuilderModifiers{isHovering}) : nullptr;
    // A column without a builder and one whose builder returns null both get the plain caption.
    if (title == nullptr) {
        // A column narrower than its caption cuts it with an ellipsis and shows it whole in a
        // tooltip, instead of clipping it at the next column.
        auto* label = new TextHalyx(column.name);
        label->setMaxLines(1);
        label->setObjectName(QStringLiteral("headerTitle"));
        title = label;
    }
    // A column that cannot be sorted gets its bare title. The cell then finds no SortableHeader on
    // release, and a tap does nothing.
    if (!column.isSortable) return title;
    return new SortableHeader(title, column.key, inputs);
}

SortableHeader::SortableHeader(QWidget* title, QString columnKey, const OxleGridHeaderInputs& inputs, QWidget* parent)
    : QWidget(parent), columnKey_(std::move(columnKey)), updateGridState_(inputs.updateGridState) {
    setObjectName(QStringLiteral("sortableHeader"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title);
    if (shownSortColumn(inputs.gridState, inputs.defaultSortField) == columnKey_) {
        // Has to be set before the tint below runs, because the tint dereferences it to choose the
        // arrow. It is left unset here for a column the grid is not sorted by.
        arrowDown_ = inputs.gridState.isSortDescending;
        auto* arrow = new QLabel;
        arrow->setObjectName(QStringLiteral("sortArrow"));
        arrow->setFixedSize(arrowSize, arrowSize);
        // Tinted in the theme in force, and again when another theme is applied.
        const auto tint = [this, arrow] {
            const QColor color = controlThemeData(this).colorScheme.onSurface;
            arrow->setPixmap(halyxIconPixmap(*arrowDown_ ? QStringLiteral("assets/images/icon-arrow-down.svg")
                                                         : QStringLiteral("assets/images/icon-arrow-up.svg"),
                                             color, arrowSize, devicePixelRatioF()));
        };
        followAppPalette(arrow, tint);
        layout->addWidget(arrow);
    }
    // The stretch takes the spare width, so the arrow stays beside the title.
    layout->addStretch(1);
}

// Called by the cell on release and not from a mouse handler here, because the cell is what knows
// whether the press became a drag. The key is copied into the change, which therefore does not
// need this header to live on.
void SortableHeader::tap() {
    if (!updateGridState_) return;
    updateGridState_([key = columnKey_](const OxleGridState& state) -> std::optional<OxleGridState> {
        return sortTitleTapped(state, key);
    });
}

// ---- OxleGridHeaderCell ----

OxleGridHeaderCell::OxleGridHeaderCell(QWidget* content, Options options, OxleGridHeaderRowView* row, QWidget* parent)
    : QWidget(parent), content_(content), options_(std::move(options)), row_(row) {
    setObjectName(QStringLiteral("oxleGridHeaderCell"));
    // Child widgets inherit a font set here, so the title follows it unless it has one of its own.
    setFont(headerFont(parent != nullptr ? parent : this));
    if (content_ != nullptr) content_->setParent(this);
    if (options_.isDraggable) {
        // Only a draggable cell takes drops, so a column that cannot be moved is not a target for
        // others either.
        setAcceptDrops(true);
        grip_ = new QLabel(this);
        grip_->setObjectName(QStringLiteral("dragGrip"));
        grip_->setFixedSize(gripSize, gripSize);
        grip_->setCursor(Qt::OpenHandCursor);
        const auto tint = [this] {
            const QColor color = controlThemeData(this).colorScheme.onSurface;
            grip_->setPixmap(halyxIconPixmap(QStringLiteral("drag"), color, gripSize, devicePixelRatioF()));
        };
        followAppPalette(grip_, tint);
        // Shown only while the row is hovered; kept in place so nothing moves when it shows.
        auto* opacity = new QGraphicsOpacityEffect(grip_);
        opacity->setOpacity(options_.isHovering ? 1.0 : 0.0);
        // A press on the grip goes on to the cell (a label takes none): it starts the same drag.
        grip_->setGraphicsEffect(opacity);
    }
}

void OxleGridHeaderCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_ != nullptr) {
        const QSize hint = content_->sizeHint();
        // A content without a useful height hint gets the whole cell, and one taller than the cell
        // is cut to it. A hint of 20 in a cell 32 high puts the content at y = 6.
        const int height = hint.height() > 0 ? std::min(hint.height(), this->height()) : this->height();
        content_->setGeometry(0, (this->height() - height) / 2, width(), height);
    }
    if (grip_ != nullptr) {
        // In a cell 100 wide the grip starts at 80, or at 72 in the last cell.
        const int inset = options_.isLast ? 12 : 4;
        grip_->move(width() - inset - gripSize, (height() - gripSize) / 2);
        // The content spans the full width of the cell, so the grip has to be raised to stay above
        // it.
        grip_->raise();
    }
}

void OxleGridHeaderCell::paintEvent(QPaintEvent*) {
    if (!dropHighlighted_) return;
    // A widget paints before its children, so the shade lies behind the title and does not cover
    // it.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 128));
}

void OxleGridHeaderCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    // The position is the origin for the drag distance and also the sign that a press is pending.
    // It is cleared when a drag starts and on release.
    pressPosition_ = event->position().toPoint();
}

void OxleGridHeaderCell::mouseMoveEvent(QMouseEvent* event) {
    if (!options_.isDraggable || !(event->buttons() & Qt::LeftButton) || !pressPosition_) return event->ignore();
    // The distance is the sum of both directions: 3 across and 4 down count as 7. Below the
    // platform's threshold the press can still become a tap.
    if ((event->position().toPoint() - *pressPosition_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the drag starts, so that the release is no tap and no further move starts a
    // second drag. startDrag itself sends this cell a move with the left button down, and that
    // move is turned away by the empty position.
    pressPosition_.reset();
    startDrag();
}

void OxleGridHeaderCell::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = pressPosition_.has_value() && event->button() == Qt::LeftButton &&
                        rect().contains(event->position().toPoint());
    pressPosition_.reset();
    if (!tapped) return event->ignore();
    // qobject_cast gives null for a null content and for a title that is not sortable, so neither
    // of them sorts.
    if (auto* sortable = qobject_cast<SortableHeader*>(content_)) sortable->tap();
}

// The caller owns the result; startDrag hands it to the QDrag, which takes it over.
QMimeData* OxleGridHeaderCell::dragPayload() const {
    auto* mime = new QMimeData;
    mime->setData(columnMimeType, options_.columnKey.toUtf8());
    mime->setData(columnSourceMimeType, rowIdentity(row_.data()));
    return mime;
}

void OxleGridHeaderCell::startDrag() {
    if (row_ == nullptr) return;
    // drag->exec runs an event loop in which the header may be rebuilt and this cell deleted.
    // These local guarded pointers are still valid to test afterwards, when the members may not
    // be.
    QPointer<OxleGridHeaderRowView> row = row_;
    QPointer<OxleGridHeaderCell> self(this);
    row->columnDragStarted();

    // The title on a flat surface, held 16 from its left and 8 from its top, moving only
    // sideways along the header.
    QPixmap picture(size() * devicePixelRatioF());
    // The pixmap is made in device pixels: a cell of 100 by 30 at a ratio of 2 needs 200 by 60.
    // With the ratio set, the painting below can use the cell's own coordinates.
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(controlThemeData(this).colorScheme.surface);
    if (content_ != nullptr) {
        QPainter painter(&picture);
        content_->render(&painter, content_->pos());
    }
    // The label is a child of the window, so it can move beyond the cell without being cut off.
    auto* moving = new QLabel(window());
    moving->setObjectName(QStringLiteral("draggedColumn"));
    moving->setAttribute(Qt::WA_TransparentForMouseEvents);
    moving->setPixmap(picture);
    moving->resize(size());
    const int top = window()->mapFromGlobal(QCursor::pos()).y() - 8;
    DragPointerFollower follower(moving, [top](QPoint pointer) { return QPoint(pointer.x() - 16, top); });

    // The press that became this drag must not go on to open the cell's long-press menu: a move
    // well away from it ends the wait.
    const QPointF away = QPointF(mapFromGlobal(QCursor::pos())) + QPointF(200, 200);
    QMouseEvent move(QEvent::MouseMove, away, mapToGlobal(away), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(this, &move);

    auto* drag = new QDrag(this);
    drag->setMimeData(dragPayload());
    drag->setPixmap(DragPointerFollower::emptyPicture());

    auto* faded = new QGraphicsOpacityEffect(this);
    faded->setOpacity(0.5);
    // The cell takes ownership of the effect, and setting null after the drag deletes it.
    setGraphicsEffect(faded);
    drag->exec(Qt::MoveAction);
    if (self != nullptr) setGraphicsEffect(nullptr);
    // Pairs with columnDragStarted and is called even if the cell has gone, as long as the row
    // remains; otherwise the row would not hear that the drag ended.
    if (row != nullptr) row->columnDragFinished();
}

// Gives the key of a column that may be dropped here, or nothing. The drag must carry a column,
// come from the same header row, and not be this very column.
std::optional<QString> OxleGridHeaderCell::acceptableColumn(const QMimeData* mime) const {
    if (!options_.isDraggable || mime == nullptr || !mime->hasFormat(columnMimeType)) return std::nullopt;
    if (mime->data(columnSourceMimeType) != rowIdentity(row_.data())) return std::nullopt;
    const QString key = QString::fromUtf8(mime->data(columnMimeType));
    if (key == options_.columnKey) return std::nullopt;
    return key;
}

void OxleGridHeaderCell::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptableColumn(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    dropHighlighted_ = true;
    update();
}

void OxleGridHeaderCell::dragMoveEvent(QDragMoveEvent* event) {
    // Moves are checked again and accepted one by one, since Qt asks for an answer at each.
    if (!acceptableColumn(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
}

void OxleGridHeaderCell::dragLeaveEvent(QDragLeaveEvent*) {
    dropHighlighted_ = false;
    update();
}

void OxleGridHeaderCell::dropEvent(QDropEvent* event) {
    // A drop comes in place of a leave event, so the highlight has to be cleared here too, even if
    // the drop is then refused.
    dropHighlighted_ = false;
    update();
    const std::optional<QString> dragged = acceptableColumn(event->mimeData());
    if (!dragged || row_ == nullptr) return event->ignore();
    event->acceptProposedAction();
    const OxleGridHeaderInputs& inputs = row_->inputs();
    if (!inputs.updateGridState) return;
    // The columns and both keys are copied into the change, so it does not depend on this cell or
    // its row while it runs.
    inputs.updateGridState([columns = inputs.columns, dragged = *dragged,
                            target = options_.columnKey](const OxleGridState& state) -> std::optional<OxleGridState> {
        return columnDroppedOnto(state, columns, dragged, target);
    });
}

// ---- OxleGridHeaderDivider ----

OxleGridHeaderDivider::OxleGridHeaderDivider(OxleGridHeaderRowView* row, int index, bool rowHovered, QWidget* parent)
    : QWidget(parent), row_(row), index_(index), rowHovered_(rowHovered) {
    setObjectName(QStringLiteral("oxleGridHeaderDivider"));
    setCursor(Qt::SplitHCursor);
    // Starting at the target colour avoids a fade when the divider is first shown.
    gripColor_ = targetColor();
}

QColor OxleGridHeaderDivider::targetColor() const {
    const QColor onSurface = controlThemeData(this).colorScheme.onSurface;
    if (highlighted_ || pressed_) return onSurface;
    // The resting colour is the same one at opacity 0, not a different colour, so a fade changes
    // only the alpha.
    return rowHovered_ ? colorWithOpacity(onSurface, 0.5) : colorWithOpacity(onSurface, 0);
}

void OxleGridHeaderDivider::animateColor() {
    const QColor target = targetColor();
    if (animation_ == nullptr) {
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(100);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            gripColor_ = value.value<QColor>();
            update();
        });
    }
    animation_->stop();
    // A fade starts from the colour on screen now, so one that interrupts another goes on from
    // there without a jump.
    animation_->setStartValue(gripColor_);
    animation_->setEndValue(target);
    animation_->start();
}

void OxleGridHeaderDivider::setRowHovered(bool hovered) {
    // Repeated calls with the same value return here and do not restart a running fade.
    if (hovered == rowHovered_) return;
    rowHovered_ = hovered;
    animateColor();
}

void OxleGridHeaderDivider::paintEvent(QPaintEvent*) {
    if (gripColor_.alpha() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A grooved grip: two thin lines along the middle.
    const double top = (height() - gripLength) / 2.0;
    const double middle = width() / 2.0;
    painter.setPen(QPen(gripColor_, 1));
    painter.drawLine(QPointF(middle - 1.5, top), QPointF(middle - 1.5, top + gripLength));
    painter.drawLine(QPointF(middle + 1.5, top), QPointF(middle + 1.5, top + gripLength));
}

void OxleGridHeaderDivider::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    highlighted_ = true;
    animateColor();
}

void OxleGridHeaderDivider::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    highlighted_ = false;
    animateColor();
}

// For one press the row hears dividerPressed, then a dividerMoved for each move, then
// dividerReleased, all with this divider's index.
void OxleGridHeaderDivider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || row_ == nullptr) return event->ignore();
    pressed_ = true;
    // Global coordinates are used because local ones would shift if the divider moved under the
    // pointer.
    pressX_ = event->globalPosition().x();
    row_->dividerPressed(index_);
    animateColor();
}

void OxleGridHeaderDivider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || row_ == nullptr) return event->ignore();
    // The distance is the total since the press and not since the last move: pressed at 100, moves
    // to 120 and then 130 report 20 and then 30.
    row_->dividerMoved(index_, event->globalPosition().x() - pressX_);
}

void OxleGridHeaderDivider::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) return event->ignore();
    // The press ends even when the row no longer exists; only the report to the row is skipped.
    pressed_ = false;
    if (row_ != nullptr) row_->dividerReleased(index_);
}

#include "moc_oxlegrid_header_cells.cpp"
