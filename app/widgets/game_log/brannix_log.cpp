/*
 * Shows log lines in a list and lets the user select text by character across rows, which the list
 * cannot do itself because a delegate paints the rows. LogLinesView turns mouse and key events
 * into calls on BrannixLog, which keeps the two ends of the selection and asks the viewport to
 * repaint; LogLineDelegate then reads the selection back while painting. textPositionAt() is the
 * reverse of the delegate's layout: both must use the same column widths, font and shown text, or
 * the selection drifts away from the pointer. New lines drop the selection, since its ends are row
 * numbers and offsets into the old ones.
 */
#include "widgets/game_log/brannix_log.h"

#include "brannix/log_lines_model.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/control_theme.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Painting and hit testing share these two widths: a row's text starts 20 + 85 = 105 pixels from
// the row's left edge.
constexpr int leadingGap = 20;
constexpr int lineNumberWidth = 85;

// The character boundary of `text` nearest to `x` pixels from its start.
qsizetype characterNearest(const QFontMetrics& metrics, const QString& text, int x) {
    if (x <= 0) return 0;
    qsizetype low = 0;
    qsizetype high = text.size();
    // The last boundary at or before x; advances grow with the prefix.
    while (low < high) {
        // Rounded up so that the search always advances: with low 3 and high 4 the middle is 4,
        // while rounding down would give 3 and leave low where it is for ever.
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= x) low = middle;
        else
            high = middle - 1;
    }
    // At the end of the text there is no next boundary to compare with. Otherwise the closer one
    // wins and a tie stays with the earlier: between boundaries at 40 and 50, x = 45 keeps the
    // first and x = 46 takes the second.
    if (low < text.size()) {
        const int before = metrics.horizontalAdvance(text.left(low));
        const int after = metrics.horizontalAdvance(text.left(low + 1));
        if (after - x < x - before) ++low;
    }
    return low;
}

// Where a row's line number cell starts: the number is right-aligned in its column.
int numberCellLeft(const QFontMetrics& metrics, const QString& cell) {
    // A number 30 pixels wide starts at 20 + 85 - 30 = 75. This must agree with the right-aligned
    // box in which paint() draws the number.
    return leadingGap + lineNumberWidth - metrics.horizontalAdvance(cell);
}

QColor selectionColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::Highlight);
    color.setAlpha(110);
    return color;
}

// Paints a row in layers: separator, selection, number, then the text piece by piece. It keeps
// references to the model and the log, so both must outlive its use, and it reads the selection
// anew at each paint instead of storing it.
class LogLineDelegate final : public QStyledItemDelegate {
public:
    LogLineDelegate(const LogLinesModel& model, const BrannixLog& log)
        : QStyledItemDelegate(nullptr), model_(model), log_(log) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Every row alike: the list measures one and lays out the rest without asking.
        return QSize(leadingGap + lineNumberWidth + log_.contentWidth(), option.fontMetrics.height() + 2);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const HalyxThemeData& theme = controlThemeData(option.widget);
        const QColor text = option.palette.color(QPalette::Text);
        const int row = index.row();
        const QList<LogLine>& lines = model_.lines();
        if (row < 0 || row >= lines.size()) return;
        painter->save();
        painter->setFont(option.font);
        const QFontMetrics& metrics = option.fontMetrics;
        QRect area = option.rect;
        if (!model_.isConsecutiveWithPreviousLine(row)) {
            // Filled, not drawn: the raster painter strokes a translucent line pixel by pixel, a
            // couple of milliseconds for a row as wide as the longest line.
            painter->fillRect(QRect(area.left(), area.top(), area.width(), 1), colorWithOpacity(text, 0.15));
        }
        // The row is two pixels taller than the font, one above and one below the text, hence the
        // 1. With an ascent of 12 the baseline lies 13 pixels under the row's top.
        const int baseline = area.top() + 1 + metrics.ascent();

        const QString cell = lineNumberCell(lines[row]);
        const int lineLeft = area.left() + leadingGap + lineNumberWidth;
        // Filled before the number and the text are drawn, so that both stay on top of the
        // selection colour.
        paintSelection(painter, option, row, cell, lineLeft);

