/*
 * Carries out the start-up steps with Qt Widgets on one main window. The window is held by
 * reference and not owned, so it must outlive this object. Steps with nothing to do here are left
 * empty, and exitProcess only records its code. runHalyx builds the application widget from
 * appOptions, so those must be set before it. The callback of prepareWindow and the redraw nudge
 * wait for the event loop and do nothing until it runs.
 */
#include "qt_startup_environment.h"

#include "halyx/settings/settings_file_manager.h"
#include "startup_notices.h"
#include "utils/logging/crash_reporting.h"
#include "utils/logging/logging_setup.h"
#include "utils/logging/provider_debug_observer.h"
#include "utils/background_pool.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPixmapCache>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QtConcurrent>

QtStartupEnvironment::QtStartupEnvironment(QMainWindow& window) : window_(window) {}

// Defined here because the header only forward-declares CrashReporter, and the unique_ptr needs
// the complete type to delete it.
QtStartupEnvironment::~QtStartupEnvironment() = default;

void QtStartupEnvironment::initUserInterfaceToolkit() {
    // Qt starts at the scale factor 1; the shell applies the user's.
}

void QtStartupEnvironment::limitImageCache(qint64 maxBytes, int) {
    // Qt's pixmap cache is limited by size only.
    QPixmapCache::setCacheLimit(static_cast<int>(maxBytes / 1024));
}

QString QtStartupEnvironment::applicationSupportFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void QtStartupEnvironment::configureLogging() {
    // The leading :: picks the free function; without it the name would mean this method.
    // Reporting starts switched off, and setCrashReportingAllowed later changes that one setting
    // and keeps the others.
    auto configuring = ::configureLogging(LoggingSettings{.printPlatformInfo = true,
                                                          .allowSentryReporting = false,
                                                          .consoleOnly = false,
                                                          .shouldDebugProviders = false,
                                                          .consoleLoggingLevel = LogLevel::error,
                                                          .fileLoggingLevel = LogLevel::info});
}

QString QtStartupEnvironment::platformDescription() {
    return QStringLiteral("linux ") + QSysInfo::kernelVersion();
}

void QtStartupEnvironment::exitProcess(int code) {
    // The call returns, unlike a real process exit, so code after it still runs.
    exitCode = code;
}

void QtStartupEnvironment::setDateFormattingLocale() {
    const QStringList languages = QLocale::system().uiLanguages();
    // A QLocale constructed without arguments uses this default from here on. With the languages
    // "de-DE" and "en-US" it is German; the system locale steps in when the list is empty.
    QLocale::setDefault(languages.isEmpty() ? QLocale::system() : QLocale(languages.first()));
}

void QtStartupEnvironment::initWindowManager() {}

std::optional<Settings> QtStartupEnvironment::loadSettings() {
    return SettingsFileManager::instance().loadSync();
}

void QtStartupEnvironment::writeSettings(const Settings& settings) {
    SettingsFileManager::instance().writeSync(settings);
}

AppLoadedAction QtStartupEnvironment::firstFrameAction(FirstFrameAction kind, const QString& errorText) {
    return makeFirstFrameAction(kind, errorText);
}

void QtStartupEnvironment::setCrashReportingAllowed(bool allowed) {
    auto modifying = modifyLoggingSettings(
        [allowed](const LoggingSettings& settings) { return settings.copyWith({.allowSentryReporting = allowed}); });
}

void QtStartupEnvironment::startCrashReporting() {
    // No delivering client exists on this system yet, so nothing leaves the machine.
    crashReporter_ = CrashReporter::start(nullptr, true);
}

void QtStartupEnvironment::runHalyx(bool) {
    // The factory holds its own copy, so later changes to appOptions don't reach the widgets it
    // builds, and it doesn't depend on this object's lifetime.
    const HalyxApp::Options options = appOptions;
    root_ = new RestartableApp(
        [options](ProviderContainer& container, QWidget* parent) -> QWidget* {
#ifdef HALYX_DEVELOPMENT_BUILD
            installProviderDebugObserver(container);
#endif
            return new HalyxApp(container, options, parent);
        },
        nullptr, &window_);
    // The main window takes ownership of the widget. root_ is a QPointer and turns null when the
    // window deletes it.
    window_.setCentralWidget(root_);
}

void QtStartupEnvironment::setWindowTitle(const QString& title) {
    window_.setWindowTitle(title);
}

QList<DisplayInfo> QtStartupEnvironment::displays() {
    return currentDisplays();
}

void QtStartupEnvironment::setDisplayWindowFrame(const QRectF&, const QRectF& logicalFrame) {
    // Qt places windows in logical pixels and scales them itself.
    window_.setGeometry(logicalFrame.toRect());
}

QRectF QtStartupEnvironment::windowBounds() {
    return QRectF(window_.geometry());
}

void QtStartupEnvironment::setWindowBounds(const QRectF& bounds) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double scale = primary != nullptr ? primary->devicePixelRatio() : 1.0;
    // Position and size are both divided by the primary screen's ratio. At 2, a 1600 by 1000 frame
    // at (200, 100) becomes 800 by 500 at (100, 50); without a screen the values stay as they are.
    window_.setGeometry(QRectF(bounds.topLeft() / scale, bounds.size() / scale).toRect());
}

void QtStartupEnvironment::prepareWindow(const QSizeF& size, const QSizeF& minimumSize,
                                         std::function<void()> whenReady) {
    window_.setMinimumSize(minimumSize.toSize());
    window_.resize(size.toSize());
    // The callback runs from the event loop, after this method has returned. With the window as
    // context, it is dropped if the window is destroyed first.
    QTimer::singleShot(0, &window_, std::move(whenReady));
}

void QtStartupEnvironment::interceptClose() {
    HalyxApp::interceptCloseOf(&window_);
}

void QtStartupEnvironment::showWindow() {
    window_.show();
}

void QtStartupEnvironment::focusWindow() {
    // raise() changes only the stacking order; activateWindow() asks for the keyboard focus, which
    // the window manager may refuse.
    window_.raise();
    window_.activateWindow();
}

void QtStartupEnvironment::maximizeWindow() {
    window_.showMaximized();
}

void QtStartupEnvironment::nudgeWindowToRedraw() {
    // Exceptions are caught inside the callback because Qt does not support letting them pass
    // through its event loop.
    QTimer::singleShot(0, &window_, [window = &window_] {
        try {
            if (window->isMaximized()) return;
            const QRect bounds = window->geometry();
            // An 800 by 600 window goes to 800 by 601 and back. The size is read once beforehand,
            // so the second call restores it exactly.
            window->resize(bounds.width(), bounds.height() + 1);
            window->resize(bounds.size());
        } catch (...) {
            Fimber::w(QStringLiteral("Couldn't nudge the window into redrawing."), std::current_exception());
        }
    });
}

QString QtStartupEnvironment::executableFolder() {
    return QCoreApplication::applicationDirPath();
}

// Dropping the future does not cancel the work, but the caller learns neither when it ends nor
// whether it threw.
void QtStartupEnvironment::runOnWorker(std::function<void()> work) {
    (void)QtConcurrent::run(&backgroundPool(), std::move(work));
}
