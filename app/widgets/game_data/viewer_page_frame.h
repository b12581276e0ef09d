#pragma once

// The layout the viewer pages (hull mods, weapons, ships) share: the toolbar (title with the
// total and shown counts, refresh, the search bar, "Compare Mode", the overflow menu) above a
// row of the filters section (the filter panel, or the collapsed filter button) and the grid
// section. The grid section is a vertical split of the areas "top", or "top" and "bottom" in
// compare mode; each area shows a grid the page builds, of the same rows.
//
// The frame owns no data: the page hands it builders and callbacks, and tells it what changed.
//
//     ViewerPageFrame::Options options;
//     options.container = &container;
//     options.title = appText(...);                       // "Hullmods"
//     options.onRefresh = [...] { ... };
//     options.search = {...};                             // SmartSearchBar's options
//     options.onToggleCompareMode = [...] { controller.toggleSplitPane(); };
//     options.overflowEntries = [...] { return entries; };  // asked by refreshOverflow()
//     options.buildGrid = [...](bool isTop) -> QWidget* { return new OxleGrid<Item>(...); };
//     options.onToggleFilters = [...] { controller.toggleShowFilters(); };
//     options.onClearAllFilters = [...] { controller.clearAllFilters(); };
//     options.buildFilterCards = [...] { return cards; }; // filterGroupCard<Item>(...) per group
//     auto* frame = new ViewerPageFrame(std::move(options), page);
//
//     // after every state the controller publishes:
//     frame->setCounts(all, shown);
//     frame->setLoading(loading);
//     frame->setCompareMode(splitPane);                    // builds the bottom grid, or drops it
//     frame->setFilters(showFilters, activeCount, anyActive, itemsChanged);
//
// The grids are the page's own widgets: it keeps them through `grids()` (top first) and gives
// them new rows itself.

#include "widgets/context_menu/context_menu.h"
#include "widgets/filter_engine/ui/smart_search_bar.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class CollapsedFilterButton;
class FilterCard;
class FiltersPanel;
class OverflowMenuButton;
class ProviderContainer;
class QHBoxLayout;
class QVBoxLayout;
class ViewerSplitPane;
class ViewerToolbar;

class ViewerPageFrame final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        ProviderContainer* container = nullptr;
        // The page's noun, counted in the heading ("Hullmods").
        QString title;
        std::function<void()> onRefresh;
        SmartSearchBar::Options search;
        // The page flips its switch and then calls setCompareMode with the new value.
        std::function<void()> onToggleCompareMode;
        // The overflow menu's entries (OverflowMenuItem / OverflowMenuCheckItem::toEntry), asked
        // at once and again by refreshOverflow; none: no overflow menu.
        std::function<ContextMenuEntries()> overflowEntries;
        // One grid for an area; true for "top". The frame owns what it returns.
        std::function<QWidget*(bool isTop)> buildGrid;
        std::function<void()> onToggleFilters;
        std::function<void()> onClearAllFilters;
        // The filter panel's cards, in the controller's order; asked whenever the panel is built.
        std::function<QList<FilterCard*>()> buildFilterCards;
        // The panel's advanced mode and its switch; without them the panel has no such switch.
        std::function<bool()> advancedMode;
        std::function<void(bool)> onAdvancedModeChanged;
        // Prefix of the object names of the parts ("hullmods": "hullmodsToolbar", ...).
        QString name;
        // The page's own toolbar controls: before the search bar, and after it (after the
        // overflow menu, which a page without overflow entries does not have).
        QList<QWidget*> leadingActions;
        QList<QWidget*> trailingActions;
    };

    // The split areas of the grid section.
    static QStringList areasFor(bool compareMode);

    explicit ViewerPageFrame(Options options, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ViewerPageFrame)

    void setCounts(int totalCount, int shownCount);
    void setLoading(bool loading);
    // Shows the areas of `compareMode`; the top grid stays, a bottom grid is built or dropped.
    void setCompareMode(bool compareMode);
    // The panel (shown) or the collapsed button with the count. The panel's cards are built
    // again when it is first shown and when `itemsChanged` (their values and counts follow the
    // items); otherwise only the counts change.
    void setFilters(bool shown, int activeCount, bool anyActive, bool itemsChanged = false);
    void refreshOverflow();

    // What a page's controller published, all at once: the counts, the loading flag, compare
    // mode, the filters section, the search bar's query (unless the bar holds it already) and
    // the overflow menu's check marks.
    struct PageState {
        int totalCount = 0;
        int shownCount = 0;
        bool loading = false;
        bool compareMode = false;
        bool filtersShown = false;
        int activeFilterCount = 0;
        bool anyFilterActive = false;
        bool itemsChanged = false;
        QString query;
    };
    void setPageState(const PageState& shown);

    ViewerToolbar* toolbar() const { return toolbar_; }
    SmartSearchBar* searchBar() const { return search_; }
    // Null without overflow entries.
    OverflowMenuButton* overflowButton() const { return overflow_; }
    ViewerSplitPane* splitPane() const { return split_; }
    bool compareMode() const { return compareMode_; }
    // The grids of the areas, top first.
    QList<QWidget*> grids() const;
    QWidget* topGrid() const { return top_; }
    // Null while hidden.
    FiltersPanel* filtersPanel() const;
    // Null while the panel is shown.
    CollapsedFilterButton* collapsedFilterButton() const;

private:
    void rebuildSplit();
    void clearFiltersSection();

    Options options_;
    ViewerToolbar* toolbar_ = nullptr;
    SmartSearchBar* search_ = nullptr;
    OverflowMenuButton* overflow_ = nullptr;
    QVBoxLayout* filtersColumn_ = nullptr;
    QPointer<FiltersPanel> panel_;
    QPointer<CollapsedFilterButton> collapsed_;
    std::optional<bool> filtersShown_;
    QVBoxLayout* gridColumn_ = nullptr;
    ViewerSplitPane* split_ = nullptr;
    QWidget* top_ = nullptr;
    QWidget* bottom_ = nullptr;
    bool compareMode_ = false;
};

// Runs `attach` when the pointer first enters `target`, then leaves it alone: a row's hover
// cards cost nothing until someone points at it.
void attachOnFirstEnter(QWidget* target, std::function<void()> attach);

// Runs `onClick` on the next turn after a left click released inside the grid's own `row`:
// wrapping the row in a widget of the page's own would reparent it, and a reparent walks the
// whole window's focus chain.
void onViewerRowClick(QWidget* row, std::function<void()> onClick);
