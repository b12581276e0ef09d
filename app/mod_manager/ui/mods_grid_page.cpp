#include "mod_manager/ui/mods_grid_page.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mods_grid_search_controller.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"
#include "mod_manager/ui/mods_grid_cells.h"
#include "mod_manager/version_checker_notifier.h"
#include "mod_tag_manager/category_manager.h"
#include "themes/palette_theme.h"
#include "themes/theme_conversion.h"
#include "utils/logging.h"
#include "utils/state/finished_steps.h"
#include "utils/state/first_rows_gate.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/controls/control_theme.h"

#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

constexpr int toolbarHeight = 50;
constexpr int sidePanelWidth = 400;
constexpr int sidePanelTop = 56;

QCoro::Task<> moveModsLogged(ProviderContainer& container, QStringList modIds, std::optional<QString> categoryId) {
    try {
        auto moving = container.notifier(categoryManagerProvider).moveModsToCategory(modIds, categoryId);
        co_await moving;
    } catch (...) {
        Fimber::e(QStringLiteral("Couldn't move mods to another category."), std::current_exception());
    }
}

template <class T>
const T* asyncValueOrNull(const AsyncValue<T>& value) {
    return value.valueOrNull();
}

// The settings the rows and their groups are built from; a write of any other setting leaves
// the rows as they are. The language and the theme are among them: the rows' texts and
// colours are taken when they are built.
struct ModsRowsSettings {
    ModsGridUpdateVisibility updateVisibility;
    bool updatesShowDisabledMods;
    std::optional<QString> gameVersion;
    bool showDataWarnings;
    OxleGridState gridState;
    bool pinFavorites;
    bool colorful;
    bool showModInAllCategories;
    std::optional<QString> locale;
    std::optional<QString> themeKey;
    Json themeModifiers;
    bool operator==(const ModsRowsSettings&) const = default;
};

ModsRowsSettings modsRowsSettings(const Settings& settings) {
    return {settings.modsGridUpdateVisibility,
            settings.modsGridUpdatesShowDisabledMods,
            settings.lastStarsectorVersion,
            settings.modsGridShowDataWarnings,
            settings.modsGridState,
            settings.pinFavorites,
            settings.modsGridColorful,
            settings.modsGridShowModInAllCategories,
            settings.locale,
            settings.themeKey,
            settings.themeModifiers};
}

// Columns whose cell is a control of its own view: without that view they stay empty rather
// than show a raw value ("false", a byte count).
bool isControlColumn(const QString& key) {
    static const QSet<QString> controls{QStringLiteral("favorites"), QStringLiteral("changeVariantButton"),
                                        QStringLiteral("updateStatus"), QStringLiteral("vramImpact"),
                                        QStringLiteral("categories")};
    return controls.contains(key);
}

// One of the page's groupings with the page's header menu: the group's own entries (bulk
// actions, the category's entries) before the grid's. Everything else is the grouping's.
class ModsPageGrouping final : public OxleGridGroup<Mod> {
public:
    using MenuEntries =
        std::function<ContextMenuEntries(const QList<Mod>&, const QString&, const std::optional<SortValue>&)>;

    using Overlay = std::function<std::optional<OverlayWidgetData>(const OverlayRequest<Mod>&, const QString&)>;

    ModsPageGrouping(std::shared_ptr<OxleGridGroup<Mod>> inner, MenuEntries entries, Overlay overlay)
        : OxleGridGroup<Mod>(inner->key(), inner->displayName(), inner->isGroupingEnabled()), inner_(std::move(inner)),
          entries_(std::move(entries)), overlay_(std::move(overlay)) {}

