/*
 * Passes desktop requests to the Platform instance and reports failure as a logged message and a
 * false result.
 */
#include "utils/platform/desktop_actions.h"

#include "utils/files/file_path.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

bool restartApplication() {
    // Only the program itself: arguments such as an install link belong to the run that got them.
    const QString program = QCoreApplication::applicationFilePath();
    if (!Platform::instance().startDetached(program, {}, QDir::currentPath())) {
        Fimber::e(QStringLiteral("Could not start ") + program + QStringLiteral(" again; this instance keeps running."));
        return false;
    }
    // Runs only once the new instance has started, so a failed start leaves this one untouched.
    // The delayed exit lets the caller receive the result first, and it needs a running event loop
    // to fire.
    QTimer::singleShot(200, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    return true;
}

bool showInExplorer(const QString& file) {
    const QString path = normalizePath(file);
    if (Platform::instance().showInFileManager(path)) return true;
    Fimber::w(QStringLiteral("Could not show ") + path + QStringLiteral(" in the file manager."));
    return false;
}

bool openInExplorer(const QString& folder) {
    if (Platform::instance().openWithDefaultHandler(folder)) return true;
    Fimber::w(QStringLiteral("Could not open ") + folder + QStringLiteral("."));
    return false;
}
