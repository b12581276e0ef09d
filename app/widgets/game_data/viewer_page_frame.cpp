/*
 * Lays out a page as a toolbar above a filters column and a grid column, and applies the state the
 * page hands in, through setPageState or the single setters. Larger changes replace parts instead
 * of editing them: a flip of compare mode puts the kept grids into a new split pane, and the
 * filters column is emptied and refilled when its form changes or its items do. The builders and
 * callbacks stay in the options, to be called at those moments. Small event filters, each a child
 * of the widget it watches, report row clicks and page shows.
 */
#include "widgets/game_data/viewer_page_frame.h"

#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/filter_engine/ui/filters_panel.h"
#include "widgets/layout/viewer_split_pane.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/tooltip/attach_on_first_enter.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A child of the row, so it is deleted with the row and the bare new in onViewerRowClick needs no
// other owner.
class ViewerRowClicks final : public QObject {
public:
    ViewerRowClicks(QWidget* row, std::function<void()> onClick)
        : QObject(row), row_(row), onClick_(std::move(onClick)) {
        row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // Dragging off the row before letting go cancels the click: in a row 200 by 24, a release
        // at (50, 30) does nothing.
        if (event->type() == QEvent::MouseButtonRelease && row_->rect().contains(mouse->position().toPoint()) &&
            onClick_) {
            // Waits a turn so that the callback may delete the row without doing so in the middle
            // of its event. The timer is tied to this filter: if the row goes first, the call is
            // dropped.
            QTimer::singleShot(0, this, onClick_);
        }
        // Taken, so that the release comes back to this row.
        return true;
    }

private:
    QWidget* row_;
    std::function<void()> onClick_;
};

class ShownWatch final : public QObject {
public:
    ShownWatch(QWidget* page, std::function<void()> onShown) : QObject(page), onShown_(std::move(onShown)) {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) onShown_();
        // The event is only observed; returning true would keep it from the page.
        return false;
    }

private:
    std::function<void()> onShown_;
};

}  // namespace

void onViewerPageShown(QWidget* page, std::function<void()> onShown) { new ShownWatch(page, std::move(onShown)); }

void attachOnFirstEnter(QWidget* target, std::function<void()> attach) {
    new AttachOnFirstEnter(target, std::move(attach));
}

void onViewerRowClick(QWidget* row, std::function<void()> onClick) { new ViewerRowClicks(row, std::move(onClick)); }

QStringList ViewerPageFrame::areasFor(bool compareMode) {
    return compareMode ? QStringList{QStringLiteral("top"), QStringLiteral("bottom")}
                       : QStringList{QStringLiteral("top")};
}

// The parameter is moved from before the body runs, so the body must read options_ throughout.
ViewerPageFrame::ViewerPageFrame(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    search_ = new SmartSearchBar(options_.search, options_.container);
    search_->setObjectName(options_.name + QStringLiteral("SearchBar"));
    search_->setMaximumHeight(30);

    // Without an entries callback the button stays null, which the toolbar setup and
    // refreshOverflow both test.
    if (options_.overflowEntries) {
        overflow_ = new OverflowMenuButton(options_.overflowEntries(), options_.container);
        overflow_->setObjectName(options_.name + QStringLiteral("OverflowButton"));
    }

    ViewerToolbar::Options bar;
    bar.title = options_.title;
    bar.onRefresh = options_.onRefresh;
    bar.onToggleCompareMode = options_.onToggleCompareMode;
    bar.searchBox = search_;
    bar.leadingActions = options_.leadingActions;
    if (overflow_) bar.trailingActions.append(overflow_);
    bar.trailingActions.append(options_.trailingActions);
    bar.container = options_.container;
    toolbar_ = new ViewerToolbar(bar);
    toolbar_->setObjectName(options_.name + QStringLiteral("Toolbar"));
    column->addWidget(toolbar_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 0, 4, 4);
    body->setSpacing(8);
    filtersColumn_ = new QVBoxLayout;
    filtersColumn_->setContentsMargins(0, 0, 0, 0);
    body->addLayout(filtersColumn_);
    gridColumn_ = new QVBoxLayout;
    gridColumn_->setContentsMargins(0, 0, 0, 0);
    body->addLayout(gridColumn_, 1);
    column->addLayout(body, 1);

    // Built once and kept through every change of compare mode. A blank widget stands in when
    // there is no builder, because rebuildSplit uses the top grid without a null test.
    top_ = options_.buildGrid ? options_.buildGrid(true) : new QWidget;
    rebuildSplit();
}

void ViewerPageFrame::setCounts(int totalCount, int shownCount) { toolbar_->setCounts(totalCount, shownCount); }

void ViewerPageFrame::setLoading(bool loading) {
    if (toolbar_->isLoading() != loading) toolbar_->setLoading(loading);
}

void ViewerPageFrame::setCompareMode(bool compareMode) {
    // Comes before the early return, so the toolbar's switch follows the value even when the areas
    // already match it.
    toolbar_->setCompareMode(compareMode);
    if (compareMode == compareMode_) return;
    compareMode_ = compareMode;
    if (compareMode_) {
        bottom_ = options_.buildGrid ? options_.buildGrid(false) : new QWidget;
    } else if (bottom_) {
        // Deletion waits for the event loop, so the grid is hidden and detached now, and the
        // pointer cleared so that rebuildSplit makes a single area.
        bottom_->deleteLater();
        bottom_->hide();
        bottom_->setParent(nullptr);
        bottom_ = nullptr;
    }
    rebuildSplit();
}