    QString displayName() const override { return inner_->displayName(); }
    bool isGroupingEnabled() const override { return inner_->isGroupingEnabled(); }
    bool supportsDragAndDrop() const override { return inner_->supportsDragAndDrop(); }
    QString getGroupName(const Mod& mod, const std::optional<SortValue>& value) const override {
        return inner_->getGroupName(mod, value);
    }
    SortValue getGroupSortValue(const Mod& mod) const override { return inner_->getGroupSortValue(mod); }
    QList<SortValue> getAllGroupSortValues(const Mod& mod) const override { return inner_->getAllGroupSortValues(mod); }
    std::optional<CategoryIcon> getGroupIcon(const Mod& mod, const std::optional<SortValue>& value) const override {
        return inner_->getGroupIcon(mod, value);
    }
    std::optional<QColor> getGroupColor(const Mod& mod, const std::optional<SortValue>& value) const override {
        return inner_->getGroupColor(mod, value);
    }
    std::optional<OverlayWidgetData> overlayWidget(const OverlayRequest<Mod>& request) const override {
        // Every grouping with headers shows the page's summary over them.
        if (overlay_ && inner_->isGroupingEnabled() && !request.items.isEmpty()) {
            return overlay_(request, inner_->getGroupName(request.items.front(), std::nullopt));
        }
        return inner_->overlayWidget(request);
    }
    QWidget* wrapGroupWidget(const GroupWidgetRequest<Mod>& request, QWidget* header) const override {
        QWidget* inner = inner_->wrapGroupWidget(request, header);
        if (inner != header || !entries_ || request.items.isEmpty()) return inner;
        // A box of its own around the header: the grid adds its menu only to a header it is
        // handed back unchanged.
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(header);
        // Made when the menu opens: the headers are built again at every rebuild of the page,
        // and the bulk actions for every mod of a group were a large part of each header.
        new ContextMenuRegion(
            box,
            [entries = entries_, items = request.items, grouping = key(), value = request.groupSortValue,
             gridEntries = request.menuEntries] {
                ContextMenu menu;
                menu.entries = entries(items, grouping, value);
                if (!menu.entries.isEmpty() && !gridEntries.isEmpty())
                    menu.entries.append(std::make_shared<MenuDivider>());
                menu.entries.append(gridEntries);
                return menu;
            },
            request.state);
        return box;
    }
    void onItemsDropped(const QStringList& keys, const QList<Mod>& items, ProviderContainer* state) override {
        inner_->onItemsDropped(keys, items, state);
    }
    void onItemsDroppedOnGroup(const QStringList& keys, const QList<Mod>& items, const std::optional<SortValue>& value,
                               ProviderContainer* state) override {
        inner_->onItemsDroppedOnGroup(keys, items, value, state);
    }
    std::optional<QString> dragHoverLabel(const QString& groupName, const QStringList& keys) const override {
        return inner_->dragHoverLabel(groupName, keys);
    }
    QString dragFeedbackLabel(const QStringList& keys, const QList<Mod>& allItems) const override {
        return inner_->dragFeedbackLabel(keys, allItems);
    }

private:
    std::shared_ptr<OxleGridGroup<Mod>> inner_;
    MenuEntries entries_;
    Overlay overlay_;
};

// Opens the gate once the list's first frame with rows is painted: the work it holds runs in
// the turn after that paint.
class GateAfterPaint final : public QObject {
public:
    GateAfterPaint(QWidget* viewport, std::weak_ptr<FirstRowsGate> gate) : QObject(viewport), gate_(std::move(gate)) {
        viewport->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [gate = gate_] {
                if (const auto open = gate.lock()) open->open();
            });
            deleteLater();
        }
        return false;
    }

private:
    std::weak_ptr<FirstRowsGate> gate_;
};

void openGateAfterPaint(QWidget* viewport, const std::shared_ptr<FirstRowsGate>& gate) {
    if (gate->isHolding()) new GateAfterPaint(viewport, gate);
}

}  // namespace

ModCategoryAccess modCategoryAccessFor(ProviderContainer& container) {
    ProviderContainer* state = &container;
    return {
        [state]() -> const CategoryStore* { return asyncValueOrNull(state->read(categoryManagerProvider)); },
        [state]() { return state->read(appSettings).modsGridShowModInAllCategories; },
        [state](const QStringList& modIds, const std::optional<QString>& categoryId) {
            auto moving = moveModsLogged(*state, modIds, categoryId);
            Q_UNUSED(moving);
        },
    };
}

