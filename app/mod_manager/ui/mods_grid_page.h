#pragma once

// The mods page: every installed mod as a row of the data grid, under the toolbar, with the
// pinned updates section and, for a selected mod, the side panel over the grid's right edge.
// What it shows is derived by mods_grid_page_controller.h; the columns and groupings are
// mods_grid_columns.h and mods_groupings.h. The toolbar, the search, the side panel, the menus
// and the dependency buttons are handed in through ModsGridPageHooks, so each is built and
// tested on its own; a missing hook leaves its place empty.
//
// The page rebuilds its grid once per event-loop turn in which an input changed, never inside
// a listener: several inputs often change together (a mod list reload, a metadata write).

#include "mod_manager/homebrew_grid/ui/oxle_grid_view.h"
#include "mod_manager/mods_grid_columns.h"
#include "mod_manager/mods_grid_page_controller.h"
#include "mod_manager/mods_groupings.h"
#include "widgets/context_menu/context_menu.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;
class ModsGridPage;
class GameRunningChecker;
class FirstRowsGate;
template <class N>
class AsyncNotifierProvider;
class QTimer;

// The mods' grid is compiled once, in mods_grid_instance.cpp.
extern template class OxleGridModel<Mod>;
extern template class OxleGridController<Mod>;
extern template class OxleGrid<Mod>;

struct ModsGridPageHooks {
    // The search: the mods the grid shows, in order; none: every mod.
    std::function<QList<Mod>(const QList<Mod>&)> filterMods;
    // The toolbar in the 50-high card on top, made inside `card`.
    std::function<QWidget*(ModsGridPage& page, QWidget* card)> buildToolbar;
    // The side panel of the selected mod; `close` clears the selection.
    std::function<QWidget*(const Mod& mod, std::function<void()> close)> buildSidePanel;
    // The single-mod menu; `openSidebar` selects a mod.
    std::function<ContextMenu(const Mod& mod, std::function<void(const Mod&)> openSidebar)> buildModContextMenu;
    // The menu over two or more displayed checked mods.
    std::function<ContextMenu(const QList<Mod>& mods)> buildBulkContextMenu;
    // One missing-dependency button under a row.
    std::function<QWidget*(const ModVariant& variant, const ModDependencyCheckResult& check, const QList<Mod>& mods,
                           bool isModEnabled)>
        buildMissingDependencyButton;
    // The widget cells and headers of the columns (the page adds plain text cells where none).
    ModsGridCellBuilders cells;
    // The entries the pinned "Updates Available" header adds to its menu.
    std::function<ContextMenuEntries()> pinnedGroupMenuEntries;
    // Entries a column adds to its header menu, by column key.
    std::function<QHash<QString, ContextMenuEntries>()> columnMenuEntries;
    // The entries a group header's menu starts with, for the group's mods; `groupingKey` names
    // the grouping, `groupSortValue` the group (none: the group of its first mod).
    std::function<ContextMenuEntries(const QList<Mod>& groupMods, const QString& groupingKey,
                                     const std::optional<SortValue>& groupSortValue)>
        groupHeaderMenuEntries;
    // The overlay of a group header (the VRAM summary), given the group's name.
    std::function<std::optional<OverlayWidgetData>(const OverlayRequest<Mod>& request, const QString& groupName)>
        groupOverlay;
    // The estimates the VRAM column sorts by.
    VramBytesLookup vramBytes;
    // Calls `changed` while `owner` lives whenever something the rows show from outside the mod
    // list changes (the VRAM estimates). The cells showing it follow it themselves: the page
    // sorts and groups again and keeps the rows.
    std::function<void(QObject* owner, std::function<void()> changed)> watchOutsideInputs;
    // The game-running check whose first answer the rows wait for; none: the application's.
    const AsyncNotifierProvider<GameRunningChecker>* gameRunningChecker = nullptr;
    // How long the rows wait for that answer once everything else they read has come: a check
    // that takes longer lets them be built without it.
    std::chrono::milliseconds gameCheckWait{250};
};

