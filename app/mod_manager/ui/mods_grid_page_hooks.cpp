/*
 * Builds the set of hooks through which the mods page gets its toolbar, side panel, menus, cells
 * and headers, binding each to the container and to the parts other features supply. The closures
 * share one PageLink by shared pointer; its page stays empty until buildToolbar has run, so code
 * that needs the page has to cope with null. Version and update cells read the game and check
 * state once while they are built, so a later change reaches them when the page builds its rows
 * again. Menu builders read settings, metadata and the page as they run instead. A part that is
 * not supplied leaves its hook unset, or an empty cell for the categories.
 */
#include "mod_manager/ui/mods_grid_page_hooks.h"

#include "catalog/data/catalog_manager.h"
#include "widgets/mod_controls/ui/mod_version_check_actions.h"
#include "widgets/mod_controls/ui/version_check_icon.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mods_grid_search_controller.h"
#include "mod_manager/mods_groupings.h"
#include "mod_manager/version_checker_notifier.h"
#include "mod_manager/ui/favorite_button.h"
#include "mod_manager/ui/missing_dependency_button.h"
#include "mod_manager/ui/mod_context_menu.h"
#include "mod_manager/ui/mod_summary_panel.h"
#include "mod_manager/ui/mod_version_selection_dropdown.h"
#include "mod_manager/ui/mods_toolbar_menus.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_tag_manager/category_manager.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/plain_polish.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/dialogs/common_dialogs.h"
#include "mod_manager/ui/mods_filters_button.h"
#include "widgets/filter_engine/ui/smart_search_bar.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_list_buttons.h"
#include "widgets/mod_controls/ui/mod_update_icon.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The page the hooks serve, known once it builds its toolbar (the first hook it calls), and
// what other features give it.
struct PageLink {
    // Empty before the toolbar is built and again once the page is destroyed. The hooks hold this
    // struct by shared pointer and may outlive the page, so a raw pointer here could dangle.
    QPointer<ModsGridPage> page;
    // Read through the link when a hook runs. Its functions may be empty, and calling an empty
    // std::function throws, so each optional one is tested before it is called or installed.
    ModsPageOutsideParts parts;
    // True while the pointer is over any VRAM cell or group summary of the page.
    std::shared_ptr<ObservableValue<bool>> vramColumnHovered = std::make_shared<ObservableValue<bool>>(false);
};

// While no answer is held yet, the game counts as not running, so the controls start out enabled.
bool gameIsRunning(ProviderContainer& container) {
    const bool* running = container.read(ModState::isGameRunning).valueOrNull();
    return running != nullptr && *running;
}

// The version control follows its column's width while a divider is dragged: the grid resizes
// the cell around the control, which is handed to the control (a no-op while it is the same).
class FollowWidth final : public QObject {
public:
    // The wrapper owns this object, so nobody has to delete it. The cell is not known yet: cell_
    // stays empty until the wrapper's parent changes, which is why the wrapper itself is watched
    // first.
    FollowWidth(QWidget* wrapper, ModVersionSelectionDropdown* control) : QObject(wrapper), control_(control) {
        wrapper->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* wrapper = static_cast<QWidget*>(parent());
        // Qt sends ParentChange after the move, so parentWidget() is already the new cell. The
        // filter leaves the old cell first, or resizes of a cell the control no longer sits in
        // would still set its width.
        if (watched == wrapper && event->type() == QEvent::ParentChange) {
            if (cell_) cell_->removeEventFilter(this);
            cell_ = wrapper->parentWidget();
            if (cell_) cell_->installEventFilter(this);
        } else if (watched == cell_ && event->type() == QEvent::Resize && control_) {
            control_->setWidth(cell_->width());
        }
        // The event is only observed, never swallowed: the wrapper and the cell still handle their
        // own resizes.
        return QObject::eventFilter(watched, event);
    }

private:
    // Neither widget is owned here. Guarded pointers turn null if the control or the cell goes
    // first, and eventFilter checks them before use.
    QPointer<ModVersionSelectionDropdown> control_;
    QPointer<QWidget> cell_;
};

