/*
 * Lays out the dashboard and keeps its launch card in step with the running game and the RAM
 * settings. The constructor builds all children first, then registers the listeners, because
 * showGameState() and showRam() write to those children. Both methods read the providers afresh
 * instead of using the value a listener receives, so several sources can trigger the same one:
 * showRam() serves two providers and the theme.
 */
#include "dashboard/ui/dashboard_page.h"

#include "dashboard/ui/change_settings_widget.h"
#include "dashboard/ui/game_log_panel.h"
#include "dashboard/ui/launch_with_settings.h"
#include "dashboard/ui/mod_list_mini.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "vmparams/vmparams_manager.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/icons/halyx_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The card has no parent yet; it gets one, and with it an owner, from the layout it is added to.
QFrame* dashboardCard() {
    auto* card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    card->setAutoFillBackground(true);
    return card;
}

}  // namespace

// The game folder is read once, during construction, so the choice between the notice and the
// cards holds for the life of the widget.
GamePerformanceWidget::GamePerformanceWidget(ProviderContainer& container, const std::function<QWidget*()>& ramCard,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("gamePerformance"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const auto& folder = container.read(GameFolderChain::gameFolder);
    // A folder that is still loading, failed to load or is not set gives the same notice.
    // hasData() has to be asked first, since the value is dereferenced right after it.
    if (!folder.hasData() || !*folder.valueOrNull()) {
        auto* notSet = new QLabel(appText("dashboard.gameDirectoryNotSet"_msg));
        notSet->setObjectName(QStringLiteral("gameDirectoryNotSet"));
        notSet->setAlignment(Qt::AlignCenter);
        row->addWidget(notSet);
        return;
    }
    setMaximumHeight(380);
    auto* scroll = new QScrollArea;
    scroll->setFixedWidth(350);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the settings card and scrolls it when it is taller than
    // the space available.
    scroll->setWidget(new ChangeSettingsWidget(container));
    row->addWidget(scroll, 0, Qt::AlignTop);
    // The part is optional, and calling an empty std::function would throw. One that is set must
    // return a widget, as the result is used without a null check.
    if (ramCard) {
        QWidget* ram = ramCard();
        ram->setFixedWidth(350);
        row->addWidget(ram, 0, Qt::AlignTop);
    }
    // Takes up the spare width, so the cards stay together at the left.
    row->addStretch(1);
}

Dashboard::Dashboard(ProviderContainer& container, DashboardParts parts, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("dashboard"));
    auto* row = new QHBoxLayout(this);
    // The page's edges stay on the window's surface; a narrow window cuts the page rather than
    // growing to its cards' width.
    row->setContentsMargins(12, 12, 12, 12);
    row->setSizeConstraint(QLayout::SetNoConstraint);
    // An explicit minimum overrides the one computed from the cards, so an enclosing layout can
    // shrink the page as well. It is 1 because Qt treats 0 as not set.
    setMinimumSize(1, 1);
    auto* left = new QVBoxLayout;

    auto* launchFrame = dashboardCard();
    launchCard_ = launchFrame;
    launchCard_->setObjectName(QStringLiteral("launchCard"));
    auto* launchColumn = new QVBoxLayout(launchCard_);
    launch_ = new LaunchWithSettings(container_, {}, parts.launchButton);
    launchColumn->addWidget(launch_);
    launchColumn->addSpacing(4);
    sectionIcon_ = new QLabel;
    // Both icons are drawn at 32, so exchanging the normal one for the warning does not move the
    // title.
    sectionIcon_->setFixedSize(32, 32);
    HalyxExpansionTile::Options options;
    options.leading = sectionIcon_;
    options.title = appText("dashboard.ramAndGameSettings"_msg);
    options.subtitle = appText("dashboard.unknownRamSubtitle"_msg);
    // Created right away although the section starts collapsed, so the check for a game folder
    // happens while the page is being built.
    options.children = {new GamePerformanceWidget(container_, parts.ramCard)};
    options.initiallyExpanded = false;
    section_ = new HalyxExpansionTile(options);
    section_->setObjectName(QStringLiteral("ramAndGameSettings"));
    launchColumn->addWidget(section_);
    left->addWidget(launchCard_);
    // The game's log takes the height the launch card leaves.
    auto* logCard = dashboardCard();
    auto* logColumn = new QVBoxLayout(logCard);
    logColumn->setContentsMargins(0, 0, 0, 0);
    gameLog_ = new GameLogPanel(container_);
    logColumn->addWidget(gameLog_);
    left->addWidget(logCard, 1);
    row->addLayout(left, 1);

    auto* listCard = dashboardCard();
    // The mod list keeps its width and the left column, added with a stretch of 1, takes whatever
    // remains.
    listCard->setFixedWidth(350);
    auto* listColumn = new QVBoxLayout(listCard);
    listColumn->setContentsMargins(0, 0, 0, 0);
    modList_ = new ModListMini(container_);
    listColumn->addWidget(modList_);
    row->addWidget(listCard);

    container_.listen(ModState::isGameRunning, static_cast<QObject*>(this), [this](const auto&) { showGameState(); });
    // The RAM display has two sources: this one decides on the warning icon, the next one supplies
    // the amount in the subtitle.
    container_.listen(vmparamsManagerProvider, static_cast<QObject*>(this), [this](const auto&) { showRam(); });
    container_.listen(currentRamAmountInMb, static_cast<QObject*>(this), [this](const auto&) { showRam(); });
    // The listeners above do not ask for an immediate call, so the state at the start is applied
    // by hand.
    showGameState();
    // The section's icon is drawn in the theme's text colour.
    followThemeColors(container_, this, [this] { showRam(); });
}

