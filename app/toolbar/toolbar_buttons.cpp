/*
 * Implements the small buttons, warning shields and brand header that the application's bars are
 * put together from. Most of them follow one path: the constructor listens to a provider in the
 * container, the listener sets visibility, icon and tooltip from the current value, and a click
 * goes to ShellActions, to Platform or into the settings. Clicks that change a setting do not
 * touch the button's look; changeSettings writes the setting and the listener then updates the
 * button. Icons are tinted from the theme and redrawn when it changes. The container is held by
 * reference throughout and must outlive the widgets.
 */
#include "toolbar/toolbar_buttons.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "halyx/shell/navigation.h"
#include "halyx/state/mod_state.h"
#include "halyx/state/game_folder_chain.h"
#include "vmparams/vmparams_manager.h"
#include "rules_autofresh/ui/rules_hot_reload_view.h"
#include "themes/theme_manager.h"
#include "l10n/app_localizations.h"
#include "toolbar/activity_icon_button.h"
#include "toolbar/shell_actions.h"
#include "widgets/controls/toolbar_style.h"
#include "utils/constants.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_path.h"
#include "utils/logging.h"
#include "utils/logging/logging_setup.h"
#include "utils/platform/platform.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/plain_text_guard.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace {

// What each button shows of the settings, with the language of its texts: a button is told
// only when these change.
auto bugReportSettings(const Settings& s) { return std::tuple(s.showReportBugButton, s.allowCrashReporting, s.locale); }
auto layoutToggleSettings(const Settings& s) { return std::tuple(s.showLayoutToggle, s.useTopToolbar, s.locale); }
auto rulesHotReloadSettings(const Settings& s) { return std::tuple(s.isRulesHotReloadEnabled, s.locale); }
auto debugButtonSettings(const Settings& s) { return std::tuple(s.debugMode, s.checkIfGameIsRunning, s.locale); }

// The buttons' icons, which the requests to draw them ahead name too.
const QString gameFolderGlyph = QStringLiteral("assets/images/icon-folder-game.svg");
const QString logFileGlyph = QStringLiteral("assets/images/icon-file-debug.svg");
const QString bugReportGlyph = QStringLiteral("bug");
const QString settingsGlyph = QStringLiteral("settings");
const QString aboutGlyph = QStringLiteral("assets/images/icon-info.svg");
const QString changelogGlyph = QStringLiteral("assets/images/icon-bullhorn-variant.svg");
const QString donateGlyph = QStringLiteral("assets/images/icon-donate.svg");
const QString debugGlyph = QStringLiteral("bug-outlined");
const QString adminShieldGlyph = QStringLiteral("assets/images/icon-admin-shield-half.svg");
// A role is a pointer to a member of ToolbarColors, so a button remembers which colour it uses and
// can look it up again in another theme.
constexpr ToolbarIconButton::ColorRole debugRole = &ToolbarColors::tertiary;
constexpr int buttonIconSize = 20;

QString layoutToggleGlyph(bool useTopToolbar) {
    // The icon shows the layout a click leads to, not the present one.
    return useTopToolbar ? QStringLiteral("sidebar") : QStringLiteral("web-page");
}

}  // namespace

// Starts the change and returns without waiting for it, so a caller that reads the settings right
// after may still see the old ones. A failure is logged and does not reach the caller.
void changeSettings(ProviderContainer& container, std::function<void(Settings&)> change) {
    // The container and the change are parameters, not captures: a coroutine keeps its parameters
    // in its own frame, while the captures of this temporary lambda would be gone after the first
    // suspension.
    auto updating = [](ProviderContainer& c, std::function<void(Settings&)> apply) -> QCoro::Task<> {
        try {
            auto task =
                c.notifier(appSettings).update([apply](const Settings& settings) { return settings.copyWith(apply); });
            co_await task;
        } catch (...) {
            Fimber::e(QStringLiteral("Error changing the settings"), std::current_exception());
        }
    }(container, std::move(change));
}

// ---- The common icon button -------------------------------------------------------------------

ToolbarIconButton::ToolbarIconButton(ProviderContainer& container, QString glyph, int iconSize, QWidget* parent,
                                     ColorRole role)
    : QToolButton(parent), container_(container), role_(role), iconSize_(iconSize) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(iconSize, iconSize));
    // Leaves 4 around the icon on each side: an icon of 20 gives at least 28.
    setMinimumSize(iconSize + 8, iconSize + 8);
    glyph_ = std::move(glyph);
    // The callback reads glyph_ and role_ when it runs, so a theme change redraws whatever
    // setGlyph set last, not the constructor's values.
    followThemeColors(container_, this, [this] { setGlyph(glyph_, role_); });
    MovingTooltip::followToolTip(this, &container_);
}