// The callers are menu entries that run some time after the menu was built, passing a guarded
// pointer that may have turned null by then. Both that case and a feature that was not supplied do
// nothing.
void manageCategories(const ModsPageOutsideParts& parts, QWidget* host) {
    if (host != nullptr && parts.manageCategories) parts.manageCategories(host);
}

// The checked mods the grid shows, for the category cells' batch menu.
QSet<QString> shownCheckedIds(const PageLink& link) {
    // The page has no controller until the grid's first frame is done, so cells built for that
    // frame get an empty set.
    if (!link.page || !link.page->gridController()) return {};
    const OxleGridController<Mod>& controller = *link.page->gridController();
    // Most rows are built with nothing checked: no walk over the displayed list then.
    if (controller.checkedItemIdsReadonly().isEmpty()) return {};
    QSet<QString> ids;
    for (const Mod& mod :
         displayedCheckedMods(controller.lastDisplayedItemsReadonly(), controller.checkedItemIdsReadonly())) {
        ids.insert(mod.id());
    }
    return ids;
}

// The button is told the row's hover state at once, since a row can be built again while the
// pointer already rests on it and no new enter event need follow.
QWidget* favoriteCell(ProviderContainer& container, const Mod& mod, const CellBuilderModifiers& modifiers) {
    auto* button = new FavoriteButton(container, mod, modifiers.parent);
    button->setRowHovered(modifiers.isHovering);
    return button;
}

QWidget* versionSelectCell(ProviderContainer& container, const Mod& mod, const CellBuilderModifiers& modifiers) {
    // Switched off while the game runs; the page builds its rows again when that changes.
    const bool running = gameIsRunning(container);
    // While the game runs the control is made without a parent, because the Disable made next
    // wraps it and takes the place in the row. Otherwise the control itself is the cell.
    auto* control = new ModVersionSelectionDropdown(container, mod, modifiers.columnState.width,
                                                    running ? nullptr : modifiers.parent);
    QWidget* cell = running ? new Disable(control, false, modifiers.parent) : static_cast<QWidget*>(control);
    // The follower watches the outer widget, the one the grid places, but sets the width on the
    // inner control. With the game stopped both are the same widget.
    new FollowWidth(cell, control);
    return cell;
}

