/*
 * Builds the catalog page: a bar with sorting, search and a menu, a filter column beside the card
 * grid, and a side rail around it all. User input goes to the catalog page controller, whose
 * published state comes back through one listener to showState, which writes it into the widgets.
 * The page keeps the last state it showed and compares each new one against it, so the grid and
 * the filter column are refilled just when their lists changed. The side panel works the other way
 * round: the page holds its state and stores each change in the settings. Load errors of the
 * catalog arrive through a listener of their own and take over the content area until the load
 * succeeds.
 */
#include "catalog/ui/catalog_page.h"

#include "catalog/data/catalog_manager.h"
#include "catalog/ui/catalog_card_grid.h"
#include "catalog/ui/catalog_data_sources_dialog.h"
#include "catalog/ui/catalog_download_button.h"
#include "catalog/ui/catalog_mod_card.h"
#include "catalog/ui/catalog_side_rail.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/context_menu/overflow_menu.h"
#include "catalog/ui/catalog_theme.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"
#include "widgets/filter_engine/ui/filters_panel.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/open_web_address.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Multiplies the alpha the colour already has instead of replacing it: an alpha of 0.5 dimmed by
// 0.6 ends at 0.3. The colour is taken by value, so the caller's stays as it was.
QColor pageDimmed(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// "+ N" and a muted bell after the "Has Update" label, with the count in its hint.
QWidget* mutedUpdatesSuffix(QObject* parent, int count) {
    // A parent that is not a widget makes the cast null, and the view then starts without a
    // parent, leaving its ownership to the caller.
    auto* view = new QWidget(qobject_cast<QWidget*>(parent));
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* text = new QLabel(QStringLiteral("+ ") + QString::number(count), view);
    text->setTextFormat(Qt::PlainText);
    QFont small = text->font();
    small.setPixelSize(11);
    text->setFont(small);
    layout->addWidget(text);
    auto* bell = new QLabel(view);
    bell->setPixmap(halyxIconPixmap(QStringLiteral("bell-off"), controlThemeData(view).colorScheme.onSurface, 14,
                                    view->devicePixelRatioF()));
    layout->addWidget(bell);
    // Just a count of exactly 1 takes the singular message; both messages receive the number.
    view->setToolTip(count == 1 ? appText("catalog.mutedUpdates.one"_msg).arg(count)
                                : appText("catalog.mutedUpdates.many"_msg).arg(count));
    return view;
}

}  // namespace