        QColor faint = text;
        faint.setAlpha(40);
        painter->setPen(faint);
        const QRect numberBox(area.left() + leadingGap, area.top(), lineNumberWidth, area.height());
        painter->drawText(numberBox, Qt::AlignRight | Qt::AlignVCenter, cell);

        int x = lineLeft;
        const QColor highlightBackground = [&] {
            QColor color = theme.colorScheme.primary;
            color.setAlpha(80);
            return color;
        }();
        // Each piece starts where the one before it ended. The pieces must join up to the text of
        // shownLineText(), because the selection and the hit test measure that string.
        for (const LogLinePiece& piece : logLinePieces(lines[row], model_.highlight())) {
            const int width = metrics.horizontalAdvance(piece.text);
            if (piece.isHighlighted) painter->fillRect(QRect(x, area.top(), width, area.height()), highlightBackground);
            painter->setPen(colorOf(piece.tone, text, theme));
            painter->drawText(x, baseline, piece.text);
            x += width;
        }
        painter->restore();
    }

private:
    void paintSelection(QPainter* painter, const QStyleOptionViewItem& option, int row, const QString& cell,
                        int lineLeft) const {
        const auto selection = log_.textSelection();
        // The two ends come in order, so comparing rows is enough to skip the rows outside the
        // selection.
        if (!selection || row < selection->first.row || row > selection->second.row) return;
        const QFontMetrics& metrics = option.fontMetrics;
        const QString line = shownLineText(model_.lines()[row]);
        // Splits the selection into one range within the number and one within the line, as the
        // two are separate strings with separate starting points.
        const LogRowCoverage coverage = rowCoverage(row, selection->first, selection->second, cell.size(), line.size());
        const QRect& area = option.rect;
        const QColor color = selectionColor(option.palette);
        // Measures the prefixes up to both offsets and fills the space between them. With
        // characters 8 pixels wide, offsets 2 to 5 fill from 16 to 40 pixels after `left`.
        const auto fill = [&](int left, const QString& text, qsizetype from, qsizetype to) {
            const int start = left + metrics.horizontalAdvance(text.left(from));
            const int end = left + metrics.horizontalAdvance(text.left(to));
            painter->fillRect(QRect(start, area.top(), end - start, area.height()), color);
        };
        if (coverage.coversNumber()) {
            fill(area.left() + numberCellLeft(metrics, cell), cell, coverage.numberFrom, coverage.numberTo);
        }
        if (coverage.coversLine()) fill(lineLeft, line, coverage.lineFrom, coverage.lineTo);
    }

    static QColor colorOf(LogPieceTone tone, const QColor& text, const HalyxThemeData& theme) {
        switch (tone) {
        case LogPieceTone::bright: return text;
        case LogPieceTone::normal: return colorWithOpacity(text, 0.85);
        case LogPieceTone::dim: return colorWithOpacity(text, 0.7);
        case LogPieceTone::faint: return colorWithOpacity(text, 0.5);
        case LogPieceTone::modClass: return theme.colorScheme.secondary;
        case LogPieceTone::modClassDim: return colorWithOpacity(theme.colorScheme.secondary, 0.8);
        }
        // Reached only by a tone value that has no case above.
        return text;
    }

    const LogLinesModel& model_;
    const BrannixLog& log_;
};