class ModsGridPage final : public QWidget {
    Q_OBJECT

public:
    explicit ModsGridPage(ProviderContainer& container, ModsGridPageHooks hooks = {}, QWidget* parent = nullptr);
    ~ModsGridPage() override;

    std::optional<Mod> selectedMod() const { return selectedMod_; }
    // Selects the mod (opens the side panel); none closes it.
    void selectMod(const std::optional<Mod>& mod);
    // The toolbar's "Open side panel": the first shown mod, or none when nothing is shown.
    void openSidePanelOnFirstMod();
    // The grid's controller once its first frame is done.
    const std::optional<OxleGridController<Mod>>& gridController() const { return controller_; }
    OxleGrid<Mod>* grid() const { return grid_; }
    // What the last build showed.
    const QList<Mod>& filteredMods() const { return filteredMods_; }
    const ModsGridDerivedLists& derivedLists() const { return derived_; }
    // The mods a right click on the row of `mod` acts on.
    ModRowMenuTarget rowMenuTarget(const Mod& mod) const;
    // Rebuilds now instead of on the next event-loop turn.
    void rebuildNow();

    // How long version-check results wait to be shown together: one frame.
    static constexpr int resultsBatchMs = 16;

private:
    void scheduleRebuild();
    // Version-check results come one server answer at a time: they are shown in one rebuild per
    // frame at most, never one by one.
    void scheduleResultsRebuild();
    // Whether a store the rows read has yet to give its first value.
    bool rowInputsPending() const;
    bool gameCheckPending() const;
    OxleGridProps<Mod> gridProps();
    QWidget* buildRow(QWidget* defaultRow, const Mod& mod, const RowBuilderModifiers<Mod>& modifiers);
    void paintRowBackground(QWidget* row, const Mod& mod, const RowBuilderModifiers<Mod>& modifiers);
    void updateSidePanel();
    void placeSidePanel();
    void resizeEvent(QResizeEvent* event) override;

    ProviderContainer& container_;
    ModsGridPageHooks hooks_;
    QWidget* toolbarCard_ = nullptr;
    OxleGrid<Mod>* grid_ = nullptr;
    QPointer<QWidget> sidePanel_;
    QString sidePanelModId_;
    std::optional<Mod> selectedMod_;
    std::optional<OxleGridController<Mod>> controller_;
    QList<Mod> allMods_;
    QList<Mod> filteredMods_;
    ModsGridDerivedListsCache derivedCache_;
    ModsGridDerivedLists derived_;
    bool rebuildScheduled_ = false;
    QTimer* resultsBatch_ = nullptr;
    const AsyncNotifierProvider<GameRunningChecker>& gameRunningChecker_;
    // Started when only the first game-running check keeps the rows; once it fires they no
    // longer wait for it.
    QTimer* gameCheckWait_ = nullptr;
    bool gameCheckWaited_ = false;
    // Work the start holds back until the first rows are painted; opened once they are.
    std::shared_ptr<FirstRowsGate> firstRowsGate_;
    bool firstRowsWatched_ = false;
    // The query the rows were last filtered by: a new one starts the list at the top.
    QString shownQuery_;
    bool scrollToTop_ = false;
    // Counts the changes of what rows show (everything but the search), for the grid to keep
    // rows while only the search changes.
    std::uint64_t rowsRevision_ = 0;
    std::uint64_t headersRevision_ = 0;
    // The version checks the rows were last given, to tell which rows new results change.
    VersionCheckerState shownChecks_;
    // The groupings live as long as the page: the grid keeps the grouping the user chose.
    QList<std::shared_ptr<OxleGridGroup<Mod>>> groupings_;
    // Icons whose palette was asked for ("Colorful").
    QSet<QString> palettesRequested_;
    // Each icon's theme, made once: the row's background and the colour of its content.
    struct PaletteLook {
        QColor surface;
        QColor onSurface;
    };
    QHash<QString, PaletteLook> paletteLooks_;
};

// The category grouping's access to the application's category store and settings.
ModCategoryAccess modCategoryAccessFor(ProviderContainer& container);