// The widgets are built first and the listeners registered last, because the listeners' callbacks
// write into the widgets. Anything showState or refreshMoreOptions touches has to exist before the
// first listen call.
CatalogPage::CatalogPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("catalogPage"));
    const HalyxThemeData& theme = catalogTheme(container_, this);
    const QColor onSurface = theme.colorScheme.onSurface;
    // Starts without a parent because it is handed to the side rail once it has been filled.
    auto* catalogColumn = new QWidget;
    auto* column = new QVBoxLayout(catalogColumn);
    column->setContentsMargins(8, 0, 8, 8);
    column->setSpacing(4);

    auto* bar = new QWidget(catalogColumn);
    bar->setFixedHeight(48);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(8);
    auto* title = new QLabel(appText("catalog.page.title"_msg), bar);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    barLayout->addWidget(title);
    QList<DropdownEntry<CatalogSortKey>> sortEntries;
    for (const CatalogSortKey key :
         {CatalogSortKey::name, CatalogSortKey::date, CatalogSortKey::version, CatalogSortKey::mostViewed,
          CatalogSortKey::mostReplies, CatalogSortKey::lastActivity})
        sortEntries.append({catalogSortKeyLabel(key), key});
    // The selection given here is a starting value: showState replaces it with the controller's
    // selectedSort. Choosing an entry just tells the controller, and the new order comes back as a
    // state.
    sort_ = new HalyxDropdownMenu<CatalogSortKey>(
        sortEntries, CatalogSortKey::mostViewed,
        [this](const CatalogSortKey& key) { container_.notifier(catalogPageControllerProvider).setSort(key); },
        std::nullopt, bar);
    sort_->setObjectName(QStringLiteral("catalogSortChoice"));
    sort_->setMaximumWidth(200);
    barLayout->addWidget(sort_);
    direction_ = new QToolButton(bar);
    direction_->setObjectName(QStringLiteral("catalogSortDirection"));
    direction_->setAutoRaise(true);
    // The click changes no icon itself. The arrow and its hint follow sortAscending when the
    // controller's next state reaches showState.
    connect(direction_, &QToolButton::clicked, this,
            [this] { container_.notifier(catalogPageControllerProvider).toggleSortDirection(); });
    barLayout->addWidget(direction_);
    barLayout->addStretch(1);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("catalogSearch"));
    search_->setPlaceholderText(appText("catalog.page.searchHint"_msg));
    search_->setFixedSize(240, 30);
    search_->setClearButtonEnabled(true);
    search_->addAction(halyxIcon(QStringLiteral("search"), pageDimmed(onSurface, 0.7), 18), QLineEdit::LeadingPosition);
    // textChanged also fires when code sets the text, not just when the user types, which is why
    // showState blocks the signal while it writes a query back.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        container_.notifier(catalogPageControllerProvider).updateSearchQuery(text);
    });
    barLayout->addWidget(search_);
    // Starts with an empty menu; refreshMoreOptions fills it and replaces the entries whenever a
    // setting they depend on changes.
    more_ = new OverflowMenuButton({}, &container_, bar);
    more_->setObjectName(QStringLiteral("catalogMoreOptions"));
    barLayout->addWidget(more_);
    column->addWidget(bar);

    count_ = new QLabel(catalogColumn);
    count_->setObjectName(QStringLiteral("catalogCountLine"));
    count_->setTextFormat(Qt::PlainText);
    QFont small = count_->font();
    small.setPixelSize(11);
    count_->setFont(small);
    QPalette dim = count_->palette();
    dim.setColor(QPalette::WindowText, pageDimmed(onSurface, 0.6));
    count_->setPalette(dim);
    column->addWidget(count_);

    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    filterColumn_ = new QWidget(catalogColumn);
    auto* filterLayout = new QVBoxLayout(filterColumn_);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 0 here against 1 for the content: spare width goes to the cards, and the filter
    // column keeps the width its own widgets ask for.
    body->addWidget(filterColumn_, 0);
    content_ = new QStackedWidget(catalogColumn);
    // The first callback makes a new card, the second gives an existing card another mod and
    // returns false if the widget is no mod card.
    grid_ = new CatalogCardGrid([this](const CatalogMod& mod, QWidget* parent) { return buildCard(mod, parent); },
                                [this](QWidget* card, const CatalogMod& mod) { return bindCard(card, mod); }, content_);
    // A new theme: the cards take their colours when built.
    followThemeColors(container_, grid_, [this] { grid_->rebuildInPlace(); });
    content_->addWidget(grid_);
    loading_ = new QWidget(content_);
    auto* loadingLayout = new QVBoxLayout(loading_);
    auto* spinner = new ThemedCircularProgressIndicator(std::nullopt, 4, std::nullopt, Qt::SquareCap, loading_);
    spinner->setFixedSize(64, 64);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    content_->addWidget(loading_);
    error_ = new QWidget(content_);
    error_->setObjectName(QStringLiteral("catalogErrorView"));
    auto* errorLayout = new QVBoxLayout(error_);
    errorLayout->addStretch(1);
    auto* errorTitle = new QLabel(appText("catalog.page.loadFailed"_msg), error_);
    errorTitle->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorTitle);
    errorText_ = new QLabel(error_);
    // The text comes from an exception, so it is shown literally and anything in it that looks
    // like markup is not interpreted.
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorText_);
    // Where the documents come from and their caches: the way out of a failed load.
    errorSources_ = new QPushButton(halyxIcon(QStringLiteral("storage"), onSurface, 18),
                                    appText("catalog.page.dataSources"_msg), error_);
    errorSources_->setObjectName(QStringLiteral("catalogErrorDataSources"));
    connect(errorSources_, &QPushButton::clicked, this, [this] { showCatalogDataSourcesDialog(this, container_); });
    errorLayout->addWidget(errorSources_, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);
    content_->addWidget(error_);
    body->addWidget(content_, 1);
    column->addLayout(body, 1);

    auto* pageLayout = new QHBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    const QString browserId = QStringLiteral("browser");
    rail_ = new SideRail({SideRailPanel{browserId, appText("catalog.browser.label"_msg), QStringLiteral("globe"),
                                        [this](QWidget* parent) { return buildBrowserArea(parent); }}},
                         catalogColumn,
                         SideRail::Callbacks{
                             .onPanelToggled =
                                 [this](const QString& id) {
                                     // Toggling the panel that is already active closes it, and
                                     // any other id opens that one. With "browser" active, a
                                     // toggle of "browser" leaves no active panel, and false is
                                     // stored below.
                                     setPanel(activePanelId_ == id ? std::nullopt : std::optional<QString>(id),
                                              panelWidth_);
                                     // Read after setPanel, so it is the new state, and captured
                                     // by value so that the settings update does not depend on the
                                     // page's field.
                                     const bool open = activePanelId_.has_value();
                                     // The update works on a copy of the current settings and
                                     // changes one field, so the other settings keep their values,
                                     // including any changed since the page was built.
                                     container_.notifier(appSettings).updateUnawaited([open](const Settings& current) {
                                         Settings next = current;
                                         next.catalogBrowserPanelOpen = open;
                                         return next;
                                     });
                                 },
                             .onPanelWidthChanged =
                                 [this](double width) {
                                     // Resizing keeps whichever panel is active; just the width is
                                     // changed and stored.
                                     setPanel(activePanelId_, width);
                                     container_.notifier(appSettings).updateUnawaited([width](const Settings& current) {
                                         Settings next = current;
                                         next.catalogBrowserPanelWidth = width;
                                         return next;
                                     });
                                 },
                             .onPanelClosed =
                                 [this] {
                                     // Closing passes the present width on, so the panel has the
                                     // same width when it is opened again.
                                     setPanel(std::nullopt, panelWidth_);
                                     container_.notifier(appSettings).updateUnawaited([](const Settings& current) {
                                         Settings next = current;
                                         next.catalogBrowserPanelOpen = false;
                                         return next;
                                     });
                                 },
                         },
                         this);
    pageLayout->addWidget(rail_);
    {
        // Read once: from then on the page keeps the panel's state and stores each change.
        const Settings& settings = container_.read(appSettings);
        const std::optional<double> width = settings.catalogBrowserPanelWidth;
        // A width that is missing, not finite or below the rail's minimum falls back to 500. A
        // stored NaN therefore gives 500, while a width exactly at the minimum is kept.
        const double restored = width && std::isfinite(*width) && *width >= SideRail::minimumPanelWidth ? *width : 500;
        // Restoring goes through setPanel, which does not write to the settings itself; storing is
        // left to the rail's callbacks above.
        setPanel(settings.catalogBrowserPanelOpen ? std::optional<QString>(browserId) : std::nullopt, restored);
    }

    CatalogPageController& controller = container_.notifier(catalogPageControllerProvider);
    // Set before the state listener below, because that listener's callback builds the filter
    // cards from the controller's groups.
    controller.setMutedSuffixView(mutedUpdatesSuffix);
    container_.listen(
        catalogPageControllerProvider, this, [this](const CatalogPageState& state) { showState(state); }, true);
    // Either setting may have changed, but the grid takes both at once, so both are read afresh.
    // The generic parameter lets one lambda serve both listeners, and the conversion to int drops
    // any fraction.
    const auto spacing = [this](const auto&) {
        const Settings& settings = container_.read(appSettings);
        grid_->setSpacing(int(settings.catalogMinItemWidth), int(settings.catalogCardSpacing));
    };
    container_.listen(settingsSelector<&Settings::catalogMinItemWidth>(), this, spacing, true);
    container_.listen(settingsSelector<&Settings::catalogCardSpacing>(), this, spacing, false);
    container_.listen(
        settingsSelector<&Settings::catalogAiSummaryMode>(), this, [this](const auto&) { refreshMoreOptions(); }, true);
    container_.listen(
        settingsSelector<&Settings::enableAiFeatures>(), this, [this](const auto&) { refreshMoreOptions(); }, false);
    container_.listen(
        browseModsNotifierProvider, this,
        [this](const AsyncValue<ModRepoFile>& catalog) {
            if (catalog.hasError()) {
                QString message;
                // The error is held as an exception pointer, so its text is reached by throwing it
                // again. An exception not derived from std::exception has no text, and the view
                // then shows its title alone.
                try {
                    std::rethrow_exception(catalog.errorPointer());
                } catch (const std::exception& error) {
                    message = QString::fromUtf8(error.what());
                } catch (...) {}
                showCatalogError(message);
            } else if (content_->currentWidget() == error_ && shown_) {
                // The catalog has no error now but the error view is still up, so the last state
                // is shown again to leave it. Its lists are shared with themselves, so neither the
                // grid nor an open filter panel is refilled.
                showState(*shown_);
            }
        },
        true);
}