ModsGridPage::ModsGridPage(ProviderContainer& container, ModsGridPageHooks hooks, QWidget* parent)
    : QWidget(parent), container_(container), hooks_(std::move(hooks)),
      gameRunningChecker_(hooks_.gameRunningChecker ? *hooks_.gameRunningChecker : ModState::gameRunningChecker) {
    setObjectName(QStringLiteral("modsGridPage"));
    groupings_ = modsGridGroupings(modCategoryAccessFor(container_));
    if (hooks_.groupHeaderMenuEntries || hooks_.groupOverlay) {
        for (auto& grouping : groupings_) {
            grouping = std::make_shared<ModsPageGrouping>(grouping, hooks_.groupHeaderMenuEntries, hooks_.groupOverlay);
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    toolbarCard_ = new QWidget(this);
    toolbarCard_->setObjectName(QStringLiteral("modsGridToolbarCard"));
    toolbarCard_->setFixedHeight(toolbarHeight);
    auto* toolbarLayout = new QHBoxLayout(toolbarCard_);
    toolbarLayout->setContentsMargins(8, 0, 8, 0);
    if (hooks_.buildToolbar) {
        if (QWidget* toolbar = hooks_.buildToolbar(*this, toolbarCard_)) toolbarLayout->addWidget(toolbar);
    }
    layout->addWidget(toolbarCard_);

    gameCheckWait_ = new QTimer(this);
    gameCheckWait_->setSingleShot(true);
    gameCheckWait_->setInterval(hooks_.gameCheckWait);
    connect(gameCheckWait_, &QTimer::timeout, this, [this] {
        gameCheckWaited_ = true;
        scheduleRebuild();
    });
    firstRowsGate_ = container_.read(firstRowsGateProvider);
    firstRowsGate_->expect();
    // The list and the rows' other inputs that workers finished while the window was built are
    // taken now, so that the first build has their rows and the first paint shows them.
    runFinishedSteps(container_);
    rebuildNow();

    // Every input that changes what the page shows; each only asks for one rebuild.
    const auto changed = [this](const auto&) {
        ++rowsRevision_;
        scheduleRebuild();
    };
    container_.listen(ModState::mods, this, changed);
    container_.listen(ModState::modsMetadata, this, changed);
    container_.listen(ModState::modCompatibility, this, changed);
    container_.listen(ModState::isGameRunning, this, changed);
    // Until the first check answers the game counts as running: rows built then would be built
    // again a moment later, when it turns out not to run. Later checks change the rows through
    // the value above only.
    container_.listen(gameRunningChecker_, this, [this](const auto&) {
        if (gameCheckWait_->isActive()) scheduleRebuild();
    });
    container_.listen(settingsSelector<&modsRowsSettings>(), this, changed);
    resultsBatch_ = new QTimer(this);
    resultsBatch_->setSingleShot(true);
    resultsBatch_->setInterval(resultsBatchMs);
    connect(resultsBatch_, &QTimer::timeout, this, [this] { rebuildNow(); });
    // Results change the rows of their own mods only: those are built again, the others stay.
    container_.listen(versionCheckResultsProvider, this, [this](const auto&) { scheduleResultsRebuild(); });
    container_.listen(categoryManagerProvider, this, changed);
    if (hooks_.watchOutsideInputs) {
        // A VRAM run publishes its results several times a second: building every row in view
        // again at each stalled the page.
        hooks_.watchOutsideInputs(this, [this] { scheduleRebuild(); });
        // The group headers show those results (their groups' totals): each publication builds
        // them again, while other rebuilds keep those whose groups hold the same rows.
        hooks_.watchOutsideInputs(this, [this] {
            ++headersRevision_;
            scheduleRebuild();
        });
    }
    if (hooks_.filterMods) {
        // The search changes which rows show, never how one looks: the rows of mods still shown
        // are kept. Its index is made again with each new mod list, at start more than once.
        container_.listen(modsGridSearchControllerProvider, this, [this](const ModsGridSearchState& search) {
            if (search.currentSearchQuery != shownQuery_) {
                shownQuery_ = search.currentSearchQuery;
                scrollToTop_ = true;
            }
            scheduleRebuild();
        });
    }
}

ModsGridPage::~ModsGridPage() = default;

void ModsGridPage::scheduleRebuild() {
    if (rebuildScheduled_) return;
    rebuildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildScheduled_) rebuildNow();
    });
}

