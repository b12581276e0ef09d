/*
 * Builds the settings page's column of debugging tools: switches bound to stored settings, log
 * level selectors, update and repair actions, and a forum data group. A ticked switch goes through
 * the settings notifier, and a listener on the four shown settings writes the stored values back
 * into the boxes, so changes made elsewhere show too. Several buttons start coroutines that can
 * outlast the section; these copy what they need before the first wait and go through a QPointer
 * to reach the widget afterwards. Results and failures surface as snack bars, dialogs, toasts, log
 * lines or uncaught-error reports.
 */
#include "halyx/settings/ui/settings_debug_section.h"

#include "catalog/data/catalog_manager.h"
#include "catalog/data/forum_data_manager.h"
#include "companion_mod/companion_mod_manager.h"
#include "compression/archive_by_signature.h"
#include "halyx/app_state.h"
#include "halyx/downloads/download_manager.h"
#include "widgets/feature_parts.h"
#include "halyx/self_update/self_updater.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/debug/debug_actions.h"
#include "halyx/settings/ui/debug_controls.h"
#include "halyx/settings/ui/diagnostics_card.h"
#include "halyx/settings/ui/release_picker_row.h"
#include "halyx/settings/ui/self_update_actions.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_records/mod_records_store.h"
#include "mod_tag_manager/category_manager.h"
#include "utils/constants.h"
#include "utils/game/game_version.h"
#include "utils/logging.h"
#include "utils/logging/logging_setup.h"
#include "utils/platform/desktop_actions.h"
#include "vmparams/vmparams_manager.h"
#include "widgets/controls/app_root.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// The four settings the section's switches show.
using DebugSectionSettings = std::tuple<bool, bool, bool, bool>;

// Reduces the settings to the values the boxes show, so the constructor's listener can watch these
// four alone. An unset forceShowAprilFools2026 counts as false, so going from unset to false
// yields an equal tuple.
DebugSectionSettings debugSectionSettings(const Settings& settings) {
    return {settings.debugMode, settings.allowInsecureConnections, settings.showEngineTrails,
            settings.forceShowAprilFools2026.value_or(false)};
}

// Builds an on/off box over a control whose value may also be absent; an absent value reaches
// onChanged as false. An empty tooltip text attaches no tooltip.
CheckboxWithLabel* settingCheckbox(const QString& text, const QString& tooltip, bool value,
                                   std::function<void(bool)> onChanged, QWidget* parent) {
    CheckboxWithLabel::Options options;
    options.labelText = text;
    options.value = value;
    options.expand = false;
    options.onChanged = [onChanged = std::move(onChanged)](std::optional<bool> next) {
        onChanged(next.value_or(false));
    };
    auto* box = new CheckboxWithLabel(std::move(options), parent);
    if (!tooltip.isEmpty()) MovingTooltip::text(box, tooltip);
    return box;
}

// The order is the dropdown's order, and logLevelRow puts its warning icon on item 0, which is
// trace here; a level placed before it would take the icon over.
const QList<LogLevel>& offeredLogLevels() {
    static const QList<LogLevel> levels = {LogLevel::trace,   LogLevel::debug, LogLevel::info,
                                           LogLevel::warning, LogLevel::error, LogLevel::fatal};
    return levels;
}

QString logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::trace: return QStringLiteral("trace");
    case LogLevel::debug: return QStringLiteral("debug");
    case LogLevel::info: return QStringLiteral("info");
    case LogLevel::warning: return QStringLiteral("warning");
    case LogLevel::error: return QStringLiteral("error");
    case LogLevel::fatal: return QStringLiteral("fatal");
    // Catches levels that offeredLogLevels() leaves out, so the switch returns a text for them
    // too.
    default: return QStringLiteral("all");
    }
}