// Leaves the stored state and the grid's cards alone, so the page can return to them once the
// error is gone.
void CatalogPage::showCatalogError(const QString& message) {
    errorText_->setText(message);
    content_->setCurrentWidget(error_);
}

// Until the last line shown_ still holds the previous state, which both showFilterColumn and the
// grid check compare against. Storing the new state earlier would make every list look unchanged.
void CatalogPage::showState(const CatalogPageState& state) {
    const bool firstShow = !shown_;
    const qsizetype all = state.allMods.size();
    const qsizetype shownCount = state.displayedMods.size();
    QString line = appText("catalog.page.count"_msg).arg(all);
    // With 320 mods and 45 passing the filters, the line gives 320 and then 45; when both numbers
    // are equal, the second part is left out.
    if (shownCount != all) line += QLatin1Char(' ') + appText("catalog.page.countShown"_msg).arg(shownCount);
    count_->setText(line);
    sort_->setSelected(state.selectedSort);
    const QColor onSurface = catalogTheme(container_, this).colorScheme.onSurface;
    direction_->setIcon(halyxIcon(
        state.sortAscending ? QStringLiteral("arrow-upward") : QStringLiteral("arrow-downward"), onSurface, 20));
    direction_->setToolTip(state.sortAscending ? appText("catalog.page.ascending"_msg)
                                               : appText("catalog.page.descending"_msg));
    // While the user types, the field already matches the query and is left alone, since setText
    // would move the cursor to the end. When the query changed elsewhere, the blocker keeps the
    // new text from being sent back to the controller as input.
    if (search_->text() != state.currentSearchQuery) {
        const QSignalBlocker quiet(search_);
        search_->setText(state.currentSearchQuery);
    }
    showFilterColumn(state);
    // While the catalog is in error, a new state updates the bar and the filters but must not hide
    // the error view. The spinner or the grid takes over once the provider holds no error.
    if (content_->currentWidget() != error_ || !container_.read(browseModsNotifierProvider).hasError()) {
        content_->setCurrentWidget(state.isLoading ? loading_ : grid_);
    }
    // Each filter run makes a new list; a publication that ran none shares the old one.
    if (firstShow || !shown_->displayedMods.isSharedWith(state.displayedMods)) {
        // The first state has no earlier query to compare with, so it never counts as a query
        // change.
        const bool queryChanged = !firstShow && shown_->currentSearchQuery != state.currentSearchQuery;
        grid_->setMods(state.displayedMods, queryChanged);
    }
    shown_ = state;
}