void ModsGridPage::scheduleResultsRebuild() {
    // A rebuild already on its way takes the results along.
    if (rebuildScheduled_ || resultsBatch_->isActive()) return;
    resultsBatch_->start();
}

void ModsGridPage::rebuildNow() {
    rebuildScheduled_ = false;
    if (resultsBatch_ != nullptr) resultsBatch_->stop();
    // Every row reads these; each one's first value would build every row in view again, and at
    // start they come one after another in the turns that follow the list.
    if (grid_ != nullptr && rowInputsPending()) return;
    if (grid_ != nullptr && !gameCheckWaited_ && gameCheckPending()) {
        if (!gameCheckWait_->isActive()) gameCheckWait_->start();
        return;
    }
    gameCheckWait_->stop();
    allMods_ = container_.read(ModState::mods);
    // A list already in at the first rebuild (the saved one, read during the shell's build)
    // waits for the rest of the rows' inputs like any other: its rows are built once.
    bool rowsHeldBack = false;
    if (grid_ == nullptr && !allMods_.isEmpty()) {
        const bool checkPending = !gameCheckWaited_ && gameCheckPending();
        if (checkPending) gameCheckWait_->start();
        rowsHeldBack = checkPending || rowInputsPending();
        if (rowsHeldBack) allMods_.clear();
    }
    filteredMods_ = hooks_.filterMods ? hooks_.filterMods(allMods_) : allMods_;

    const Settings& settings = container_.read(appSettings);
    const auto& metadata = container_.read(ModState::modsMetadata);
    const auto& checks = container_.read(versionCheckResultsProvider);
    const ModsUpdatesInputs updates{asyncValueOrNull(checks), asyncValueOrNull(metadata),
                                    settings.modsGridUpdateVisibility, settings.modsGridUpdatesShowDisabledMods};
    derived_ = derivedCache_.derive(allMods_, filteredMods_, updates, container_.read(ModState::modCompatibility));

    if (grid_ == nullptr) {
        // Built inside the page: a grid moved into it would be styled again with all it holds.
        grid_ = new OxleGrid<Mod>(gridProps(), this);
        grid_->setObjectName(QStringLiteral("modsGrid"));
        static_cast<QVBoxLayout*>(layout())->addWidget(grid_, 1);
    } else {
        grid_->setProps(gridProps());
    }
    if (!firstRowsWatched_ && !rowsHeldBack && (!allMods_.isEmpty() || container_.read(ModState::modsHaveLoaded))) {
        firstRowsWatched_ = true;
        openGateAfterPaint(grid_->scrollView()->viewport(), firstRowsGate_);
    }
    if (scrollToTop_) {
        scrollToTop_ = false;
        grid_->scrollView()->vertical()->setOffset(0);
    }
    // A selected mod follows its new value (a switched version), or closes when it is gone.
    if (selectedMod_) {
        const auto found = std::find_if(allMods_.begin(), allMods_.end(),
                                        [this](const Mod& mod) { return mod.id() == selectedMod_->id(); });
        selectedMod_ = found == allMods_.end() ? std::nullopt : std::optional<Mod>(*found);
    }
    updateSidePanel();
}

bool ModsGridPage::rowInputsPending() const {
    const auto pending = [](const auto& value) { return value.isLoading() && !value.hasValue(); };
    return pending(container_.read(ModState::modsMetadata)) || pending(container_.read(categoryManagerProvider)) ||
           pending(container_.read(ModState::isGameRunning));
}

