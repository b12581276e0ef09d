#include "mod_manager/ui/mods_grid_page.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/ui/mods_grid_cells.h"
#include "mod_manager/version_checker_notifier.h"
#include "mod_tag_manager/category_manager.h"
#include "utils/logging.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/tooltip/text_halyx.h"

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

// A plain one-line text cell, cut with an ellipsis.
QWidget* textCell(const QString& text) {
    auto* label = new TextHalyx(text);
    label->setMaxLines(1);
    label->setOverflow(Qt::ElideRight);
    return label;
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
    : QWidget(parent), container_(container), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("modsGridPage"));
    groupings_ = modsGridGroupings(modCategoryAccessFor(container_));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    toolbarCard_ = new QWidget;
    toolbarCard_->setObjectName(QStringLiteral("modsGridToolbarCard"));
    toolbarCard_->setFixedHeight(toolbarHeight);
    auto* toolbarLayout = new QHBoxLayout(toolbarCard_);
    toolbarLayout->setContentsMargins(8, 0, 8, 0);
    if (hooks_.buildToolbar) {
        if (QWidget* toolbar = hooks_.buildToolbar(*this)) toolbarLayout->addWidget(toolbar);
    }
    layout->addWidget(toolbarCard_);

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
    container_.listen(appSettings, this, changed);
    container_.listen(versionCheckResultsProvider, this, changed);
    container_.listen(categoryManagerProvider, this, changed);
}

ModsGridPage::~ModsGridPage() = default;

void ModsGridPage::scheduleRebuild() {
    if (rebuildScheduled_) return;
    rebuildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildScheduled_) rebuildNow();
    });
}

void ModsGridPage::rebuildNow() {
    rebuildScheduled_ = false;
    allMods_ = container_.read(ModState::mods);
    filteredMods_ = hooks_.filterMods ? hooks_.filterMods(allMods_) : allMods_;

    const Settings& settings = container_.read(appSettings);
    const auto& metadata = container_.read(ModState::modsMetadata);
    const auto& checks = container_.read(versionCheckResultsProvider);
    const ModsUpdatesInputs updates{asyncValueOrNull(checks), asyncValueOrNull(metadata),
                                    settings.modsGridUpdateVisibility, settings.modsGridUpdatesShowDisabledMods};
    derived_ = deriveModsGridLists(allMods_, filteredMods_, updates, container_.read(ModState::modCompatibility));

    if (grid_ == nullptr) {
        grid_ = new OxleGrid<Mod>(gridProps());
        grid_->setObjectName(QStringLiteral("modsGrid"));
        static_cast<QVBoxLayout*>(layout())->addWidget(grid_, 1);
    } else {
        grid_->setProps(gridProps());
    }
    // A selected mod follows its new value (a switched version), or closes when it is gone.
    if (selectedMod_) {
        const auto found = std::find_if(allMods_.begin(), allMods_.end(),
                                        [this](const Mod& mod) { return mod.id() == selectedMod_->id(); });
        selectedMod_ = found == allMods_.end() ? std::nullopt : std::optional<Mod>(*found);
    }
    updateSidePanel();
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

    // The page's own text cells, unless a hook gives a richer one.
    ModsGridCellBuilders cells = modsGridTextCells(settings.lastStarsectorVersion, derived_.loadOrder);
    for (auto it = hooks_.cells.cells.cbegin(); it != hooks_.cells.cells.cend(); ++it) cells.cells.insert(it.key(), it.value());
    for (auto it = hooks_.cells.headers.cbegin(); it != hooks_.cells.headers.cend(); ++it) {
        cells.headers.insert(it.key(), it.value());
    }
    // Plain text where no richer cell is given yet: the CSV value is what the user reads.
    QList<OxleGridColumn<Mod>> columns = modsGridColumns(inputs, cells);
    for (OxleGridColumn<Mod>& column : columns) {
        if (column.itemCellBuilder || !column.csvValue) continue;
        const auto csv = column.csvValue;
        column.itemCellBuilder = [csv](const Mod& mod, const CellBuilderModifiers&) -> QWidget* {
            return textCell(csv(mod).value_or(QString()));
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
    props.itemComparator = [favourites = derived_.favorites, pinFavorites](
                               const Mod& a, const Mod& b) { return compareFavoritesFirst(a, b, favourites, pinFavorites); };
    props.rowBuilder = [this](QWidget* defaultRow, const Mod& mod, const RowBuilderModifiers<Mod>&) {
        return buildRow(defaultRow, mod);
    };
    props.onLoaded = [this](const OxleGridController<Mod>& controller) {
        controller_ = controller;
        ++rowsRevision_;
        scheduleRebuild();
    };
    props.scrollbarConfig.leftVertical = ScrollbarVisibility::never;
    props.scrollbarConfig.rightVertical = ScrollbarVisibility::always;
    props.scrollbarConfig.horizontal = ScrollbarVisibility::automatic;
    props.pinnedItems = derived_.updates;
    props.pinnedGroupInfo =
        PinnedGroupInfo{appText("modsPage.updatesAvailable"_msg),
                        CategoryIcon::svg(QStringLiteral("assets/images/icon-update-badge.svg"))};
    props.state = &container_;
    // Only the search changes the page without changing its rows' look.
    props.rowsRevision = rowsRevision_;
    return props;
}

QWidget* ModsGridPage::buildRow(QWidget* defaultRow, const Mod& mod) {
    // Until the grid has reported its controller, rows stay as the grid built them.
    if (!controller_) return defaultRow;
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
        const double inset =
            dependencyButtonLeftInset(container_.read(appSettings).modsGridState,
                                      OxleGridState::pageColumns(grid_ ? grid_->props().columns
                                                                       : QList<OxleGridColumn<Mod>>()));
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
            if (target.isBulk) return hooks_.buildBulkContextMenu ? hooks_.buildBulkContextMenu(target.mods) : ContextMenu{};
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