// The rows take a text selection by dragging instead of the list's own row selection.
class LogLinesView final : public QListView {
public:
    explicit LogLinesView(BrannixLog& log) : log_(log) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            QListView::mousePressEvent(event);
            return;
        }
        // Gives the list the keyboard, so that the copy and select-all keys reach keyPressEvent().
        setFocus(Qt::MouseFocusReason);
        anchor_ = positionAt(event->position().toPoint());
        // Both ends start at the same place, which textSelection() reports as no selection, so a
        // plain click clears the old one.
        if (anchor_) log_.setTextSelection(*anchor_, *anchor_);
        else
            log_.clearTextSelection();
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || !anchor_) {
            QListView::mouseMoveEvent(event);
            return;
        }
        const QPoint point = event->position().toPoint();
        // Dragging past an edge scrolls on, so a selection can cover more than the view shows.
        const QRect inside = viewport()->rect();
        // The scrolling comes before the pointer is placed below, so that the focus is looked up
        // in the rows as they now stand. Each move event scrolls by one row or by 20 pixels
        // sideways; holding the pointer still scrolls no further.
        if (point.y() < inside.top()) verticalScrollBar()->setValue(verticalScrollBar()->value() - sizeHintForRow(0));
        if (point.y() > inside.bottom())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + sizeHintForRow(0));
        if (point.x() < inside.left()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 20);
        if (point.x() > inside.right()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 20);
        if (const std::optional<LogTextPosition> focus = positionAt(point)) log_.setTextSelection(*anchor_, *focus);
        else
            log_.clearTextSelection();
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            QListView::mouseReleaseEvent(event);
            return;
        }
        // Ends the drag only; the selection itself stays in the log.
        anchor_.reset();
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            // Without an anchor, moves made before the button is let go do not replace the
            // selected word.
            anchor_.reset();
            log_.selectWordAt(event->position().toPoint());
        }
        event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Both keys are taken before the list's own key handling, which knows nothing of the text
        // selection.
        if (event->matches(QKeySequence::Copy)) {
            log_.copySelection();
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::SelectAll)) {
            log_.selectAllText();
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        ContextMenu menu;
        menu.position = QPointF(mapTo(window(), event->pos()));
        auto copy =
            std::make_shared<MenuItem>(appText("gameLog.copySelection"_msg), [log = QPointer<BrannixLog>(&log_)] {
                if (log) log->copySelection();
            });
        auto selectAll =
            std::make_shared<MenuItem>(appText("gameLog.selectAll"_msg), [log = QPointer<BrannixLog>(&log_)] {
                if (log) log->selectAllText();
            });
        menu.entries = {copy, selectAll};
        openContextMenu(this, std::move(menu));
        event->accept();
    }

private:
    // A failure to place the pointer ends in no selection rather than in a broken drag.
    std::optional<LogTextPosition> positionAt(const QPoint& point) {
        try {
            return log_.textPositionAt(point);
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Error handling selection edge update: ") + QString::fromUtf8(error.what()));
            return std::nullopt;
        }
    }

    BrannixLog& log_;
    // Where the current drag began; empty when no drag is under way. The log keeps its own anchor,
    // which lasts after the release.
    std::optional<LogTextPosition> anchor_;
};

}  // namespace