// The bullhorn of a mod with a changelog: its tooltip shows the changelog (with the hint to
// click), a click opens it in a dialog with the version chips. The changelog view is the
// changelogs' own; until they provide it, the tooltip names the changelog's address.
class ChangelogHorn final : public QLabel {
public:
    // The mod is kept by value because the tooltip and the click use it long after the cell was
    // built. The container is kept by reference and must outlive the label.
    ChangelogHorn(ProviderContainer& container, Mod mod, QString address, const QColor& iconColor)
        : container_(container), mod_(std::move(mod)) {
        setObjectName(QStringLiteral("changelogHorn"));
        setPixmap(halyxIconPixmap(QStringLiteral("assets/images/icon-bullhorn-variant.svg"),
                                  colorWithOpacity(iconColor, 0.7), 20, devicePixelRatioF()));
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        FramedTooltipOptions options;
        options.container = &container_;
        MovingTooltip::framed(
            this,
            [this, address] {
                auto* box = new QWidget;
                auto* column = new QVBoxLayout(box);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(12);
                auto* hint = new QLabel(appText("modsPageParts.changelogClick"_msg));
                QFont font = hint->font();
                font.setBold(true);
                hint->setFont(font);
                QPalette palette = hint->palette();
                // The colour is taken from the horn, since the box has no parent at this point and
                // so no place in a themed widget tree.
                palette.setColor(QPalette::WindowText, controlThemeData(this).colorScheme.primary);
                hint->setPalette(palette);
                column->addWidget(hint, 0, Qt::AlignRight);
                // Looked up inside the builder and not in the constructor, so a changelog view
                // registered after the row was built is still found.
                const ModChangelogViewFactory factory = container_.read(modChangelogView);
                // Two cases lead to the address instead: no factory is registered, or the factory
                // returns null for this mod. The false asks for the tooltip's form of the view;
                // the click passes true.
                if (QWidget* changelog = factory ? factory(container_, mod_, false) : nullptr) {
                    // The fixed size applies to the changelog view alone. A box that just names
                    // the address takes the size of its text.
                    box->setFixedSize(400, 400);
                    column->addWidget(changelog, 1);
                } else {
                    // Shown as plain text, because the address comes from mod or version data and
                    // must not be read as rich text.
                    auto* where = new QLabel(address);
                    where->setTextFormat(Qt::PlainText);
                    column->addWidget(where);
                }
                return box;
            },
            options);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        const ModChangelogViewFactory factory = container_.read(modChangelogView);
        QWidget* changelog = factory ? factory(container_, mod_, true) : nullptr;
        // With no view to show, the click has no effect; the tooltip already names the address.
        if (changelog == nullptr) return;
        auto task = showMyDialog(this, {changelog});
        // The dialog's result is not needed, so its task is not awaited.
        Q_UNUSED(task);
    }

private:
    ProviderContainer& container_;
    Mod mod_;
};

// The remote version's address wins over the installed one's, and an empty string counts as
// missing. With a remote address of "" and a local one of "a", the result is "a"; with neither,
// updateCell leaves the horn out.
std::optional<QString> changelogAddressOf(const std::optional<VersionCheckComparison>& comparison) {
    if (!comparison) return std::nullopt;
    const auto& remote = comparison->remoteVersionCheck;
    if (remote && remote->remoteVersion && remote->remoteVersion->changelogURL &&
        !remote->remoteVersion->changelogURL->isEmpty()) {
        return remote->remoteVersion->changelogURL;
    }
    const auto& local = comparison->localVersionCheck();
    if (local && local->changelogURL && !local->changelogURL->isEmpty()) return local->changelogURL;
    return std::nullopt;
}

