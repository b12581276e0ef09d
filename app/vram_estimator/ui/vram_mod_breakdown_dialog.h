#pragma once

// One scanned mod image by image: how it was scanned, its totals with and without the
// GraphicsLib maps, its referenced and unreferenced images with a search, and for every image
// why it counts or not. Follows the estimator's state, so a rescan from its header refreshes it.

#include "vram_estimator/vram_page_model.h"

#include <QDialog>

class ProviderContainer;
class QLabel;
class QTabWidget;
class QStackedWidget;
class QTableView;
class ViewerSearchBox;
class VramRescanButton;
class QVBoxLayout;

class VramModBreakdownDialog final : public QDialog {
public:
    VramModBreakdownDialog(ProviderContainer& container, VramModPtr mod, QWidget* parent = nullptr);

    // Opens the dialog modally over `context`'s window.
    static VramModBreakdownDialog* show(ProviderContainer& container, QWidget* context, VramModPtr mod);

    QTabWidget* tabs() const { return tabs_; }
    ViewerSearchBox* searchBox() const { return search_; }
    QTableView* table(int tab) const;
    // The tab's message instead of its table ("No unreferenced images."), empty while the table shows.
    QString emptyMessage(int tab) const;
    VramModPtr liveMod() const { return live_; }
    void setFilterText(const QString& text);

private:
    void refresh();
    void rebuildHeader();
    void applyFilter();

    ProviderContainer& container_;
    VramModPtr given_;
    VramModPtr live_;
    QString filter_;
    QLabel* title_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* totals_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    ViewerSearchBox* search_ = nullptr;
    QList<QTableView*> tables_;
    QList<QStackedWidget*> pages_;
};
