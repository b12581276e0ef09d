#include "halyx_main.h"

#include "compression/compress_backup_file.h"
#include "halyx/startup/command_line.h"
#include "qt_startup_environment.h"
#include "startup_trace.h"
#include "utils/platform/memory_release.h"
#include "utils/background_pool.h"
#include "utils/state/first_rows_gate.h"
#include "widgets/dialogs/dialog_focus.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/icons/icon_fonts.h"
#include "widgets/plain_text_guard.h"
#include "window_theme_hint.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <QtConcurrent>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Ends the program once the watched window shows, after saying so on standard output.
class ExitWhenShown final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            std::printf("%s\n", windowShownLine);
            std::fflush(stdout);
            // After the events that follow the show, so the first frame is laid out. An exit, not
            // a quit: a quit first asks the windows to close, and the orderly close may keep it open.
            QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        }
        return false;
    }
};

}  // namespace

int halyxMain(int argc, char* argv[]) {
    limitMallocArenas();
    keepLargeBlocksMapped();
    reserveStartHeap();
    // Read before QApplication, which removes the arguments it knows from argv.
    const QStringList arguments = commandLineArgumentsUtf8(argc, argv);

    QApplication application(argc, argv);
    // Joined before the application ends.
    const std::jthread startHeap([] {
        // Connecting to the session bus forks when there is none (libdbus then starts one), and
        // the fork write-protects every page the process wrote: the UI thread would fault on each
        // of them again. The accessibility bridge and the colour scheme watcher connect a moment
        // later; connected first, the fork comes before the start's heap is faulted in.
        (void)QDBusConnection::sessionBus();
        prefaultStartHeap();
    });
    QApplication::setApplicationName(QLatin1String(halyxApplicationName));
    // Matches the window to the desktop entry (the icon, and the install-link handler).
    QGuiApplication::setDesktopFileName(QStringLiteral("halyx"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Both read on workers while the start-up runs on this thread; the worker that draws icons
    // ahead makes its faces of them meanwhile.
    prepareIconFonts();
    prepareHalyxIconsAhead();
    // Every window of the program, dialogs too, shows the emblem, from the moment its images are
    // read (a window shown before takes it then: the desktop reads a window's icon when it changes).
    (void)QtConcurrent::run(&backgroundPool(), &halyxWindowIconImages).then(&application, [](QList<QImage> images) {
        windowIconImagesRead(std::move(images));
    });
    installPlainTextGuard(application);
    installDialogFocus(application);
    // The stores back themselves up as they are first read; 7-Zip packs those copies after the start.
    holdBackupPackingDuringStart(std::chrono::seconds(20));

    QMainWindow window;
    setUpMainWindow(window, MainWindowIcon::application);
    if (!qEnvironmentVariableIsEmpty(exitWhenShownVariable)) window.installEventFilter(new ExitWhenShown(&window));
    installStartupTrace(window);

    if (const std::optional<int> exitCode = halyxAppMain(arguments, window)) return *exitCode;

    // Shown only once the event loop runs, so no half-built frame is ever on screen.
    QTimer::singleShot(0, &window, [&window] { window.show(); });
    return QApplication::exec();
}

void setUpMainWindow(QMainWindow& window, MainWindowIcon icon) {
    window.setWindowTitle(QStringLiteral("Halyx"));
    if (icon == MainWindowIcon::own) window.setWindowIcon(halyxWindowIcon());
    window.setGeometry(10, 10, 1280, 720);
    // Black behind everything until the application covers it; a style rule, not a palette,
    // so that it does not pass on to the widgets inside, which take the theme's colours. The
    // window's layout places what it holds through an animation of no length unless the style
    // says none: that first animation's timer costs the start a wait on a lock the workers take.
    window.setStyleSheet(
        QStringLiteral("QMainWindow { background-color: black; }"
                       " QMainWindow > * { widget-animation-duration: 0; }"));
    followSystemDarkMode(&window);
}

QList<QImage> halyxWindowIconImages() {
    QList<QImage> images;
    for (const int size : halyxWindowIconSizes) {
        // Named, and not probed: probing starts every image plugin, and while a plugin loads,
        // no thread can start (the UI thread's next worker waits on the loader's lock).
        QImageReader reader(QStringLiteral(":/window-icon/%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (!image.isNull()) images.append(std::move(image));
    }
    return images;
}

QIcon halyxWindowIcon(const QList<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QIcon halyxWindowIcon() { return halyxWindowIcon(halyxWindowIconImages()); }

namespace {

struct PendingWindowIcon {
    std::optional<QList<QImage>> images;
    bool mayShow = false;
    bool shown = false;
};

PendingWindowIcon& pendingWindowIcon() {
    static PendingWindowIcon pending;
    return pending;
}

void showWindowIconWhenReady() {
    PendingWindowIcon& pending = pendingWindowIcon();
    if (pending.shown || !pending.mayShow || !pending.images) return;
    pending.shown = true;
    QApplication::setWindowIcon(halyxWindowIcon(*pending.images));
    pending.images.reset();
}

}  // namespace

void windowIconImagesRead(QList<QImage> images) {
    if (pendingWindowIcon().shown) return;
    pendingWindowIcon().images = std::move(images);
    showWindowIconWhenReady();
}

void showWindowIconAfterFirstRows(ProviderContainer& container) {
    container.read(firstRowsGateProvider)->afterFirstRows([] {
        pendingWindowIcon().mayShow = true;
        showWindowIconWhenReady();
    });
}

void resetWindowIconForTests() { pendingWindowIcon() = {}; }

std::optional<int> halyxAppMain(const QStringList& arguments, QMainWindow& window) {
    // Lives for the whole run: the window's continuation calls back into it.
    static QtStartupEnvironment* environment = nullptr;
    delete environment;
    environment = new QtStartupEnvironment(window);
    if (!runStartup(arguments, *environment)) return environment->exitCode.value_or(0);
    return std::nullopt;
}
