/*
 * Lets the user edit mod categories in a dialog: rename, recolour, change icon, reorder by
 * dragging, delete and create. The category store is the source of truth. Edits go to its
 * notifier, and rebuild() then throws away the category rows and builds new ones from the store
 * and from the popup's own state: the open picker, the running rename and the draft of a new
 * category. Store changes and typing in the new name field lead to the same rebuild(), so a
 * handler sets its state first and rebuilds last. Widgets inside a row live only until the next
 * rebuild, while the row for a new category is kept and restyled.
 */
#include "mod_tag_manager/ui/category_management_popup.h"
#include "widgets/controls/scaled_font.h"

#include "l10n/app_localizations.h"
#include "mod_tag_manager/category_auto_color.h"
#include "mod_tag_manager/category_icon_palette.h"
#include "mod_tag_manager/category_manager.h"
#include "mod_tag_manager/ui/category_icon_picker.h"
#include "widgets/category_icon_widget.h"
#include "mod_tag_manager/ui/category_swatches.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/clear_layout.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* smallIconButton(const QString& icon, const QString& tooltip, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(halyxIcon(icon, color, 20));
    button->setIconSize(QSize(20, 20));
    button->setMinimumSize(32, 32);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    return button;
}

// The box showing a category's icon, or the `add` mark without one.
void styleIconIndicator(QToolButton* box, const std::optional<CategoryIcon>& icon, const QColor& color, bool open) {
    // Used for the category rows, which are built anew, and for the new-category box, which
    // outlives rebuilds and can gain or lose its icon. That is why both branches set the icon size
    // again: 20 pixels for a chosen icon, 16 for the mark.
    const HalyxThemeData& theme = controlThemeData(box);
    box->setFixedSize(24, 24);
    box->setAutoRaise(!open);
    box->setToolTip(appText("categoryViews.popup.changeIcon"_msg));
    if (icon) {
        box->setIconSize(QSize(20, 20));
        box->setIcon(QIcon(categoryIconPixmap(*icon, color, 20, box->devicePixelRatioF(), box)));
    } else {
        box->setIconSize(QSize(16, 16));
        QColor mark = open ? theme.colorScheme.onSurface : theme.colorScheme.onSurfaceVariant;
        // The mark is faint (alpha 100 of 255) while the picker is closed and takes the full
        // colour when it is open.
        if (!open) mark.setAlpha(100);
        box->setIcon(halyxIcon(QStringLiteral("add"), mark, 16));
    }
}

// A filled background for an inline picker. The margins sit on the panel widget itself, and a
// layout stays inside them, so the callers set their own layout's margins to 0 to avoid adding to
// them.
QWidget* pickerPanel(QWidget* parent, QMargins margins) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("inlinePicker"));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, controlThemeData(parent).colorScheme.surfaceContainer);
    panel->setPalette(palette);
    panel->setContentsMargins(margins);
    return panel;
}

}  // namespace

