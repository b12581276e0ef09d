/*
 * Shows the dashboard's compact mod list under a header with copy, filter, sort and settings
 * controls. Listeners on the app's providers end in rowsChanged(), which raises a revision and
 * calls rebuild(); typing or stepping the enabled filter calls rebuild() alone. rebuild() reads
 * its input afresh, computes rows_, and hands the scroll view one entry per row; the view then
 * gets its widgets from buildRow() by index. Menus and the eye button write settings and leave the
 * redraw to the settings listener. While the list is hidden the rows are not computed, and
 * showEvent() makes up for it.
 */
#include "dashboard/ui/mod_list_mini.h"

#include "dashboard/ui/mod_list_basic_entry.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"
#include "mod_manager/install/mod_install_source.h"
#include "mod_manager/version_checker_notifier.h"
#include "mod_profiles/mod_profile.h"
#include "mod_profiles/shared_mod_list.h"
#include "utils/search/mod_search.h"
#include "halyx/app_state.h"
#include "vram_estimator/vram_estimator_state.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_list_buttons.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/feature_parts.h"

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

constexpr int modRole = Qt::UserRole + 1;

// Serves both the sort button's text and the menu items. The switch has no default, so a compiler
// can warn when a new sort lacks a name; the empty string after it covers a value outside the
// enumerators.
QString sortName(DashboardModListSort sort) {
    switch (sort) {
    case DashboardModListSort::loadOrder: return appText("dashboard.sortLoadOrder"_msg);
    case DashboardModListSort::name: return appText("dashboard.sortName"_msg);
    case DashboardModListSort::author: return appText("dashboard.sortAuthor"_msg);
    case DashboardModListSort::version: return appText("dashboard.sortVersion"_msg);
    case DashboardModListSort::vram: return appText("dashboard.sortVram"_msg);
    case DashboardModListSort::gameVersion: return appText("dashboard.sortGameVersion"_msg);
    case DashboardModListSort::enabled: return appText("dashboard.sortEnabled"_msg);
    }
    return {};
}

// The row as plain text for rowTexts(). The name falls back to the variant's id, and to the mod's
// id when there is no variant. A mod "Foo" at version 1.2 gives "Foo   1.2"; without a version the
// text is just "Foo", with no trailing spaces.
QString modRowText(const Mod& mod) {
    const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion();
    const QString name = shown ? shown->modInfo.name.value_or(shown->modInfo.id) : mod.id();
    const QString version = shown && shown->modInfo.version ? shown->modInfo.version->toString() : QString();
    return version.isEmpty() ? name : name + QStringLiteral("   ") + version;
}

// A copy button whose right click copies every installed variant.
class CopyModListButton final : public QToolButton {
public:
    // True asks for every installed variant, false for the enabled ones. The left click's handler
    // calls it without a check, so it has to be set before the button can be clicked.
    std::function<void(bool everything)> onCopy;

protected:
    // QToolButton emits clicked for the left button, so the right button is caught on its release
    // here. A right release outside the button's rectangle goes to the base class and copies
    // nothing, so dragging off the button cancels, as it does for a left click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint())) {
            if (onCopy) onCopy(true);
            return;
        }
        QToolButton::mouseReleaseEvent(event);
    }
};

// Entry heights are given to the scroll view in rebuild(), before the heading widgets exist, so
// they can't be taken from the widgets. A heading that grows taller needs its number changed here
// too.
constexpr int updatesHeaderHeight = 34;
constexpr int allModsHeadingHeight = 30;
// A row of 25 with a little air between rows.
constexpr int modRowHeight = ModListBasicEntry::rowHeight + 2;

// A heading in the medium label style under a divider.
QWidget* headingUnderDivider(QWidget* content) {
    // The box is returned without a parent, and buildRow() gives it one. The layout makes the
    // divider and the content children of the box, so they are deleted with it.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain QFrame line is painted in the palette's WindowText colour, so the divider's colour
    // is set through that role.
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, controlThemeData(divider).colorScheme.outlineVariant);
    divider->setPalette(dividerPalette);
    column->addWidget(divider);
    column->addWidget(content);
    return box;
}

// The label comes back without a parent; the layout it is added to takes it over.
QLabel* mediumLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    return label;
}