QWidget* updateCell(ProviderContainer& container, const std::shared_ptr<PageLink>& link, const Mod& mod,
                    QWidget* parent) {
    const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
    auto* cell = new QWidget(parent);
    // A mod without a variant has nothing to compare: its cell stays empty and gets no context
    // menu either.
    if (!variant) return cell;
    const AsyncValue<VersionCheckerState>& checks = container.read(versionCheckResultsProvider);
    // Results that have not come yet are passed on as none, so the cell is still built; it is the
    // page's rebuild on new results that fills it in.
    const std::optional<VersionCheckerState> state =
        checks.valueOrNull() ? std::optional<VersionCheckerState>(*checks.valueOrNull()) : std::nullopt;
    const std::optional<VersionCheckComparison> comparison = updateCheck(mod, state);
    const std::optional<QString> changelog = changelogAddressOf(comparison);
    const std::optional<QString> remoteVersion = comparison ? comparison->remoteVersionString() : std::nullopt;

    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QColor iconColor = controlThemeData(cell).iconColor;
    if (changelog) {
        row->addWidget(new ChangelogHorn(container, mod, *changelog, iconColor));
    } else {
        // Same width as the horn, so the update icons of all rows line up whether or not a mod has
        // a changelog.
        row->addSpacing(20);
    }
    // Made inside the cell: a widget made without a parent is set up as a window first, and
    // styled again once the cell takes it.
    if (QWidget* bell = buildMutedUpdatesIcon(container, mod.id(), remoteVersion, cell)) {
        row->addWidget(bell);
    } else {
        // Used when no muted bell was made. The changelog is kept out of this icon's tooltip
        // because the horn beside it already shows it.
        ModUpdateIconOptions options;
        options.comparison = comparison;
        options.changelogUrl = changelog;
        options.showChangelogInTooltip = false;
        options.enabled = !gameIsRunning(container);
        options.spinnerSize = 24;
        row->addWidget(new ModUpdateIcon(container, mod, variant->modInfo, options, cell));
    }
    row->addStretch(1);
    // Drawn by themselves, in a grid row where no style rule names them; a button still takes
    // the base style's polish that gives it its hover look.
    skipStylePolish(cell);
    // findChildren looks through all levels, so the inner parts of the icons are covered too. This
    // has to come after the last widget is added: one added later would be missed.
    for (QWidget* part : cell->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(part)) {
            skipButtonStylePolish(button);
        } else {
            skipStylePolish(part);
        }
    }

    // The menu's closures run later than this function, so they hold the cell through a guarded
    // pointer and not a raw one.
    QPointer<QWidget> host(cell);
    new ContextMenuRegion(
        cell,
        [&container, link, mod, host]() -> ContextMenu {
            ContextMenu menu;
            const ModMenuContext context = modMenuContextFor(container, host, link->parts);
            // Read when the menu is built, not when the cell was, so the entries match the current
            // mute state. Metadata that is not loaded yet counts as not muted, which keeps the
            // recheck entry.
            const AsyncValue<ModsMetadata>& metadata = container.read(ModState::modsMetadata);
            const std::optional<ModMetadata> merged =
                metadata.valueOrNull() ? metadata.valueOrNull()->getMergedModMetadata(mod.id()) : std::nullopt;
            if (!(merged && merged->areUpdatesMuted)) {
                const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion();
                menu.entries.append(std::make_shared<MenuItem>(
                    appText("modsPageParts.recheck"_msg),
                    [&container, shown] {
                        if (!shown) return;
                        // The list holds this one variant, which limits the refresh to it instead
                        // of checking the other mods as well.
                        auto task = container.notifier(versionCheckResultsProvider)
                                        .refresh(true, false, QList<ModVariant>{*shown});
                        Q_UNUSED(task);
                    },
                    halyxIcon(QStringLiteral("refresh"), controlThemeData(host).iconColor, 18)));
            }
            menu.entries.append(buildMenuItemToggleMuteUpdates(mod, context));
            return menu;
        },
        &container);
    return cell;
}

// Without a supplied category cell the column still gets an empty widget. The checked mods are
// handed over as they stand now, so the cell's batch menu acts on the set from when it was built.
// The column's width is cut to whole pixels: 120.7 becomes 120.
QWidget* categoryCell(const std::shared_ptr<PageLink>& link, const Mod& mod, const CellBuilderModifiers& modifiers) {
    if (!link->parts.categoryCell) return new QWidget(modifiers.parent);
    auto* cell = link->parts.categoryCell(link->page, mod.id(), shownCheckedIds(*link), modifiers.parent);
    // The grid sets a cell at its own width: the name takes the column's.
    cell->setFixedWidth(int(modifiers.columnState.width));
    return cell;
}

// The category a group of the category grouping stands for: its own value's category, else
// (no value) the first mod's primary one; none for "Uncategorized".
std::optional<Category> groupCategory(ProviderContainer& container, const QList<Mod>& mods,
                                      const std::optional<SortValue>& value) {
    // Until the categories are loaded no group has one, and the group's menu then ends after its
    // bulk actions.
    const CategoryStore* store = container.read(categoryManagerProvider).valueOrNull();
    if (store == nullptr) return std::nullopt;
    if (value) {
        if (value->kind() != SortValue::Kind::text || value->text() == modGroupLastSortValue) return std::nullopt;
        // Group values are compared with lower-cased names: a category "Utility" is found by the
        // value "utility", while a value "Utility" would match nothing. If two names differ only
        // in case, the first in the store is taken.
        for (const Category& category : store->categories) {
            if (category.name.toLower() == value->text()) return category;
        }
        return std::nullopt;
    }
    return mods.isEmpty() ? std::nullopt : primaryCategoryOf(*store, mods.front().id());
}