// Either updates the numbers on the existing filter view or replaces the view altogether. Keeping
// it where possible avoids building the filter cards again for each published state.
void CatalogPage::showFilterColumn(const CatalogPageState& state) {
    CatalogPageController& controller = container_.notifier(catalogPageControllerProvider);
    const int active = controller.activeFilterCount();
    bool anyActive = false;
    for (const auto& group : controller.filterGroups()) anyActive = anyActive || group->isActive();
    // A rebuild is due when the column switches between open and collapsed, or when the open
    // panel's cards were made from another list of mods. The collapsed button does not depend on
    // the mods, so a new list alone does not rebuild it.
    const bool rebuild = filtersShownFor_ != state.persisted.showFilters ||
                         (state.persisted.showFilters && (!shown_ || !shown_->allMods.isSharedWith(state.allMods)));
    if (!rebuild) {
        if (filters_) filters_->setActiveCount(active, anyActive);
        if (collapsed_) collapsed_->setActiveCount(active);
        return;
    }
    filtersShownFor_ = state.persisted.showFilters;
    QLayout* layout = filterColumn_->layout();
    // takeAt hands over the layout item but not its widget, so each is disposed of separately; a
    // stretch has no widget. The widget is deleted later because this can run inside a click on a
    // button of the very panel being removed.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    if (!state.persisted.showFilters) {
        collapsed_ = new CollapsedFilterButton(
            [this] { container_.notifier(catalogPageControllerProvider).toggleShowFilters(); }, active, filterColumn_);
        collapsed_->setObjectName(QStringLiteral("catalogCollapsedFilters"));
        layout->addWidget(collapsed_);
        // Keeps the button at the top of the column. The cast holds because the constructor gave
        // this column a QVBoxLayout.
        static_cast<QVBoxLayout*>(layout)->addStretch(1);
        return;
    }
    filters_ = new FiltersPanel(
        FiltersPanel::Options{
            .onHide = [this] { container_.notifier(catalogPageControllerProvider).toggleShowFilters(); },
            .activeCount = active,
            .showClearAll = anyActive,
            .onClearAll = [this] { container_.notifier(catalogPageControllerProvider).clearAllFilters(); },
            .width = 300,
            .showSearch = false,
            .advancedMode = false,
        },
        filterColumn_);
    filters_->setObjectName(QStringLiteral("catalogFiltersPanel"));
    QList<FilterCard*> cards;
    for (const auto& group : controller.filterGroups()) {
        // The callback keeps a copy of the id rather than the group, and the controller is told by
        // id which group changed.
        const QString id = group->id();
        FilterCard* card = filterGroupCard<CatalogMod>(
            group, controller.filters().scope(), state.allMods,
            [this, id] { container_.notifier(catalogPageControllerProvider).onGroupChanged(id); }, false, &container_);
        // A group may yield no card, and it is then left out of the panel.
        if (card) cards.append(card);
    }
    filters_->setCards(cards);
    layout->addWidget(filters_);
}