// Fades a widget in after `delay`, then takes the effect away so it costs nothing afterwards.
void fadeIn(QWidget* widget, int delayMs, int durationMs) {
    // Opacity drops to 0 at once, not when the animation starts, so the widget stays unseen during
    // the delay instead of showing and then vanishing.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Setting a null effect deletes the old one, which the widget owns. It has to wait for the end
    // of the animation, whose target is that effect.
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    // The animation is the timer's context and a child of the widget: if the widget goes away
    // during the delay, the timer's call is dropped. Once started, the animation deletes itself
    // when it stops.
    QTimer::singleShot(delayMs, animation, [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
}

// The settings the list's rows are made from, with the language of their texts: another
// setting's write leaves the rows as they are.
auto listRowsSettings(const Settings& s) {
    // A setting that the rows come to depend on has to join this tuple, or its change won't reach
    // them. modUpdateBehavior is left out because here it is read just for the settings menu, at
    // the moment that opens.
    return std::tuple(s.dashboardModListSort, s.dashboardGridModUpdateVisibility, s.dashboardModListColorful, s.locale);
}

}  // namespace

QString ModListMini::modLoadOrderSettingExplanation() { return appText("dashboard.loadOrderExplanation"_msg); }

// Widgets first, listeners last: rebuild() uses the labels, buttons, page stack and list without
// null checks, so they must all exist before anything that can call it is connected to a provider.
ModListMini::ModListMini(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("modListMini"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    // Header, filter field and toolbar fade in together.
    top_ = new QWidget;
    auto* topColumn = new QVBoxLayout(top_);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(4);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(appText("dashboard.modsTitle"_msg));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("enabledCount"));
    titles->addWidget(title);
    titles->addWidget(count_);
    header->addLayout(titles, 1);
    header->addWidget(new RefreshModsButton(container_));
    auto* copy = new CopyModListButton;
    copy_ = copy;
    copy->setObjectName(QStringLiteral("copyModList"));
    copy->setAutoRaise(true);
    copy->setIconSize(QSize(20, 20));
    copy->setToolTip(appText("dashboard.copyModList"_msg));
    // Reads the variants at the time of the click; while none are loaded an empty list is passed
    // on. For a mod with two installed variants of which one is enabled, a left click copies that
    // one and a right click copies both.
    copy->onCopy = [this](bool everything) {
        const auto& variantsValue = container_.read(ModState::modVariants);
        const QList<ModVariant> variants =
            variantsValue.valueOrNull() ? *variantsValue.valueOrNull() : QList<ModVariant>();
        const QList<Mod> mods = container_.read(ModState::mods);
        QList<ShallowModVariant> copied;
        for (const ModVariant& variant : variants) {
            if (everything || variant.isEnabled(mods)) copied.append(ShallowModVariant::fromModVariant(variant));
        }
        copyModListToClipboard(container_, this, copied);
    };
    // The lambda drops the checked flag that clicked carries and passes false, for the enabled
    // variants.
    connect(copy, &QToolButton::clicked, this, [copy] { copy->onCopy(false); });
    header->addWidget(copy);
    header->addWidget(new AddNewModsButton(container_, AddNewModsButton::Options{}));
    topColumn->addLayout(header);

    filter_ = new QLineEdit;
    filter_->setObjectName(QStringLiteral("modListFilter"));
    filter_->setPlaceholderText(appText("dashboard.filter"_msg));
    // The icon is empty at first; the theme callback at the end of the constructor fills it in, as
    // it does for the copy, sort and settings buttons.
    searchIcon_ = filter_->addAction(QIcon(), QLineEdit::LeadingPosition);
    filter_->setClearButtonEnabled(true);
    filter_->setFixedHeight(30);
    // Calls rebuild() and not rowsChanged(): the query changes which rows are listed, not what a
    // mod row shows, so the revision stays and the mod rows' widgets can be kept.
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        rebuild();
    });
    topColumn->addWidget(filter_);

    auto* toolbarBox = new QWidget;
    toolbarBox->setFixedHeight(24);
    auto* toolbar = new QHBoxLayout(toolbarBox);
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(4);
    enabledFilterButton_ = new QToolButton;
    enabledFilterButton_->setObjectName(QStringLiteral("enabledFilter"));
    enabledFilterButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    enabledFilterButton_->setAutoRaise(true);
    connect(enabledFilterButton_, &QToolButton::clicked, this, [this] {
        // The filter is held in this widget and not written to the settings, unlike the sort, so
        // no listener reports its change and rebuild() is called directly.
        enabledFilter_ = nextDashboardEnabledFilter(enabledFilter_);
        rebuild();
    });
    sort_ = new QToolButton;
    sort_->setObjectName(QStringLiteral("modListSort"));
    sort_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sort_->setAutoRaise(true);
    sort_->setToolTip(appText("dashboard.sortBy"_msg));
    // The entries are made on each click, not once in the constructor, so their texts are those of
    // the moment.
    connect(sort_, &QToolButton::clicked, this, [this] { openMenuBelow(sort_, sortMenuEntries()); });
    settings_ = new QToolButton;
    settings_->setObjectName(QStringLiteral("modListSettings"));
    settings_->setAutoRaise(true);
    settings_->setIconSize(QSize(20, 20));
    settings_->setToolTip(appText("dashboard.moreSettings"_msg));
    connect(settings_, &QToolButton::clicked, this, [this] { openMenuBelow(settings_, settingsMenuEntries()); });
    toolbar->addWidget(enabledFilterButton_);
    toolbar->addWidget(sort_);
    toolbar->addStretch(1);
    toolbar->addWidget(settings_);
    topColumn->addWidget(toolbarBox);
    column->addWidget(top_);

    // The list, or the progress circle while the mods load, or the error.
    listArea_ = new QWidget;
    listArea_->setObjectName(QStringLiteral("modListArea"));
    // The order in which pages are added fixes the indexes that rebuild() switches to: 0 is the
    // progress circle, 1 the error, 2 the list. A page put in between would shift them.
    listStates_ = new QStackedLayout(listArea_);
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* circle = new ThemedCircularProgressIndicator(std::nullopt, 4);
    circle->setFixedSize(48, 48);
    loadingLayout->addWidget(circle, 0, Qt::AlignCenter);
    listStates_->addWidget(loading);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("modListError"));
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The label shows exception text, which may hold angle brackets; with automatic format
    // detection Qt could take such text for markup.
    error_->setTextFormat(Qt::PlainText);
    listStates_->addWidget(error_);
    list_ = new OxleGridScrollView;
    list_->setObjectName(QStringLiteral("modListRows"));
    list_->setHeaderHeight(0);
    list_->setScrollbarConfig(
        ScrollbarConfig{ScrollbarVisibility::never, ScrollbarVisibility::automatic, ScrollbarVisibility::never});
    // The stack gets the widget that this call returns, while list_ goes on pointing at the scroll
    // view itself, which is where rebuild() sets the entries.
    listStates_->addWidget(disableIfCannotWriteMods(container_, list_));
    // Space or Enter on the current row does what its click does.
    connect(list_, &OxleGridScrollView::entryActivated, this, [this](int index) { clickRow(index); });
    column->addWidget(listArea_, 1);

    // One generic lambda fits providers of different value types. It ignores the value it is given
    // because rebuild() reads its inputs from the container.
    const auto rowsInput = [this](const auto&) { rowsChanged(); };
    container_.listen(
        ModState::mods, static_cast<QObject*>(this),
        [this](const QList<Mod>& mods) {
            // The first keystroke would otherwise make the search tags of every mod at once.
            prepareModSearchTagsInBackground(mods);
            rowsChanged();
        },
        true);
    container_.listen(ModState::modVariants, static_cast<QObject*>(this), rowsInput);
    container_.listen(versionCheckResultsProvider, static_cast<QObject*>(this), rowsInput);
    container_.listen(ModState::modsMetadata, static_cast<QObject*>(this), rowsInput);
    container_.listen(settingsSelector<&listRowsSettings>(), static_cast<QObject*>(this), rowsInput);
    // Rows and the update header take the running flag when they are built, so a change has to
    // raise the revision for new widgets to replace the old ones.
    container_.listen(ModState::isGameRunning, static_cast<QObject*>(this), rowsInput);
    container_.listen(GameFolderChain::starsectorVersion, static_cast<QObject*>(this), rowsInput);
    // A row click reads these: listening keeps them computed.
    container_.listen(GameFolderChain::modsFolder, static_cast<QObject*>(this), [](const auto&) {});
    container_.listen(ModState::enabledModIds, static_cast<QObject*>(this), [](const auto&) {});
    // Icons and rows carry the theme's colours: they are made again when it changes.
    followThemeColors(container_, this, [this] {
        const QColor iconColor = controlThemeData(this).iconColor;
        copy_->setIcon(halyxIcon(QStringLiteral("assets/images/icon-copy.svg"), iconColor, 20));
        searchIcon_->setIcon(halyxIcon(QStringLiteral("search"), iconColor, 18));
        sort_->setIcon(halyxIcon(QStringLiteral("sort"), iconColor, 16));
        settings_->setIcon(halyxIcon(QStringLiteral("settings"), iconColor, 20));
        // This also renews the icon of the enabled filter button, which rebuild() sets together
        // with its text.
        rowsChanged();
    });
}