bool ModsGridPage::gameCheckPending() const {
    const auto& check = container_.read(gameRunningChecker_);
    return check.isLoading() && !check.hasValue();
}

OxleGridProps<Mod> ModsGridPage::gridProps() {
    const Settings& settings = container_.read(appSettings);
    const auto& metadata = container_.read(ModState::modsMetadata);
    const auto& checks = container_.read(versionCheckResultsProvider);
    const auto& categories = container_.read(categoryManagerProvider);

    ModsGridColumnInputs inputs;
    inputs.loadOrder = derived_.loadOrder;
    inputs.metadata = asyncValueOrNull(metadata);
    inputs.versionChecks = asyncValueOrNull(checks);
    inputs.categories = asyncValueOrNull(categories);
    inputs.vramBytes = hooks_.vramBytes;

    // The page's own text cells, unless a hook gives a richer one.
    ModsGridTextCellInputs textInputs;
    textInputs.gameVersion = settings.lastStarsectorVersion;
    textInputs.loadOrder = derived_.loadOrder;
    if (const ModsMetadata* known = asyncValueOrNull(metadata)) {
        textInputs.metadata = std::make_shared<const ModsMetadata>(*known);
    }
    textInputs.container = &container_;
    textInputs.showDataWarnings = settings.modsGridShowDataWarnings;
    ModsGridCellBuilders cells = modsGridTextCells(textInputs);
    for (auto it = hooks_.cells.cells.cbegin(); it != hooks_.cells.cells.cend(); ++it) {
        cells.cells.insert(it.key(), it.value());
        cells.painters.remove(it.key());
    }
    for (auto it = hooks_.cells.painters.cbegin(); it != hooks_.cells.painters.cend(); ++it) {
        cells.painters.insert(it.key(), it.value());
    }
    for (auto it = hooks_.cells.headers.cbegin(); it != hooks_.cells.headers.cend(); ++it) {
        cells.headers.insert(it.key(), it.value());
    }
    // Plain text where no richer cell is given: the CSV value is what the user reads, except
    // in the columns of controls.
    QList<OxleGridColumn<Mod>> columns = modsGridColumns(inputs, cells);
    // Both are painted by the row: a widget per cell would only hold a text or nothing.
    for (OxleGridColumn<Mod>& column : columns) {
        if (column.itemCellBuilder || column.itemCellPainter) continue;
        if (isControlColumn(column.key) || !column.csvValue) {
            column.itemCellPainter = [](const Mod&, const CellBuilderModifiers&) {
                return std::optional(OxleGridPaintedCell{});
            };
            continue;
        }
        const auto csv = column.csvValue;
        column.itemCellPainter = [csv](const Mod& mod, const CellBuilderModifiers&) {
            return std::optional(OxleGridPaintedCell{csv(mod).value_or(QString())});
        };
    }

    OxleGridProps<Mod> props;
    for (const Mod& mod : filteredMods_) props.items.append(mod);
    props.columns = std::move(columns);
    props.groups = groupings_;
    props.defaultSortField = QStringLiteral("name");
    props.gridState = settings.modsGridState;
    ProviderContainer* state = &container_;
    props.updateGridState = [state](GridStateUpdate update) {
        state->notifier(appSettings).updateUnawaited([update](const Settings& current) {
            Settings changed = current;
            changed.modsGridState = applyModsGridStateUpdate(current.modsGridState, update);
            return changed;
        });
    };
    props.selectedItem = selectedMod_;
    props.onRowSelected = [this](const Mod& mod) {
        if (!selectedMod_ || selectedMod_->id() != mod.id()) selectMod(mod);
    };
    const bool pinFavorites = settings.pinFavorites;
    props.itemComparator = [favourites = derived_.favorites, pinFavorites](const Mod& a, const Mod& b) {
        return compareFavoritesFirst(a, b, favourites, pinFavorites);
    };
    props.rowBuilder = [this](QWidget* defaultRow, const Mod& mod, const RowBuilderModifiers<Mod>& modifiers) {
        return buildRow(defaultRow, mod, modifiers);
    };
    // The rows read the controller only when a menu opens: they need not be built again for it,
    // which right after the first frame would build every row in view a second time.
    props.onLoaded = [this](const OxleGridController<Mod>& controller) { controller_ = controller; };
    props.scrollbarConfig.leftVertical = ScrollbarVisibility::never;
    props.scrollbarConfig.rightVertical = ScrollbarVisibility::always;
    props.scrollbarConfig.horizontal = ScrollbarVisibility::automatic;
    props.pinnedItems = derived_.updates;
    props.pinnedGroupInfo = PinnedGroupInfo{appText("modsPage.updatesAvailable"_msg),
                                            CategoryIcon::svg(QStringLiteral("assets/images/icon-update-badge.svg"))};
    if (hooks_.pinnedGroupMenuEntries) props.pinnedGroupMenuEntries = hooks_.pinnedGroupMenuEntries();
    if (hooks_.columnMenuEntries) props.columnMenuEntries = hooks_.columnMenuEntries();
    props.state = &container_;
    // Only the search changes the page without changing its rows' look.
    props.rowsRevision = rowsRevision_;
    props.headersRevision = headersRevision_;
    props.changedItemKeys = modsWithChangedChecks(allMods_, &shownChecks_, inputs.versionChecks);
    shownChecks_ = inputs.versionChecks ? *inputs.versionChecks : VersionCheckerState{};
    return props;
}