void ToolbarIconButton::setGlyph(const QString& glyph, ColorRole role) {
    glyph_ = glyph;
    role_ = role;
    // The colour is looked up in the present theme through the role, then the icon is drawn in it.
    setIcon(glyphIcon(glyph_, toolbarColors(container_).*role_, iconSize_));
}

// Lists the icons the bars will need so that they can be drawn beforehand. Glyph, colour and size
// here have to agree with what the buttons below ask for; a button given another glyph or role
// needs the same change here.
QList<HalyxIconRequest> barButtonIconRequests(ProviderContainer& container, bool fullBar) {
    const ToolbarColors colors = toolbarColors(container);
    QList<HalyxIconRequest> requests = halyxIconRequests(debugGlyph, colors.*debugRole, buttonIconSize);
    QStringList glyphs{gameFolderGlyph, logFileGlyph, bugReportGlyph, donateGlyph, changelogGlyph, aboutGlyph};
    // Only the full bar asks for the layout toggle and settings icons. The toggle's glyph depends
    // on the current setting, as in its constructor.
    if (fullBar) glyphs << layoutToggleGlyph(container.read(appSettings).useTopToolbar) << settingsGlyph;
    for (const QString& glyph : glyphs) requests += halyxIconRequests(glyph, colors.icon, buttonIconSize);
    requests += ActivityIconButton::iconRequests(colors);
    // The shield is shown only in an elevated process, so its icon is requested only there.
    if (Platform::instance().isElevated()) requests += halyxIconRequests(adminShieldGlyph, QColor(warningYellow), 20);
    return requests;
}

// ---- Buttons ----------------------------------------------------------------------------------

GameFolderButton::GameFolderButton(ProviderContainer& container, QWidget* parent)
    : ToolbarIconButton(container, gameFolderGlyph, buttonIconSize, parent) {
    setObjectName(QStringLiteral("gameFolderButton"));
    setToolTip(appText("toolbar.openGameFolder"_msg));
    setAccessibleName(toolTip());
    container_.listen(
        GameFolderChain::gameFolder, this,
        [this](const AsyncValue<std::optional<QString>>& value) {
            // There are two ways to have no folder: a null pointer when the provider has no value,
            // and a value that is itself empty. Both clear folder_ and hide the button.
            const auto* folder = value.valueOrNull();
            folder_ = folder ? *folder : std::nullopt;
            setVisible(folder_.has_value());
        },
        /*fireImmediately=*/true);
    connect(this, &QToolButton::clicked, this, [this] {
        if (folder_) Platform::instance().openWithDefaultHandler(*folder_);
    });
}

LogFileButton::LogFileButton(ProviderContainer& container, QWidget* parent)
    : ToolbarIconButton(container, logFileGlyph, buttonIconSize, parent) {
    setObjectName(QStringLiteral("logFileButton"));
    setToolTip(appText("toolbar.openLogFolder"_msg));
    setAccessibleName(toolTip());
    // Decided once, when the button is built; openLogFolder asks for the path again at the click.
    setVisible(logFilePath().has_value());
    connect(this, &QToolButton::clicked, this, &LogFileButton::openLogFolder);
}

// Opens the folder that holds the log, not the log itself. An unknown path and a refused open are
// both thrown here, so that they end in the same log entry as errors from the calls, and no
// exception leaves the slot.
void LogFileButton::openLogFolder() {
    try {
        const std::optional<QString> path = logFilePath();
        if (!path) throw HalyxException(QStringLiteral("The log file's path is not known."));
        const QString folder = QFileInfo(normalizePath(*path)).absolutePath();
        if (!Platform::instance().openWithDefaultHandler(folder)) {
            throw HalyxException(QStringLiteral("No program opened ") + folder);
        }
    } catch (...) {
        Fimber::e(QStringLiteral("Error opening log file: ") + LoggedError(std::current_exception()).text(),
                  std::current_exception());
    }
}

BugReportButton::BugReportButton(ProviderContainer& container, QWidget* parent)
    : ToolbarIconButton(container, bugReportGlyph, buttonIconSize, parent) {
    setObjectName(QStringLiteral("bugReportButton"));
    // Its title; the tooltip says why it is off when it is.
    setAccessibleName(appText("toolbar.reportBug"_msg));
    // The effect stays attached and is only switched on or off: on, it draws the button at half
    // opacity while reporting is not allowed.
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(0.5);
    setGraphicsEffect(dim);
    container_.listen(
        settingsSelector<&bugReportSettings>(), static_cast<QObject*>(this),
        [this, dim](const auto&) {
            // The selector's tuple only decides when to run; the values are read by name from the
            // settings.
            const Settings& settings = container_.read(appSettings);
            setVisible(settings.showReportBugButton);
            // A user who has not answered the crash reporting question counts as not allowing it,
            // so the button is shown but disabled.
            const bool allowed = settings.allowCrashReporting.value_or(false);
            setEnabled(allowed);
            dim->setEnabled(!allowed);
            setToolTip(appText(allowed ? "toolbar.reportBug"_msg : "toolbar.reportBugDisabled"_msg));
        },
        /*fireImmediately=*/true);
    connect(this, &QToolButton::clicked, this, &BugReportButton::startBugReport);
}