// Qt marks the widget visible before it sends the show event, so the isVisible() test in rebuild()
// passes here and the rows are made. rebuild() is enough, as changes that came in while hidden
// have already raised the revision.
void ModListMini::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (staleWhileHidden_) rebuild();
    if (fadedIn_) return;
    // The fade runs on the first show and not on later ones. The header takes 0 to 300 ms and the
    // list 400 to 700 ms, so the list starts after the header has finished.
    fadedIn_ = true;
    fadeIn(top_, 0, 300);
    fadeIn(listArea_, 400, 300);
}

// Wraps a change to the settings as a menu action. The change is applied to a copy, which is
// returned as the new value, so the settings passed in stay untouched. The inner lambda holds its
// own copy of the change and doesn't depend on the menu item still being there when the update
// runs.
std::function<void()> ModListMini::settingsChange(std::function<void(Settings&)> change) {
    // The menu lies over the window and may outlive the list.
    return [self = QPointer<ModListMini>(this), change = std::move(change)] {
        if (!self) return;
        self->container_.notifier(appSettings).updateUnawaited([change](const Settings& settings) {
            Settings changed = settings;
            change(changed);
            return changed;
        });
    };
}

// The order of this list is the order of the menu. Each item's number is the count of entries
// before it, so load order gets 0 and enabled gets 6. A new sort needs a place here as well as a
// name in sortName().
ContextMenuEntries ModListMini::sortMenuEntries() {
    ContextMenuEntries entries;
    for (DashboardModListSort sort :
         {DashboardModListSort::loadOrder, DashboardModListSort::name, DashboardModListSort::author,
          DashboardModListSort::version, DashboardModListSort::vram, DashboardModListSort::gameVersion,
          DashboardModListSort::enabled}) {
        const OverflowMenuItem item{appText("dashboard.sortByItem"_msg).arg(sortName(sort)),
                                    {},
                                    settingsChange([sort](Settings& s) { s.dashboardModListSort = sort; })};
        entries.append(item.toEntry(int(entries.size())));
    }
    return entries;
}