void ModsGridPage::paintRowBackground(QWidget* row, const Mod& mod, const RowBuilderModifiers<Mod>& modifiers) {
    const Settings& settings = container_.read(appSettings);
    const HalyxThemeData& theme = controlThemeData(this);
    ModRowColors colors;
    colors.primary = theme.colorScheme.primary;
    colors.onSurface = theme.colorScheme.onSurface;
    colors.onInverseSurface =
        theme.colorScheme.onInverseSurface.isValid() ? theme.colorScheme.onInverseSurface : theme.colorScheme.surface;
    // The palette theme's on-surface colour: the row's content is drawn in it.
    std::optional<QColor> paletteContent;
    if (settings.modsGridColorful) {
        const std::optional<QString> icon = modRowIconPath(mod);
        if (icon) {
            if (const std::optional<ColorPalette> palette = ModIconPalettes::cached(*icon)) {
                auto looks = paletteLooks_.constFind(*icon);
                if (looks == paletteLooks_.cend()) {
                    if (const std::optional<HalyxTheme> iconTheme = toHalyxTheme(*palette, theme.colorScheme)) {
                        const HalyxColorScheme scheme = convertToThemeData(*iconTheme).colorScheme;
                        looks = paletteLooks_.insert(
                            *icon,
                            {scheme.surfaceDim.isValid() ? scheme.surfaceDim : scheme.surface, scheme.onSurface});
                    }
                }
                if (looks != paletteLooks_.cend()) {
                    colors.paletteSurface = looks->surface;
                    if (looks->onSurface.isValid()) paletteContent = looks->onSurface;
                }
            } else if (!palettesRequested_.contains(*icon)) {
                // Made once per icon, off this build; the rows are built again when it is there.
                palettesRequested_.insert(*icon);
                QCoro::connect(ModIconPalettes::generatePalette(icon), this,
                               [this](const std::optional<ColorPalette>& made) {
                                   if (!made) return;
                                   // The rows look different now: they are built again.
                                   ++rowsRevision_;
                                   scheduleRebuild();
                               });
            }
        }
    }
    const ModRowLook look{settings.modsGridColorful, derived_.favorites.contains(mod.id()), modifiers.isRowChecked,
                          modifiers.isHovering};
    const QColor background = modRowBackground(look, colors);
    if (background.alpha() == 0 && !paletteContent) return;
    QPalette palette = row->palette();
    if (background.alpha() != 0) {
        palette.setColor(QPalette::Window, background);
        row->setAutoFillBackground(true);
    }
    if (paletteContent) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(role, *paletteContent);
        }
    }
    row->setPalette(palette);
}