// Prepares the event first and asks afterwards, so the question box is not yet on screen while the
// event is prepared for the window. The id found here travels through the box to the form, so both
// steps concern the same event.
void BugReportButton::startBugReport() {
    QString eventId;
    try {
        eventId = ShellActions::instance().prepareBugReport(window());
    } catch (...) {
        Fimber::e(QStringLiteral("Error preparing the bug report"), std::current_exception());
        // Without an event there is nothing to report, so the failure is logged and the user is
        // not asked.
        return;
    }
    // The preparation runs other code; if the button is no longer on screen afterwards, the
    // question is dropped.
    if (!isVisible()) return;
    auto* box = new QMessageBox(QMessageBox::Question, appText("toolbar.bugReportConfirmTitle"_msg),
                                appText("toolbar.bugReportConfirmText"_msg), QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("bugReportConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(appText("toolbar.cancel"_msg), QMessageBox::RejectRole);
    QPushButton* confirm = box->addButton(appText("toolbar.bugReportConfirm"_msg), QMessageBox::AcceptRole);
    QPointer<BugReportButton> self(this);
    connect(confirm, &QPushButton::clicked, this, [self, eventId] {
        // The form follows half a second after the confirmation. The button may be hidden or
        // destroyed in that time, so it is held by a guarded pointer and checked again before the
        // form opens.
        QTimer::singleShot(500, self, [self, eventId] {
            if (self && self->isVisible()) ShellActions::instance().showBugReportForm(self, eventId);
        });
    });
    box->open();
}

ToolbarLayoutToggle::ToolbarLayoutToggle(ProviderContainer& container, QWidget* parent)
    : ToolbarIconButton(container, layoutToggleGlyph(container.read(appSettings).useTopToolbar), buttonIconSize,
                        parent) {
    setObjectName(QStringLiteral("layoutToggle"));
    container_.listen(
        settingsSelector<&layoutToggleSettings>(), static_cast<QObject*>(this),
        [this](const auto&) {
            // Icon, tooltip and visibility come from the same settings object, so they cannot
            // disagree about the layout in use.
            const Settings& settings = container_.read(appSettings);
            setVisible(settings.showLayoutToggle);
            setGlyph(layoutToggleGlyph(settings.useTopToolbar));
            setToolTip(
                appText(settings.useTopToolbar ? "toolbar.switchToSidebar"_msg : "toolbar.switchToTopToolbar"_msg));
            setAccessibleName(toolTip());
        },
        /*fireImmediately=*/true);
    connect(this, &QToolButton::clicked, this, [this] {
        // The target is fixed at the click and written as a plain value. Two clicks before the
        // first change lands both write the same layout instead of cancelling each other.
        const bool useTopToolbar = container_.read(appSettings).useTopToolbar;
        changeSettings(container_, [useTopToolbar](Settings& s) { s.useTopToolbar = !useTopToolbar; });
    });
}

ContextMenu ToolbarLayoutToggle::buildContextMenu() {
    // The entry captures the container and not the button, so it does not depend on the button
    // still being there when it is chosen. Hiding goes through the setting, and the listener in
    // the constructor then hides the button.
    ProviderContainer* container = &container_;
    ContextMenu menu;
    menu.entries = {std::make_shared<MenuItem>(appText("toolbar.hideLayoutToggle"_msg), [container] {
        changeSettings(*container, [](Settings& s) { s.showLayoutToggle = false; });
    })};
    return menu;
}

void ToolbarLayoutToggle::contextMenuEvent(QContextMenuEvent* event) {
    // The event gives a position inside the button; the menu wants it in the window's coordinates.
    openContextMenu(this, buildContextMenu().copyWith(QPointF(mapTo(window(), event->pos()))), {}, &container_);
}

SettingsNavButton::SettingsNavButton(ProviderContainer& container, std::function<void(HalyxTools)> changeTab,
                                     QWidget* parent)
    : ToolbarIconButton(container, settingsGlyph, buttonIconSize, parent) {
    setObjectName(QStringLiteral("settingsNavButton"));
    setToolTip(appText("toolbar.settings"_msg));
    setAccessibleName(toolTip());
    setCheckable(true);
    // A checkable button has already flipped its state when clicked arrives, so flipping it again
    // restores what it showed before. The mark moves only when setCurrentPage is told the page.
    connect(this, &QToolButton::clicked, this, [this, changeTab = std::move(changeTab)] {
        // The check mark follows the page shown, not the click.
        setChecked(!isChecked());
        if (changeTab) changeTab(HalyxTools::settings);
    });
}

void SettingsNavButton::setCurrentPage(HalyxTools tool) {
    const bool selected = tool == HalyxTools::settings;
    setChecked(selected);
    // The glyph stays the same; only the role changes, so the icon takes the primary colour on the
    // settings page and keeps to that role across theme changes.
    setGlyph(glyph(), selected ? &ToolbarColors::primary : &ToolbarColors::icon);
}

AboutButton::AboutButton(ProviderContainer& container, QWidget* parent)
    : ToolbarIconButton(container, aboutGlyph, buttonIconSize, parent) {
    setObjectName(QStringLiteral("aboutButton"));
    setToolTip(appText("toolbar.about"_msg));
    setAccessibleName(toolTip());
    // The name is worked out at the click, so it carries the modifiers in force then.
    connect(this, &QToolButton::clicked, this,
            [this] { ShellActions::instance().showAboutDialog(this, appNameWithModifiers(container_)); });
}

ChangelogButton::ChangelogButton(ProviderContainer& container, QWidget* parent)
    : ToolbarIconButton(container, changelogGlyph, buttonIconSize, parent) {
    setObjectName(QStringLiteral("changelogButton"));
    setToolTip(appText("toolbar.changelog"_msg));
    setAccessibleName(toolTip());
    connect(this, &QToolButton::clicked, this, [this] {
        ShellActions::instance().showChangelogDialog(container_, this,
                                                     Version::parse(Constants::currentVersionText(), false));
    });
}

DonateButton::DonateButton(ProviderContainer& container, QWidget* parent)
    : ToolbarIconButton(container, donateGlyph, buttonIconSize, parent) {
    setObjectName(QStringLiteral("donateButton"));
    setToolTip(appText("toolbar.donate"_msg));
    setAccessibleName(toolTip());
    // The first call comes during construction, so the button has the right visibility before it
    // is laid out.
    container_.listen(
        settingsSelector<&Settings::showDonationButton>(), this, [this](bool shown) { setVisible(shown); },
        /*fireImmediately=*/true);
    connect(this, &QToolButton::clicked, this, [this] {
        // Opened without blocking, so the dialog is made on the heap and deletes itself on close.
        // Adding the view and the button box to its layout makes them its children, and they go
        // with it.
        auto* dialog = new QDialog(window());
        dialog->setObjectName(QStringLiteral("donationDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(appText("toolbar.donations"_msg));
        auto* layout = new QVBoxLayout(dialog);
        // The view knows nothing of the dialog; it gets a callback and calls it once a page has
        // been opened.
        layout->addWidget(new DonateView(container_, [dialog] { dialog->accept(); }));
        auto* buttons = new QDialogButtonBox;
        buttons->addButton(appText("toolbar.close"_msg), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog->open();
    });
}

ContextMenu DonateButton::buildContextMenu() {
    ProviderContainer* container = &container_;
    ContextMenu menu;
    // Captures the container rather than the button, as the layout toggle's entry does.
    menu.entries = {std::make_shared<MenuItem>(appText("toolbar.hideDonateButton"_msg), [container] {
        changeSettings(*container, [](Settings& s) { s.showDonationButton = false; });
    })};
    return menu;
}

void DonateButton::contextMenuEvent(QContextMenuEvent* event) {
    openContextMenu(this, buildContextMenu().copyWith(QPointF(mapTo(window(), event->pos()))), {}, &container_);
}

// Shows the donation text and one button for each page. The close callback may be empty, in which
// case the view stays open after a click.
DonateView::DonateView(ProviderContainer& container, std::function<void()> close, QWidget* parent) : QWidget(parent) {
    setMaximumWidth(650);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(appText("toolbar.donateText"_msg));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = text->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    text->setFont(font);
    layout->addWidget(text);
    layout->addSpacing(16);
    struct Tile {
        const char* name;
        const char* glyph;
        const char* url;
    };
    // The maker's own pages.
    for (const Tile& tile : {Tile{"Ko-Fi", "coffee", "https://ko-fi.com/oxle"},
                             Tile{"Patreon", "assets/images/icon-patreon.svg", "https://www.patreon.com/oxle"}}) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("donate-") + QString::fromLatin1(tile.name));
        button->setText(QString::fromLatin1(tile.name));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFixedWidth(300);
        // Runs for each theme change, since both the tinted icon and the background in the style
        // sheet depend on the colours. The glyph is copied into the callback because the loop
        // variable is gone by then.
        followThemeColors(container, button, [&container, button, glyph = QString::fromLatin1(tile.glyph)] {
            const ToolbarColors colors = toolbarColors(container);
            button->setIcon(glyphIcon(glyph, colors.icon, 20));
            button->setStyleSheet(QStringLiteral("QToolButton { background: %1; padding: 8px; text-align: left; }")
                                      .arg(colors.surfaceContainer.name(QColor::HexArgb)));
        });
        const QString url = QString::fromLatin1(tile.url);
        // The page is opened before closing, and nothing is touched after close(), which may end
        // the dialog that holds this view.
        connect(button, &QToolButton::clicked, this, [url, close] {
            ShellActions::instance().openUrl(url);
            if (close) close();
        });
        layout->addWidget(button);
        layout->addSpacing(4);
    }
}

// Names the present state first and then what a click would do, so the two texts are opposites:
// when enabled, the second one is the text for disabling.
QString rulesHotReloadTooltip(bool enabled) {
    const QString state =
        appText(enabled ? "toolbar.rulesHotReload.stateEnabled"_msg : "toolbar.rulesHotReload.stateDisabled"_msg);
    // Both values go in with a single arg call, so a percent marker inside the first is not
    // replaced by the second.
    return appText("toolbar.rulesHotReload"_msg)
        .arg(state, appText(enabled ? "toolbar.disable"_msg : "toolbar.enable"_msg));
}

RulesHotReloadButton::RulesHotReloadButton(ProviderContainer& container, bool, QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("rulesHotReloadButton"));
    setAccessibleName(appText("toolbar.rulesHotReload.name"_msg));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    setStyleSheet(QStringLiteral("QToolButton { margin-left: 16px; border-radius: 6px; }"));
    // The eye with its caption is the button's face; it watches while it is shown and on.
    auto* face = new QHBoxLayout(this);
    // The style sheet's left margin of 16 takes part of these 20, which leaves 4 inside the
    // button's frame, the same as on the right.
    face->setContentsMargins(20, 2, 4, 2);
    face->addWidget(new RulesHotReload(container, /*showLabel=*/true));
    setMinimumSize(84, 48);
    // Shared by the listener and the direct call below, which sets the first state because this
    // listener is not asked to fire at once.
    auto refresh = [this, &container] {
        const bool on = container.read(appSettings).isRulesHotReloadEnabled;
        setChecked(on);
        setToolTip(rulesHotReloadTooltip(on));
    };
    container.listen(settingsSelector<&rulesHotReloadSettings>(), static_cast<QObject*>(this),
                     [refresh](const auto&) { refresh(); });
    refresh();
    connect(this, &QToolButton::clicked, this, [this, &container] {
        const bool on = container.read(appSettings).isRulesHotReloadEnabled;
        // Qt has already flipped the check mark; this puts it back to the stored value. It changes
        // when the setting does, so if the write fails the button still shows the true state.
        setChecked(on);
        changeSettings(container, [on](Settings& s) { s.isRulesHotReloadEnabled = !on; });
    });
}

// Builds the tooltip line by line. Switched-off detection is reported before the diagnostics are
// looked at, so an older result is not shown as if it were current; without a result yet, the text
// ends there too.
QString debugReadoutText(bool checkIfGameIsRunning, const std::optional<ProcessDetectionDiagnostics>& diagnostics) {
    QStringList lines{appText("toolbar.debugInfo"_msg), QString(), appText("toolbar.gameDetection"_msg)};
    if (!checkIfGameIsRunning) {
        lines << appText("toolbar.detectionDisabled"_msg);
        return lines.join(QLatin1Char('\n'));
    }
    if (!diagnostics) {
        lines << appText("toolbar.notYetDetecting"_msg);
        return lines.join(QLatin1Char('\n'));
    }
    auto row = [&lines](MessageId label, const QString& value) {
        lines << appText("toolbar.debugRow"_msg).arg(appText(label), value);
    };
    // An unknown running state reads as not running.
    row("toolbar.starsector"_msg,
        appText(diagnostics->isRunning.value_or(false) ? "toolbar.running"_msg : "toolbar.notRunning"_msg));
    row("toolbar.matchedBy"_msg, diagnostics->matchedDetector.value_or(appText("toolbar.none"_msg)));
    row("toolbar.detectors"_msg, diagnostics->detectorsTried.join(QStringLiteral(", ")));
    row("toolbar.checkDuration"_msg, QString::number(diagnostics->checkDuration.count()) + QStringLiteral(" ms"));
    // The test for more than zero also protects the division below. An interval of 1500 ms gives
    // 60000 / 1500, shown as 40.0 per minute.
    if (diagnostics->interval && diagnostics->interval->count() > 0) {
        const qint64 ms = diagnostics->interval->count();
        row("toolbar.period"_msg, QString::number(ms) + QStringLiteral(" ms (") +
                                      QString::number(60000.0 / static_cast<double>(ms), 'f', 1) +
                                      QStringLiteral("/min)"));
    }
    // The errors row appears only when there are errors, all joined on one line.
    if (!diagnostics->errors.isEmpty()) {
        QStringList errors;
        for (const std::exception_ptr& error : diagnostics->errors) errors << LoggedError(error).text();
        row("toolbar.errors"_msg, errors.join(QStringLiteral("; ")));
    }
    return lines.join(QLatin1Char('\n'));
}

DebugToolbarButton::DebugToolbarButton(ProviderContainer& container, QWidget* parent)
    : ToolbarIconButton(container, debugGlyph, buttonIconSize, parent, debugRole) {
    setObjectName(QStringLiteral("debugToolbarButton"));
    setAccessibleName(appText("toolbar.debugInfo"_msg));
    // Reads both sources afresh each time, so it does not matter which of the two listeners below
    // fires or in what order. The call at the end gives the first state.
    auto refresh = [this] {
        setVisible(container_.read(appSettings).debugMode);
        setToolTip(debugReadoutText(container_.read(appSettings).checkIfGameIsRunning,
                                    container_.read(ModState::processDetectionDiagnostics)));
    };
    container_.listen(settingsSelector<&debugButtonSettings>(), static_cast<QObject*>(this),
                      [refresh](const auto&) { refresh(); });
    container_.listen(ModState::processDetectionDiagnostics, this,
                      [refresh](const std::optional<ProcessDetectionDiagnostics>&) { refresh(); });
    refresh();
}

AdminPermissionShield::AdminPermissionShield(ProviderContainer&, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("adminPermissionShield"));
    // Asked once and not followed: the label keeps this state for as long as it lives. Icon and
    // tooltip are prepared only when it will be shown.
    const bool elevated = Platform::instance().isElevated();
    setVisible(elevated);
    if (elevated) {
        setPixmap(glyphIcon(adminShieldGlyph, QColor(warningYellow), 20).pixmap(20, 20));
        setToolTip(appText("toolbar.runningAsAdmin"_msg));
        MovingTooltip::followToolTip(this);
    }
}

// Warns about existing files that cannot be written. Each new state of the vmparams manager goes
// through check, which records the result, and then refresh, which shows it.
FilePermissionShield::FilePermissionShield(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("filePermissionShield"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    icon_ = new QLabel;
    icon_->setAlignment(Qt::AlignCenter);
    caption_ = new QLabel;
    caption_->setAlignment(Qt::AlignCenter);
    QFont font = caption_->font();
    font.setPixelSize(12);
    font.setBold(true);
    caption_->setFont(font);
    caption_->setStyleSheet(QStringLiteral("color: #FDD418;"));
    layout->addWidget(icon_);
    layout->addWidget(caption_);
    // Only new values are checked.
    container_.listen(vmparamsManagerProvider, this, [this](const AsyncValue<VmparamsManagerState>& state) {
        // A state without data, such as one still loading, is skipped, so the last result stays on
        // display meanwhile.
        if (state.hasData()) check(state.valueOrNull()->selectedVmparamsFiles);
    });
    refresh();
}

void FilePermissionShield::check(const QStringList& files) {
    // Both results start over, since files from an earlier selection must not linger in the list.
    notWritable_.clear();
    allWritable_ = true;
    for (const QString& file : files) {
        // A missing file is not counted as unwritable. Of three files with one missing and one
        // read-only, only the read-only one is listed; an empty selection leaves the shield
        // hidden.
        if (QFileInfo::exists(file) && !isWritable(file)) {
            allWritable_ = false;
            notWritable_.append(file);
        }
    }
    checked_ = true;
    refresh();
}

QString FilePermissionShield::caption() const {
    // Not elevated: the advice is the files' permissions; running Halyx with more rights is
    // not the fix for a file the user cannot write.
    return appText(Platform::instance().isElevated() ? "toolbar.shieldWarning"_msg
                                                     : "toolbar.shieldCheckPermissions"_msg);
}

void FilePermissionShield::refresh() {
    // Both conditions are needed: before a check has run, the writable flag says nothing about the
    // files.
    const bool shown = checked_ && !allWritable_;
    setVisible(shown);
    // The rest is work for a visible shield only; the texts are built again at the next check that
    // finds a file.
    if (!shown) return;
    // Drawn the first time the shield shows: most starts never show it.
    if (icon_->pixmap().isNull()) {
        icon_->setPixmap(
            glyphIcon(QStringLiteral("assets/images/icon-admin-shield.svg"), QColor(warningYellow), 18).pixmap(18, 18));
    }
    // Caption, heading and text all depend on whether the process is elevated, so the three
    // choices have to stay in step.
    caption_->setText(caption());
    const bool elevated = Platform::instance().isElevated();
    QString tooltip = QStringLiteral("<b>") +
                      appText(elevated ? "toolbar.shieldElevatedHeading"_msg : "toolbar.shieldPermissionsHeading"_msg)
                          .toHtmlEscaped() +
                      QStringLiteral("</b>");
    QString rest = appText(elevated ? "toolbar.shieldElevatedText"_msg : "toolbar.shieldPermissionsText"_msg);
    QStringList fileLines;
    for (const QString& path : notWritable_) {
        // One arg call fills both places at once, so a percent marker in a path stays as it is.
        fileLines << appText("toolbar.shieldFileLine"_msg).arg(appText("toolbar.vmparamsFile"_msg), path);
    }
    rest += QStringLiteral("\n") + fileLines.join(QLatin1Char('\n'));
    // Escape first, then turn line breaks into tags; the other way round the tags would be shown
    // as text. Escaping also keeps characters such as & in a path readable.
    tooltip += rest.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setRichToolTip(this, tooltip);
    // refresh runs after each check, so the tooltip follower is attached only if there is none
    // yet.
    if (!MovingTooltip::of(this)) MovingTooltip::followToolTip(this, &container_);
}

// ---- Brand header ---------------------------------------------------------------------------

namespace {

// The application icon as an image, which a worker may draw too.
QImage halyxAppIconImage(int size) {
    // The image has twice the pixels in each direction, and the ratio set on it lets the drawing
    // below keep using plain units: a size of 48 is 96 pixels wide.
    const qreal ratio = 2.0;
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The sweep starts at 90 degrees, which is the top of the ring.
    QConicalGradient ring(size / 2.0, size / 2.0, 90);
    const QList<QColor> rainbow{QColor(0xFFFF0000), QColor(0xFFFF8C00), QColor(0xFFFFD700),
                                QColor(0xFF00C853), QColor(0xFF2979FF), QColor(0xFFAA00FF)};
    // Six colours sit at 0, 1/6 and so on up to 5/6; the first comes again at 1.0, so the ring
    // closes without a hard edge.
    for (int i = 0; i < rainbow.size(); ++i) ring.setColorAt(i / 6.0, rainbow[i]);
    ring.setColorAt(1.0, rainbow.first());
    // A tenth of the size, but at least 1.5: 48 gives 4.8, 24 gives 2.4, and sizes below 15 get
    // 1.5.
    const qreal pen = std::max(1.5, size / 10.0);
    painter.setPen(QPen(QBrush(ring), pen));
    painter.setBrush(QColor(0xFF0E162B));
    // A stroke is centred on its path, so the circle is drawn half a pen inwards; otherwise its
    // outer half would be cut off at the image's edge.
    painter.drawEllipse(QRectF(pen / 2, pen / 2, size - pen, size - pen));
    QFont font = painter.font();
    // Whole-number division: 48 gives 26 and 24 gives 13. The lower bound matters for a size of 1,
    // which would give 0, and Qt needs a pixel size above zero.
    font.setPixelSize(std::max(1, size * 11 / 20));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xFF49FCFF));
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("H"));
    return image;
}

