#include "halyx_app.h"

#include "compression/compress_backup_file.h"
#include "mod_profiles/ui/interrupted_activation_dialog.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "brannix/brannix_state.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/links/deep_link_handler.h"
#include "halyx/links/dropped_items.h"
#include "halyx/changelog/ui/halyx_changelog_viewer.h"
#include "halyx/links/ui/deep_link_confirmation_dialog.h"
#include "halyx/self_update/self_updater.h"
#include "halyx/self_update/ui/self_update_toast.h"
#include "widgets/dialogs/common_dialogs.h"
#include "halyx/startup/startup_sequence.h"
#include "halyx/settings/settings_file_manager.h"
#include "halyx/startup/startup_values.h"
#include "halyx/state/mod_state.h"
#include "mod_tag_manager/category_manager.h"
#include "halyx/settings/app_locale_provider.h"
#include "halyx/settings/ui/settings_debug_section.h"
#include "halyx_main.h"
#include "startup_notices.h"
#include "toolbar/shell_actions.h"
#include "l10n/app_localizations.h"
#include "themes/theme_manager.h"
#include "widgets/controls/toolbar_style.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/logging.h"
#include "utils/platform/memory_release.h"
#include "utils/net/http_client.h"
#include "utils/state/first_rows_gate.h"
#include "utils/state/provider_container.h"
#include "utils/constants.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>
#include <qcoro/qcorosignal.h>

namespace {

constexpr auto closeInterceptedProperty = "halyxCloseIntercepted";
// A move or resize counts as ended after this much quiet.
constexpr std::chrono::milliseconds frameChangeSettleTime{300};
// Once the first scan is shown, the start-up's peak is over.
constexpr std::chrono::milliseconds startupMemoryReleaseDelay{1000};
// The longest a cold start's build waits for the window to be first on screen.
constexpr std::chrono::milliseconds firstBuildExposureWait{1000};

// The scan reads a thousand descriptors on many threads at once; what they freed stays with
// the allocator, in each thread's arena, unless it is handed back to the system.
void releaseStartupMemory() {
#ifdef __GLIBC__
    QElapsedTimer spent;
    spent.start();
    ::malloc_trim(0);
    Fimber::i(QStringLiteral("Returned the start-up's freed memory to the system in %1 ms.").arg(spent.elapsed()));
#endif
}

}  // namespace

// ---- RestartableApp ------------------------------------------------------------------------

RestartableApp::RestartableApp(UnparentedChildFactory factory, QWidget* parent)
    : RestartableApp(ChildFactory([factory = std::move(factory)](ProviderContainer& container, QWidget*) {
                         return factory(container);
                     }),
                     parent) {}