// Builds the whole menu anew from the current settings. It runs when the summary mode changes,
// which moves the check mark, and when the AI features are switched on or off, which enables or
// disables the modes.
void CatalogPage::refreshMoreOptions() {
    const Settings& settings = container_.read(appSettings);
    const QColor onSurface = catalogTheme(container_, this).colorScheme.onSurface;
    ContextMenuEntries items;
    // Numbers just the entries that can be chosen, not the divider or the header: the data sources
    // entry gets 0 and the three modes get 1 to 3.
    int index = 0;
    items.append(OverflowMenuItem{
        appText("catalog.page.dataSources"_msg), halyxIcon(QStringLiteral("storage"), onSurface, 20), [this] {
            showCatalogDataSourcesDialog(this, container_);
        }}.toEntry(index++));
    items.append(std::make_shared<MenuDivider>());
    items.append(std::make_shared<MenuHeader>(appText("catalog.page.showAiSummaries"_msg), true));
    const struct {
        AiSummaryMode mode;
        MessageId label;
        const char* icon;
    } modes[] = {{AiSummaryMode::always, "catalog.page.aiAlways"_msg, "sparkle"},
                 {AiSummaryMode::whenNoAuthorText, "catalog.page.aiWhenMissing"_msg, "magic-wand"},
                 {AiSummaryMode::never, "catalog.page.aiNever"_msg, "block"}};
    for (const auto& one : modes) {
        OverflowMenuCheckItem item;
        item.title = appText(one.label);
        item.icon = halyxIcon(QString::fromLatin1(one.icon), onSurface, 20);
        item.checked = settings.catalogAiSummaryMode == one.mode;
        // With the AI features off, the stored mode stays checked but cannot be changed, and the
        // hint says why.
        item.enabled = settings.enableAiFeatures;
        if (!settings.enableAiFeatures) item.tooltip = appText("catalog.page.aiOff"_msg);
        // Copied because the table is local to this function, while the callback runs long after
        // it has returned.
        const AiSummaryMode mode = one.mode;
        item.onTap = [this, mode] {
            container_.notifier(appSettings).updateUnawaited([mode](const Settings& current) {
                Settings next = current;
                next.catalogAiSummaryMode = mode;
                return next;
            });
        };
        items.append(item.toEntry(index++));
    }
    more_->setItems(std::move(items));
}

