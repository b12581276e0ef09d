#include "halyx_main.h"

#include "compression/compress_backup_file.h"
#include "halyx/startup/command_line.h"
#include "qt_startup_environment.h"
#include "startup_trace.h"
#include "utils/platform/memory_release.h"
#include "widgets/dialogs/dialog_focus.h"
#include "widgets/plain_text_guard.h"
#include "window_theme_hint.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>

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
    // Read before QApplication, which removes the arguments it knows from argv.
    const QStringList arguments = commandLineArgumentsUtf8(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QLatin1String(halyxApplicationName));
    // Matches the window to the desktop entry (the icon, and the install-link handler).
    QGuiApplication::setDesktopFileName(QStringLiteral("halyx"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Every window of the program, dialogs too, shows the emblem.
    QApplication::setWindowIcon(halyxWindowIcon());
    installPlainTextGuard(application);
    installDialogFocus(application);
    // The stores back themselves up as they are first read; 7-Zip packs those copies after the start.
    holdBackupPackingDuringStart(std::chrono::seconds(20));

    QMainWindow window;
    setUpMainWindow(window);
    if (!qEnvironmentVariableIsEmpty(exitWhenShownVariable)) window.installEventFilter(new ExitWhenShown(&window));
    installStartupTrace(window);

    if (const std::optional<int> exitCode = halyxAppMain(arguments, window)) return *exitCode;

    // Shown only once the event loop runs, so no half-built frame is ever on screen.
    QTimer::singleShot(0, &window, [&window] { window.show(); });
    return QApplication::exec();
}

void setUpMainWindow(QMainWindow& window) {
    window.setWindowTitle(QStringLiteral("Halyx"));
    // A window without an icon of its own shows the application's: the emblem's images are
    // read once, not again for the window, where the program has set it already.
    if (QApplication::windowIcon().availableSizes().isEmpty()) window.setWindowIcon(halyxWindowIcon());
    window.setGeometry(10, 10, 1280, 720);
    // Black behind everything until the application covers it; a style rule, not a palette,
    // so that it does not pass on to the widgets inside, which take the theme's colours.
    window.setStyleSheet(QStringLiteral("QMainWindow { background-color: black; }"));
    followSystemDarkMode(&window);
}

QIcon halyxWindowIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/window-icon/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

std::optional<int> halyxAppMain(const QStringList& arguments, QMainWindow& window) {
    // Lives for the whole run: the window's continuation calls back into it.
    static QtStartupEnvironment* environment = nullptr;
    delete environment;
    environment = new QtStartupEnvironment(window);
    if (!runStartup(arguments, *environment)) return environment->exitCode.value_or(0);
    return std::nullopt;
}
