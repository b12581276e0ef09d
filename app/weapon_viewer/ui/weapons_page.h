#pragma once

// The weapons page of the shell: the viewer frame over WeaponsPageController, with the grid of
// weapons (grouped by mod, the game core first, sorted by name), compare mode, the filter
// panel, the row menu and, on a click, the weapon details dialog paging through the rows as
// shown. While another page is shown it does no work; what changed meanwhile shows when it is
// shown again.

#include "mod_manager/homebrew_grid/ui/oxle_grid_view.h"
#include "weapon_viewer/weapons_page_controller.h"
#include "widgets/context_menu/context_menu.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

extern template class OxleGridModel<Weapon>;
extern template class OxleGridController<Weapon>;
extern template class OxleGrid<Weapon>;

class ProviderContainer;
class QDialog;
class ViewerPageFrame;

// The grid's 46 columns in their default order, from "modVariant", "spritePaths", "name" and
// "id" to "groupTag"; the sprite cells follow the page's fit and glow switches.
QList<OxleGridColumn<Weapon>> weaponsGridColumns(ProviderContainer& container,
                                                 const WeaponsPageStatePersisted& switches);
// "none" (one group "All Weapons") and "modId" (the mod's name, the game core first).
QList<std::shared_ptr<OxleGridGroup<Weapon>>> weaponsGridGroupings();

class WeaponsPage final : public QWidget {
    Q_OBJECT

public:
    explicit WeaponsPage(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WeaponsPage)

    ViewerPageFrame* frame() const { return frame_; }
    // Top first; two in compare mode.
    QList<OxleGrid<Weapon>*> grids() const;
    // Known once the top grid has drawn its first frame.
    const std::optional<OxleGridController<Weapon>>& topGridController() const { return topController_; }
    // The rows as the top grid showed them last, each id once; the filtered list before that.
    QList<Weapon> weaponsInDisplayedOrder() const;
    ContextMenu rowMenu(const Weapon& weapon);
    // The details dialog open now, or null.
    QDialog* openDialog() const { return dialog_; }

private:
    WeaponsPageController& controller() const;
    void showState(const WeaponsPageState& state);
    OxleGridProps<Weapon> gridProps(bool isTop) const;
    QWidget* buildGrid(bool isTop);
    QWidget* buildRow(QWidget* defaultRow, const Weapon& weapon);
    ContextMenuEntries overflowEntries();
    QList<class FilterCard*> buildFilterCards();
    void openDetails(const Weapon& weapon);

    ProviderContainer& container_;
    ViewerPageFrame* frame_ = nullptr;
    std::optional<OxleGridController<Weapon>> topController_;
    std::optional<WeaponsPageState> shown_;
    // What the grids were last handed: a change that leaves it alone (the query shown before
    // its rows, the search texts arriving, the descriptions) does not rebuild them.
    struct WeaponsGridInputs {
        QList<Weapon> items;
        bool containFit = false;
        bool glow = false;
        OxleGridState gridState;
        bool operator==(const WeaponsGridInputs& other) const;
    };
    WeaponsGridInputs gridInputs() const;
    std::optional<WeaponsGridInputs> gridsShown_;
    QPointer<QDialog> dialog_;
};

QWidget* createWeaponsPage(ProviderContainer& container, QWidget* parent = nullptr);