void Dashboard::showGameState() {
    const AsyncValue<bool>& running = container_.read(ModState::isGameRunning);
    // Loading and error count as not running, so the card is locked only when the game is known to
    // run.
    const bool isRunning = running.hasData() && *running.valueOrNull();
    launch_->setGameRunning(isRunning);
    // Disabling the card disables everything inside it, the launch controls as well as the RAM and
    // game settings; the tooltip gives the reason and is emptied again afterwards.
    launchCard_->setEnabled(!isRunning);
    launchCard_->setToolTip(isRunning ? appText("dashboard.gameRunning"_msg) : QString());
}

void Dashboard::showRam() {
    const AsyncValue<VmparamsManagerState>& state = container_.read(vmparamsManagerProvider);
    // After an error no mismatch is claimed, and the normal icon is shown.
    const VmparamsManagerState* loaded = state.hasError() ? nullptr : state.valueOrNull();
    const bool mismatch = loaded && loaded->isRamMismatch;
    sectionIcon_->setToolTip(QString());
    // The warning has a fixed yellow, while the normal icon takes the theme's text colour and so
    // has to be drawn again when the theme changes. The device pixel ratio is passed along for
    // sharp icons on scaled screens.
    sectionIcon_->setPixmap(mismatch ? halyxIconPixmap(QStringLiteral("assets/images/icon-warning.svg"),
                                                       QColor(0xFFFDD418), 32, devicePixelRatioF())
                                     : halyxIconPixmap(QStringLiteral("dashboard"),
                                                       controlThemeData(this).colorScheme.onSurface, 32,
                                                       devicePixelRatioF()));
    // Records which icon is on show in a form that can be queried without comparing pixmaps.
    sectionIcon_->setProperty("ramMismatch", mismatch);
    const std::optional<QString> ram = container_.read(currentRamAmountInMb);
    // The amount is independent of the mismatch, so the warning icon can stand beside the subtitle
    // for an unknown amount.
    section_->setSubtitle(ram ? appText("dashboard.ramSubtitle"_msg).arg(*ram) : appText("dashboard.unknownRamSubtitle"_msg));
}

#include "moc_dashboard_page.cpp"
