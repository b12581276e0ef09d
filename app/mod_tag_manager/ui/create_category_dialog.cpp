/*
 * Builds the form for a new category, keeps the chosen colour and icon in color_ and icon_, and
 * hands both to the category manager together with the trimmed name. Every change goes through
 * setColor or setIcon, whether it comes from a picker, a clear button or the constructor, so the
 * value, its preview and its clear button stay in step. A dialog from showCreateCategoryDialog and
 * the colour picker both open without blocking and delete themselves on closing, so the pointers
 * returned for them hold only until then.
 */
#include "mod_tag_manager/ui/create_category_dialog.h"
#include "widgets/controls/scaled_font.h"

#include "l10n/app_localizations.h"
#include "mod_tag_manager/category_auto_color.h"
#include "mod_tag_manager/category_manager.h"
#include "mod_tag_manager/ui/category_icon_picker.h"
#include "widgets/category_icon_widget.h"
#include "mod_tag_manager/ui/category_swatches.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The container is kept by reference and must outlive the dialog; the mod and the callback are
// owned here.
CreateCategoryDialog::CreateCategoryDialog(ProviderContainer& container, Mod mod, Created created, QWidget* parent)
    : QDialog(parent), container_(container), mod_(std::move(mod)), created_(std::move(created)) {
    setObjectName(QStringLiteral("createCategoryDialog"));
    setWindowTitle(appText("categoryViews.create.title"_msg));
    // The store may have no value at this moment; color_ then stays empty and the form opens
    // without a suggestion.
    if (const CategoryStore* store = container_.read(categoryManagerProvider).valueOrNull()) {
        color_ = pickAutoColor(store->categories);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    auto* title = new QLabel(windowTitle(), this);
    title->setFont(scaledFont(title->font(), 1.3));
    layout->addWidget(title);

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(appText("categoryViews.categoryName"_msg));
    layout->addWidget(name_);

    auto* colorRow = new QHBoxLayout();
    colorRow->addWidget(new QLabel(appText("categoryViews.create.color"_msg), this));
    colorCircle_ = new CategoryColorCircle(std::nullopt, 24, this);
    colorRow->addWidget(colorCircle_);
    clearColor_ = new QPushButton(appText("categoryViews.create.clear"_msg), this);
    clearColor_->setFlat(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the name field
    // would also press this one and drop the colour.
    clearColor_->setAutoDefault(false);
    colorRow->addWidget(clearColor_);
    colorRow->addStretch(1);
    layout->addLayout(colorRow);

    auto* iconRow = new QHBoxLayout();
    iconRow->addWidget(new QLabel(appText("categoryViews.create.icon"_msg), this));
    iconBox_ = new QToolButton(this);
    iconBox_->setFixedSize(32, 32);
    iconBox_->setIconSize(QSize(20, 20));
    iconRow->addWidget(iconBox_);
    clearIcon_ = new QPushButton(appText("categoryViews.create.clear"_msg), this);
    clearIcon_->setFlat(true);
    clearIcon_->setAutoDefault(false);
    iconRow->addWidget(clearIcon_);
    iconRow->addStretch(1);
    layout->addLayout(iconRow);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(appText("dialogs.cancel"_msg), QDialogButtonBox::RejectRole);
    // ActionRole closes nothing by itself, which leaves it to create() to keep the dialog open on
    // a blank name.
    QPushButton* createButton =
        buttons->addButton(appText("categoryViews.create.create"_msg), QDialogButtonBox::ActionRole);
    // Enter in the name field creates through the field's own signal; a default button would
    // create a second time.
    for (QAbstractButton* button : buttons->buttons()) static_cast<QPushButton*>(button)->setAutoDefault(false);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(createButton, &QPushButton::clicked, this, &CreateCategoryDialog::create);
    connect(name_, &QLineEdit::returnPressed, this, &CreateCategoryDialog::create);
    connect(colorCircle_, &QAbstractButton::clicked, this, &CreateCategoryDialog::showColorPicker);
    connect(clearColor_, &QPushButton::clicked, this, [this] { setColor(std::nullopt); });
    connect(iconBox_, &QToolButton::clicked, this, &CreateCategoryDialog::showIconPicker);
    connect(clearIcon_, &QPushButton::clicked, this, [this] { setIcon(std::nullopt); });

    // Brings the previews and clear buttons in line with the initial values; both setters touch
    // widgets, so this has to follow their construction.
    setColor(color_);
    setIcon(icon_);
    name_->setFocus();
}

void CreateCategoryDialog::setColor(std::optional<QColor> color) {
    color_ = std::move(color);
    // The grey is for display only: color_ stays empty, and create() passes on that emptiness, not
    // the grey.
    colorCircle_->setColor(color_.value_or(QColor(0xFF9E9E9E)));
    clearColor_->setVisible(color_.has_value());
}

void CreateCategoryDialog::setIcon(std::optional<CategoryIcon> icon) {
    icon_ = std::move(icon);
    const HalyxThemeData& theme = controlThemeData(this);
    // The pixmap is rendered for the theme and pixel ratio of this moment; without an icon the
    // button shows a plus in the outline colour.
    iconBox_->setIcon(
        icon_ ? QIcon(categoryIconPixmap(*icon_, theme.colorScheme.onSurface, 20, devicePixelRatioF(), this))
              : halyxIcon(QStringLiteral("add"), theme.colorScheme.outline, 20));
    clearIcon_->setVisible(icon_.has_value());
}

void CreateCategoryDialog::create() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) return;
    // Without a colour the manager gives the automatic one: a category is never colourless here.
    const Category category = container_.notifier(categoryManagerProvider).createCategory(name, color_, icon_);
    // The callback is moved out before it runs, so it can be called once at most. The explicit
    // null is needed because a moved-from std::function is left in an unspecified state.
    Created created = std::move(created_);
    created_ = nullptr;
    if (created) created(category);
    accept();
}