ContextMenuEntries groupHeaderEntries(ProviderContainer& container, const std::shared_ptr<PageLink>& link,
                                      const QList<Mod>& mods, const QString& groupingKey,
                                      const std::optional<SortValue>& value) {
    QWidget* host = link->page;
    // These checks come first because the code below relies on them: mods.front() needs a mod and
    // the entries need a live host.
    if (groupingKey == QStringLiteral("none") || mods.isEmpty() || host == nullptr) return {};
    ContextMenuEntries entries = buildModBulkActionEntries(mods, modMenuContextFor(container, host, link->parts));
    // Other groupings end with the bulk actions. A category group goes on with a divider, the
    // entries for that category, a second divider, the repeat setting and the category manager;
    // "Uncategorized" stops at the bulk actions as well.
    if (groupingKey != QStringLiteral("category")) return entries;
    const std::optional<Category> category = groupCategory(container, mods, value);
    if (!category) return entries;
    entries.append(std::make_shared<MenuDivider>());
    if (link->parts.categoryEntries) entries.append(link->parts.categoryEntries(host, *category, mods.front()));
    entries.append(std::make_shared<MenuDivider>());
    entries.append(buildRepeatModsInEachCategoryEntry(container, host));
    // The entry may be clicked after the page is gone: the shared link keeps the parts alive, and
    // the guard turns null so that manageCategories does nothing.
    entries.append(buildManageCategoriesHeaderEntry(
        host, [link, guard = QPointer<QWidget>(host)] { manageCategories(link->parts, guard); }));
    return entries;
}

QFrame* verticalDivider(QWidget* host) {
    auto* line = new QFrame(host);
    line->setFixedWidth(1);
    line->setFixedHeight(30);
    QColor color = controlThemeData(host).colorScheme.outlineVariant;
    color.setAlpha(150);
    // HexArgb keeps the alpha of 150, about 59 percent; the default colour name has no alpha, and
    // the line would be drawn solid.
    line->setStyleSheet(QStringLiteral("background: %1").arg(color.name(QColor::HexArgb)));
    return line;
}

}  // namespace

// The category closures copy their functions out of `parts`, so the context may outlive it. They
// hold `host` as a raw pointer, though, so the context and menus made from it must not be used
// once the host is destroyed. With `withCategories` false both category functions stay unset even
// if supplied.
ModMenuContext modMenuContextFor(ProviderContainer& container, QWidget* host, const ModsPageOutsideParts& parts,
                                 bool withCategories) {
    ModMenuContext context;
    context.container = &container;
    context.host = host;
    if (withCategories && parts.categoryMenuItems) {
        context.categoryMenuItems = [items = parts.categoryMenuItems, host](const QString& modId) {
            return items(host, modId);
        };
    }
    if (withCategories && parts.categoryBatchMenuEntries) {
        context.categoryBatchMenuEntries = [entries = parts.categoryBatchMenuEntries,
                                            host](const QSet<QString>& modIds) { return entries(host, modIds); };
    }
    context.showRecordSources = parts.showRecordSources;
    context.startVramEstimate = parts.startVramEstimate;
    context.factionsOfMod = parts.factionsOfMod;
    return context;
}