QWidget* ModsGridPage::buildRow(QWidget* defaultRow, const Mod& mod, const RowBuilderModifiers<Mod>& modifiers) {
    paintRowBackground(defaultRow, mod, modifiers);
    QWidget* row = defaultRow;
    const auto unsatisfied = derived_.unsatisfiedDependencies.constFind(mod.id());
    const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
    // Only rows with dependency buttons get a column around them: a layout level per row shows
    // when a page of rows is built while scrolling.
    if (hooks_.buildMissingDependencyButton && variant && unsatisfied != derived_.unsatisfiedDependencies.cend()) {
        row = new QWidget;
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(defaultRow);
        auto* buttons = new QWidget;
        auto* buttonsLayout = new QVBoxLayout(buttons);
        const double inset = dependencyButtonLeftInset(
            container_.read(appSettings).modsGridState,
            OxleGridState::pageColumns(grid_ ? grid_->props().columns : QList<OxleGridColumn<Mod>>()));
        buttonsLayout->setContentsMargins(static_cast<int>(inset), 0, 0, 4);
        buttonsLayout->setAlignment(Qt::AlignLeft);
        for (const ModDependencyCheckResult& check : *unsatisfied) {
            if (QWidget* button = hooks_.buildMissingDependencyButton(*variant, check, allMods_, mod.isEnabledOnUi())) {
                buttonsLayout->addWidget(button);
            }
        }
        column->addWidget(buttons);
    }

    new ContextMenuRegion(
        row,
        [this, mod]() -> ContextMenu {
            const ModRowMenuTarget target = rowMenuTarget(mod);
            if (target.isBulk)
                return hooks_.buildBulkContextMenu ? hooks_.buildBulkContextMenu(target.mods) : ContextMenu{};
            if (!hooks_.buildModContextMenu) return ContextMenu{};
            return hooks_.buildModContextMenu(mod, [this](const Mod& opened) { selectMod(opened); });
        },
        &container_);
    return row;
}

ModRowMenuTarget ModsGridPage::rowMenuTarget(const Mod& mod) const {
    if (!controller_) return {{mod}, false};
    return modRowMenuTarget(mod, controller_->lastDisplayedItemsReadonly(), controller_->checkedItemIdsReadonly());
}

void ModsGridPage::selectMod(const std::optional<Mod>& mod) {
    selectedMod_ = mod;
    ++rowsRevision_;
    if (grid_ != nullptr) grid_->setProps(gridProps());
    updateSidePanel();
}

void ModsGridPage::openSidePanelOnFirstMod() {
    selectMod(filteredMods_.isEmpty() ? std::nullopt : std::optional<Mod>(filteredMods_.front()));
}

void ModsGridPage::updateSidePanel() {
    const QString wanted = selectedMod_ ? selectedMod_->id() : QString();
    if (sidePanel_ && sidePanelModId_ == wanted && selectedMod_) return;
    if (sidePanel_) sidePanel_->deleteLater();
    sidePanel_ = nullptr;
    sidePanelModId_ = wanted;
    if (!selectedMod_ || !hooks_.buildSidePanel) return;
    sidePanel_ = hooks_.buildSidePanel(*selectedMod_, [this] { selectMod(std::nullopt); });
    if (!sidePanel_) return;
    sidePanel_->setParent(this);
    placeSidePanel();
    sidePanel_->show();
    sidePanel_->raise();
}

void ModsGridPage::placeSidePanel() {
    if (!sidePanel_) return;
    sidePanel_->setGeometry(std::max(0, width() - sidePanelWidth), sidePanelTop, std::min(width(), sidePanelWidth),
                            std::max(0, height() - sidePanelTop));
}

void ModsGridPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSidePanel();
}

#include "moc_mods_grid_page.cpp"
