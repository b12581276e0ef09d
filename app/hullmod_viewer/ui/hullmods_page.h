#pragma once

// The hull mods page of the shell: the viewer frame over HullmodsPageController, with the grid
// of hull mods (grouped by mod, the game core first, sorted by name), compare mode, the filter
// panel, the row menu and, on a click, the details dialog paging through the rows as shown.
// While another page is shown it does no work; what changed meanwhile shows when it is shown.

#include "hullmod_viewer/hullmods_page_controller.h"
#include "mod_manager/homebrew_grid/ui/oxle_grid_view.h"
#include "widgets/context_menu/context_menu.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

extern template class OxleGridModel<Hullmod>;
extern template class OxleGridController<Hullmod>;
extern template class OxleGrid<Hullmod>;

class ProviderContainer;
class QDialog;
class ViewerPageFrame;

// The grid's columns, in their default order: "modVariant", "sprite", "name", "id",
// "techManufacturer", the four costs, "tier", "uiTags", "short". The icon cell resolves the
// sprite among the sources of `onlyEnabledMods`.
QList<OxleGridColumn<Hullmod>> hullmodsGridColumns(ProviderContainer& container, bool onlyEnabledMods, bool containFit);
// "none" (one group "All Hullmods") and "modVariant" (the mod's name, the game core first).
QList<std::shared_ptr<OxleGridGroup<Hullmod>>> hullmodsGridGroupings();

class HullmodsPage final : public QWidget {
    Q_OBJECT

public:
    explicit HullmodsPage(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(HullmodsPage)

    ViewerPageFrame* frame() const { return frame_; }
    // Top first; two in compare mode.
    QList<OxleGrid<Hullmod>*> grids() const;
    // Known once the top grid has drawn its first frame.
    const std::optional<OxleGridController<Hullmod>>& topGridController() const { return topController_; }
    // The rows as the top grid showed them last, each id once; the filtered list before that.
    QList<Hullmod> hullmodsInDisplayedOrder() const;
    ContextMenu rowMenu(const Hullmod& hullmod);
    // The details dialog open now, or null.
    QDialog* openDialog() const { return dialog_; }

private:
    HullmodsPageController& controller() const;
    void showState(const HullmodsPageState& state);
    OxleGridProps<Hullmod> gridProps(bool isTop) const;
    QWidget* buildGrid(bool isTop);
    QWidget* buildRow(QWidget* defaultRow, const Hullmod& hullmod);
    ContextMenuEntries overflowEntries();
    QList<class FilterCard*> buildFilterCards();
    void openDetails(const Hullmod& hullmod);

    ProviderContainer& container_;
    ViewerPageFrame* frame_ = nullptr;
    std::optional<OxleGridController<Hullmod>> topController_;
    std::optional<HullmodsPageState> shown_;
    QPointer<QDialog> dialog_;
};

QWidget* createHullmodsPage(ProviderContainer& container, QWidget* parent = nullptr);

// Opens the modal details dialog over `context` at `hullmod`, paging through `hullmods` (the
// hull mod alone when they do not hold it). Returns the dialog, already shown.
QDialog* showHullmodDetailsDialog(QWidget* context, ProviderContainer& container, const Hullmod& hullmod,
                                  const QList<Hullmod>& hullmods);
// One page of the dialog: the pager's controls and a close button on top, the hull mod's card,
// a "Close" button at the bottom; `close` is called by both buttons. The codex pages the same
// body in a pager of its own.
QWidget* buildHullmodDetailsDialogBody(ProviderContainer& container, const Hullmod& hullmod, QWidget* navigation,
                                       std::function<void()> close);
