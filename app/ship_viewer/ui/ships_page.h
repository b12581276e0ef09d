#pragma once

// The ships page of the shell: the viewer frame over ShipsPageController, with the grid of
// ships (grouped by mod, the game core first, sorted by name), compare mode, the filter panel,
// the row menu and, on a click, the details dialog paging through the rows as shown. While
// another page is shown it does no work; what changed meanwhile shows when it is shown.

#include "mod_manager/homebrew_grid/ui/oxle_grid_view.h"
#include "ship_viewer/ships_page_controller.h"
#include "widgets/context_menu/context_menu.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

extern template class OxleGridModel<Ship>;
extern template class OxleGridController<Ship>;
extern template class OxleGrid<Ship>;

class ProviderContainer;
class QDialog;
class ViewerPageFrame;

// The lists the name cell's card reads when the pointer first comes. The page keeps one up to
// date: their arrival changes no cell, so it hands the grids nothing (a rebuild of thousands of
// rows).
struct ShipCardLists {
    WeaponsById weapons;
    HullmodsById hullmods;
};

// The grid's 54 columns in their default order, from "modVariant", "sprite", "hullName" to
// "style"; cells read the state's ship systems and its switches, the name cell's card reads
// `cardLists` (by default the state's lists).
QList<OxleGridColumn<Ship>> shipsGridColumns(ProviderContainer& container, const ShipsPageState& state,
                                             std::shared_ptr<const ShipCardLists> cardLists = nullptr);
// "none", "mod", "hullSize", "techManufacturer" and "designation".
QList<std::shared_ptr<OxleGridGroup<Ship>>> shipsGridGroupings();
// The name, else the designation, else the id: the Name column's text.
QString shipDisplayName(const Ship& ship);

class ShipsPage final : public QWidget {
    Q_OBJECT

public:
    explicit ShipsPage(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ShipsPage)

    ViewerPageFrame* frame() const { return frame_; }
    // Top first; two in compare mode.
    QList<OxleGrid<Ship>*> grids() const;
    // Known once the top grid has drawn its first frame.
    const std::optional<OxleGridController<Ship>>& topGridController() const { return topController_; }
    // The rows as the top grid showed them last, each id once; the filtered list before that.
    QList<Ship> shipsInDisplayedOrder() const;
    ContextMenu rowMenu(const Ship& ship);
    // The details dialog open now, or null.
    QDialog* openDialog() const { return dialog_; }

private:
    ShipsPageController& controller() const;
    void showState(const ShipsPageState& state);
    OxleGridProps<Ship> gridProps(bool isTop) const;
    QWidget* buildGrid(bool isTop);
    QWidget* buildRow(QWidget* defaultRow, const Ship& ship);
    ContextMenuEntries overflowEntries();
    QList<class FilterCard*> buildFilterCards();
    void openDetails(const Ship& ship);

    ProviderContainer& container_;
    ViewerPageFrame* frame_ = nullptr;
    std::optional<OxleGridController<Ship>> topController_;
    std::optional<ShipsPageState> shown_;
    // What the grids were last handed, besides the columns built from it.
    struct ShipsGridInputs {
        QList<Ship> items;
        bool containFit = false;
        bool engineGlow = false;
        ShipSystemsById shipSystems;
        OxleGridState gridState;
        bool operator==(const ShipsGridInputs& other) const;
    };
    ShipsGridInputs gridInputs() const;
    std::optional<ShipsGridInputs> gridsShown_;
    const std::shared_ptr<ShipCardLists> cardLists_ = std::make_shared<ShipCardLists>();
    QPointer<QDialog> dialog_;
};

QWidget* createShipsPage(ProviderContainer& container, QWidget* parent = nullptr);