// Each check item stores the opposite of the state it shows, fixed when the menu is made. If
// swapping is shown as on, a tap writes doNotChange, whatever the setting has become by then. A
// behaviour other than switchToNewVersionIfWasEnabled shows as unchecked.
ContextMenuEntries ModListMini::settingsMenuEntries() {
    const Settings& current = container_.read(appSettings);
    OverflowMenuCheckItem swap;
    swap.title = appText("dashboard.swapOnUpdate"_msg);
    swap.tooltip = appText("dashboard.swapOnUpdateTooltip"_msg);
    swap.checked = current.modUpdateBehavior == ModUpdateBehavior::switchToNewVersionIfWasEnabled;
    swap.onTap = settingsChange([checked = !swap.checked](Settings& s) {
        s.modUpdateBehavior =
            checked ? ModUpdateBehavior::switchToNewVersionIfWasEnabled : ModUpdateBehavior::doNotChange;
    });
    OverflowMenuCheckItem colorful;
    colorful.title = appText("dashboard.colorful"_msg);
    colorful.tooltip = appText("dashboard.colorfulTooltip"_msg);
    colorful.checked = current.dashboardModListColorful;
    colorful.onTap =
        settingsChange([checked = !colorful.checked](Settings& s) { s.dashboardModListColorful = checked; });
    return {swap.toEntry(0), colorful.toEntry(1)};
}

ContextMenuRoute* ModListMini::openedMenu() const { return openMenu_; }

void ModListMini::openMenuBelow(QToolButton* button, ContextMenuEntries entries) {
    ContextMenu menu = PopupStyleMenuAnchor::popupMenuStyle(std::move(entries));
    // The menu's corner is the button's lower left corner in window coordinates: a button 24 high
    // at (12, 80) in its window puts the menu at (12, 104).
    menu.position = QPointF(button->mapTo(button->window(), QPoint(0, button->height())));
    openMenu_ = openContextMenu(button, std::move(menu), {}, &container_);
}

// While the state is loading or failed without data, the game counts as not running. The hasData()
// test has to come first, since the value is dereferenced right after it.
bool ModListMini::gameRunning() const {
    const AsyncValue<bool>& running = container_.read(ModState::isGameRunning);
    return running.hasData() && *running.valueOrNull();
}