QWidget* buildModsGridToolbar(ProviderContainer& container, ModsGridPage& page, const ModsPageOutsideParts& parts,
                              QWidget* parent) {
    // Made inside its parent: a widget moved into another is styled again with all that it holds.
    // The parts that take their colours as they are made are made on their own, as the first
    // frame has always shown them.
    auto* toolbar = new QWidget(parent);
    toolbar->setObjectName(QStringLiteral("modsGridToolbar"));
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(8);

    AddNewModsButton::Options addOptions;
    addOptions.label = appText("modsPageParts.addMods"_msg);
    row->addWidget(new AddNewModsButton(container, addOptions));

    auto* refresh = new RefreshModsButton(container, true);
    // Busy while a profile is being activated: its reload is under way.
    refresh->setCallerBusy(container.read(ModProfileManagerNotifier::activationInProgress));
    // The value in force is set by hand just before; this passes on the later changes.
    container.listen(ModProfileManagerNotifier::activationInProgress, refresh,
                     [refresh](bool activating) { refresh->setCallerBusy(activating); });
    row->addWidget(refresh);

    if (parts.profileSource) row->addWidget(buildProfileSelector(container, parts.profileSource(toolbar), toolbar));
    row->addWidget(verticalDivider(toolbar));

    // Taken from the page's own grid where there is one, so the selectors name the groupings the
    // grid really uses. The page may build its toolbar before its grid, and then the list stays
    // empty here.
    QList<ToolbarGrouping> groupings;
    for (const auto& grouping :
         page.grid() ? page.grid()->props().groups : QList<std::shared_ptr<OxleGridGroup<Mod>>>()) {
        groupings.append({grouping->key(), grouping->displayName(), grouping->isGroupingEnabled()});
    }
    if (groupings.isEmpty()) {
        // These default groupings are made just to read key, name and state, and are dropped after
        // the loop; the grid never sees them.
        for (const auto& grouping : modsGridGroupings({})) {
            groupings.append({grouping->key(), grouping->displayName(), grouping->isGroupingEnabled()});
        }
    }
    // Inside the toolbar from the start: one hidden or shown while it has no parent would be a
    // window of its own.
    row->addWidget(buildGroupBySelector(container, groupings, toolbar));
    row->addWidget(buildThenBySelector(container, groupings, toolbar));
    row->addStretch(1);

    SmartSearchBar::Options search;
    // The search bar gets functions for its fields and history, so both are looked up when it asks
    // and not frozen at this moment.
    search.fields = [&container] { return container.notifier(modsGridSearchControllerProvider).searchFieldsMeta(); };
    search.history = [&container] { return container.read(appSettings).modsSearchHistory; };
    search.onChanged = [&container](const QString& text) {
        container.notifier(modsGridSearchControllerProvider).updateSearchQuery(text);
    };
    search.onSubmitted = [&container] { container.notifier(modsGridSearchControllerProvider).submitSearchQuery(); };
    // Starts from the query already in force, so a toolbar built anew does not show an empty box
    // over a filtered list.
    search.query = container.read(modsGridSearchControllerProvider).currentSearchQuery;
    search.hintText = appText("modsPageParts.searchHint"_msg);
    auto* searchBar = new SmartSearchBar(search, &container);
    searchBar->setObjectName(QStringLiteral("modsSearchBar"));
    searchBar->setMaximumSize(300, 30);
    searchBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The bar and the gap before it have the same stretch, but the bar stops at 300: with 1000
    // pixels for the two, it takes 300 and the gap 700.
    row->addWidget(searchBar, 1);
    row->addWidget(buildModsFiltersButton(container));

    auto* sidePanel = new QToolButton;
    sidePanel->setObjectName(QStringLiteral("modsSidePanelButton"));
    sidePanel->setAutoRaise(true);
    // Tinted in the theme in force, and again when another theme is applied.
    followAppPalette(sidePanel, [sidePanel] {
        sidePanel->setIcon(halyxIcon(QStringLiteral("sidebar"), controlThemeData(sidePanel).iconColor, 20));
    });
    sidePanel->setToolTip(appText("modsPageParts.openSidePanel"_msg));
    // The page is the connection's context object, so Qt drops the connection when the page is
    // destroyed and the raw pointer is not used after that.
    QObject::connect(sidePanel, &QToolButton::clicked, &page,
                     [pagePointer = &page] { pagePointer->openSidePanelOnFirstMod(); });
    row->addWidget(sidePanel);

    QPointer<ModsGridPage> guard(&page);
    // The function is copied because `parts` is a reference that need not live as long as the
    // button. The page is captured through the guard for the same reason.
    const auto overflowEntries = [&container, guard, manage = parts.manageCategories] {
        ModsOverflowHooks hooks;
        hooks.gridCsv = [guard]() -> std::optional<QString> {
            // Before the grid's first frame there is no controller and so no CSV to give.
            if (!guard || !guard->gridController()) return std::nullopt;
            return guard->gridController()->toCsv();
        };
        hooks.manageCategories = [manage, guard] {
            if (guard && manage) manage(guard);
        };
        return buildModsOverflowEntries(container, guard, hooks);
    };
    auto* overflow = new OverflowMenuButton({}, &container);
    overflow->setObjectName(QStringLiteral("modsOverflowButton"));
    overflow->setToolTip(appText("modsPageParts.moreOptions"_msg));
    // The entries show the settings as they are when the list opens.
    overflow->setItemsBuilder(overflowEntries);
    row->addWidget(overflow);
    return toolbar;
}

