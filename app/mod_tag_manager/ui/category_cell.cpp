#include "mod_tag_manager/ui/category_cell.h"

#include "mod_tag_manager/category_manager.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

CategoryCell::CategoryCell(CategoryMenuContext context, QString modId, QSet<QString> selectedModIds, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), modId_(std::move(modId)),
      selectedModIds_(std::move(selectedModIds)) {
    setObjectName(QStringLiteral("categoryCell"));
    setMinimumHeight(32);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("categoryLabel"));
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Opacity 0.8 through the text colour: a graphics effect per cell would cost too much in a
    // grid of a thousand rows.
    QPalette palette = label_->palette();
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(0.8f);
    palette.setColor(QPalette::WindowText, text);
    label_->setPalette(palette);
    layout->addWidget(label_, 1);
    MovingTooltip::followToolTip(label_);
    region_ = new ContextMenuRegion(
        this, [this] { return buildMenu(); }, context_.container);

    context_.container->listen(
        categoryManagerProvider, this, [this](const AsyncValue<CategoryStore>&) { refresh(); }, true);
}

ContextMenu CategoryCell::buildMenu() const {
    if (!context_.container->read(categoryManagerProvider).valueOrNull()) return {};
    if (selectedModIds_.size() > 1 && selectedModIds_.contains(modId_)) {
        return buildCategoryBatchContextMenu(context_, selectedModIds_);
    }
    return buildCategoryCellContextMenu(context_, modId_);
}

QString CategoryCell::labelText() const { return label_->text(); }
QString CategoryCell::tooltipText() const { return label_->toolTip(); }

void CategoryCell::refresh() {
    const bool loaded = context_.container->read(categoryManagerProvider).valueOrNull() != nullptr;
    CategoryManagerNotifier& manager = context_.container->notifier(categoryManagerProvider);
    const QList<Category> categories = loaded ? manager.getCategoriesForMod(modId_) : QList<Category>();
    const std::optional<Category> primary = loaded ? manager.getPrimaryCategory(modId_) : std::nullopt;
    if (!primary) renaming_ = false;
    if (renameField_ != nullptr) renameField_->setVisible(renaming_);
    label_->setVisible(!renaming_);
    if (!primary) {
        label_->clear();
        label_->setToolTip(QString());
        return;
    }
    const qsizetype count = categories.size();
    label_->setText(count >= 2 ? primary->name + QStringLiteral(" +") + QString::number(count - 1) : primary->name);
    if (count >= 2) {
        QStringList others;
        for (const Category& category : categories) {
            if (category.id != primary->id) others.append(category.name);
        }
        std::sort(others.begin(), others.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
        others.prepend(primary->name);
        label_->setToolTip(others.join(QLatin1Char('\n')));
    } else {
        label_->setToolTip(QString());
    }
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
        renameField_->hide();
        renameField_->installEventFilter(this);
        static_cast<QHBoxLayout*>(layout())->addWidget(renameField_, 1);
        connect(renameField_, &QLineEdit::returnPressed, this, &CategoryCell::submitRename);
    }
    renameField_->setText(primary->name);
    refresh();
    renameField_->setFocus();
    renameField_->selectAll();
}

void CategoryCell::submitRename() {
    if (!renaming_ || renameField_ == nullptr) return;
    const QString name = renameField_->text().trimmed();
    renaming_ = false;
    CategoryManagerNotifier& manager = context_.container->notifier(categoryManagerProvider);
    if (const std::optional<Category> primary = manager.getPrimaryCategory(modId_); primary && !name.isEmpty()) {
        manager.updateCategory(primary->id, CategoryChanges{.name = name});
    }
    refresh();
}

void CategoryCell::cancelRename() {
    renaming_ = false;
    refresh();
}

void CategoryCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) startRename();
    QWidget::mouseDoubleClickEvent(event);
}

bool CategoryCell::eventFilter(QObject* watched, QEvent* event) {
    // A click elsewhere takes the focus: the rename ends unsaved.
    if (watched == renameField_ && event->type() == QEvent::FocusOut && renaming_) cancelRename();
    return QWidget::eventFilter(watched, event);
}

#include "moc_category_cell.cpp"