RestartableApp::RestartableApp(ChildFactory factory, QWidget* parent, QWidget* exposureWindow)
    : AppRoot(parent), factory_(std::move(factory)) {
    setObjectName(QStringLiteral("restartableApp"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    if (exposureWindow != nullptr) {
        exposureWindow_ = exposureWindow;
        exposureWindow->installEventFilter(this);
        // The native window exists once the window was shown (or created).
        if (exposureWindow->windowHandle()) watchExposureOf(exposureWindow->windowHandle());
    }
    build();
}

RestartableApp::~RestartableApp() {
    // The application's widgets listen to the container: they go first.
    delete child_.data();
    if (rememberingStartIcons_) (void)finishRememberingHalyxIcons();
    themeWait_ = {};
    ProviderContainer::retire(std::move(container_));
}

void RestartableApp::build() {
    themeWait_ = {};
    // The icons the start before asked for until its rows were painted are drawn on a worker
    // from now on, before the theme is in: the UI thread then finds every one drawn.
    if (!std::exchange(startIconsAsked_, true)) {
        try {
            startRememberingHalyxIcons(QDir(Constants::cacheDirPath()).filePath(QStringLiteral("start-icons.txt")));
            rememberingStartIcons_ = true;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("The start's icons are not drawn ahead."), error);
        }
    }
    container_ = std::make_unique<ProviderContainer>();
    // The stores sit below the archive tool: their backups are packed with what this fills in.
    container_->notifier(backupPacker).set(&compressBackupFile);
    // The mods folder scan (and the saved list beside it) runs on worker threads: started now,
    // it reads while the theme loads and the pages are built, instead of after them.
    try {
        container_->read(ModState::modVariants);
        container_->read(ModState::enabledModIds);
        // The game counts as running until the first check answers: started now, the answer
        // is in before the mods page builds its rows, which would otherwise be built twice.
        container_->read(ModState::gameRunningChecker);
        // The mods page's rows wait for the metadata store: its file is read beside the scan.
        container_->read(ModState::modsMetadata);
    } catch (...) {
        Fimber::w(QStringLiteral("Error starting the mods folder scan."), std::current_exception());
    }
    // The mods page, when shown first, holds back what the start can do without until its
    // rows are painted; but the stores started above end their first builds before that page
    // is made, and would start that work at once. Expected now, it waits for the rows.
    if (AppShell::storedDefaultTool(*container_) == HalyxTools::modManager) {
        container_->read(firstRowsGateProvider)->expect();
    }
    // Loading the TLS libraries holds the loader's lock, which every new thread takes: while the
    // start's workers are being made, the UI thread would wait on it. A request made before the
    // rows waits for the load instead (tlsLoaded).
    container_->read(firstRowsGateProvider)->afterFirstRows(&loadTlsInBackground);
    // Widgets take the style sheet's sizes, the fonts and the colours in force when they are
    // built. A soft restart builds under the theme already applied; a cold start waits for the
    // first theme (or its failure), so that both build the same application.
    if (isAppThemeApplied()) {
        buildChildWhenExposed();
        return;
    }
    themeWait_ = container_->listen(
        AppState::themeData,
        [this](const AsyncValue<ThemeState>& value) {
            if (child_ || value.isLoading()) return;
            if (const ThemeState* state = value.valueOrNull()) applyThemeToApplication(state->themeData);
            // Drawn on a worker while the window comes up.
            AppShell::drawIconsAhead(*container_);
            buildChildWhenExposed();
        },
        [this](std::exception_ptr error) {
            Fimber::w(QStringLiteral("The theme could not be loaded; Halyx starts without it."), error);
            if (!child_) buildChildWhenExposed();
        },
        /*fireImmediately=*/true);
}

void RestartableApp::buildChild() {
    const QScopedValueRollback building(buildingChild_, true);
    child_ = factory_(*container_, this);
    layout_->addWidget(child_);
    // Built after the window showed (a cold start): shown at once, not a turn of the loop later.
    if (isVisible()) {
        child_->show();
        // Every widget shown asks for its own repaint a turn later, and an exposure of the window
        // may paint before that turn: the window would then be painted a second time, whole. The
        // requests are taken now, so that the first paint covers them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    }
    // The pages and the rows in view are built: what the start's reserve of heap did not take
    // goes back as blocks are freed, and a first start's scan grows the heap in the usual steps.
    endStartHeap();
    if (std::exchange(rememberingStartIcons_, false)) {
        container_->read(firstRowsGateProvider)->afterFirstRows([] { (void)finishRememberingHalyxIcons(); });
    }
}

void RestartableApp::watchExposureOf(QWindow* handle) {
    if (exposureHandle_ == handle) return;
    exposureHandle_ = handle;
    handle->installEventFilter(this);
    if (handle->isExposed()) exposed();
}

void RestartableApp::exposed() {
    if (exposureWindow_) exposureWindow_->removeEventFilter(this);
    if (exposureHandle_) exposureHandle_->removeEventFilter(this);
    exposureWindow_ = nullptr;
    exposureHandle_ = nullptr;
    // After this exposure's frame has been painted.
    if (childDue_) QTimer::singleShot(0, this, [this] { buildChildWhenExposed(); });
}

bool RestartableApp::eventFilter(QObject* watched, QEvent* event) {
    if (exposureWindow_ && watched == exposureWindow_ && event->type() == QEvent::Show &&
        exposureWindow_->windowHandle()) {
        watchExposureOf(exposureWindow_->windowHandle());
    } else if (exposureHandle_ && watched == exposureHandle_ && event->type() == QEvent::Expose &&
               exposureHandle_->isExposed()) {
        exposed();
    }
    return AppRoot::eventFilter(watched, event);
}

void RestartableApp::buildChildWhenExposed() {
    if (child_ || buildingChild_) return;
    if (!exposureWindow_) {
        childDue_ = false;
        buildChild();
        return;
    }
    if (childDue_) return;
    childDue_ = true;
    // A window that is never exposed (hidden on start, a platform without exposures) still
    // gets its application.
    QTimer::singleShot(firstBuildExposureWait, this, [this] {
        if (child_ || !childDue_) return;
        exposed();
    });
}

QCoro::Task<> RestartableApp::softRestart() {
    if (restarting_) co_return;
    restarting_ = true;
    // Never tear the tree down under the caller (a button of the old tree may be calling).
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    try {
        SettingsFileManager::instance().writeSync(container_->read(appSettings));
    } catch (...) {
        Fimber::w(QStringLiteral("Error writing the settings before restarting."), std::current_exception());
    }
    auto flushing = GenericAsyncSettingsManagerBase::flushAllPendingWrites();
    co_await flushing;

    delete child_.data();
    // Computations of the old state may still be suspended (a file read, a lock): the old
    // container goes once they ended, and no listener hears of them.
    ProviderContainer::retire(std::move(container_));
    // The settings file is read again from the disk by the new state.
    build();
    ++generation_;
    restarting_ = false;
    Fimber::i(QStringLiteral("Soft restart done."));
    emit restarted();
}

// ---- HalyxApp ------------------------------------------------------------------------------

HalyxApp::HalyxApp(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("halyxApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    followAppTheme(container_, this);
    // Every screen, dialogs included: tooltips hide while a list scrolls and draw with this
    // state's theme.
    HideTooltipsWhileScrolling::wrap(this, &container_);
    container_.listen(
        appLocaleProvider, this,
        [this](const std::optional<QLocale>& chosen) {
            const AppLocalizations& applied = applyAppLocale(chosen);
            container_.notifier(appliedLanguageProvider).set(applied.localeName());
            if (shell_) shell_->rebuildForNewLanguage();
        },
        /*fireImmediately=*/true);
    // The mods page's rows wait for the categories, whose built-in names take the language just
    // applied: their file is read from now on, before the shell's other stores.
    container_.read(categoryManagerProvider);

    // What pages hand up to the shell and the root, which they cannot include.
    changelogLinkOpener() = [](const QString& url) { ShellActions::instance().openUrl(url); };
    onboardingReopener() = [](QWidget* from) { auto showing = showOnboarding(from); };

    // Install links ask the user in this window; the handler lives as long as this state.
    setDeepLinkPresenter(DeepLinkPresenter{
        [self = QPointer<HalyxApp>(this)](const QString& message) {
            if (!self) return;
            AlertDialogOptions options;
            options.title = QStringLiteral("Cannot Install Mod");  // kept as it is in every language
            options.content = message;
            showDialog(createAlertDialog(self->window(), std::move(options)));
        },
        [self = QPointer<HalyxApp>(this)](
            std::shared_ptr<DeepLinkConfirmValue> data) -> QCoro::Task<std::optional<QList<ResolvedModEntry>>> {
            if (!self) co_return std::nullopt;
            auto confirming = showDeepLinkConfirmationDialog(self->window(), std::move(data), &self->container_);
            std::optional<QList<ResolvedModEntry>> chosen = co_await confirming;
            co_return chosen;
        },
        [self = QPointer<HalyxApp>(this)] {
            if (!self) return;
            QWidget* window = self->window();
            if (window->isMinimized()) window->showNormal();
            window->show();
            window->raise();
            window->activateWindow();
        }});
    try {
        container_.read(deepLinkHandlerProvider);
    } catch (...) {
        Fimber::e(QStringLiteral("Error starting the install-link handler."), std::current_exception());
    }
    // A web link dropped onto the window is downloaded and installed.
    setDroppedLinkHook([container = QPointer<ProviderContainer>(&container_)](const QUrl& link) {
        if (!container || container->isRetired()) return;
        container->notifier(downloadManager)
            .downloadAndInstallMod(appText("downloads.webLinkDownload"_msg), link.toString(QUrl::FullyEncoded),
                                   std::nullopt);
    });
    // A file dropped onto the window that is neither a folder nor an archive is read as a log.
    setDroppedGameLogHook([container = QPointer<ProviderContainer>(&container_)](const QString& path) {
        if (!container || container->isRetired()) return;
        container->notifier(BrannixState::logRawContents).parseDroppedLogFile(path);
    });
    // The title follows the user's cosmetic name (and a theme's own name).
    container_.listen(settingsSelector<&Settings::themeModifiers>(), this,
                      [this](const Json&) { updateWindowTitle(); });
    container_.listen(AppState::themeData, this, [this](const AsyncValue<ThemeState>&) { updateWindowTitle(); });

    frameSaver_ = new WindowFrameSaver(container_, *this, this);
    movedTimer_.setSingleShot(true);
    resizedTimer_.setSingleShot(true);
    connect(&movedTimer_, &QTimer::timeout, this, [this] { frameSaver_->onWindowEvent(QStringLiteral("moved")); });
    connect(&resizedTimer_, &QTimer::timeout, this, [this] { frameSaver_->onWindowEvent(QStringLiteral("resized")); });

    // Built inside this root, so that its pages are not styled again when it is placed here.
    shell_ = new AppShell(container_, options_.pageFactory, this);
    layout->addWidget(shell_);
    // After the first page was built: the mods page holds the window icon until its rows show.
    showWindowIconAfterFirstRows(container_);

    // Once per process (a soft restart does not start up again).
    static bool startupMemoryReleaseQueued = false;
    container_.listen(
        ModState::modsHaveLoaded, this,
        [](bool loaded) {
            if (!loaded || startupMemoryReleaseQueued) return;
            startupMemoryReleaseQueued = true;
            QTimer::singleShot(startupMemoryReleaseDelay, qApp, &releaseStartupMemory);
        },
        /*fireImmediately=*/true);
}

HalyxApp::~HalyxApp() {
    setDeepLinkPresenter({});
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

void HalyxApp::interceptCloseOf(QWidget* window) { window->setProperty(closeInterceptedProperty, true); }

QString HalyxApp::windowTitleText() const { return appTitleWithVersion(appNameWithModifiers(container_)); }

void HalyxApp::updateWindowTitle() {
    // Until it is placed in the window, the window is this widget itself.
    if (window() == this) return;
    const QString title = windowTitleText();
    if (window()->windowTitle() != title) window()->setWindowTitle(title);
}

void HalyxApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Start-up sets its plain title after building this root: the shown root's title wins.
    updateWindowTitle();
    if (firstShown_) return;
    firstShown_ = true;
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
    // After the shell's first frame: the queued start-up actions, once per process.
    QTimer::singleShot(0, this, [shell = QPointer<QObject>(shell_)] { runOnAppLoadedActions(shell); });
    // A profile activation cut off last time is settled before anything else changes the mods
    // (asked again after a soft restart while unanswered).
    QTimer::singleShot(0, this, [this] {
        auto offering =
            offerToResolveInterruptedActivation(QPointer<QWidget>(shell_), QPointer<ProviderContainer>(&container_));
    });
    // The update check, once per process (a soft restart does not ask again).
    static bool updateCheckStarted = false;
    if (!updateCheckStarted && SelfUpdater::automaticCheckEnabled()) {
        updateCheckStarted = true;
        QTimer::singleShot(0, this, [this] {
            auto checking =
                checkForUpdatesAfterFirstFrame(QPointer<ProviderContainer>(&container_), QPointer<QWidget>(shell_));
        });
    }
}

bool HalyxApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watchedWindow_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        if (watchedWindow_->property(closeInterceptedProperty).toBool()) {
            event->ignore();
            if (!closing_) closeWindow();
            return true;
        }
        break;
    case QEvent::Move:
        frameSaver_->onWindowEvent(QStringLiteral("move"));
        movedTimer_.start(frameChangeSettleTime);
        break;
    case QEvent::Resize:
        frameSaver_->onWindowEvent(QStringLiteral("resize"));
        resizedTimer_.start(frameChangeSettleTime);
        break;
    case QEvent::WindowStateChange: {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const Qt::WindowStates state = watchedWindow_->windowState();
        QString name;
        if (state & Qt::WindowMinimized) {
            name = QStringLiteral("minimize");
        } else if (state & Qt::WindowMaximized) {
            name = QStringLiteral("maximize");
        } else if (change->oldState() & Qt::WindowMaximized) {
            name = QStringLiteral("unmaximize");
        } else if (state & Qt::WindowFullScreen) {
            name = QStringLiteral("enter-full-screen");
        } else if (change->oldState() & Qt::WindowFullScreen) {
            name = QStringLiteral("leave-full-screen");
        } else {
            name = QStringLiteral("restore");
        }
        frameSaver_->onWindowEvent(name);
        break;
    }
    case QEvent::ActivationChange:
        frameSaver_->onWindowEvent(watchedWindow_->isActiveWindow() ? QStringLiteral("focus") : QStringLiteral("blur"));
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> HalyxApp::closeWindow() {
    closing_ = true;
    frameSaver_->onWindowEvent(QStringLiteral("close"));
    QPointer<HalyxApp> self(this);
    auto closing = runOrderlyClose(container_, *this);
    const bool closed = co_await closing;
    if (self && !closed) closing_ = false;
}

QRectF HalyxApp::bounds() { return QRectF(window()->geometry()); }

bool HalyxApp::isMaximized() { return window()->isMaximized(); }

bool HalyxApp::isMinimized() { return window()->isMinimized(); }

QList<DisplayInfo> HalyxApp::displays() { return currentDisplays(); }

QCoro::Task<bool> HalyxApp::confirmCloseWhileInstalling() {
    const auto answer = QMessageBox::question(window(), appText("startup.closeWhileInstalling.title"_msg),
                                              appText("startup.closeWhileInstalling.text"_msg),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    co_return answer == QMessageBox::Yes;
}

void HalyxApp::hideWindow() { window()->hide(); }

void HalyxApp::exitProcess() {
    if (options_.exitProcess) {
        options_.exitProcess();
    } else {
        QCoreApplication::exit(0);
    }
}

QList<DisplayInfo> currentDisplays() {
    QList<DisplayInfo> displays;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        DisplayInfo display;
        display.size = QSizeF(screen->geometry().size());
        display.visiblePosition = QPointF(screen->availableGeometry().topLeft());
        display.visibleSize = QSizeF(screen->availableGeometry().size());
        display.scaleFactor = screen->devicePixelRatio();
        display.isPrimary = screen == primary;
        displays << display;
    }
    return displays;
}

#include "moc_halyx_app.cpp"
