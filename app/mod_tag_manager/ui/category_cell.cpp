/*
 * Shows a mod's primary category in a grid row and lets the user rename it in place. Store changes
 * lead to refresh, which recomputes the label and tooltip from the category manager and hands them
 * to showText; painting, size hint and hover then work from those cached strings. The renaming_
 * flag decides whether the painted name or the line edit is visible, and refresh brings the field
 * in line with it, so the rename methods set the flag first and refresh afterwards. The line edit
 * losing focus cancels a rename, which makes the order of steps in the rename methods matter.
 */
#include "mod_tag_manager/ui/category_cell.h"

#include "mod_tag_manager/category_manager.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/controls/plain_polish.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {
// Between the cell's edges and its name (or its rename field).
constexpr int textMargin = 4;
}  // namespace

CategoryCell::CategoryCell(CategoryMenuContext context, QString modId, QSet<QString> selectedModIds, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), modId_(std::move(modId)),
      selectedModIds_(std::move(selectedModIds)) {
    setObjectName(QStringLiteral("categoryCell"));
    setMinimumHeight(32);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(textMargin, 0, textMargin, 0);
    // Its one item (the rename field) needs no spacing; asking the style for one costs a sheet search.
    layout->setSpacing(0);
    // Without tracking, move events arrive only while a button is held, and the tooltip would not
    // appear on a plain hover.
    setMouseTracking(true);
    region_ = new ContextMenuRegion(
        this, [this] { return buildMenu(); }, context_.container);

    // The value passed in is ignored; refresh reads the store's state again from the container.
    context_.container->listen(
        categoryManagerProvider, this, [this](const AsyncValue<CategoryStore>&) { refresh(); }, true);
}

ContextMenu CategoryCell::buildMenu() const {
    if (!context_.container->read(categoryManagerProvider).valueOrNull()) return {};
    // The batch menu needs this mod among several checked ones: with A and B checked, the cell of
    // A opens the batch menu, while the cell of C opens the menu for C alone.
    if (selectedModIds_.size() > 1 && selectedModIds_.contains(modId_)) {
        return buildCategoryBatchContextMenu(context_, selectedModIds_);
    }
    return buildCategoryCellContextMenu(context_, modId_);
}

QString CategoryCell::labelText() const { return text_; }
QString CategoryCell::tooltipText() const { return tooltip_; }

QRect CategoryCell::labelRect() const { return rect().adjusted(textMargin, 0, -textMargin, 0); }

QSize CategoryCell::sizeHint() const {
    const QSize own = QWidget::sizeHint();
    // During a rename the layout's own hint counts, which comes from the line edit instead of the
    // painted name.
    if (renaming_) return own;
    const QFontMetrics metrics = fontMetrics();
    const QSize text = metrics.boundingRect(QRect(0, 0, 2000, 2000), 0, text_).size();
    // The margins are added on both sides, so a name 60 pixels wide asks for at least 68.
    return own.expandedTo(QSize(text.width() + 2 * textMargin, text.height()));
}

