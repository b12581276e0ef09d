#pragma once

// The factions page of the shell: the viewer frame over FactionViewerController, showing the
// filtered factions as a gallery of cards, a data grid, or the spawn-weights view of one
// faction. A tap on a card or a row opens the faction's profile dialog; a right click opens the
// row menu. While another page is shown it does no work; what changed meanwhile shows when it
// is shown again.

#include "faction_viewer/faction_viewer_controller.h"
#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"
#include "mod_manager/homebrew_grid/ui/oxle_grid_view.h"
#include "widgets/context_menu/context_menu.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

extern template class OxleGridModel<Faction>;
extern template class OxleGridController<Faction>;
extern template class OxleGrid<Faction>;

class AdaptiveGridView;
class HalyxToolbarCheckboxButton;
class ProviderContainer;
class QDialog;
class QLabel;
class QStackedLayout;
class QToolButton;
class SpawnWeightsView;
class ViewerPageFrame;
template <class T>
class HalyxDropdownButton;
template <class Mode>
class ModeSwitcher;

// The grid's columns in their default order: "logo", "name", "color", "warships", "carriers",
// "phase", "aggression", "shipQuality", "officerQuality", "knownShips", "knownWeapons",
// "vanillaSpawn", "source". `summaries` may be null (not computed yet).
QList<OxleGridColumn<Faction>> factionsGridColumns(std::optional<QString> gameCoreFolder, SpawnSummaries summaries);
// "none" (one group "All Factions") and "source" (the adding source, "Patch only" or "Unknown").
QList<std::shared_ptr<OxleGridGroup<Faction>>> factionsGridGroupings();
// The "source" column's and group's text: the adder's name; without one, empty for a faction
// without sources and "Patch only" otherwise.
QString factionAddedByText(const Faction& faction);

class FactionViewerPage final : public QWidget {
    Q_OBJECT

public:
    explicit FactionViewerPage(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FactionViewerPage)

    ViewerPageFrame* frame() const { return frame_; }
    ModeSwitcher<FactionViewMode>* modeSwitch() const { return modeSwitch_; }
    QWidget* sortControl() const { return sortControl_; }
    HalyxToolbarCheckboxButton* onlyEnabledToggle() const { return onlyEnabled_; }
    // The view shown now, or null: the gallery, the grid, the spawn-weights view, or the
    // "No factions found." text.
    AdaptiveGridView* gallery() const;
    OxleGrid<Faction>* grid() const;
    SpawnWeightsView* spawnWeightsView() const;
    QLabel* emptyText() const;
    // The factions in the gallery's order as last shown.
    const QList<Faction>& galleryFactions() const { return galleryFactions_; }
    // How many times a view was built (a hidden page builds none).
    int viewBuilds() const { return viewBuilds_; }

    ContextMenu rowMenu(const Faction& faction);
    // The profile dialog open now, or null.
    QDialog* openDialog() const { return dialog_; }
    void openProfile(const Faction& faction);

protected:
    void showEvent(QShowEvent* event) override;

private:
    FactionViewerController& controller() const;
    std::optional<QString> gameCoreFolder() const;
    void showState(FactionViewerState state);
    void showView(const FactionViewerState& state);
    QList<class FilterCard*> buildFilterCards();
    OxleGridProps<Faction> gridProps() const;
    QWidget* wrapRow(QWidget* row, const Faction& faction);
    QWidget* buildToolbarSortControl();
    void setCurrentView(QWidget* view);

    // The grid's props again when what they are made of changed since the grid was given them.
    void refreshGrid();

    ProviderContainer& container_;
    ViewerPageFrame* frame_ = nullptr;
    QWidget* viewHost_ = nullptr;
    QStackedLayout* viewStack_ = nullptr;
    // The view shown now.
    QPointer<QWidget> view_;
    ModeSwitcher<FactionViewMode>* modeSwitch_ = nullptr;
    QWidget* sortControl_ = nullptr;
    HalyxDropdownButton<FactionGallerySortField>* sortField_ = nullptr;
    QToolButton* sortDirection_ = nullptr;
    HalyxToolbarCheckboxButton* onlyEnabled_ = nullptr;
    std::optional<FactionViewerState> shown_;
    // What the view shown now was built from.
    struct ViewInputs {
        FactionViewMode mode = FactionViewMode::gallery;
        bool empty = false;
        QList<Faction> factions;
        FactionGallerySortField sortField = FactionGallerySortField::ships;
        bool ascending = false;
        bool onlyEnabled = false;
        QString query;
        std::optional<QString> gameCoreFolder;
        bool operator==(const ViewInputs&) const = default;
    };
    std::optional<ViewInputs> viewInputs_;
    // Each mode's view once built, kept while another is shown: switching back shows it again as
    // it was, built anew only when what it shows changed meanwhile.
    struct BuiltView {
        QPointer<QWidget> widget;
        ViewInputs inputs;
    };
    std::array<BuiltView, 3> views_;
    QPointer<QLabel> emptyView_;
    // What the grid's props were made of when last given.
    struct GridInputs {
        QList<Faction> factions;
        SpawnSummaries summaries;
        std::optional<QString> gameCoreFolder;
        OxleGridState gridState;
        bool operator==(const GridInputs&) const = default;
    };
    GridInputs gridInputs() const;
    std::optional<GridInputs> gridInputs_;
    QList<Faction> galleryFactions_;
    bool dirty_ = false;
    int viewBuilds_ = 0;
    std::optional<bool> summariesFlag_;
    ProviderSubscription summaries_;
    QPointer<QDialog> dialog_;
};

QWidget* createFactionViewerPage(ProviderContainer& container, QWidget* parent = nullptr);
