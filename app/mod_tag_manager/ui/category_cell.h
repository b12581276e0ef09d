#pragma once

// The mods grid's category cell: the mod's primary category (" +n" for the others), renamed in
// place by a double click, with the category menu on a right click or a long press; the batch
// menu when the row is one of several checked ones.

#include "mod_tag_manager/ui/category_menus.h"
#include "widgets/tooltip/tooltip_stand_in.h"

#include <QSet>
#include <QWidget>

class ContextMenuRegion;
class QLineEdit;

class CategoryCell final : public QWidget {
    Q_OBJECT

public:
    // `selectedModIds`: the checked mods the grid shows, a copy taken when the row was built.
    CategoryCell(CategoryMenuContext context, QString modId, QSet<QString> selectedModIds = {}, QWidget* parent = nullptr);

    // The menu a right click opens now.
    ContextMenu buildMenu() const;
    void startRename();
    // Saves a non-blank, trimmed name for the primary category; the rename ends either way.
    void submitRename();
    void cancelRename();

    QString labelText() const;
    QString tooltipText() const;
    // Where the category's name is drawn.
    QRect labelRect() const;

    QSize sizeHint() const override;
    bool isRenaming() const { return renaming_; }
    // Null until a rename first starts.
    QLineEdit* renameField() const { return renameField_; }
    ContextMenuRegion* menuRegion() const { return region_; }

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showText(const QString& text, const QString& tooltip);

    CategoryMenuContext context_;
    QString modId_;
    QSet<QString> selectedModIds_;
    bool renaming_ = false;
    // The name is drawn by the cell, not by a label: a grid builds one cell per row. Its tooltip
    // (the other categories) rides on a stand-in over the name while the pointer is there.
    QString text_;
    QString tooltip_;
    TooltipStandIn standIn_;
    // Made when a rename first starts.
    QLineEdit* renameField_ = nullptr;
    ContextMenuRegion* region_;
};