// The brand icon's face: the icon over a blurred copy of itself.
QImage brandIconImage(int size) {
    const QImage sharp = halyxAppIconImage(size);
    QImage glow(sharp.size(), QImage::Format_ARGB32_Premultiplied);
    glow.setDevicePixelRatio(sharp.devicePixelRatio());
    glow.fill(Qt::transparent);
    QPainter painter(&glow);
    // The glow: the icon drawn small and scaled up, a cheap blur.
    painter.setOpacity(0.8);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // For a size of 48 the 96 pixel image shrinks to 9 by 9, and drawing it back at full size
    // smears it. The lower bound keeps a copy of at least one pixel for sizes under 5.
    const QImage small =
        sharp.scaled(std::max(1, size / 5), std::max(1, size / 5), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QRectF(0, 0, size, size), small);
    // Full opacity again before the sharp icon goes on top, or the glow would shine through it.
    painter.setOpacity(1.0);
    painter.drawImage(0, 0, sharp);
    return glow;
}

// The widget, the drawing ahead and the key all take the size from here, so a picture drawn ahead
// fits the widget that fetches it.
int brandIconSize(bool compact) { return compact ? 24 : 48; }

// The key holds the size, which keeps the compact and the full picture apart.
QString brandIconKey(int size) { return QStringLiteral("brand-icon|") + QString::number(size); }

