/*
 * Takes the program from a close request to the exit call in a fixed order. A refusal while an
 * installation runs ends it before anything is written. After that, the steps that save data, hide
 * the window and delete the lock each have their own try block, so a failure is logged and the
 * next step still runs.
 */
#include "halyx/startup/orderly_close.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_file_manager.h"
#include "halyx/startup/single_instance.h"
#include "utils/constants.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/logging.h"
#include "utils/logging/logging_setup.h"

#include <QDir>
#include <QFile>

const StateProvider<bool> installationInProgress(QStringLiteral("installationInProgress"), false);

QCoro::Task<bool> runOrderlyClose(ProviderContainer& container, OrderlyCloseHooks& hooks) {
    if (container.read(installationInProgress)) {
        auto asking = hooks.confirmCloseWhileInstalling();
        const bool close = co_await asking;
        if (!close) co_return false;
    }

    // The settings as they are now, whether or not a delayed write is pending.
    try {
        SettingsFileManager::instance().writeSync(container.read(appSettings));
        Fimber::i(QStringLiteral("Window position flushed to disk on close."));
    } catch (...) {
        Fimber::w(QStringLiteral("Error saving window position on close: "), std::current_exception());
    }
    // Every other store's change still waiting for its quiet time.
    try {
        auto flushing = GenericAsyncSettingsManagerBase::flushAllPendingWrites();
        // Awaited, because the process exit further down would cut off writes still under way.
        co_await flushing;
    } catch (...) {
        Fimber::w(QStringLiteral("Error writing pending changes on close: "), std::current_exception());
    }

    try {
        hooks.hideWindow();
    } catch (...) {
        Fimber::w(QStringLiteral("Error hiding the window on close: "), std::current_exception());
    }

    try {
        // The lock goes only after the writes above, since until then a new launch still finds a
        // living owner. An instance that runs beside the owner finds a foreign id in the file and
        // must leave it in place.
        if (SingleInstanceManager::ownsLock()) {
            const QString lockFile =
                QDir(Constants::configDataFolderPath()).filePath(QLatin1String(SingleInstanceManager::lockFileName));
            if (!QFile::remove(lockFile)) throw HalyxException(QStringLiteral("Could not delete ") + lockFile);
            Fimber::i(QStringLiteral("running.lock deleted on clean exit."));
        }
    } catch (...) {
        Fimber::w(QStringLiteral("Error deleting running.lock: "), std::current_exception());
    }

    // Comes after the last step that logs, so the warnings from all the steps above are flushed as
    // well.
    flushLogFile();
    hooks.exitProcess();
    co_return true;
}