// For changes that can alter what a row shows. The revision becomes the stamp of each entry, so
// rows with the same identity no longer count as unchanged. It is raised while the list is hidden
// too, so that the rebuild on showing knows the old widgets are out of date.
void ModListMini::rowsChanged() {
    ++rowsRevision_;
    rebuild();
}

// Brings the widget in line with the container, the query and the enabled filter. The count, the
// button texts and the visible page are set even when the list is hidden; the rows are computed
// just for a visible one.
void ModListMini::rebuild() {
    const QList<Mod> mods = container_.read(ModState::mods);
    // The count covers the whole mod list, whatever the filter and the query leave on screen.
    // Collecting ids in a set counts an id once even if it should occur twice.
    QSet<QString> enabledIds;
    for (const Mod& mod : mods) {
        if (mod.isEnabledInGame()) enabledIds.insert(mod.id());
    }
    count_->setText(appText("dashboard.enabledCount"_msg).arg(enabledIds.size()).arg(mods.size()));

    const QColor iconColor = controlThemeData(this).iconColor;
    // The filter has three states: unset shows all mods, true the enabled ones and false the
    // disabled ones. The test for unset has to come before the value is read.
    if (!enabledFilter_) {
        enabledFilterButton_->setText(appText("dashboard.showAll"_msg));
        enabledFilterButton_->setToolTip(appText("dashboard.showingAll"_msg));
        enabledFilterButton_->setIcon(halyxIcon(QStringLiteral("checkbox-marked"), iconColor, 16));
    } else if (*enabledFilter_) {
        enabledFilterButton_->setText(appText("dashboard.enabledOnly"_msg));
        enabledFilterButton_->setToolTip(appText("dashboard.showingEnabled"_msg));
        enabledFilterButton_->setIcon(halyxIcon(QStringLiteral("checkbox-marked-outline"), iconColor, 16));
    } else {
        enabledFilterButton_->setText(appText("dashboard.disabledOnly"_msg));
        enabledFilterButton_->setToolTip(appText("dashboard.showingDisabled"_msg));
        enabledFilterButton_->setIcon(halyxIcon(QStringLiteral("checkbox-blank-outline"), iconColor, 16));
    }
    const Settings& settings = container_.read(appSettings);
    sort_->setText(sortName(settings.dashboardModListSort));

    const auto& variants = container_.read(ModState::modVariants);
    // The error is tested first, so a failed load shows its message even if an earlier value is
    // still held.
    if (variants.hasError()) {
        error_->setText(appText("dashboardList.error"_msg).arg(exceptionText(variants.errorPointer())));
        listStates_->setCurrentIndex(1);
    } else if (!variants.hasValue()) {
        // A reload keeps the rows it had.
        listStates_->setCurrentIndex(0);
    } else {
        listStates_->setCurrentIndex(2);
    }

    // Rows out of sight catch up when the list shows again: with a thousand mods they cost a
    // frame, and their inputs change often while another page is in front.
    staleWhileHidden_ = !isVisible();
    // Nothing below runs for a hidden list, starting the VRAM estimator included. The flag makes
    // showEvent() call this method again.
    if (staleWhileHidden_) return;
    // Stays empty for the other sorts, and for the VRAM sort until the estimator has a value.
    VramBytesLookup vramBytes;
    if (settings.dashboardModListSort == DashboardModListSort::vram) {
        // The estimator is only started for this sort; from then on its results re-sort the list.
        if (!watchingVram_) {
            // Set before listen(), because the listener leads back into this method and must not
            // be registered a second time. It stays registered when another sort is chosen later.
            watchingVram_ = true;
            container_.listen(AppState::vramEstimatorProvider, static_cast<QObject*>(this),
                              [this](const auto&) { rowsChanged(); });
        }
        const VramEstimatorManagerState* vram = container_.read(AppState::vramEstimatorProvider).valueOrNull();
        if (vram != nullptr) {
            // The lookup carries its own copy of the map, so it doesn't point into the estimator's
            // state. A variant that is absent or has no estimate yet gives no value rather than 0,
            // which keeps "unknown" apart from "uses nothing".
            vramBytes = [info = vram->modVramInfo](const QString& zuliId) -> std::optional<qint64> {
                const auto found = info.constFind(zuliId);
                if (found == info.constEnd() || !*found) return std::nullopt;
                return (*found)->bytesNotIncludingGraphicsLib();
            };
        }
    }
    const QList<Mod> displayed =
        dashboardDisplayedMods(mods, enabledFilter_, query_, settings.dashboardModListSort, vramBytes);
    const AsyncValue<VersionCheckerState>& checks = container_.read(versionCheckResultsProvider);
    const auto& metadata = container_.read(ModState::modsMetadata);
    // rows_ is replaced before the entries are set, because buildRow() and clickRow() look rows up
    // in it by entry index. That is why the loop below adds exactly one entry for each row, the
    // empty one included.
    rows_ = dashboardModListRows(displayed, checks.valueOrNull() ? std::optional(*checks.valueOrNull()) : std::nullopt,
                                 metadata.hasData() ? metadata.valueOrNull() : nullptr,
                                 settings.dashboardGridModUpdateVisibility);

    // Rows are known by what they show; a mod's row in the update section differs from its row
    // in the full list. Unchanged rows keep their widgets: a keystroke only moves them.
    QVector<OxleGridScrollView::Entry> entries;
    entries.reserve(rows_.rows.size());
    // True until the empty row or the full list's heading is met. With an update for A, the rows
    // header, A, heading, A, B get the identities updatesHeader, update:A, allMods, mod:A, mod:B;
    // without the prefixes A would stand for two rows.
    bool inUpdates = true;
    for (const DashboardModListRow& row : rows_.rows) {
        OxleGridScrollView::Entry entry;
        entry.stamp = rowsRevision_;
        switch (row.kind) {
        case DashboardModListRow::Kind::updatesHeader:
            entry.identity = QStringLiteral("updatesHeader");
            entry.height = updatesHeaderHeight;
            break;
        case DashboardModListRow::Kind::empty:
            inUpdates = false;
            entry.identity = QStringLiteral("empty");
            // Height 0 takes no room on screen but keeps the entry indexes in step with rows_.
            entry.height = 0;
            break;
        case DashboardModListRow::Kind::allModsHeader:
            inUpdates = false;
            entry.identity = QStringLiteral("allMods");
            entry.height = allModsHeadingHeight;
            break;
        case DashboardModListRow::Kind::mod:
            entry.identity = (inUpdates ? QStringLiteral("update:") : QStringLiteral("mod:")) + row.mod->id();
            entry.height = modRowHeight;
            break;
        }
        entries.append(std::move(entry));
    }
    // The view asks for a row's widget by index, and the index has a meaning just for the rows_
    // computed in this pass.
    list_->setEntries(std::move(entries), [this](int index) { return buildRow(index); });
}