// A level selector and its label; choosing a level changes the run's logging settings.
QWidget* logLevelRow(ProviderContainer& container, bool console, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QList<DropdownEntry<LogLevel>> entries;
    for (LogLevel level : offeredLogLevels()) entries.append({logLevelName(level), level, {}, {}});
    const LoggingSettings& current = loggingSettings();
    auto* selector = new HalyxDropdownMenu<LogLevel>(
        entries, console ? current.consoleLoggingLevel : current.fileLoggingLevel,
        [console](const LogLevel& level) {
            // Only the row's own level is named in copyWith, applied to the settings handed in at
            // that moment, so the two rows don't overwrite each other: with console true and level
            // debug, the console level becomes debug and the file level is carried over.
            modifyLoggingSettings([console, level](const LoggingSettings& settings) {
                return console ? settings.copyWith({.consoleLoggingLevel = level})
                               : settings.copyWith({.fileLoggingLevel = level});
            });
        },
        std::nullopt, row);
    selector->setObjectName(console ? QStringLiteral("consoleLevel") : QStringLiteral("fileLevel"));
    followThemeColors(container, selector, [selector] {
        selector->setItemIcon(0,
                              debugIcon(QStringLiteral("warning"), controlThemeData(selector).colorScheme.error, 16));
    });
    layout->addWidget(selector);
    auto* label = new QLabel(console ? appText("debug.consoleLevel"_msg) : appText("debug.fileLevel"_msg), row);
    followThemeColors(container, label, [label] {
        label->setFont(controlThemeData(label).textTheme.style(TextStyleRole::labelLarge).toFont(label->font()));
    });
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

// While the variants are loading, or after a load without a value, the callers get an empty list,
// so to them that looks the same as no installed mods.
QList<ModVariant> installedVariants(ProviderContainer& container) {
    const auto& variants = container.read(ModState::modVariants);
    return variants.valueOrNull() ? *variants.valueOrNull() : QList<ModVariant>();
}

}  // namespace

// Hands out a writable reference to one function shared by the whole program. It starts empty, so
// code that can reopen onboarding must assign it first, and reopenOnboarding() checks it before
// the call.
std::function<void(QWidget* from)>& onboardingReopener() {
    static std::function<void(QWidget * from)> reopener;
    return reopener;
}