// The icon over a blurred copy of itself; a click opens the about dialog.
class BrandIcon final : public QLabel {
public:
    BrandIcon(int size, std::function<void()> onClick) : onClick_(std::move(onClick)) {
        setFixedSize(size, size);
        setCursor(Qt::PointingHandCursor);
        // Uses the picture drawn ahead if there is one and otherwise draws it here; brandIconImage
        // makes it in both cases, so only the time it takes differs.
        std::optional<QImage> drawn = takePictureDrawnAhead(brandIconKey(size));
        setPixmap(QPixmap::fromImage(drawn ? std::move(*drawn) : brandIconImage(size)));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

// Turns the image into a pixmap in a separate step, because pixmaps belong to the GUI thread while
// the image can be drawn on another.
QPixmap halyxAppIconPixmap(int size) { return QPixmap::fromImage(halyxAppIconImage(size)); }

QString AppBrandHeader::iconAheadKey(bool compact) { return brandIconKey(brandIconSize(compact)); }

void AppBrandHeader::drawIconAhead(bool compact) {
    const int size = brandIconSize(compact);
    // The task captures only the size, by value, so it needs no widget and no container while it
    // runs.
    drawPictureAhead(brandIconKey(size), [size] { return brandIconImage(size); });
}

// Puts the icon, the name and the version in a row. Compact, the version stands beside the name;
// otherwise it stands below it, with larger type and wider gaps. The name label is kept in a
// member because the listeners at the end rewrite it, while the version is set once.
AppBrandHeader::AppBrandHeader(ProviderContainer& container, bool compact, QWidget* parent) : QWidget(parent) {
    setObjectName(compact ? QStringLiteral("brandHeaderCompact") : QStringLiteral("brandHeaderFull"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(compact ? 8 : 12, 0, 0, 0);
    row->setSpacing(0);
    auto* icon = new BrandIcon(brandIconSize(compact), [this, &container] {
        ShellActions::instance().showAboutDialog(this, appNameWithModifiers(container));
    });
    icon->setObjectName(QStringLiteral("brandIcon"));
    icon->setToolTip(Constants::appSubtitle());
    MovingTooltip::followToolTip(icon, &container);
    row->addWidget(icon);
    row->addSpacing(compact ? 8 : 16);

    name_ = new QLabel;
    name_->setObjectName(QStringLiteral("brandName"));
    auto* version = new QLabel(appVersionText());
    version->setObjectName(QStringLiteral("brandVersion"));
    QFont nameFont = name_->font();
    QFont versionFont = version->font();
    if (compact) {
        nameFont.setPixelSize(16);
        nameFont.setWeight(QFont::Medium);
        versionFont.setPixelSize(12);
        // The faded colour is written into the style sheet as a fixed value, so it has to be
        // written again for each theme.
        followThemeColors(container, version, [version, &container] {
            const QColor faded = withOpacity(toolbarColors(container).onSurface, 0.6);
            version->setStyleSheet(QStringLiteral("color: %1;").arg(faded.name(QColor::HexArgb)));
        });
        auto* text = new QHBoxLayout;
        text->setSpacing(6);
        // The two labels have type of 16 and 12; aligning on the baseline puts their text on one
        // line despite the different heights.
        text->addWidget(name_, 0, Qt::AlignBaseline);
        text->addWidget(version, 0, Qt::AlignBaseline);
        row->addLayout(text);
        row->addSpacing(16);
    } else {
        nameFont.setPixelSize(22);
        versionFont.setPixelSize(12);
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        // Equal stretches above and below keep the two lines centred however high the bar is.
        text->addStretch(1);
        text->addWidget(name_);
        text->addWidget(version);
        text->addStretch(1);
        row->addLayout(text);
        row->addSpacing(24);
    }
    // The branches change copies of the fonts, which take effect only when set here.
    name_->setFont(nameFont);
    version->setFont(versionFont);
    // Fires at once and so gives the label its first text.
    container.listen(
        settingsSelector<&Settings::themeModifiers>(), this,
        [this, &container](const Json&) { name_->setText(appNameWithModifiers(container)); },
        /*fireImmediately=*/true);
    // The displayed name is worked out again when the theme changes too, not only when the
    // modifiers in the settings do.
    container.listen(AppState::themeData, this, [this, &container](const AsyncValue<ThemeState>&) {
        name_->setText(appNameWithModifiers(container));
    });
}

QString AppBrandHeader::displayedName() const { return name_->text(); }

#include "moc_toolbar_buttons.cpp"