QWidget* ModListMini::buildRow(int index) {
    // An index outside the current rows yields a blank widget, so the view gets a widget for
    // whatever index it asks for.
    if (index < 0 || index >= rows_.rows.size()) return new QWidget(list_->entryParent());
    const DashboardModListRow& row = rows_.rows[index];
    QWidget* built = nullptr;
    switch (row.kind) {
    case DashboardModListRow::Kind::updatesHeader: built = buildUpdatesHeader(); break;
    case DashboardModListRow::Kind::empty: built = new QWidget; break;
    case DashboardModListRow::Kind::allModsHeader: {
        QLabel* heading = mediumLabel(appText("dashboard.allMods"_msg));
        heading->setObjectName(QStringLiteral("allModsHeading"));
        built = headingUnderDivider(heading);
        break;
    }
    case DashboardModListRow::Kind::mod: {
        // Made in its place: a widget made without a parent and moved there afterwards is
        // styled twice, which cost more than all the rest of the row.
        auto* entry = new ModListBasicEntry(container_, *row.mod, gameRunning(), list_->entryParent());
        // The menu keeps its own copy of the mod: a row's widget can outlive this rows_, which the
        // next rebuild replaces, and a reference into it would dangle.
        const Mod mod = *row.mod;
        QPointer<ModListMini> self(this);
        new ContextMenuRegion(
            entry,
            [self, mod]() {
                // When the list is gone, or the mod has no menu to offer, the result is an empty
                // menu.
                if (!self) return ContextMenu{};
                ModMenuRequest request;
                request.host = self;
                request.showEstimateVram = false;
                return modMenuFor(self->container_, mod, request).value_or(ContextMenu{});
            },
            &container_);
        built = entry;
        break;
    }
    }
    // This moves the headings and the empty row, which are made without a parent; a mod row is
    // already in its place.
    if (built->parentWidget() != list_->entryParent()) built->setParent(list_->entryParent());
    return built;
}