// The container is captured by reference and must outlive the returned hooks. `parts` is moved
// into the link first, so everything below has to read link->parts; the parameter is left
// empty-handed by the move.
ModsGridPageHooks modsGridPageHooks(ProviderContainer& container, ModsPageOutsideParts parts) {
    auto link = std::make_shared<PageLink>();
    link->parts = std::move(parts);
    ModsGridPageHooks hooks;

    hooks.filterMods = [&container](const QList<Mod>& mods) {
        const ModsGridSearchState& search = container.read(modsGridSearchControllerProvider);
        // A query of nothing but spaces counts as no search and shows the full list.
        if (search.currentSearchQuery.trimmed().isEmpty()) return mods;
        // The search's own list may lag a turn behind the page's: keep the page's values.
        QSet<QString> kept;
        for (const Mod& mod : search.filteredMods) kept.insert(mod.id());
        QList<Mod> shown;
        // Walks the page's list, so its order and values win: with A, B, C on the page and C, A
        // found by the search, the result is A, C. A mod that only the search knows is left out.
        for (const Mod& mod : mods) {
            if (kept.contains(mod.id())) shown.append(mod);
        }
        return shown;
    };
    hooks.buildToolbar = [&container, link](ModsGridPage& page, QWidget* card) -> QWidget* {
        // Set before the toolbar is built, since the other closures reach the page through this
        // link; until then the header menu hooks return no entries.
        link->page = &page;
        return buildModsGridToolbar(container, page, link->parts, card);
    };
    hooks.buildSidePanel = [&container](const Mod& mod, std::function<void()> close) -> QWidget* {
        return new ModSummaryPanel(container, mod, std::move(close));
    };
    hooks.buildModContextMenu = [&container, link](const Mod& mod, std::function<void(const Mod&)> openSidebar) {
        // The page is looked up when the menu is opened, so the hook can be made before any page
        // exists.
        return buildModContextMenu(mod, modMenuContextFor(container, link->page, link->parts), std::move(openSidebar));
    };
    hooks.buildBulkContextMenu = [&container, link](const QList<Mod>& mods) {
        return buildModBulkActionContextMenu(mods, modMenuContextFor(container, link->page, link->parts));
    };
    hooks.buildMissingDependencyButton = [&container](const ModVariant& variant, const ModDependencyCheckResult& check,
                                                      const QList<Mod>& mods, bool isModEnabled) -> QWidget* {
        const auto& catalog = container.read(browseModsNotifierProvider);
        std::optional<QList<ModRepoEntry>> entries;
        // A catalog that has no value is passed on as none, which stays distinct from a loaded
        // catalog with no entries.
        if (catalog.hasValue()) entries = catalog.valueOrNull()->items;
        auto* button = new MissingDependencyButton(container, variant, check, mods, isModEnabled, entries);
        // No inner button means there is nothing to offer for this dependency. The wrapper has no
        // parent yet, so it is deleted here, and null keeps an empty widget from taking room under
        // the row.
        if (button->button() == nullptr) {
            delete button;
            return nullptr;
        }
        return button;
    };

    // The keys must match the column keys exactly: a builder under another key is never asked for,
    // and its column falls back to the page's plain text cell.
    auto& cells = hooks.cells.cells;
    cells.insert(QStringLiteral("favorites"), [&container](const Mod& mod, const CellBuilderModifiers& modifiers) {
        return favoriteCell(container, mod, modifiers);
    });
    cells.insert(QStringLiteral("changeVariantButton"),
                 [&container](const Mod& mod, const CellBuilderModifiers& modifiers) {
                     return versionSelectCell(container, mod, modifiers);
                 });
    cells.insert(QStringLiteral("updateStatus"),
                 [&container, link](const Mod& mod, const CellBuilderModifiers& modifiers) {
                     return updateCell(container, link, mod, modifiers.parent);
                 });
    // Entered only if supplied. An entry wrapping an empty function would throw when called, while
    // a missing one lets the page use its default cell.
    if (link->parts.vramCell) {
        cells.insert(QStringLiteral("vramImpact"), [link](const Mod& mod, const CellBuilderModifiers& modifiers) {
            return link->parts.vramCell(mod, link->vramColumnHovered, modifiers.parent);
        });
    }
    if (link->parts.vramHeader) {
        hooks.cells.headers.insert(QStringLiteral("vramImpact"), [link](const HeaderBuilderModifiers&) {
            return link->parts.vramHeader(appText("modsPage.column.vram"_msg));
        });
    }
    if (link->parts.vramGroupSummary) {
        hooks.groupOverlay = [link](const OverlayRequest<Mod>& request, const QString& groupName) {
            // The summaries get the same observable as the cells, so hovering over either one is
            // seen by both.
            return link->parts.vramGroupSummary(request, groupName, link->vramColumnHovered);
        };
    }
    hooks.vramBytes = link->parts.vramBytes;
    hooks.watchOutsideInputs = link->parts.watchVram;
    // Entered without a check, unlike the VRAM cell, because categoryCell itself handles a missing
    // part.
    cells.insert(QStringLiteral("categories"), [link](const Mod& mod, const CellBuilderModifiers& modifiers) {
        return categoryCell(link, mod, modifiers);
    });

    // The control and icon columns have no caption: their cells say what they are.
    for (const char* key : {"favorites", "changeVariantButton", "icons", "modIcon"}) {
        // For "icons" and "modIcon" only the header is set here; no cell builder is given for
        // them.
        hooks.cells.headers.insert(QString::fromLatin1(key),
                                   [](const HeaderBuilderModifiers&) -> QWidget* { return new QWidget; });
    }

    hooks.pinnedGroupMenuEntries = [&container, link] {
        return link->page ? buildUpdatesGroupHeaderEntries(container, link->page) : ContextMenuEntries{};
    };
    hooks.columnMenuEntries = [link] {
        QHash<QString, ContextMenuEntries> entries;
        if (!link->page) return entries;
        // The closure holds the link and a guard, not the page itself, so an entry clicked after
        // the page has gone does nothing.
        QPointer<QWidget> guard(link->page.data());
        entries.insert(
            QStringLiteral("categories"),
            {buildManageCategoriesHeaderEntry(link->page, [link, guard] { manageCategories(link->parts, guard); })});
        return entries;
    };
    hooks.groupHeaderMenuEntries = [&container, link](const QList<Mod>& mods, const QString& groupingKey,
                                                      const std::optional<SortValue>& value) {
        return groupHeaderEntries(container, link, mods, groupingKey, value);
    };
    return hooks;
}