QDialog* CreateCategoryDialog::showColorPicker() {
    auto* picker = new QDialog(this);
    picker->setObjectName(QStringLiteral("categoryColorPicker"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowTitle(appText("categoryViews.create.pickColor"_msg));
    auto* layout = new QVBoxLayout(picker);
    layout->addWidget(new QLabel(picker->windowTitle(), picker));
    auto* grid = new QGridLayout();
    grid->setSpacing(8);
    const QList<QRgb>& palette = categoryAutoColorPalette();
    for (int i = 0; i < palette.size(); ++i) {
        const QColor color = QColor::fromRgba(palette[i]);
        auto* swatch = new CategoryColorCircle(color, 32, picker);
        swatch->setBorderless(true);
        // The current colour is compared in the form storedCategoryColor gives it, so one that
        // matches a swatch only after that conversion is still marked.
        swatch->setMarked(color_ && storedCategoryColor(*color_) == color);
        // With the picker as context the connection ends with it; the colour is captured by value
        // because the loop variable is gone by the time of the click.
        connect(swatch, &QAbstractButton::clicked, picker, [this, picker, color] {
            setColor(color);
            picker->accept();
        });
        // Six swatches to a row: index 8 lands in row 1, column 2.
        grid->addWidget(swatch, i / 6, i % 6);
    }
    layout->addLayout(grid);
    picker->open();
    return picker;
}

void CreateCategoryDialog::showIconPicker() {
    showCategoryIconPicker(this, icon_, mod_, [this](std::optional<CategoryIcon> icon) { setIcon(std::move(icon)); });
}

CreateCategoryDialog* showCreateCategoryDialog(QWidget* context, const Mod& mod, CreateCategoryDialog::Created created,
                                               ProviderContainer& container) {
    // Without a context the dialog has no parent and stands as a window of its own.
    auto* dialog = new CreateCategoryDialog(container, mod, std::move(created), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

#include "moc_create_category_dialog.cpp"
