#include "widgets/game_log/brannix_log.h"

#include "brannix/log_lines_model.h"
#include "widgets/controls/control_theme.h"

#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int leadingGap = 20;
constexpr int lineNumberWidth = 85;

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
            painter->setPen(colorWithOpacity(text, 0.15));
            painter->drawLine(area.topLeft(), area.topRight());
        }
        const int baseline = area.top() + 1 + metrics.ascent();

        QColor faint = text;
        faint.setAlpha(40);
        painter->setPen(faint);
        const QRect numberBox(area.left() + leadingGap, area.top(), lineNumberWidth, area.height());
        painter->drawText(numberBox, Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(lineNumberOf(lines[row])) + QStringLiteral("    "));

        int x = numberBox.right() + 1;
        const QColor highlightBackground = [&] {
            QColor color = theme.colorScheme.primary;
            color.setAlpha(80);
            return color;
        }();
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
    static QColor colorOf(LogPieceTone tone, const QColor& text, const HalyxThemeData& theme) {
        switch (tone) {
        case LogPieceTone::bright: return text;
        case LogPieceTone::normal: return colorWithOpacity(text, 0.85);
        case LogPieceTone::dim: return colorWithOpacity(text, 0.7);
        case LogPieceTone::faint: return colorWithOpacity(text, 0.5);
        case LogPieceTone::modClass: return theme.colorScheme.secondary;
        case LogPieceTone::modClassDim: return colorWithOpacity(theme.colorScheme.secondary, 0.8);
        }
        return text;
    }

    const LogLinesModel& model_;
    const BrannixLog& log_;
};

}  // namespace

BrannixLog::BrannixLog(QList<LogLine> lines, QString highlight, int baseTextSize, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("brannixLog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    model_ = new LogLinesModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("brannixLogLines"));
    QFont font = list_->font();
    font.setPixelSize(baseTextSize);
    list_->setFont(font);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    auto* delegate = new LogLineDelegate(*model_, *this);
    delegate->setParent(list_);
    list_->setItemDelegate(delegate);
    list_->setModel(model_);
    column->addWidget(list_);
    setLines(std::move(lines), std::move(highlight));
}

void BrannixLog::setLines(QList<LogLine> lines, QString highlight) {
    model_->setLines(std::move(lines), std::move(highlight));
    // The list opens on the last line; again once laid out, when the view first has its size.
    list_->scrollToBottom();
    QTimer::singleShot(0, list_, [list = list_] { list->scrollToBottom(); });
}

int BrannixLog::contentWidth() const {
    return model_->lines().isEmpty() ? 200 : static_cast<int>(10 * model_->longestLineLength());
}

#include "moc_brannix_log.cpp"