void ViewerPageFrame::rebuildSplit() {
    // The split pane takes its areas once: a new one holds the kept grids.
    top_->setParent(nullptr);
    if (bottom_) bottom_->setParent(nullptr);
    // The grids were detached first because deleting a pane deletes the children still inside it.
    if (split_) {
        gridColumn_->removeWidget(split_);
        split_->deleteLater();
    }
    QList<QWidget*> areas{top_};
    if (bottom_) areas.append(bottom_);
    split_ = new ViewerSplitPane(areas);
    split_->setObjectName(options_.name + QStringLiteral("SplitPane"));
    gridColumn_->addWidget(split_, 1);
    // Changing a widget's parent hides it, so the kept grids have to be shown again.
    top_->show();
    if (bottom_) {
        bottom_->show();
        // A grid asks for all its rows' height: without sizes the top one would take it all.
        split_->setSizes({1, 1});
        // Evens out the areas a turn later, from the pane's sizes at that time: a total of 601
        // becomes 300 and 301, losing no pixel. The lambda holds its own pane, since the member
        // may point to a newer one by then.
        QTimer::singleShot(0, split_, [split = split_] {
            const QList<int> sizes = split->sizes();
            const int height = sizes.value(0) + sizes.value(1);
            split->setSizes({height / 2, height - height / 2});
        });
    }
}

QList<QWidget*> ViewerPageFrame::grids() const {
    QList<QWidget*> all{top_};
    if (bottom_) all.append(bottom_);
    return all;
}

FiltersPanel* ViewerPageFrame::filtersPanel() const { return panel_; }

CollapsedFilterButton* ViewerPageFrame::collapsedFilterButton() const { return collapsed_; }

void ViewerPageFrame::clearFiltersSection() {
    // takeAt gives null once the column is empty. A layout item does not own its widget, so both
    // are freed, and a stretch has no widget at all. The widget goes later because the click that
    // led here may come from a button inside it.
    while (QLayoutItem* item = filtersColumn_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These pointers would clear themselves only when the deletion really happens, so until then
    // they would still name the old widgets.
    panel_ = nullptr;
    collapsed_ = nullptr;
}

void ViewerPageFrame::setFilters(bool shown, int activeCount, bool anyActive, bool itemsChanged) {
    // The remembered form starts unset, so the first call builds even when the filters are hidden.
    // Changed items matter only to the panel: while collapsed, they just update the button's
    // count.
    const bool rebuild = filtersShown_ != shown || (shown && itemsChanged);
    if (!rebuild) {
        if (panel_) {
            panel_->setActiveCount(activeCount, anyActive);
            if (options_.advancedMode && panel_->advancedMode() != options_.advancedMode())
                panel_->setAdvancedMode(options_.advancedMode());
        }
        if (collapsed_) collapsed_->setActiveCount(activeCount);
        return;
    }
    filtersShown_ = shown;
    clearFiltersSection();
    if (!shown) {
        collapsed_ = new CollapsedFilterButton(
            [toggle = options_.onToggleFilters] {
                if (toggle) toggle();
            },
            activeCount, this);
        collapsed_->setObjectName(options_.name + QStringLiteral("CollapsedFilters"));
        filtersColumn_->addWidget(collapsed_);
        // Takes up the space below, keeping the button at the top.
        filtersColumn_->addStretch(1);
        return;
    }
    panel_ = new FiltersPanel(
        FiltersPanel::Options{
            .onHide = options_.onToggleFilters,
            .activeCount = activeCount,
            .showClearAll = anyActive,
            .onClearAll = options_.onClearAllFilters,
            .width = 300,
            .showSearch = true,
            .advancedMode = options_.advancedMode ? options_.advancedMode() : false,
            .onAdvancedModeChanged = options_.onAdvancedModeChanged,
        },
        this);
    panel_->setObjectName(options_.name + QStringLiteral("FiltersPanel"));
    // The cards are asked for anew with each panel, since the old ones went with the old panel.
    panel_->setCards(options_.buildFilterCards ? options_.buildFilterCards() : QList<FilterCard*>{});
    filtersColumn_->addWidget(panel_, 1);
}

// Can be called after every published state: with the same compare mode and filters form, and no
// changed items, it rebuilds neither column.
void ViewerPageFrame::setPageState(const PageState& shown) {
    setCounts(shown.totalCount, shown.shownCount);
    setLoading(shown.loading);
    setCompareMode(shown.compareMode);
    setFilters(shown.filtersShown, shown.activeFilterCount, shown.anyFilterActive, shown.itemsChanged);
    // A query the user has just typed comes back here through the state; skipping an equal text
    // leaves the bar undisturbed while typing.
    if (search_->fullQuery() != shown.query) search_->setQuery(shown.query);
    refreshOverflow();
}

void ViewerPageFrame::refreshOverflow() {
    if (overflow_) overflow_->setItems(options_.overflowEntries());
}

#include "moc_viewer_page_frame.cpp"
