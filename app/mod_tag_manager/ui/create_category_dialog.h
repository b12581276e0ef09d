#pragma once

// "Add Category": a name, a colour (the automatic one suggested) and an icon for a new category
// of the player's. Nothing is stored until "Create".

#include "mod_tag_manager/category.h"
#include "models/mod.h"

#include <QDialog>

#include <functional>
#include <optional>

class CategoryColorCircle;
class ProviderContainer;
class QLineEdit;
class QPushButton;
class QToolButton;

class CreateCategoryDialog final : public QDialog {
    Q_OBJECT

public:
    using Created = std::function<void(const Category&)>;

    CreateCategoryDialog(ProviderContainer& container, Mod mod, Created created, QWidget* parent = nullptr);

    // Trims the name; a blank one does nothing and the dialog stays.
    void create();
    // The palette's colours in a dialog of their own; a tap sets the colour and closes it.
    QDialog* showColorPicker();
    void showIconPicker();
    void setColor(std::optional<QColor> color);
    void setIcon(std::optional<CategoryIcon> icon);

    QLineEdit* nameField() const { return name_; }
    const std::optional<QColor>& color() const { return color_; }
    const std::optional<CategoryIcon>& icon() const { return icon_; }

private:
    ProviderContainer& container_;
    Mod mod_;
    Created created_;
    std::optional<QColor> color_;
    std::optional<CategoryIcon> icon_;
    QLineEdit* name_;
    CategoryColorCircle* colorCircle_;
    QPushButton* clearColor_;
    QToolButton* iconBox_;
    QPushButton* clearIcon_;
};

// Opens the dialog over the window of `context` and returns it at once; `created` runs once
// with the new category, never on a cancel.
CreateCategoryDialog* showCreateCategoryDialog(QWidget* context, const Mod& mod, CreateCategoryDialog::Created created,
                                               ProviderContainer& container);