// Changes the page's fields and the rail together so that they agree, and leaves storing to the
// caller. The id is taken by value, so a caller can pass activePanelId_ itself.
void CatalogPage::setPanel(std::optional<QString> active, double width) {
    activePanelId_ = std::move(active);
    panelWidth_ = width;
    rail_->setState(activePanelId_, panelWidth_);
}

QWidget* CatalogPage::buildBrowserArea(QWidget* parent) {
    // The embedded browser does not run on Linux: the area says so and points elsewhere.
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("catalogBrowserArea"));
    auto* layout = new QVBoxLayout(area);
    // One part of stretch above and two below put the text above the middle: of 300 spare pixels,
    // 100 go above it and 200 below.
    layout->addStretch(1);
    auto* heading = new QLabel(appText("catalog.browser.linuxNotSupported"_msg), area);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    const QString site = CatalogAddresses::inForce().modBrowserSiteUrl;
    auto* suggestion = new QLabel(area);
    suggestion->setObjectName(QStringLiteral("catalogBrowserSuggestion"));
    suggestion->setTextFormat(Qt::RichText);
    suggestion->setWordWrap(true);
    suggestion->setAlignment(Qt::AlignCenter);
    // The message is escaped before the link is inserted, since escaping afterwards would show the
    // link's tags as text. The address is escaped on its own because it stands both inside the
    // quoted href and as the visible text.
    suggestion->setText(appText("catalog.browser.useStandalone"_msg)
                            .toHtmlEscaped()
                            .arg(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped())));
    // The label does not open links by itself; it reports the click, and the page opens the
    // address.
    connect(suggestion, &QLabel::linkActivated, this,
            [this](const QString& link) { openWebAddress(this, link, QString()); });
    layout->addWidget(suggestion);
    layout->addStretch(2);
    return area;
}

FiltersPanel* CatalogPage::filtersPanel() const { return filters_; }

CollapsedFilterButton* CatalogPage::collapsedFilterButton() const { return collapsed_; }

void CatalogPage::openUrl(const QString& address) { openWebAddress(this, address, QString()); }

// The callback is handed to a card and may be called after the page is gone, so it holds a guarded
// pointer and then does nothing. Otherwise it notes the mod's name before opening the address.
CatalogOpenUrl CatalogPage::cardOpenUrl(const QString& name) {
    QPointer<CatalogPage> self(this);
    return [self, name](const QString& address) {
        if (!self) return;
        self->lastClickedModName_ = name;
        self->openUrl(address);
    };
}

// The status is looked up by the mod's name. A mod without a status gives an empty result, which
// the card receives as its update check.
std::optional<VersionCheckComparison> CatalogPage::cardUpdateCheck(const CatalogMod& mod) {
    const std::optional<CatalogEntryStatus> status =
        container_.notifier(catalogPageControllerProvider).statusForModName(mod.entry.name);
    return status ? status->updateCheck : std::nullopt;
}

// The mod, its link callback and its update check belong to the mod and are set again by bindCard;
// the other arguments stay as they are for the card's lifetime. A new value that depends on the
// mod has to be passed in both places.
QWidget* CatalogPage::buildCard(const CatalogMod& mod, QWidget* parent) {
    return new CatalogModCard(container_, mod, cardOpenUrl(mod.entry.name), false, cardUpdateCheck(mod),
                              builtInBrowserAvailable(), parent);
}

// Gives a card already built another mod. The link callback is made anew as well, because it
// carries the mod's name and the old one would record the previous mod. False tells the grid that
// the widget is no mod card and was left unchanged.
bool CatalogPage::bindCard(QWidget* card, const CatalogMod& mod) {
    auto* shown = qobject_cast<CatalogModCard*>(card);
    if (!shown) return false;
    shown->bind(mod, cardOpenUrl(mod.entry.name), cardUpdateCheck(mod));
    return true;
}

// The parent owns the page; without one, the caller does.
QWidget* createCatalogPage(ProviderContainer& container, QWidget* parent) { return new CatalogPage(container, parent); }

#include "moc_catalog_page.cpp"
