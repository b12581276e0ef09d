#include "mod_manager/homebrew_grid/ui/oxlegrid_row_parts.h"

#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "utils/logging.h"
#include "widgets/tooltip/hoverable_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

QWidget* buildFailedGridEntry(const LoggedError& error) {
    const QString text = error.text();
    Fimber::v([text] { return QStringLiteral("Error in OxleGrid: ") + text; }, error);
    auto* label = new QLabel(appText("gridView.incoherentScreaming"_msg));
    label->setObjectName(QStringLiteral("oxleGridFailedEntry"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

namespace {

// One cell box: exactly as wide as its column and 40 high, its content left and vertically
// centred, cut off at its edges.
QWidget* rowItemContainer(QWidget* content, const QString& columnKey, int width) {
    auto* container = new QWidget;
    container->setObjectName(QStringLiteral("oxleGridCell"));
    container->setProperty("columnKey", columnKey);
    container->setFixedSize(width, OxleGridRowParts::cellHeight);
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return container;
}

}  // namespace

OxleGridRowParts::OxleGridRowParts(QString key, Parts parts, TapCallback onTap, OxleGridScrollController* horizontal,
                                   QWidget* parent)
    : QWidget(parent), key_(std::move(key)), parts_(std::move(parts)), onTap_(std::move(onTap)), horizontal_(horizontal) {
    setObjectName(QStringLiteral("oxleGridRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    box_ = new HoverableWidget(
        [this](HoverableWidget*) {
            stack_ = new QWidget;
            auto* stackLayout = new QVBoxLayout(stack_);
            stackLayout->setContentsMargins(0, 0, 0, 0);
            return stack_;
        },
        std::nullopt, [this] { if (onTap_) onTap_(tapModifiers_); });
    box_->installEventFilter(this);
    layout->addWidget(box_);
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

bool OxleGridRowParts::isHovering() const { return box_->isHovering(); }

bool OxleGridRowParts::eventFilter(QObject* watched, QEvent* event) {
    // The keys held come with the click itself: the tap callback runs from this release.
    if (watched == box_ && event->type() == QEvent::MouseButtonRelease) {
        tapModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* OxleGridRowParts::buildLine(int count, bool trailingGap, bool hovering) {
    // Owned here until handed on: a cell builder may throw.
    auto line = std::make_unique<QWidget>();
    line->setObjectName(trailingGap ? QStringLiteral("oxleGridFullLine") : QStringLiteral("oxleGridFrozenLine"));
    auto* layout = new QHBoxLayout(line.get());
    // A gap of 8, then the cells 8 apart (8 from the gap), then, for the full line, another gap.
    layout->setContentsMargins(2 * cellGap, 0, trailingGap ? 2 * cellGap : 0, 0);
    layout->setSpacing(cellGap);
    for (int i = 0; i < count; ++i) {
        const Cell& cell = parts_.cells.at(i);
        QWidget* content = parts_.buildCell ? parts_.buildCell(i, hovering) : nullptr;
        layout->addWidget(rowItemContainer(content, cell.columnKey, cell.width), 0, Qt::AlignTop);
    }
    layout->addStretch(1);
    if (!parts_.wrapLine) return line.release();
    QWidget* plain = line.get();
    QWidget* wrapped = parts_.wrapLine(plain, hovering);
    line.release();
    return wrapped;
}

void OxleGridRowParts::build() {
    const bool hovering = box_->isHovering();
    QWidget* full = nullptr;
    QWidget* frozen = nullptr;
    try {
        full = buildLine(int(parts_.cells.size()), true, hovering);
        if (parts_.frozenCount > 0) frozen = buildLine(parts_.frozenCount, false, hovering);
    } catch (...) {
        delete full;
        full = buildFailedGridEntry(std::current_exception());
        frozen = nullptr;
    }
    // The old parts go after the event that led here has been handled: it may be theirs.
    for (QWidget* old : {static_cast<QWidget*>(fullLine_), static_cast<QWidget*>(overlay_)}) {
        if (old == nullptr) continue;
        old->hide();
        old->deleteLater();
    }
    fullLine_ = full;
    stack_->layout()->addWidget(full);
    overlay_ = frozen != nullptr
                   ? new OxleGridFrozenOverlay(horizontal_, parts_.frozenBlockWidth, frozen, std::nullopt, stack_)
                   : nullptr;
}

void OxleGridRowParts::setColumnWidths(const QHash<QString, int>& widths, double frozenBlockWidth) {
    for (Cell& cell : parts_.cells) cell.width = widths.value(cell.columnKey, cell.width);
    parts_.frozenBlockWidth = frozenBlockWidth;
    const auto resize = [&widths](QWidget* line) {
        if (line == nullptr) return;
        QSet<QLayout*> moved;
        for (QWidget* cell : line->findChildren<QWidget*>(QStringLiteral("oxleGridCell"))) {
            const auto width = widths.constFind(cell->property("columnKey").toString());
            if (width == widths.constEnd()) continue;
            cell->setFixedWidth(*width);
            if (QLayout* layout = cell->parentWidget()->layout()) moved.insert(layout);
        }
        // Placed now, not on the next turn of the event loop: the header moves at once.
        for (QLayout* layout : std::as_const(moved)) layout->activate();
    };
    resize(fullLine_);
    if (overlay_ != nullptr) {
        resize(overlay_->child());
        overlay_->setFrozenWidth(frozenBlockWidth);
    }
}
