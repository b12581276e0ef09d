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
//     // The container, refresh, search bar, compare mode and the filters' hide and clear all,
//     // tied to the page's controller:
//     wireViewerPageController(options, container, controllerProvider, sourcesProvider,
//                              &Settings::hullmodsSearchHistory, frame_);
//     options.title = appText(...);                       // "Hullmods"
//     options.overflowEntries = [...] { return entries; };  // asked by refreshOverflow()
//     options.buildGrid = [...](bool isTop) -> QWidget* { return new OxleGrid<Item>(...); };
//     options.buildFilterCards = [...] { return cards; }; // filterGroupCard<Item>(...) per group
//     frame_ = new ViewerPageFrame(std::move(options), page);
//
//     // after every state the controller publishes:
//     frame_->setPageState(viewerPageStateOf(state, controller, state.allItems,
//                                            state.filteredItems, itemsChanged));
//
// The grids are the page's own widgets: it keeps them through `grids()` (top first) and gives
// them new rows itself.

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/shell/navigation.h"
#include "utils/state/provider_container.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"
#include "widgets/filter_engine/ui/smart_search_bar.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CollapsedFilterButton;
class FilterCard;
class FiltersPanel;
class OverflowMenuButton;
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

// The frame's state for what a page's controller published: `all` its items and `shown` those
// its grids show, the rest from the page state and the controller's filters.
template <class State, class Controller, class T>
ViewerPageFrame::PageState viewerPageStateOf(const State& state, const Controller& controller, const QList<T>& all,
                                             const QList<T>& shown, bool itemsChanged) {
    return {.totalCount = int(all.size()),
            .shownCount = int(shown.size()),
            .loading = state.isLoading,
            .compareMode = state.persisted.splitPane,
            .filtersShown = state.persisted.showFilters,
            .activeFilterCount = controller.activeFilterCount(),
            .anyFilterActive = anyFilterGroupActive(controller.filterGroups()),
            .itemsChanged = itemsChanged,
            .query = state.currentSearchQuery};
}

// What every viewer page wires the same way to its controller, the notifier of
// `controllerProvider`: the search bar (the controller's fields, the history in the settings
// field `history`, the query typed and submitted), compare mode (switched, then shown by
// `frame`, where the page keeps the frame once built), the filters section's hide and clear
// all, and the refresh that parses `sources` again in full. The page's own parts (its name and
// title, grids, overflow menu and filter cards) it sets itself.
template <class ControllerProvider, class SourcesProvider>
void wireViewerPageController(ViewerPageFrame::Options& options, ProviderContainer& container,
                              const ControllerProvider& controllerProvider, const SourcesProvider& sources,
                              QStringList Settings::*history, ViewerPageFrame* const& frame) {
    ProviderContainer* state = &container;
    const ControllerProvider* provider = &controllerProvider;
    const SourcesProvider* parsed = &sources;
    ViewerPageFrame* const* built = &frame;
    const auto controller = [state, provider]() -> auto& { return state->notifier(*provider); };
    options.container = state;
    options.onRefresh = [state, parsed] {
        state->notifier(*parsed).requestFullParse();
        state->invalidate(*parsed);
    };
    options.search.fields = [controller] { return controller().searchFieldsMeta(); };
    options.search.history = [state, history] { return state->read(appSettings).*history; };
    options.search.onChanged = [controller](const QString& text) { controller().updateSearchQuery(text); };
    options.search.onSubmitted = [controller] { controller().submitSearchQuery(); };
    options.search.query = container.read(controllerProvider).currentSearchQuery;
    options.onToggleCompareMode = [controller, state, provider, built] {
        controller().toggleSplitPane();
        (*built)->setCompareMode(state->read(*provider).persisted.splitPane);
    };
    options.onToggleFilters = [controller] { controller().toggleShowFilters(); };
    options.onClearAllFilters = [controller] { controller().clearAllFilters(); };
}

// Runs `onShown` each time `page` is shown, before the page's own showEvent.
void onViewerPageShown(QWidget* page, std::function<void()> onShown);

// Takes the viewer filter requests (takeViewerFilterRequest) aimed at `viewer` for `page`: while
// it is shown, a request's mod becomes the only "mod" chip of the controller of
// `controllerProvider`, a turn after the request is made or the page is shown.
template <class ControllerProvider>
void followViewerFilterRequests(QWidget* page, ProviderContainer& container,
                                const ControllerProvider& controllerProvider, HalyxTools viewer) {
    ProviderContainer* state = &container;
    const ControllerProvider* provider = &controllerProvider;
    const std::function<void()> take = [page, state, provider, viewer] {
        if (!page->isVisible()) return;
        if (const std::optional<QString> mod = takeViewerFilterRequest(*state, viewer)) {
            state->notifier(*provider).setChipSelections(ChipSelections{{*mod, true}});
        }
    };
    container.listen(AppState::viewerFilterRequest, page, [page, take](const auto&) {
        if (page->isVisible()) QTimer::singleShot(0, page, take);
    });
    onViewerPageShown(page, [page, take] { QTimer::singleShot(0, page, take); });
}

// Calls `show` with what the controller of `controllerProvider` publishes and what the settings
// hold in `gridState`: at once while `page` is shown, else once it is shown again, so a page
// behind another does no work. Returns the call a change makes, for what else the page follows.
template <class ControllerProvider, class GridStateProvider>
std::function<void()> followViewerPageState(QWidget* page, ProviderContainer& container,
                                            const ControllerProvider& controllerProvider,
                                            const GridStateProvider& gridState, std::function<void()> show) {
    const auto missed = std::make_shared<bool>(false);
    const std::function<void()> changed = [page, missed, show] {
        if (!page->isVisible()) {
            *missed = true;
            return;
        }
        *missed = false;
        show();
    };
    container.listen(controllerProvider, page, [changed](const auto&) { changed(); });
    container.listen(gridState, page, [changed](const auto&) { changed(); });
    onViewerPageShown(page, [missed, show] {
        if (!*missed) return;
        *missed = false;
        show();
    });
    return changed;
}

// Runs `attach` when the pointer first enters `target`, then leaves it alone: a row's hover
// cards cost nothing until someone points at it.
void attachOnFirstEnter(QWidget* target, std::function<void()> attach);

// Runs `onClick` on the next turn after a left click released inside the grid's own `row`:
// wrapping the row in a widget of the page's own would reparent it, and a reparent walks the
// whole window's focus chain.
void onViewerRowClick(QWidget* row, std::function<void()> onClick);