// Builds the widgets that last as long as the popup. The scrolled body holds, from top to bottom,
// the category rows (list_), the row for a new category, that row's pickers (newCatPickers_) and a
// stretch. rebuild() later fills the two inner layouts, so new rows land above the new-category
// row without any index arithmetic.
CategoryManagementPopup::CategoryManagementPopup(ProviderContainer& container, QWidget* parent)
    : QDialog(parent), container_(container) {
    setObjectName(QStringLiteral("categoryManagementPopup"));
    setWindowTitle(appText("categoryViews.popup.title"_msg));
    // At most 480 wide, kept 48 from the window's sides, and as tall as the window allows less 64.
    const QWidget* window = parent ? parent->window() : nullptr;
    const int width = window ? std::min(480, window->width() - 96) : 480;
    // A parent window of 600 by 900 gives a maximum height of 836 and, through the 720 limit
    // below, an initial size of 480 by 720. The floor of 200 takes over for windows lower than
    // 264.
    const int height = window ? std::max(200, window->height() - 64) : 640;
    setMaximumSize(480, height);
    resize(width, std::min(height, 720));
    const HalyxThemeData& theme = controlThemeData(this);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(windowTitle(), this);
    title->setFont(scaledFont(title->font(), 1.4));
    header->addWidget(title, 1);
    QToolButton* close =
        smallIconButton(QStringLiteral("close"), appText("categoryViews.close"_msg), theme.iconColor, this);
    header->addWidget(close);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    // The body follows the width of the viewport, which matters because the horizontal scroll bar
    // is switched off: anything wider would be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget(scroll);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    list_ = new QVBoxLayout();
    list_->setSpacing(0);
    bodyLayout->addLayout(list_);

    auto* newRow = new QHBoxLayout();
    newRow->setContentsMargins(8, 8, 8, 8);
    newRow->setSpacing(8);
    // A category's row starts with a 20 pixel drag handle and 4 extra pixels. This row has no
    // handle, so 24 pixels of space stand in for them.
    newRow->addSpacing(24);
    newCatColorCircle_ = new CategoryColorCircle(std::nullopt, 24, body_);
    newCatColorCircle_->setToolTip(appText("categoryViews.popup.changeColor"_msg));
    newRow->addWidget(newCatColorCircle_);
    newCatIconIndicator_ = new QToolButton(body_);
    newCatIconIndicator_->setObjectName(QStringLiteral("newCategoryIcon"));
    newRow->addWidget(newCatIconIndicator_);
    newCatName_ = new QLineEdit(body_);
    newCatName_->setObjectName(QStringLiteral("newCategoryName"));
    newCatName_->setPlaceholderText(appText("categoryViews.popup.addCategoryHint"_msg));
    // Focus comes by clicking only, so opening the popup does not put the cursor here and Tab
    // skips the field.
    newCatName_->setFocusPolicy(Qt::ClickFocus);
    newRow->addWidget(newCatName_, 1);
    createButton_ = new QToolButton(body_);
    createButton_->setObjectName(QStringLiteral("createCategory"));
    createButton_->setAutoRaise(true);
    createButton_->setIconSize(QSize(24, 24));
    createButton_->setToolTip(appText("categoryViews.popup.createCategory"_msg));
    newRow->addWidget(createButton_);
    bodyLayout->addLayout(newRow);
    newCatPickers_ = new QVBoxLayout();
    bodyLayout->addLayout(newCatPickers_);
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // body.
    bodyLayout->addStretch(1);
    scroll->setWidget(body_);
    layout->addWidget(scroll, 1);

    // A plain button, not a default one: Enter in the rename or the name field must not close
    // the popup.
    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    auto* done = new QPushButton(appText("categoryViews.popup.done"_msg), this);
    done->setObjectName(QStringLiteral("done"));
    done->setAutoDefault(false);
    footer->addWidget(done);
    layout->addLayout(footer);

    // Both buttons merely close the popup. Edits reach the store as they are made, so rejecting
    // the dialog takes nothing back.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(newCatColorCircle_, &QAbstractButton::clicked, this, &CategoryManagementPopup::toggleNewColorPicker);
    connect(newCatIconIndicator_, &QToolButton::clicked, this, &CategoryManagementPopup::toggleNewIconPicker);
    connect(newCatName_, &QLineEdit::returnPressed, this, &CategoryManagementPopup::createInlineCategory);
    // Each keystroke rebuilds, which updates the colour of the create button. The field itself is
    // not replaced by a rebuild, so its text and cursor survive.
    connect(newCatName_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(createButton_, &QToolButton::clicked, this, &CategoryManagementPopup::createInlineCategory);

    // Registered last because rebuild() uses body_, the layouts and the new-category widgets,
    // which must all exist by then.
    container_.listen(
        categoryManagerProvider, this, [this](const AsyncValue<CategoryStore>&) { rebuild(); }, true);
}

// The field belongs to a row and is replaced on a rebuild, so callers should ask again instead of
// keeping the pointer. Null once the field has been destroyed.
QLineEdit* CategoryManagementPopup::renameField() const { return renameField_.data(); }

// The toggles collapse everything before they open a picker, which keeps this sum at 0 or 1.
int CategoryManagementPopup::openPickers() const {
    return int(colorPickerCategoryId_.has_value()) + int(iconPickerCategoryId_.has_value()) +
           int(newCatColorPickerOpen_) + int(newCatIconPickerOpen_);
}

// rows_ and rowIds_ are filled in step by rebuild(), so a position in one is valid in the other.
// Returns null for an id that has no row.
QWidget* CategoryManagementPopup::rowOf(const QString& categoryId) const {
    const qsizetype at = rowIds_.indexOf(categoryId);
    return at < 0 ? nullptr : rows_[at];
}

// Suggests a colour for the new category once the store has a value; until then each rebuild tries
// again. The flag is needed because an empty newCatColor_ is also a valid choice ("no colour"), so
// the colour alone cannot tell whether the suggestion was made.
void CategoryManagementPopup::initNewCategoryColor() {
    if (newCatColorInitialised_) return;
    if (const CategoryStore* store = container_.read(categoryManagerProvider).valueOrNull()) {
        newCatColor_ = pickAutoColor(store->categories);
        newCatColorInitialised_ = true;
    }
}

// Changes the state only. The widgets stay on screen until the caller rebuilds or folds them.
void CategoryManagementPopup::collapseAllPickers() {
    colorPickerCategoryId_.reset();
    iconPickerCategoryId_.reset();
    newCatColorPickerOpen_ = false;
    newCatIconPickerOpen_ = false;
}

// Opens the picker of this row, or closes it when it is already open. Opening also leaves a key in
// unfoldingPicker_, which the following rebuild uses to animate just this picker. The key must be
// spelled as in buildCategoryItem(), or neither the unfolding nor the folding finds its widget.
void CategoryManagementPopup::toggleColorPicker(const QString& categoryId) {
    // Read before collapseAllPickers(), which clears the very id compared here; afterwards each
    // click would look like an opening one.
    const bool open = colorPickerCategoryId_ == categoryId;
    collapseAllPickers();
    if (open) return foldThenRebuild(QStringLiteral("color:") + categoryId);
    colorPickerCategoryId_ = categoryId;
    unfoldingPicker_ = QStringLiteral("color:") + categoryId;
    rebuild();
}

void CategoryManagementPopup::toggleIconPicker(const QString& categoryId) {
    const bool open = iconPickerCategoryId_ == categoryId;
    collapseAllPickers();
    if (open) return foldThenRebuild(QStringLiteral("icon:") + categoryId);
    iconPickerCategoryId_ = categoryId;
    unfoldingPicker_ = QStringLiteral("icon:") + categoryId;
    rebuild();
}

void CategoryManagementPopup::toggleNewColorPicker() {
    const bool open = newCatColorPickerOpen_;
    collapseAllPickers();
    if (open) return foldThenRebuild(QStringLiteral("newColor"));
    newCatColorPickerOpen_ = true;
    unfoldingPicker_ = QStringLiteral("newColor");
    rebuild();
}

void CategoryManagementPopup::toggleNewIconPicker() {
    const bool open = newCatIconPickerOpen_;
    collapseAllPickers();
    if (open) return foldThenRebuild(QStringLiteral("newIcon"));
    newCatIconPickerOpen_ = true;
    unfoldingPicker_ = QStringLiteral("newIcon");
    rebuild();
}

// Takes the choice made in the picker, where none means no colour. It closes the picker by a plain
// rebuild, without the fold that a second click on the circle gives.
void CategoryManagementPopup::setNewCategoryColor(std::optional<QColor> color) {
    newCatColor_ = std::move(color);
    newCatColorPickerOpen_ = false;
    rebuild();
}

void CategoryManagementPopup::setNewCategoryIcon(std::optional<CategoryIcon> icon) {
    newCatIcon_ = std::move(icon);
    newCatIconPickerOpen_ = false;
    rebuild();
}

// One id holds the rename, so starting another one ends the first without saving its text.
void CategoryManagementPopup::startRename(const QString& categoryId) {
    renamingCategoryId_ = categoryId;
    rebuild();
}

// Saves the trimmed text. A blank name ends the rename and leaves the category's name as it was.
void CategoryManagementPopup::confirmRename() {
    if (!renamingCategoryId_) return;
    const QString name = renameField_ ? renameField_->text().trimmed() : QString();
    // Copied before the reset below, which would otherwise lose the id that the update needs.
    const QString id = *renamingCategoryId_;
    renamingCategoryId_.reset();
    if (!name.isEmpty()) container_.notifier(categoryManagerProvider).updateCategory(id, CategoryChanges{.name = name});
    rebuild();
}

// Leaves the rename without saving: the rebuilt row shows the stored name again.
void CategoryManagementPopup::endRename() {
    renamingCategoryId_.reset();
    rebuild();
}

// Moves a category to a gap between rows. newIndex counts gaps in the list as shown, with the
// dragged row still in it, from 0 (above the first row) to the number of rows (below the last).
void CategoryManagementPopup::reorderCategories(int oldIndex, int newIndex) {
    QList<Category> categories = container_.notifier(categoryManagerProvider).getAllCategories();
    if (oldIndex < 0 || oldIndex >= categories.size()) return;
    const Category moved = categories.takeAt(oldIndex);
    // Taking the row out shifts the later gaps up by one, so a move downwards subtracts 1. With A
    // B C D, moving 0 to gap 3 leaves B C D and inserts at 2, giving B C A D. Moving 3 to gap 1
    // needs no correction and gives A D B C.
    const int target = std::clamp(oldIndex < newIndex ? newIndex - 1 : newIndex, 0, int(categories.size()));
    categories.insert(target, moved);
    QStringList ids;
    for (const Category& category : categories) ids.append(category.id);
    container_.notifier(categoryManagerProvider).reorderCategories(ids);
}

// Counts mods, not assignments: a mod that lists the category twice still counts once. Returns 0
// while the store has no value.
int CategoryManagementPopup::countModsUsingCategory(const QString& categoryId) const {
    const CategoryStore* store = container_.read(categoryManagerProvider).valueOrNull();
    if (!store) return 0;
    int count = 0;
    for (const QString& modId : store->modAssignments.keys()) {
        const QList<ModCategoryAssignment>& assignments = store->modAssignments.at(modId);
        if (std::any_of(assignments.begin(), assignments.end(),
                        [&](const ModCategoryAssignment& a) { return a.categoryId == categoryId; }))
            ++count;
    }
    return count;
}

// An unused category is deleted at once and the result is null. Otherwise a confirmation opens and
// is returned, and the deletion waits for its button.
QDialog* CategoryManagementPopup::handleDelete(const QString& categoryId) {
    const int count = countModsUsingCategory(categoryId);
    CategoryManagerNotifier& manager = container_.notifier(categoryManagerProvider);
    if (count == 0) {
        manager.deleteCategory(categoryId);
        return nullptr;
    }
    QString name;
    for (const Category& category : manager.getAllCategories()) {
        if (category.id == categoryId) name = category.name;
    }
    auto* confirm = new QDialog(this);
    confirm->setObjectName(QStringLiteral("deleteCategoryConfirm"));
    // The dialog destroys itself on closing, so the returned pointer must not be kept beyond that.
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->setWindowTitle(appText("categoryViews.popup.deleteTitle"_msg).arg(name));
    auto* layout = new QVBoxLayout(confirm);
    layout->addWidget(new QLabel(confirm->windowTitle(), confirm));
    auto* text = new QLabel(appText("categoryViews.popup.deleteContent"_msg).arg(count), confirm);
    text->setObjectName(QStringLiteral("deleteContent"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(confirm);
    buttons->addButton(appText("dialogs.cancel"_msg), QDialogButtonBox::RejectRole);
    // The action role does not close the dialog by itself, unlike an accept role; the handler
    // below deletes first and then accepts.
    QPushButton* remove = buttons->addButton(appText("categoryViews.delete"_msg), QDialogButtonBox::ActionRole);
    remove->setObjectName(QStringLiteral("confirmDelete"));
    // Keeps the button from becoming the default one when it gets focus, so Enter does not trigger
    // the deletion.
    remove->setAutoDefault(false);
    remove->setIcon(halyxIcon(QStringLiteral("delete"), controlThemeData(this).iconColor, 18));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, confirm, &QDialog::reject);
    // The id is captured by value because the dialog outlives this call: open() returns at once
    // instead of waiting for an answer.
    connect(remove, &QPushButton::clicked, confirm, [this, confirm, categoryId] {
        container_.notifier(categoryManagerProvider).deleteCategory(categoryId);
        confirm->accept();
    });
    confirm->open();
    return confirm;
}

// Creates a category from the draft and resets the draft for the next one. A blank name does
// nothing, whether it comes from Enter or from the button.
void CategoryManagementPopup::createInlineCategory() {
    const QString name = newCatName_->text().trimmed();
    if (name.isEmpty()) return;
    CategoryManagerNotifier& manager = container_.notifier(categoryManagerProvider);
    const Category created = manager.createCategory(name, newCatColor_, newCatIcon_);
    // The store has the new category only after its queued update: count it in by hand, so the
    // next suggestion differs from the colour just used.
    QList<Category> categories = manager.getAllCategories();
    categories.append(created);
    newCatIcon_.reset();
    newCatColorPickerOpen_ = false;
    newCatIconPickerOpen_ = false;
    newCatColor_ = pickAutoColor(categories);
    // Clearing the field would emit textChanged and rebuild once more; with signals blocked, the
    // single rebuild below does the work after the whole draft is reset.
    newCatName_->blockSignals(true);
    newCatName_->clear();
    newCatName_->blockSignals(false);
    rebuild();
}

// A row with "no colour" first and then the palette. A click only calls `chosen`; the caller must
// close the picker, store the value and rebuild.
QWidget* CategoryManagementPopup::inlineColorPicker(const std::optional<QColor>& current,
                                                    std::function<void(std::optional<QColor>)> chosen) {
    QWidget* panel = pickerPanel(body_, QMargins(36, 8, 16, 8));
    panel->setObjectName(QStringLiteral("inlineColorPicker"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* none = new StrikethroughCircle(std::nullopt, panel);
    none->setSelected(!current);
    connect(none, &QAbstractButton::clicked, this, [chosen] { chosen(std::nullopt); });
    row->addWidget(none);
    for (QRgb rgb : categoryAutoColorPalette()) {
        const QColor color = QColor::fromRgba(rgb);
        auto* swatch = new CategoryColorCircle(color, 24, panel);
        swatch->setBorderless(true);
        // The current colour goes through storedCategoryColor() before the comparison, so it is
        // matched in that form and not as passed in. Without a current colour no swatch is marked,
        // and the struck-through circle is selected instead.
        swatch->setMarked(current && storedCategoryColor(*current) == color);
        connect(swatch, &QAbstractButton::clicked, this, [chosen, color] { chosen(color); });
        row->addWidget(swatch);
    }
    row->addStretch(1);
    return panel;
}

// Shows the palette's icons in two tile views, SVG icons first and Material ones below, with "no
// icon" above them. As with the colours, a click only reports the choice through `chosen`.
QWidget* CategoryManagementPopup::inlineIconPicker(const std::optional<CategoryIcon>& current, const QColor& color,
                                                   std::function<void(std::optional<CategoryIcon>)> chosen) {
    QWidget* panel = pickerPanel(body_, QMargins(56, 4, 16, 8));
    panel->setObjectName(QStringLiteral("inlineIconPicker"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new QLabel(appText("categoryViews.iconPicker.custom"_msg), panel));
    auto* none = new StrikethroughCircle(color, panel);
    none->setSelected(!current);
    connect(none, &QAbstractButton::clicked, this, [chosen] { chosen(std::nullopt); });
    column->addWidget(none);
    QList<CategoryIconTileModel::Tile> svgTiles;
    QList<CategoryIconTileModel::Tile> materialTiles;
    for (const CategoryIcon& icon : allCategoryIcons()) {
        (icon.asSvg() ? svgTiles : materialTiles).append({icon, QString()});
    }
    // The loop goes over pointers, so comparing addresses tells which list is at hand: the second
    // one gets its heading first, and each view gets its own object name.
    for (auto* tiles : {&svgTiles, &materialTiles}) {
        if (tiles == &materialTiles) column->addWidget(new QLabel(appText("categoryViews.material"_msg), panel));
        // Owned by the panel, as is the view, so both go when a rebuild drops the picker.
        auto* model = new CategoryIconTileModel(current, panel);
        model->setTint(color);
        model->setTiles(*tiles);
        QListView* view = categoryIconTileView(model, 6, panel);
        view->setObjectName(tiles == &svgTiles ? QStringLiteral("svgIcons") : QStringLiteral("materialIcons"));
        connect(view, &QListView::clicked, this, [chosen](const QModelIndex& index) {
            chosen(index.data(CategoryIconTileModel::iconRole).value<CategoryIcon>());
        });
        column->addWidget(view);
    }
    return panel;
}

// Builds one row, with its open picker underneath in the same widget, so row and picker are
// dropped together. `index` is the row's position in this rebuild.
QWidget* CategoryManagementPopup::buildCategoryItem(const Category& category, int index) {
    const HalyxThemeData& theme = controlThemeData(this);
    auto* item = new QWidget(body_);
    item->setObjectName(QStringLiteral("categoryRow"));
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);

    auto* handle = new QLabel(item);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setPixmap(
        halyxIconPixmap(QStringLiteral("drag-handle"), theme.colorScheme.onSurfaceVariant, 20, devicePixelRatioF()));
    handle->setCursor(Qt::OpenHandCursor);
    // eventFilter() reads this to learn which row is dragged. It stays right because a changed
    // order brings new rows with new indexes.
    handle->setProperty("rowIndex", index);
    handle->installEventFilter(this);
    row->addWidget(handle);

    // The handlers below capture this copy: `category` refers to a list local to rebuild(), which
    // is gone by the time a click arrives.
    const QString id = category.id;
    auto* color = new CategoryColorCircle(category.color, 24, item);
    color->setObjectName(QStringLiteral("colorCircle"));
    color->setToolTip(appText("categoryViews.popup.changeColor"_msg));
    color->setMarked(colorPickerCategoryId_ == id);
    connect(color, &QAbstractButton::clicked, this, [this, id] { toggleColorPicker(id); });
    row->addSpacing(4);
    row->addWidget(color);

    const QColor tint = category.color.value_or(theme.colorScheme.onSurface);
    auto* icon = new QToolButton(item);
    icon->setObjectName(QStringLiteral("iconIndicator"));
    styleIconIndicator(icon, category.icon, tint, iconPickerCategoryId_ == id);
    connect(icon, &QToolButton::clicked, this, [this, id] { toggleIconPicker(id); });
    row->addWidget(icon);

    const bool renaming = renamingCategoryId_ == id;
    if (renaming) {
        QToolButton* confirm = smallIconButton(QStringLiteral("check"), appText("categoryViews.confirm"_msg),
                                               theme.colorScheme.primary, item);
        confirm->setObjectName(QStringLiteral("confirmRename"));
        connect(confirm, &QToolButton::clicked, this, &CategoryManagementPopup::confirmRename);
        row->addWidget(confirm);
        auto* field = new QLineEdit(category.name, item);
        field->setObjectName(QStringLiteral("renameField"));
        // Lets eventFilter() catch Escape before the dialog sees it and closes.
        field->installEventFilter(this);
        connect(field, &QLineEdit::returnPressed, this, &CategoryManagementPopup::confirmRename);
        row->addWidget(field, 1);
        renameField_ = field;
    } else {
        QToolButton* rename =
            smallIconButton(QStringLiteral("edit"), appText("categoryViews.rename"_msg), theme.iconColor, item);
        rename->setObjectName(QStringLiteral("rename"));
        connect(rename, &QToolButton::clicked, this, [this, id] { startRename(id); });
        row->addWidget(rename);
        auto* name = new QLabel(item);
        name->setObjectName(QStringLiteral("categoryName"));
        name->setText(category.name);
        name->setMinimumWidth(0);
        // With its width hint ignored, a long name is cut off at the space available instead of
        // pushing the delete button out of the row.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
    }
    QToolButton* remove =
        smallIconButton(QStringLiteral("delete"), appText("categoryViews.delete"_msg), theme.iconColor, item);
    remove->setObjectName(QStringLiteral("delete"));
    connect(remove, &QToolButton::clicked, this, [this, id] { handleDelete(id); });
    row->addWidget(remove);
    column->addLayout(row);

    ProviderContainer* container = &container_;
    if (colorPickerCategoryId_ == id) {
        column->addWidget(unfoldIfJustOpened(
            QStringLiteral("color:") + id,
            inlineColorPicker(category.color, [this, container, id](std::optional<QColor> chosen) {
                // Cleared before the rebuild below, which would otherwise build the picker again.
                // A choice therefore closes the picker without folding it.
                colorPickerCategoryId_.reset();
                container->notifier(categoryManagerProvider).updateCategory(id, CategoryChanges::colorOrClear(chosen));
                rebuild();
            })));
    }
    if (iconPickerCategoryId_ == id) {
        column->addWidget(unfoldIfJustOpened(
            QStringLiteral("icon:") + id,
            inlineIconPicker(category.icon, tint, [this, container, id](std::optional<CategoryIcon> chosen) {
                iconPickerCategoryId_.reset();
                container->notifier(categoryManagerProvider).updateCategory(id, CategoryChanges::iconOrClear(chosen));
                rebuild();
            })));
    }
    return item;
}

// Brings the whole popup in line with the store and the popup's state. Safe to call repeatedly: it
// keeps no row from the previous run.
void CategoryManagementPopup::rebuild() {
    initNewCategoryColor();
    shownPickers_.clear();
    // Old rows may be running the very event that asked for this rebuild: let them go later.
    for (QWidget* row : std::as_const(rows_)) {
        // Deletion waits for the event loop, so hiding is what takes the old row out of the layout
        // now; otherwise old and new rows would show together.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    rowIds_.clear();
    clearLayout(newCatPickers_);
    const CategoryStore* store = container_.read(categoryManagerProvider).valueOrNull();
    // Without a value in the store the body is hidden and nothing is built; the header and the
    // Done button remain usable.
    body_->setVisible(store != nullptr);
    if (!store) return;

    const HalyxThemeData& theme = controlThemeData(this);
    const QList<Category> categories = container_.notifier(categoryManagerProvider).getAllCategories();
    // The category may have been deleted while its name was being edited. Dropping the id here
    // prevents a later confirmation from updating a category that no longer exists.
    if (renamingCategoryId_ && std::none_of(categories.begin(), categories.end(),
                                            [&](const Category& c) { return c.id == *renamingCategoryId_; }))
        renamingCategoryId_.reset();
    for (int i = 0; i < categories.size(); ++i) {
        QWidget* row = buildCategoryItem(categories[i], i);
        list_->addWidget(row);
        rows_.append(row);
        rowIds_.append(categories[i].id);
    }
    // The field was just created by buildCategoryItem() and has no focus yet, so typing could not
    // continue without this.
    if (renameField_ && renamingCategoryId_) {
        renameField_->setFocus();
    }

    newCatColorCircle_->setColor(newCatColor_);
    newCatColorCircle_->setMarked(newCatColorPickerOpen_);
    const QColor newTint = newCatColor_.value_or(theme.colorScheme.onSurface);
    styleIconIndicator(newCatIconIndicator_, newCatIcon_, newTint, newCatIconPickerOpen_);
    // The same test as in createInlineCategory(): the button takes the primary colour when a click
    // would create something, and stays muted for an empty name or one of spaces.
    const bool named = !newCatName_->text().trimmed().isEmpty();
    createButton_->setIcon(halyxIcon(QStringLiteral("add-circle"),
                                     named ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant, 24));
    if (newCatColorPickerOpen_) {
        newCatPickers_->addWidget(unfoldIfJustOpened(
            QStringLiteral("newColor"), inlineColorPicker(newCatColor_, [this](std::optional<QColor> color) {
                setNewCategoryColor(std::move(color));
            })));
    }
    if (newCatIconPickerOpen_) {
        newCatPickers_->addWidget(unfoldIfJustOpened(
            QStringLiteral("newIcon"), inlineIconPicker(newCatIcon_, newTint, [this](std::optional<CategoryIcon> icon) {
                setNewCategoryIcon(std::move(icon));
            })));
    }
}

// Registers the picker and animates it if a toggle has just opened it. Registration comes before
// the early return, so a picker shown without animation can still be folded later.
QWidget* CategoryManagementPopup::unfoldIfJustOpened(const QString& key, QWidget* picker) {
    shownPickers_.insert(key, picker);
    if (unfoldingPicker_ != key) return picker;
    // Used up here, so a rebuild caused by a store change does not replay the animation.
    unfoldingPicker_.clear();
    // Unfolds over 200 ms from nothing to its own height; later rebuilds show it at once.
    const int height = picker->sizeHint().height();
    picker->setMaximumHeight(0);
    auto* unfold = new QPropertyAnimation(picker, "maximumHeight", picker);
    unfold->setDuration(200);
    unfold->setEasingCurve(QEasingCurve::InOutCubic);
    unfold->setStartValue(0);
    unfold->setEndValue(height);
    // Lifts the limit once unfolded, so that the picker can still grow, for instance when a
    // narrower popup wraps its tiles into more rows.
    QObject::connect(unfold, &QPropertyAnimation::finished, picker,
                     [picker] { picker->setMaximumHeight(QWIDGETSIZE_MAX); });
    unfold->start(QAbstractAnimation::DeleteWhenStopped);
    return picker;
}

void CategoryManagementPopup::foldThenRebuild(const QString& key) {
    // The picker is closed already; its widget folds over 200 ms before the list drops it. A
    // rebuild in between (a store change) simply drops it sooner.
    const QPointer<QWidget> picker = shownPickers_.value(key);
    // Nothing on screen to fold, for example when a rebuild has already dropped the picker, so the
    // list is refreshed directly.
    if (!picker || !picker->isVisible()) return rebuild();
    // A child of the picker: if an earlier rebuild destroys the picker, the animation goes with
    // it.
    auto* fold = new QPropertyAnimation(picker, "maximumHeight", picker);
    fold->setDuration(200);
    fold->setEasingCurve(QEasingCurve::InOutCubic);
    fold->setStartValue(picker->height());
    fold->setEndValue(0);
    QObject::connect(fold, &QPropertyAnimation::finished, this, [this] { rebuild(); });
    fold->start(QAbstractAnimation::DeleteWhenStopped);
}

// Expects `y` in the coordinates of body_, the rows' parent. With two rows 40 high at 0 and 40, y
// = 15 gives gap 0, y = 25 gives gap 1 and y = 70 gives gap 2. An open picker is part of its row
// and moves that row's middle down.
int CategoryManagementPopup::dropIndexAt(int y) const {
    // The gap nearest the pointer: before the first row whose middle lies below it.
    for (int i = 0; i < rows_.size(); ++i) {
        const QWidget* row = rows_[i];
        if (y < row->y() + row->height() / 2) return i;
    }
    return int(rows_.size());
}

bool CategoryManagementPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == renameField_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape ends the rename only; the popup stays.
            event->accept();
            // One press arrives as ShortcutOverride first and KeyPress after it. Accepting the
            // first makes Qt deliver Escape as an ordinary key; ending the rename waits for the
            // second, since it removes the field that is to receive it.
            if (event->type() == QEvent::KeyPress) endRename();
            return true;
        }
        return false;
    }
    if (watched->objectName() == QLatin1String("dragHandle")) {
        auto* handle = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            dragFrom_ = handle->property("rowIndex").toInt();
            handle->setCursor(Qt::ClosedHandCursor);
            // The lifted row is drawn raised until it is let go.
            if (dragFrom_ >= 0 && dragFrom_ < rows_.size()) {
                auto* lift = new QGraphicsDropShadowEffect;
                lift->setBlurRadius(12);
                lift->setOffset(0, 4);
                lift->setColor(QColor(0, 0, 0, 110));
                // The row takes ownership of the effect; setting a null effect on release deletes
                // it.
                rows_[dragFrom_]->setGraphicsEffect(lift);
                // Puts the row above its siblings, so the next row does not cover the shadow.
                rows_[dragFrom_]->raise();
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && dragFrom_ >= 0) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The release goes to the handle that was pressed, wherever the pointer is by then, so
            // its position is converted through global coordinates to those dropIndexAt() expects.
            const int y = body_->mapFromGlobal(mouse->globalPosition().toPoint()).y();
            const int from = dragFrom_;
            dragFrom_ = -1;
            handle->setCursor(Qt::OpenHandCursor);
            // The list may have become shorter during the drag, so the index is checked again.
            if (from < rows_.size()) rows_[from]->setGraphicsEffect(nullptr);
            const int to = dropIndexAt(y);
            // The gaps just above and just below the row leave it where it is. For row 2 these are
            // gaps 2 and 3, so the store is not touched.
            if (to != from && to != from + 1) reorderCategories(from, to);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Opens the popup modal to the window of `context` and returns without waiting. With a null
// context it has no parent and falls back to 480 by 640. It destroys itself on closing, so the
// returned pointer is good only until then, while `container` must outlive it.
CategoryManagementPopup* showCategoryManagementPopup(QWidget* context, ProviderContainer& container) {
    auto* popup = new CategoryManagementPopup(container, context ? context->window() : nullptr);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->open();
    return popup;
}

#include "moc_category_management_popup.cpp"