// Texts, icon and the state of the Update All button are fixed when the header is built; it has no
// listeners of its own and relies on being built again.
QWidget* ModListMini::buildUpdatesHeader() {
    const Settings& settings = container_.read(appSettings);
    const DashboardGridModUpdateVisibility visibility = settings.dashboardGridModUpdateVisibility;
    const QColor onSurface = controlThemeData(this).colorScheme.onSurface;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("updatesHeader"));
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // The header's words, with the muted bell between them when some updates are muted.
    QString before;
    QString after;
    // The bell is a label between two text labels, so the sentence is cut in two around it: before
    // ends where the bell goes and after follows it.
    switch (visibility) {
    case DashboardGridModUpdateVisibility::allVisible:
        before = appText("dashboard.allUpdates"_msg).arg(rows_.visibleCount);
        break;
    // With 3 visible and 2 muted updates this reads as the opening text with 3, the muted part
    // with 2, the bell, then the closing text. The opening text needs its closing one even when
    // nothing is muted, so after is set outside the condition.
    case DashboardGridModUpdateVisibility::hideMuted:
        before = appText("dashboardList.updatesOpen"_msg).arg(rows_.visibleCount);
        if (rows_.mutedCount > 0) before += appText("dashboardList.plusMuted"_msg).arg(rows_.mutedCount);
        after = appText("dashboardList.close"_msg);
        break;
    // The main number leaves out the muted updates: 5 updates with 2 muted give 3, and the 2
    // follow next to the bell. With none muted there is no opening part, so after stays empty.
    case DashboardGridModUpdateVisibility::hideAll:
        before = appText("dashboard.hiddenUpdates"_msg).arg(rows_.updateCount - rows_.mutedCount);
        if (rows_.mutedCount > 0) {
            before += appText("dashboardList.openPlusMuted"_msg).arg(rows_.mutedCount);
            after = appText("dashboardList.close"_msg);
        }
        break;
    }
    QLabel* words = mediumLabel(before);
    words->setObjectName(QStringLiteral("updatesHeaderText"));
    line->addWidget(words);
    // With all updates visible the text has no muted part, so the bell is left out even when
    // mutedCount is above 0.
    if (rows_.mutedCount > 0 && visibility != DashboardGridModUpdateVisibility::allVisible) {
        auto* bell = new QLabel;
        bell->setObjectName(QStringLiteral("mutedUpdatesBell"));
        // The pixel ratio keeps the bell sharp on a scaled display: 14 logical pixels at a ratio
        // of 2 are 28 device pixels.
        bell->setPixmap(halyxIconPixmap(QStringLiteral("bell-off"), onSurface, 14, devicePixelRatioF()));
        bell->setToolTip(appText("dashboard.mutedUpdates"_msg));
        line->addWidget(bell);
    }
    if (!after.isEmpty()) line->addWidget(mediumLabel(after));
    line->addSpacing(4);

    auto* eye = new QToolButton;
    eye->setObjectName(QStringLiteral("updateVisibility"));
    eye->setAutoRaise(true);
    eye->setIconSize(QSize(15, 15));
    eye->setIcon(halyxIcon(visibility == DashboardGridModUpdateVisibility::allVisible  ? QStringLiteral("eye-outline")
                           : visibility == DashboardGridModUpdateVisibility::hideMuted ? QStringLiteral("eye")
                                                                                       : QStringLiteral("eye-off"),
                           onSurface, 15));
    eye->setToolTip(
        visibility == DashboardGridModUpdateVisibility::allVisible  ? appText("dashboard.showingAllUpdates"_msg)
        : visibility == DashboardGridModUpdateVisibility::hideMuted ? appText("dashboard.showingUnmuted"_msg)
                                                                    : appText("dashboard.updatesHidden"_msg));
    // Steps on from the visibility this header shows, not from the one stored when the update
    // runs, so two clicks on the same header ask for the same step. The settings listener then
    // causes a new header to be built.
    connect(eye, &QToolButton::clicked, this, [this, visibility] {
        container_.notifier(appSettings).updateUnawaited([visibility](const Settings& s) {
            Settings changed = s;
            changed.dashboardGridModUpdateVisibility = nextDashboardUpdateVisibility(visibility);
            return changed;
        });
    });
    line->addWidget(eye);
    line->addStretch(1);

    const bool running = gameRunning();
    auto* updateAllButton = new QToolButton;
    updateAllButton->setObjectName(QStringLiteral("updateAll"));
    updateAllButton->setText(appText("dashboard.updateAll"_msg));
    updateAllButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    updateAllButton->setAutoRaise(true);
    updateAllButton->setIconSize(QSize(24, 24));
    updateAllButton->setIcon(halyxIcon(QStringLiteral("update"), controlThemeData(this).colorScheme.primary, 24));
    // A disabled button emits no clicks, which is what keeps updateAll() from being started during
    // a game; that method has no check of its own. The tooltip still appears and gives the reason.
    updateAllButton->setEnabled(!running);
    // The single-update wording is used for 0 as well as 1; the plural one starts at 2.
    const qsizetype n = rows_.updates.size();
    updateAllButton->setToolTip(running ? appText("dashboard.gameRunning"_msg)
                                : n < 2 ? appText("dashboard.downloadUpdate"_msg).arg(n)
                                        : appText("dashboard.downloadAllUpdates"_msg).arg(n));
    connect(updateAllButton, &QToolButton::clicked, this, [this] { updateAll(); });
    line->addWidget(updateAllButton);
    return headingUnderDivider(content);
}