// Widgets are added in the order they appear on screen. The listeners come last because their
// callbacks use the four boxes and forumStatus_, which must exist by then.
SettingsDebugSection::SettingsDebugSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("settingsDebugSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Creates a button, names it and appends it to the column. The section is the connection's
    // context object, so Qt drops the handlers with it; the returned pointer lets a few callers
    // add a tooltip or disable the button.
    const auto button = [this, column](const char* icon, const QString& text, const char* name, auto onPressed) {
        QPushButton* made = createDebugButton(container_, QLatin1String(icon), text, this);
        made->setObjectName(QLatin1String(name));
        connect(made, &QPushButton::clicked, this, onPressed);
        column->addWidget(made, 0, Qt::AlignLeft);
        return made;
    };
    // Takes a function that edits one field and applies it to the settings the notifier passes in,
    // not to the snapshot read below, so a change made since the section was built isn't undone.
    // The lambda is copied into each box's handler, hence no references to locals.
    const auto update = [this](std::function<void(Settings&)> change) {
        container_.notifier(appSettings).updateUnawaited([change = std::move(change)](const Settings& settings) {
            return settings.copyWith(change);
        });
    };

    const Settings& settings = container_.read(appSettings);
    debugMode_ = settingCheckbox(
        appText("debug.debugMode"_msg), appText("debug.debugModeTooltip"_msg), settings.debugMode,
        [update](bool value) { update([value](Settings& s) { s.debugMode = value; }); }, this);
    debugMode_->setObjectName(QStringLiteral("debugMode"));
    column->addWidget(debugMode_, 0, Qt::AlignLeft);
    allowInsecure_ = settingCheckbox(
        appText("debug.allowInsecure"_msg), appText("debug.allowInsecureTooltip"_msg),
        settings.allowInsecureConnections,
        [update](bool value) { update([value](Settings& s) { s.allowInsecureConnections = value; }); }, this);
    allowInsecure_->setObjectName(QStringLiteral("allowInsecureConnections"));
    column->addWidget(allowInsecure_, 0, Qt::AlignLeft);
    engineTrails_ = settingCheckbox(
        appText("debug.engineTrails"_msg), appText("debug.engineTrailsTooltip"_msg), settings.showEngineTrails,
        [update](bool value) { update([value](Settings& s) { s.showEngineTrails = value; }); }, this);
    engineTrails_->setObjectName(QStringLiteral("showEngineTrails"));
    column->addWidget(engineTrails_, 0, Qt::AlignLeft);

    column->addSpacing(16);
    releasePicker_ = new ReleasePickerRow(container_, this);
    column->addWidget(releasePicker_);
    // The release lookup can outlast the section, so the handler passes a QPointer that turns null
    // with it and lets the toast be skipped.
    QPointer<QWidget> self(this);
    button("system_update_alt", appText("debug.checkUpdateAllowOlder"_msg), "checkUpdateAllowOlder",
           [this, self] { checkForUpdateAllowingOlder(container_, self); });
    column->addWidget(logLevelRow(container_, true, this));
    column->addWidget(logLevelRow(container_, false, this));
    button("folder_special", appText("debug.openSettingsFolder"_msg), "openSettingsFolder",
           [] { openInExplorer(Constants::configDataFolderPath()); });

    // The stored value is optional: unset shows as unticked, and once the user toggles the box it
    // holds true or false, with no way back to unset from this box.
    forceAprilFools_ = settingCheckbox(
        appText("debug.forceAprilFools"_msg), {}, settings.forceShowAprilFools2026.value_or(false),
        [update](bool value) { update([value](Settings& s) { s.forceShowAprilFools2026 = value; }); }, this);
    forceAprilFools_->setObjectName(QStringLiteral("forceShowAprilFools2026"));
    column->addWidget(forceAprilFools_, 0, Qt::AlignLeft);

    button("restart_alt", appText("debug.reopenOnboarding"_msg), "reopenOnboarding", [this] { reopenOnboarding(); });
    button("play_arrow", appText("debug.runUpdateScript"_msg), "runUpdateScript", [this] { runUpdateScript(); });
    button("cloud_download", appText("debug.redownloadMagicLib"_msg), "redownloadMagicLib",
           [this] { redownloadMagicLib(); });
    button("group_work", appText("debug.testGrouping"_msg), "testNotificationGrouping",
           [this] { testNotificationGrouping(); });
    button("add_alert", appText("debug.modAddedToast"_msg), "modAddedToast", [this] { showModAddedToast(); });
    button("clean_hands", appText("debug.wipeSettings"_msg), "wipeSettings", [this] { confirmWipeSettings(); });
    button("category", appText("debug.resetCategories"_msg), "resetCategories", [this] { confirmResetCategories(); });
    button("error", appText("debug.throwError"_msg), "throwError", [] {
        // Raised and caught here, as the program's handler of uncaught errors would: no
        // exception crosses the event loop.
        try {
            throw HalyxException(QStringLiteral("This is a test error"));
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    });
    column->addWidget(new ForceUpdateColumn(container_, this), 0, Qt::AlignLeft);
    button("developer_mode", appText("debug.readGameVersion"_msg), "readGameVersion", [this] { readGameVersion(); });
    // Both viewer buttons share readViewerData(), so they lead to the same notice.
    button("people", appText("debug.readWeapons"_msg), "readWeapons", [this] { readViewerData(); });
    QPushButton* ships = button("rocket", appText("debug.readShips"_msg), "readShips", [this] { readViewerData(); });
    MovingTooltip::text(ships, appText("debug.readShipsTooltip"_msg));
    QPushButton* installer = button("folder_zip", appText("debug.readInstaller"_msg), "readInstaller",
                                    [this] { readStarsectorInstaller(); });
    // Shows the same path that readStarsectorInstaller() lists, so the user can see which archive
    // has to be in place.
    MovingTooltip::text(installer, appText("debug.readInstallerTooltip"_msg).arg(QLatin1String(installerTestArchive)));
    QPushButton* replaceCompanion = button("people_outline", appText("debug.replaceCompanion"_msg),
                                           "replaceCompanionMod", [this] { replaceCompanionMod(); });
    // Decided once, while the section is built. replaceCompanionMod() uses the manager without a
    // null check, so the button has to stay disabled when there is no manager; the tooltip then
    // gives the reason.
    const std::shared_ptr<CompanionModManager> companion = container_.read(companionModManagerProvider);
    if (!companion || !companion->carriesCompanionMod()) {
        replaceCompanion->setEnabled(false);
        MovingTooltip::text(replaceCompanion, appText("debug.replaceCompanionUnavailable"_msg));
    }
    button("description", appText("debug.showVmparams"_msg), "showVmparams", [this] { showDetectedVmparams(); });
    column->addWidget(buildForumDataGroup(), 0, Qt::AlignLeft);
    column->addWidget(new DiagnosticsCard(container_, this));

    container_.listen(settingsSelector<&debugSectionSettings>(), static_cast<QObject*>(this),
                      [this](const auto&) { showSettings(); });
    container_.listen(forumDataProvider, this, [this](const auto&) { showForumStatus(); });
    showForumStatus();
}

// Writes the stored values back into the boxes, whoever changed them. After a click this puts the
// same value in again: ticking debug mode stores true, the listener runs and the box is set to
// true.
void SettingsDebugSection::showSettings() {
    const Settings& settings = container_.read(appSettings);
    debugMode_->setValue(settings.debugMode);
    allowInsecure_->setValue(settings.allowInsecureConnections);
    engineTrails_->setValue(settings.showEngineTrails);
    forceAprilFools_->setValue(settings.forceShowAprilFools2026.value_or(false));
}

QString SettingsDebugSection::forumStatusText() const { return forumStatus_->text(); }

// Creates forumStatus_, so it has to run before the first showForumStatus(). The body starts
// without a parent and is passed to the DebugSettingsGroup at the end.
QWidget* SettingsDebugSection::buildForumDataGroup() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* title = new QLabel(appText("debug.forumData"_msg), body);
    forumStatus_ = new QLabel(body);
    forumStatus_->setObjectName(QStringLiteral("forumStatus"));
    followThemeColors(container_, body, [title, this] {
        const HalyxTextTheme& text = controlThemeData(title).textTheme;
        title->setFont(text.style(TextStyleRole::titleSmall).toFont(title->font()));
        forumStatus_->setFont(text.style(TextStyleRole::bodySmall).toFont(forumStatus_->font()));
    });
    column->addWidget(title);
    column->addWidget(forumStatus_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto add = [this, buttons, body](const char* icon, const QString& text, const char* name, auto onPressed) {
        QPushButton* made = createDebugButton(container_, QLatin1String(icon), text, body);
        made->setObjectName(QLatin1String(name));
        connect(made, &QPushButton::clicked, this, onPressed);
        buttons->addWidget(made);
    };
    add("refresh", appText("debug.forceRefresh"_msg), "forumRefresh", [this] { refreshForumData(); });
    add("delete_outline", appText("debug.clearCache"_msg), "forumClearCache", [this] { clearForumCache(); });
    add("info_outline", appText("debug.showForumData"_msg), "showForumData", [this] { showForumData(); });
    buttons->addStretch(1);
    column->addLayout(buttons);
    return new DebugSettingsGroup(body, this);
}

// Runs at the end of the constructor, when the forum data changes and after the cache is cleared.
// The line is worked out against the current time at each of those moments, and no timer here
// refreshes it in between.
void SettingsDebugSection::showForumStatus() {
    const CachedJsonFetcher fetcher = container_.read(forumDataFetcherProvider);
    std::optional<qsizetype> entries;
    const auto& bundle = container_.read(forumDataProvider);
    // Two layers can be empty: the load may have no value, and a loaded value may hold no bundle.
    // In both cases entries stays unset, which differs from a bundle with 0 topics.
    if (bundle.valueOrNull() && *bundle.valueOrNull()) entries = (*bundle.valueOrNull())->index.size();
    forumStatus_->setText(forumCacheStatusLine(fetcher.getCacheTimestamp(), QDateTime::currentDateTime(), entries));
}

QCoro::Task<> SettingsDebugSection::refreshForumData() {
    const QPointer<SettingsDebugSection> self(this);
    // The member belongs to the section, which may be gone after the wait, so the container is
    // held through a local reference.
    ProviderContainer& container = container_;
    auto holding = container.holdWhileRunning();
    const CachedJsonFetcher fetcher = container.read(forumDataFetcherProvider);
    try {
        auto fetching = fetcher.fetch(true);
        co_await fetching;
        // Invalidated only after the fetch succeeded; a failed fetch throws past this line and
        // leaves the provider as it was. It runs even when the section is gone, since other users
        // of the provider need the new data too.
        container.invalidate(forumDataProvider);
        if (self) showSnackBar(this, appText("debug.forumRefreshed"_msg));
    } catch (const std::exception& error) {
        if (self) showSnackBar(this, appText("debug.forumRefreshFailed"_msg).arg(QString::fromUtf8(error.what())));
    }
}

void SettingsDebugSection::clearForumCache() {
    // The cache goes first: invalidating before it is cleared could let the provider load the old
    // data again.
    container_.read(forumDataFetcherProvider).clearCache();
    container_.invalidate(forumDataProvider);
    // Called directly so that the label reflects the cleared cache without waiting for the
    // provider's listener.
    showForumStatus();
    showSnackBar(this, appText("debug.forumCleared"_msg));
}

void SettingsDebugSection::showForumData() {
    const auto& loaded = container_.read(forumDataProvider);
    const std::optional<ForumDataBundle> bundle =
        loaded.valueOrNull() ? *loaded.valueOrNull() : std::optional<ForumDataBundle>();
    // Counts mod records that carry forum data, which is independent of the bundle; it stays 0
    // while the records are not loaded. With 3 records of which 2 have forum data it ends at 2.
    int matched = 0;
    const auto& records = container_.read(AppState::modRecordsStore);
    if (records.valueOrNull()) {
        const auto& map = records.valueOrNull()->records;
        for (const QString& key : map.keys()) {
            if (map.at(key).forumData()) ++matched;
        }
    }
    auto* content = new QWidget;
    content->setFixedSize(600, 500);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (!bundle) {
        auto* none = new QLabel(appText("debug.noForumData"_msg), content);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    } else {
        column->addWidget(
            new QLabel(appText("debug.forumUpdated"_msg).arg(bundle->updatedAt.toString(Qt::ISODateWithMs)), content));
        column->addWidget(new QLabel(appText("debug.forumTotal"_msg).arg(bundle->index.size()), content));
        column->addWidget(new QLabel(appText("debug.forumMatched"_msg).arg(matched), content));
        column->addSpacing(8);
        auto* list = new QListWidget(content);
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (const ForumModIndex& entry : bundle->index) {
            list->addItem(
                appText("debug.forumLine"_msg).arg(entry.topicId).arg(entry.title).arg(entry.views).arg(entry.replies));
        }
        column->addWidget(list, 1);
    }
    AlertDialogOptions options;
    options.title = appText("debug.forumData"_msg);
    options.widget = content;
    showDialog(createAlertDialog(this, std::move(options)));
}

// Throws on purpose when the mod is missing, so that this case and a failure to queue the download
// end in the same report.
void SettingsDebugSection::redownloadMagicLib() {
    try {
        const std::optional<ModVariant> magicLib = findMagicLibVariant(installedVariants(container_));
        if (!magicLib) throw HalyxException(QStringLiteral("No installed mod has the id magiclib."));
        queueVariantDownload(container_.notifier(downloadManager), *magicLib);
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

void SettingsDebugSection::testNotificationGrouping() {
    const int queued = queueTestDownloads(container_.notifier(downloadManager), installedVariants(container_));
    // With nothing queued the user gets a notice saying so, in place of a started count of 0.
    if (queued == 0) {
        showSnackBar(this, appText("debug.noTestDownloads"_msg));
        return;
    }
    showSnackBar(this, appText("debug.startedTestDownloads"_msg).arg(queued));
}

void SettingsDebugSection::showModAddedToast() {
    const std::optional<ModVariant> magicLib = findMagicLibVariant(installedVariants(container_));
    if (!magicLib) {
        reportUncaughtError(
            std::make_exception_ptr(HalyxException(QStringLiteral("No installed mod has the id magiclib."))));
        return;
    }
    const qint64 seconds = container_.read(appSettings).toastDurationSeconds;
    const std::shared_ptr<const FeatureParts> parts = featureParts(container_);
    // The toast function may be unset; then the press has no effect. The stored duration is a
    // whole number of seconds, so 8 becomes an 8 second toast.
    if (parts->showDownloadToast)
        parts->showDownloadToast(this, modAddedToastDownload(*magicLib), std::chrono::seconds(seconds));
}

void SettingsDebugSection::confirmWipeSettings() {
    AlertDialogOptions options;
    options.title = appText("debug.wipeTitle"_msg);
    options.content = appText("debug.wipeText"_msg);
    // The confirm action captures a pointer to the container and a QPointer to the window instead
    // of this, so that finishing the wipe doesn't depend on the section still existing.
    ProviderContainer* container = &container_;
    QPointer<QWidget> window(this->window());
    options.actions =
        QList<DialogAction>{{appText("debug.cancel"_msg), {}}, {appText("debug.wipeSettings"_msg), [container, window] {
                                                                    // A coroutine lambda's captures live in the closure
                                                                    // object, which can be destroyed while the coroutine
                                                                    // waits. This one captures nothing and takes both
                                                                    // values as parameters, which are copied into the
                                                                    // coroutine's frame and last until it ends.
                                                                    [](ProviderContainer* container,
                                                                       QPointer<QWidget> window) -> QCoro::Task<> {
                                                                        auto wiping = wipeSettings(*container);
                                                                        co_await wiping;
                                                                        // The restart waits for the wipe, so the restarted
                                                                        // app doesn't begin on settings that are still being
                                                                        // cleared. If the window has gone in the meantime,
                                                                        // the restart is skipped.
                                                                        if (window) AppRoot::softRestartApp(window);
                                                                    }(container, window);
                                                                }}};
    QDialog* dialog = createAlertDialog(this, std::move(options));
    dialog->setObjectName(QStringLiteral("wipeSettingsDialog"));
    showDialog(dialog);
}

void SettingsDebugSection::confirmResetCategories() {
    AlertDialogOptions options;
    options.title = appText("debug.resetCategoriesTitle"_msg);
    options.content = appText("debug.resetCategoriesText"_msg);
    // As with the wipe, the action holds the container and not the section. Nothing has to follow
    // the reset, so no coroutine is needed.
    ProviderContainer* container = &container_;
    options.actions = QList<DialogAction>{{appText("debug.cancel"_msg), {}},
                                          {appText("debug.reset"_msg), [container] {
                                               container->notifier(categoryManagerProvider).resetCategoriesToDefaults();
                                           }}};
    QDialog* dialog = createAlertDialog(this, std::move(options));
    dialog->setObjectName(QStringLiteral("resetCategoriesDialog"));
    showDialog(dialog);
}

void SettingsDebugSection::reopenOnboarding() {
    if (onboardingReopener()) onboardingReopener()(this);
}

void SettingsDebugSection::showDetectedVmparams() {
    try {
        const auto& state = container_.read(vmparamsManagerProvider);
        // Without a loaded state a default-constructed one is described, so a missing state isn't
        // treated as an error here.
        const VmparamsManagerState vmparams = state.valueOrNull() ? *state.valueOrNull() : VmparamsManagerState();
        AlertDialogOptions options;
        options.content = detectedVmparamsText(vmparams);
        QDialog* dialog = createAlertDialog(this, std::move(options));
        dialog->setObjectName(QStringLiteral("vmparamsDialog"));
        showDialog(dialog);
    } catch (const std::exception& error) {
        showSnackBar(rootNoticeContext(container_, this), QString::fromUtf8(error.what()));
    }
}

// Waits for the game core folder and the archive tool in turn, then reads the version. After the
// first wait only locals are used, as the section may be gone.
QCoro::Task<> SettingsDebugSection::readGameVersion() {
    ProviderContainer& container = container_;
    auto holding = container.holdWhileRunning();
    QPointer<QWidget> self(this);
    try {
        auto coreFolderTask = container.future(GameFolderChain::gameCoreFolder);
        const std::optional<QString> coreFolder = co_await coreFolderTask;
        auto toolTask = container.future(archiveProvider);
        const std::shared_ptr<ArchiveInterface> tool = co_await toolTask;
        if (!coreFolder || !tool) throw HalyxException(QStringLiteral("No game core folder or archive tool."));
        auto reading = getStarsectorVersionFromObf(*coreFolder);
        const std::optional<QString> version = co_await reading;
        // An absent version is not an error: the notice then shows the word null. The QPointer is
        // passed in place of this because the section may no longer exist.
        showSnackBar(rootNoticeContext(container, self),
                     appText("debug.gameVersion"_msg).arg(version.value_or(QStringLiteral("null"))));
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

QCoro::Task<> SettingsDebugSection::readStarsectorInstaller() {
    ProviderContainer& container = container_;
    auto holding = container.holdWhileRunning();
    try {
        QElapsedTimer started;
        started.start();
        const auto& held = container.read(archiveProvider);
        // Unlike readGameVersion(), this takes the tool as it is now and doesn't wait for it, so a
        // press while it is still loading is reported as an error. The second test covers a
        // finished load without a tool.
        if (!held.valueOrNull() || !*held.valueOrNull())
            throw HalyxException(QStringLiteral("The archive tool is not ready."));
        // A copy of the shared pointer keeps the tool alive through the wait, even if the provider
        // replaces its value.
        const std::shared_ptr<ArchiveInterface> tool = *held.valueOrNull();
        auto listing = tool->listFiles(QLatin1String(installerTestArchive));
        const QList<ArchiveEntry> entries = co_await listing;
        QStringList paths;
        for (const ArchiveEntry& entry : entries) paths << entry.path;
        // The time counts from before the tool lookup until after the paths are collected, so it
        // is slightly more than the listing alone.
        Fimber::i(QStringLiteral("Entries: ") + paths.join(u'\n') + QStringLiteral("\nTime to read archive: ") +
                  QString::number(started.elapsed()) + QStringLiteral(" ms"));
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

// Uses container_ only before the wait; afterwards the section is reached through self, which is
// null once it has been destroyed.
QCoro::Task<> SettingsDebugSection::replaceCompanionMod() {
    QPointer<SettingsDebugSection> self(this);
    const std::shared_ptr<CompanionModManager> manager = container_.read(companionModManagerProvider);
    try {
        auto settingUp = manager->fullySetUpCompanionMod(container_);
        co_await settingUp;
    } catch (...) {
        const LoggedError error(std::current_exception());
        // The error goes to the log in any case, but its text needs the section for the snack bar;
        // a success shows nothing here.
        Fimber::e(QStringLiteral("Error replacing the companion mod."), std::current_exception());
        if (self) showSnackBar(self, error.text());
    }
}

void SettingsDebugSection::readViewerData() {
    // The viewers' data notifiers are not part of Halyx yet: there is no value to show.
    showSnackBar(rootNoticeContext(container_, this), appText("debug.viewerNotLoaded"_msg));
}

void SettingsDebugSection::runUpdateScript() {
    try {
        // The path starts at the folder of the running executable, not at the working directory.
        // With the program in /opt/app it is /opt/app/, then the updater's script folder, then the
        // script's file name.
        const QString script = QCoreApplication::applicationDirPath() + u'/' +
                               QLatin1String(SelfUpdater::scriptFolderName) + u'/' + ScriptGenerator::scriptName();
        // The updater reports its own failures (logged as warnings); only others reach the notice.
        container_.notifier(AppState::selfUpdate).runSelfUpdateScript(script);
    } catch (const std::exception& error) {
        showSnackBar(this, appText("debug.updateScriptError"_msg).arg(QString::fromUtf8(error.what())));
    }
}

#include "moc_settings_debug_section.cpp"