// Brings the cell in line with the store and with renaming_. While the store has no value, the mod
// counts as having no category, and the cell is blank.
void CategoryCell::refresh() {
    const bool loaded = context_.container->read(categoryManagerProvider).valueOrNull() != nullptr;
    CategoryManagerNotifier& manager = context_.container->notifier(categoryManagerProvider);
    const QList<Category> categories = loaded ? manager.getCategoriesForMod(modId_) : QList<Category>();
    const std::optional<Category> primary = loaded ? manager.getPrimaryCategory(modId_) : std::nullopt;
    // With no primary category left there is nothing to rename, so a rename under way ends
    // unsaved.
    if (!primary) renaming_ = false;
    if (renameField_ != nullptr) renameField_->setVisible(renaming_);
    standIn_.drop();
    if (!primary) {
        showText(QString(), QString());
        return;
    }
    const qsizetype count = categories.size();
    // The suffix counts the categories besides the primary one: three categories with "Ships" as
    // primary read "Ships +2".
    const QString text = count >= 2 ? primary->name + QStringLiteral(" +") + QString::number(count - 1) : primary->name;
    if (count >= 2) {
        QStringList others;
        for (const Category& category : categories) {
            if (category.id != primary->id) others.append(category.name);
        }
        // Compares by character code, not by the user's language, so "Zebra" comes before "apple".
        std::sort(others.begin(), others.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
        // Added after sorting, so the primary category heads the list whatever its name.
        others.prepend(primary->name);
        showText(text, others.join(QLatin1Char('\n')));
    } else {
        showText(text, QString());
    }
}

void CategoryCell::showText(const QString& text, const QString& tooltip) {
    text_ = text;
    tooltip_ = tooltip;
    // While renaming, the line edit stands in for the name, so the cell gives no accessible name
    // of its own.
    setAccessibleName(renaming_ ? QString() : text_);
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void CategoryCell::startRename() {
    if (!context_.container->read(categoryManagerProvider).valueOrNull()) return;
    const std::optional<Category> primary =
        context_.container->notifier(categoryManagerProvider).getPrimaryCategory(modId_);
    if (!primary) return;
    renaming_ = true;
    if (renameField_ == nullptr) {
        // Made on the first rename: a grid shows a cell per row, and few are ever renamed.
        renameField_ = new QLineEdit(this);
        renameField_->setObjectName(QStringLiteral("categoryRenameField"));
        // Starts hidden and leaves showing to refresh, which sets the visibility from renaming_.
        renameField_->hide();
        renameField_->installEventFilter(this);
        static_cast<QHBoxLayout*>(layout())->addWidget(renameField_, 1);
        connect(renameField_, &QLineEdit::returnPressed, this, &CategoryCell::submitRename);
    }
    renameField_->setText(primary->name);
    refresh();
    // Comes after refresh, which has made the field visible by now; selecting the whole name lets
    // typing replace it.
    renameField_->setFocus();
    renameField_->selectAll();
}

void CategoryCell::submitRename() {
    if (!renaming_ || renameField_ == nullptr) return;
    const QString name = renameField_->text().trimmed();
    // Cleared before the store is changed and the field hidden: hiding it can take its focus, and
    // the event filter would otherwise treat that as a cancelled rename.
    renaming_ = false;
    CategoryManagerNotifier& manager = context_.container->notifier(categoryManagerProvider);
    // The primary category is looked up anew, as it may have changed or gone since the rename
    // began. A name of blanks alone is empty after trimming and leaves the category as it was.
    if (const std::optional<Category> primary = manager.getPrimaryCategory(modId_); primary && !name.isEmpty()) {
        manager.updateCategory(primary->id, CategoryChanges{.name = name});
    }
    refresh();
}

void CategoryCell::cancelRename() {
    // Cleared first for the same reason as in submitRename: the focus loss caused by hiding the
    // field must not lead back here.
    renaming_ = false;
    refresh();
}

void CategoryCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) startRename();
    QWidget::mouseDoubleClickEvent(event);
}

void CategoryCell::mouseMoveEvent(QMouseEvent* event) {
    if (!renaming_ && !tooltip_.isEmpty() && labelRect().contains(event->position().toPoint())) {
        if (standIn_.widget() == nullptr) {
            standIn_.show(this, labelRect(), QStringLiteral("categoryLabel"), tooltip_);
        }
    } else {
        standIn_.drop();
    }
    QWidget::mouseMoveEvent(event);
}

void CategoryCell::leaveEvent(QEvent* event) {
    standIn_.drop();
    QWidget::leaveEvent(event);
}

// No style rule names the cell, and it draws its name itself; its rename field is polished
// as usual when it is made.
bool CategoryCell::event(QEvent* event) { return takePlainPolish(this, event) || QWidget::event(event); }

void CategoryCell::paintEvent(QPaintEvent*) {
    if (renaming_ || text_.isEmpty()) return;
    QPainter painter(this);
    const QRect box = labelRect();
    // A name too long for the cell is cut off at the margin, not shortened with an ellipsis.
    painter.setClipRect(box);
    // At 0.8 opacity through the text colour: a graphics effect per cell would cost too much in
    // a grid of a thousand rows.
    QPalette palette = this->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.8f);
    palette.setColor(QPalette::WindowText, color);
    // The first strongly directional character of the name decides the reading direction, whatever
    // the layout direction of the application.
    const int direction = text_.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    style()->drawItemText(&painter, box, int(Qt::AlignLeft | Qt::AlignVCenter) | direction, palette, isEnabled(),
                          text_, QPalette::WindowText);
}

bool CategoryCell::eventFilter(QObject* watched, QEvent* event) {
    // A click elsewhere takes the focus: the rename ends unsaved.
    if (watched == renameField_ && event->type() == QEvent::FocusOut && renaming_) cancelRename();
    // The event is passed on even after a cancel, so the line edit still handles its own loss of
    // focus.
    return QWidget::eventFilter(watched, event);
}

#include "moc_category_cell.cpp"