BrannixLog::BrannixLog(QList<LogLine> lines, QString highlight, int baseTextSize, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("brannixLog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    model_ = new LogLinesModel(this);
    list_ = new LogLinesView(*this);
    list_->setObjectName(QStringLiteral("brannixLogLines"));
    QFont font = list_->font();
    font.setPixelSize(baseTextSize);
    list_->setFont(font);
    // Relies on sizeHint() giving the same size for each row; a height that varied by row would be
    // laid out wrongly.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scroll bar values are pixels in this mode, as the steps in LogLinesView::mouseMoveEvent()
    // expect.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    auto* delegate = new LogLineDelegate(*model_, *this);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted.
    delegate->setParent(list_);
    list_->setItemDelegate(delegate);
    list_->setModel(model_);
    column->addWidget(list_);
    // Comes last because it uses both the model and the list.
    setLines(std::move(lines), std::move(highlight));
}

void BrannixLog::setLines(QList<LogLine> lines, QString highlight, std::optional<qsizetype> longest) {
    // Places in the old lines mean nothing in the new ones.
    anchor_.reset();
    focus_.reset();
    model_->setLines(std::move(lines), std::move(highlight), longest);
    // The list opens on the last line; again once laid out, when the view first has its size.
    list_->scrollToBottom();
    // The list is the timer's context object, so the call is dropped if the list is destroyed
    // first.
    QTimer::singleShot(0, list_, [list = list_] { list->scrollToBottom(); });
}

// An estimate and not a measurement: ten pixels for each unit of the longest line's length, so 120
// gives 1200. An empty log gets 200.
int BrannixLog::contentWidth() const {
    return model_->lines().isEmpty() ? 200 : static_cast<int>(10 * model_->longestLineLength());
}

// Puts the ends in document order, so a drag upwards gives the same pair as one downwards. Two
// equal ends select nothing.
std::optional<std::pair<LogTextPosition, LogTextPosition>> BrannixLog::textSelection() const {
    if (!anchor_ || !focus_ || *anchor_ == *focus_) return std::nullopt;
    return std::minmax(*anchor_, *focus_);
}

// Keeps the ends as given, even when the focus lies before the anchor. The rows are painted on the
// viewport, so it is the viewport that has to be updated.
void BrannixLog::setTextSelection(const LogTextPosition& anchor, const LogTextPosition& focus) {
    anchor_ = anchor;
    focus_ = focus;
    list_->viewport()->update();
}

void BrannixLog::clearTextSelection() {
    anchor_.reset();
    focus_.reset();
    list_->viewport()->update();
}

// Runs from the start of the first number to the end of the last line: with three lines, the last
// 10 characters long, from row 0, number, 0 to row 2, line, 10. An empty log keeps what it has.
void BrannixLog::selectAllText() {
    const QList<LogLine>& lines = model_->lines();
    if (lines.isEmpty()) return;
    setTextSelection(
        LogTextPosition{0, LogTextPart::number, 0},
        LogTextPosition{static_cast<int>(lines.size() - 1), LogTextPart::line, shownLineText(lines.last()).size()});
}

// Looks for the word only in the string that was hit, number or line, so the selection does not
// cross between them. Where there is no word, the selection is left as it was.
void BrannixLog::selectWordAt(const QPoint& viewportPoint) {
    const std::optional<LogTextPosition> at = textPositionAt(viewportPoint);
    if (!at) return;
    const LogLine& line = model_->lines()[at->row];
    const QString text = at->part == LogTextPart::number ? lineNumberCell(line) : shownLineText(line);
    const auto [from, to] = wordAround(text, at->offset);
    if (from == to) return;
    setTextSelection(LogTextPosition{at->row, at->part, from}, LogTextPosition{at->row, at->part, to});
}

QString BrannixLog::selectedText() const {
    const auto selection = textSelection();
    if (!selection) return {};
    return tabularSelectionTransform(selectedRowPieces(model_->lines(), selection->first, selection->second));
}

void BrannixLog::copySelection() const {
    const QString text = selectedText();
    // With nothing selected the clipboard keeps its contents.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

// Finds the row from the height of the point and then the offset from its x. It gives no position
// only when there are no lines; a point outside the rows goes to the nearest end of the log.
std::optional<LogTextPosition> BrannixLog::textPositionAt(const QPoint& viewportPoint) const {
    const QList<LogLine>& lines = model_->lines();
    if (lines.isEmpty()) return std::nullopt;
    const int last = static_cast<int>(lines.size() - 1);
    // x is fixed at 0 so that the height alone chooses the row.
    QModelIndex index = list_->indexAt(QPoint(0, viewportPoint.y()));
    if (!index.isValid()) {
        // Above the first row or below the last one.
        const bool above = viewportPoint.y() < list_->visualRect(model_->index(0)).top();
        if (above) return LogTextPosition{0, LogTextPart::number, 0};
        return LogTextPosition{last, LogTextPart::line, shownLineText(lines[last]).size()};
    }
    const int row = index.row();
    const QFontMetrics metrics(list_->font());
    // The row's left edge is negative once the list is scrolled sideways, so subtracting it gives
    // x within the row: with the edge at -300, a point at 50 becomes 350, which is 245 pixels into
    // the line's text.
    const int x = viewportPoint.x() - list_->visualRect(index).left();
    if (x < leadingGap + lineNumberWidth) {
        const QString cell = lineNumberCell(lines[row]);
        // Left of the number the difference is zero or less, which characterNearest() turns into
        // offset 0.
        return LogTextPosition{row, LogTextPart::number,
                               characterNearest(metrics, cell, x - numberCellLeft(metrics, cell))};
    }
    return LogTextPosition{row, LogTextPart::line,
                           characterNearest(metrics, shownLineText(lines[row]), x - leadingGap - lineNumberWidth)};
}

#include "moc_brannix_log.cpp"