// The empty row adds no text, so a position in the result need not match the row's index in rows_.
QStringList ModListMini::rowTexts() const {
    QStringList texts;
    for (qsizetype i = 0; i < rows_.rows.size(); ++i) {
        const DashboardModListRow& row = rows_.rows[i];
        switch (row.kind) {
        case DashboardModListRow::Kind::updatesHeader: {
            // The header's words as shown (built when in view).
            QString text;
            // A header that isn't built has no widget and adds an empty string. The labels are
            // found in the order they were added, so the two halves join up correctly; the bell
            // between them holds a pixmap and adds no text.
            if (const QWidget* header = rowWidget(int(i))) {
                for (const QLabel* label : header->findChildren<QLabel*>()) text += label->text();
            }
            texts.append(text);
            break;
        }
        case DashboardModListRow::Kind::empty: break;
        case DashboardModListRow::Kind::allModsHeader: texts.append(appText("dashboard.allMods"_msg)); break;
        case DashboardModListRow::Kind::mod: texts.append(modRowText(*row.mod)); break;
        }
    }
    return texts;
}

QWidget* ModListMini::rowWidget(int row) const { return list_->entryWidget(row); }

// The path for activation from the keyboard. Headings and the empty row can be activated too, and
// an index may be out of range, so anything but a mod row is ignored before the mod is read.
void ModListMini::clickRow(int row) {
    if (row < 0 || row >= rows_.rows.size()) return;
    const DashboardModListRow& entry = rows_.rows[row];
    if (entry.kind != DashboardModListRow::Kind::mod) return;
    ModListBasicEntry::toggleMod(container_, this, *entry.mod, gameRunning());
}

void ModListMini::updateAll() {
    // A copy, because rows_ may be rebuilt while the dialog is open: the number in the question
    // and the mods handled after it then stay the same.
    const QList<Mod> updates = rows_.updates;
    AlertDialogOptions options;
    options.title = appText("dashboard.areYouSure"_msg);
    options.content = appText("dashboard.downloadUpdatesFor"_msg).arg(updates.size());
    options.actions = QList<DialogAction>{
        {appText("dashboard.cancel"_msg), nullptr},
        {appText("dashboard.download"_msg),
         [this, updates] {
             // The check results are read when the download is confirmed, not when the dialog
             // opens. If they have no value by then, nothing is started.
             const AsyncValue<VersionCheckerState>& checks = container_.read(versionCheckResultsProvider);
             if (!checks.valueOrNull()) return;
             for (const Mod& mod : updates) {
                 // Results are stored per variant, so the lookup uses the highest installed one:
                 // with 1.0 and 1.2 installed, the result for 1.2 counts. A mod without a variant,
                 // a result or a remote version is skipped and the rest go on.
                 const std::optional<ModVariant> highest = mod.findHighestVersion();
                 if (!highest) continue;
                 const auto result = checks.valueOrNull()->versionCheckResultsByZuliId.constFind(highest->zuliId());
                 if (result == checks.valueOrNull()->versionCheckResultsByZuliId.cend() || !result->remoteVersion)
                     continue;
                 container_.notifier(downloadManager)
                     .downloadUpdateViaBrowser(*result->remoteVersion, highest->modInfo);
             }
         }},
    };
    QDialog* dialog = createAlertDialog(this, options);
    dialog->setObjectName(QStringLiteral("updateAllDialog"));
    showDialog(dialog);
}

#include "moc_mod_list_mini.cpp"
