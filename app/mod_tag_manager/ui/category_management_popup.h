#pragma once

// "Manage Categories": every category in its order, dragged into another order, recoloured,
// given an icon, renamed in place, deleted, and new ones created from the row at the end. The
// popup keeps no category data: it reads the store on each rebuild and changes everything
// through CategoryManagerNotifier. Its own state is the rename, the one open picker and the
// settings of the next new category.

#include "mod_tag_manager/category.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include <optional>

class CategoryColorCircle;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

class CategoryManagementPopup final : public QDialog {
    Q_OBJECT

public:
    explicit CategoryManagementPopup(ProviderContainer& container, QWidget* parent = nullptr);

    // Moves the category at `oldIndex` to `newIndex`, which counts positions before the removal.
    void reorderCategories(int oldIndex, int newIndex);
    void startRename(const QString& categoryId);
    // Saves a non-blank, trimmed name; the rename ends either way.
    void confirmRename();
    void endRename();
    // Opens one picker and closes every other; tapping an open one closes it.
    void toggleColorPicker(const QString& categoryId);
    void toggleIconPicker(const QString& categoryId);
    void toggleNewColorPicker();
    void toggleNewIconPicker();
    // Deletes at once when no mod carries the category, else asks first (the question is returned).
    QDialog* handleDelete(const QString& categoryId);
    void createInlineCategory();

    const std::optional<QString>& renamingCategoryId() const { return renamingCategoryId_; }
    const std::optional<QString>& colorPickerCategoryId() const { return colorPickerCategoryId_; }
    const std::optional<QString>& iconPickerCategoryId() const { return iconPickerCategoryId_; }
    bool isNewColorPickerOpen() const { return newCatColorPickerOpen_; }
    bool isNewIconPickerOpen() const { return newCatIconPickerOpen_; }
    // How many pickers are open (never more than one).
    int openPickers() const;
    const std::optional<QColor>& newCategoryColor() const { return newCatColor_; }
    const std::optional<CategoryIcon>& newCategoryIcon() const { return newCatIcon_; }
    QLineEdit* newCategoryNameField() const { return newCatName_; }
    QLineEdit* renameField() const;
    // The row of a category, for pointing at it.
    QWidget* rowOf(const QString& categoryId) const;
    void setNewCategoryColor(std::optional<QColor> color);
    void setNewCategoryIcon(std::optional<CategoryIcon> icon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void collapseAllPickers();
    void initNewCategoryColor();
    QWidget* buildCategoryItem(const Category& category, int index);
    QWidget* inlineColorPicker(const std::optional<QColor>& current, std::function<void(std::optional<QColor>)> chosen);
    QWidget* inlineIconPicker(const std::optional<CategoryIcon>& current, const QColor& color,
                              std::function<void(std::optional<CategoryIcon>)> chosen);
    int countModsUsingCategory(const QString& categoryId) const;
    // The picker, unfolding when it is the one just opened.
    QWidget* unfoldIfJustOpened(const QString& key, QWidget* picker);
    void foldThenRebuild(const QString& key);
    int dropIndexAt(int y) const;

    ProviderContainer& container_;
    std::optional<QString> renamingCategoryId_;
    std::optional<QString> colorPickerCategoryId_;
    std::optional<QString> iconPickerCategoryId_;
    std::optional<QColor> newCatColor_;
    std::optional<CategoryIcon> newCatIcon_;
    bool newCatColorPickerOpen_ = false;
    bool newCatIconPickerOpen_ = false;
    bool newCatColorInitialised_ = false;

    QWidget* body_;
    QVBoxLayout* list_;
    QList<QWidget*> rows_;
    QList<QString> rowIds_;
    QPointer<QLineEdit> renameField_;
    CategoryColorCircle* newCatColorCircle_;
    QToolButton* newCatIconIndicator_;
    QLineEdit* newCatName_;
    QToolButton* createButton_;
    QVBoxLayout* newCatPickers_;
    // The row being dragged by its handle.
    int dragFrom_ = -1;
    // The picker opened last, which unfolds when the list is next built.
    QString unfoldingPicker_;
    // The pickers of the last build, by key ("color:<id>", "icon:<id>", "newColor", "newIcon").
    QHash<QString, QPointer<QWidget>> shownPickers_;
};

// Opens the popup over the window of `context` and returns it at once.
CategoryManagementPopup* showCategoryManagementPopup(QWidget* context, ProviderContainer& container);
