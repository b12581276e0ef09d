#pragma once

// The mod catalog page: a bar with the title, the sort, its direction, the search and more
// options; the count line; the filter column or its collapsed button; the grid of cards. All
// searching, filtering and sorting is CatalogPageController's; this is the screen.

#include "catalog/data/catalog_page_controller.h"
#include "widgets/mod_controls/ui/download_candidate_actions.h"

#include <QPointer>
#include <QWidget>

class CatalogCardGrid;
class SideRail;
class CollapsedFilterButton;
class FiltersPanel;
class OverflowMenuButton;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
template <class T>
class HalyxDropdownMenu;

class CatalogPage final : public QWidget {
    Q_OBJECT

public:
    explicit CatalogPage(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CatalogPage)

    QLabel* countLine() const { return count_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* sortDirectionButton() const { return direction_; }
    HalyxDropdownMenu<CatalogSortKey>* sortChoice() const { return sort_; }
    CatalogCardGrid* grid() const { return grid_; }
    FiltersPanel* filtersPanel() const;
    CollapsedFilterButton* collapsedFilterButton() const;
    OverflowMenuButton* moreOptions() const { return more_; }
    QWidget* errorView() const { return error_; }
    QPushButton* errorDataSourcesButton() const { return errorSources_; }
    SideRail* sideRail() const { return rail_; }
    double panelWidth() const { return panelWidth_; }
    // What cards and dialogs call to show an address: here always the system's browser, which
    // is the only one there is on Linux.
    void openUrl(const QString& address);
    bool builtInBrowserAvailable() const { return false; }

private:
    void showState(const CatalogPageState& state);
    QWidget* buildBrowserArea(QWidget* parent);
    void setPanel(std::optional<QString> active, double width);
    void showFilterColumn(const CatalogPageState& state);
    void refreshMoreOptions();
    void showCatalogError(const QString& message);
    QWidget* buildCard(const CatalogMod& mod, QWidget* parent);
    bool bindCard(QWidget* card, const CatalogMod& mod);
    CatalogOpenUrl cardOpenUrl(const QString& name);
    std::optional<VersionCheckComparison> cardUpdateCheck(const CatalogMod& mod);

    ProviderContainer& container_;
    QLabel* count_ = nullptr;
    HalyxDropdownMenu<CatalogSortKey>* sort_ = nullptr;
    QToolButton* direction_ = nullptr;
    QLineEdit* search_ = nullptr;
    OverflowMenuButton* more_ = nullptr;
    QWidget* filterColumn_ = nullptr;
    QPointer<FiltersPanel> filters_;
    QPointer<CollapsedFilterButton> collapsed_;
    QStackedWidget* content_ = nullptr;
    CatalogCardGrid* grid_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* errorSources_ = nullptr;
    std::optional<CatalogPageState> shown_;
    std::optional<bool> filtersShownFor_;
    QString lastClickedModName_;
    SideRail* rail_ = nullptr;
    std::optional<QString> activePanelId_;
    double panelWidth_ = 500;
};

QWidget* createCatalogPage(ProviderContainer& container, QWidget* parent = nullptr);
