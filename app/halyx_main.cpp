#include "halyx_main.h"

#include "halyx/command_line.h"
#include "ui/app_shell.h"
#include "utils/constants.h"
#include "utils/logging_setup.h"
#include "utils/provider_container.h"
#include "utils/provider_debug_observer.h"
#include "widgets/theme_applier.h"

#include <QStandardPaths>

#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QTimer>

int halyxMain(int argc, char* argv[]) {
    // Read before QApplication, which removes the arguments it knows from argv.
    const QStringList arguments = commandLineArgumentsUtf8(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halyx"));
    QApplication::setQuitOnLastWindowClosed(true);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Halyx"));
    window.setGeometry(10, 10, 1280, 720);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    halyxAppMain(arguments, window);

    // Shown only once the event loop runs, so no half-built frame is ever on screen.
    QTimer::singleShot(0, &window, [&window] { window.show(); });
    return QApplication::exec();
}

void halyxAppMain(const QStringList& arguments, QMainWindow& window) {
    Q_UNUSED(arguments);  // the install link among them is taken by the start-up, not yet built
    // The first steps of the start-up: the configuration folder, then logging (not waited
    // for), then the theme that follows the settings.
    Constants::setConfigDataFolderPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    configureLogging(LoggingSettings{});
    ProviderContainer& container = ProviderContainer::instance();
#ifdef HALYX_DEVELOPMENT_BUILD
    installProviderDebugObserver(container);
#endif
    followAppTheme(container, &window);
    window.setCentralWidget(new AppShell(container));
}
