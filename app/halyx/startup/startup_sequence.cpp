/*
 * Brings the program up step by step and decides what the first frame must show. runStartup drives
 * a StartupEnvironment: the early steps set the configuration folder and logging, then the install
 * link is claimed and the lock tried, and only an instance that goes on reads the settings and
 * shows a window. Those settings, read once, feed the choice of first-frame actions, the changelog
 * write, the crash-report choice and the window frame. What later readers need goes into
 * StartupValues and onAppLoadedActions. Steps run through guarded log their failure, so one that
 * breaks does not stop the next.
 */
#include "halyx/startup/startup_sequence.h"

#include "utils/constants.h"
#include "utils/logging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Each name serves for both the old place and the one in cache/, so it must match the file on
// disk.
const QStringList legacyCacheFiles{QStringLiteral("halyx_version_checker_cache.json"),
                                   QStringLiteral("Halyx-VRAM_CheckerCache.json")};

void printToConsole(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    // Flushed at once so the line is out even if a later step ends the process abruptly.
    std::fflush(stdout);
}

// Runs one step; a failure is logged with `message` and start-up goes on.
template <class Step>
void guarded(const QString& message, Step&& step, bool asError = true) {
    // Whatever a step throws stops here, but what it did before throwing stays done; nothing is
    // rolled back.
    try {
        step();
    } catch (...) {
        if (asError) {
            Fimber::e(message, std::current_exception());
        } else {
            Fimber::w(message, std::current_exception());
        }
    }
}

QString settingsResetReason(std::exception_ptr error) {
    return LoggedError(error).text();
}

// The saved frame is clamped to the displays and set, then the bounds the window really got are
// read back and corrected if needed. Showing comes last, inside the callback.
void restoreWindowFrame(StartupEnvironment& environment, const std::optional<Settings>& settings) {
    // Each value falls back on its own: with only a width of 1200 stored, the frame is 1200 by 800
    // at 0, 0.
    const QRectF saved(settings && settings->windowXPos ? *settings->windowXPos : 0,
                       settings && settings->windowYPos ? *settings->windowYPos : 0,
                       settings && settings->windowWidth ? *settings->windowWidth : defaultWindowWidth,
                       settings && settings->windowHeight ? *settings->windowHeight : defaultWindowHeight);
    const QList<DisplayInfo> displays = environment.displays();
    const QRectF clamped = clampWindowFrameToDesktop(saved, displays);
    environment.setDisplayWindowFrame(convertLogicalToPhysicalPixels(clamped, displays), clamped);
    if (const auto rescued = windowBoundsToMakeVisible(environment.windowBounds(), displays)) {
        environment.setWindowBounds(*rescued);
    }
    const bool maximize = settings && settings->isMaximized.value_or(false);
    // The callback may run after this function has returned, so it takes maximize by value and has
    // its own guard. The environment is held by reference and must outlive it.
    environment.prepareWindow(clamped.size(), QSizeF(minimumWindowWidth, minimumWindowHeight),
                              [&environment, maximize] {
                                  guarded(QStringLiteral("Error restoring window position and size."), [&] {
                                      // Closing is intercepted before the window is shown, so a
                                      // close in its first moments is already caught.
                                      environment.interceptClose();
                                      environment.showWindow();
                                      environment.focusWindow();
                                      if (maximize) environment.maximizeWindow();
                                      environment.nudgeWindowToRedraw();
                                  });
                              });
}

}  // namespace

QString halyxWindowTitle() {
    return QStringLiteral("Halyx v") + Constants::currentVersionText();
}

QString appTitleWithVersion(const QString& displayedName) {
    return displayedName + QStringLiteral("v") + Constants::currentVersionText();
}

QList<FirstFrameAction> firstFrameActionsFor(const std::optional<Settings>& settings, bool settingsReadThrew,
                                             const QDate& today) {
    QList<FirstFrameAction> actions;
    // A read that threw leaves no settings either, so on 1 April 2026 such a start queues
    // settingsResetNotice, onboarding and seasonalToast, in that order.
    if (settingsReadThrew) actions << FirstFrameAction::settingsResetNotice;
    if (!settings || !settings->allowCrashReporting) actions << FirstFrameAction::onboarding;
    // Asks whether an answer exists, not what it is: a stored false for crash reporting still
    // counts as a choice.
    if (settings && settings->allowCrashReporting && !settings->deepLinkProtocolRegistered) {
        actions << FirstFrameAction::linkSupportPrompt;
    }
    if (settings && settings->showChangelogNextLaunch.value_or(false)) actions << FirstFrameAction::postUpdateNotice;
    if ((!settings || !settings->showAprilFools2026) && today == QDate(2026, 4, 1)) {
        actions << FirstFrameAction::seasonalToast;
    }
    return actions;
}

void migrateCacheFiles(const QString& configFolder) {
    try {
        const QDir config(configFolder);
        const QString cacheFolder = config.filePath(QStringLiteral("cache"));
        for (const QString& name : legacyCacheFiles) {
            const QString oldFile = config.filePath(name);
            // Checked before mkpath, so a configuration folder without legacy files gets no empty
            // cache folder.
            if (!QFileInfo::exists(oldFile)) continue;
            // A throw leaves the whole loop: if the first name fails, the second is not tried
            // until another start.
            if (!QDir().mkpath(cacheFolder)) throw HalyxException(QStringLiteral("Could not create ") + cacheFolder);
            const QString newFile = QDir(cacheFolder).filePath(name);
            // QFile::rename does not overwrite, so a file already in cache/ has to be dealt with
            // before the move is tried.
            if (QFileInfo::exists(newFile)) {
                if (!QFile::remove(oldFile)) throw HalyxException(QStringLiteral("Could not delete ") + oldFile);
                Fimber::i(QStringLiteral("Deleted old ") + name + QStringLiteral(" (already exists in cache/)"));
            } else {
                if (!QFile::rename(oldFile, newFile)) {
                    throw HalyxException(QStringLiteral("Could not move ") + oldFile + QStringLiteral(" to ") + newFile);
                }
                Fimber::i(QStringLiteral("Migrated ") + name + QStringLiteral(" to cache/"));
            }
        }
    } catch (...) {
        Fimber::w(QStringLiteral("Error migrating cache files"), std::current_exception());
    }
}

bool isOldLogOrUpdaterFile(const QString& fileName) {
    // Matches anywhere in the name and in either case, so "halyx-log.log.1" counts as well.
    return fileName.contains(QLatin1String("Halyx-log.log"), Qt::CaseInsensitive) ||
           fileName.contains(QLatin1String("Halyx_self_updater"), Qt::CaseInsensitive);
}

void cleanUpOldFiles(const QString& folder) {
    try {
        const QDir dir(folder);
        // A missing folder would simply list as empty; throwing gets it into the log.
        if (!dir.exists()) throw HalyxException(QStringLiteral("Folder does not exist: ") + folder);
        // QDir::Files alone leaves hidden files out. The list is complete before the first
        // removal, so deleting does not disturb the loop.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!isOldLogOrUpdaterFile(entry.fileName())) continue;
            if (!QFile::remove(entry.filePath())) {
                Fimber::e(QStringLiteral("Error deleting file: ") + entry.filePath());
            }
        }
    } catch (...) {
        Fimber::e(QStringLiteral("Error cleaning up old files."), std::current_exception());
    }
}

int cleanUpOldUpdateFiles(const QString& folder) {
    int count = 0;
    // Goes into subfolders, unlike cleanUpOldFiles, but not through linked folders, as
    // FollowSymlinks is not set.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Case counts, and only the end of the name: "a.dll.delete-me" goes, "a.delete-me.txt"
        // stays.
        if (!file.endsWith(QLatin1String(".delete-me"))) continue;
        if (QFile::remove(file)) {
            ++count;
        } else {
            Fimber::w(QStringLiteral("Error deleting old file: ") + file);
        }
    }
    Fimber::i(QStringLiteral("Cleaned up ") + QString::number(count) + QStringLiteral(" old update files."));
    return count;
}

bool runStartup(const QStringList& arguments, StartupEnvironment& environment, const QDate& today) {
    // 1, 2: the toolkit and its image cache.
    try {
        environment.initUserInterfaceToolkit();
    } catch (...) {
        // Told on the console because logging is configured only in step 4.
        printToConsole(QStringLiteral("The user-interface toolkit failed to initialise: ") +
                       LoggedError(std::current_exception()).text());
    }
    guarded(QStringLiteral("Error limiting the image cache."),
            [&] { environment.limitImageCache(imageCacheMaxBytes, imageCacheMaxImages); });

    // 3: the configuration folder, set once for the process.
    guarded(QStringLiteral("Error setting the configuration folder."),
            [&] { Constants::setConfigDataFolderPath(environment.applicationSupportFolder()); });

    // 4: logging.
    printToConsole(QStringLiteral("Initializing Halyx logging framework..."));
    try {
        environment.configureLogging();
        Fimber::i(halyxWindowTitle() + QStringLiteral(" logging started."));
        Fimber::i(QStringLiteral("Platform: ") + environment.platformDescription() + QStringLiteral("."));
    } catch (...) {
        const LoggedError error(std::current_exception());
        printToConsole(QStringLiteral("Error initializing logging. ") + error.text());
        StartupValues::setLoggingSetupError(error);
    }

    // 5: the stream of links the system hands to the running program, set once.
    guarded(QStringLiteral("Error setting up the install-link stream."), [&] {
        if (!StartupValues::setAppLinks(environment.appLinks())) {
            Fimber::w(QStringLiteral("The install-link stream was already set; keeping the first."));
        }
    });

    // 6: the install link of this start, claimed once.
    std::optional<QString> launchLink = SingleInstanceManager::extractDeepLinkFromArgs(arguments);
    // Claimed before the lock is tried, so a link already handled is neither forwarded to the
    // running instance nor kept as this start's link.
    if (launchLink && !environment.claimLaunchDeepLink(*launchLink)) {
        Fimber::i(QStringLiteral("Launch deep link already handled, ignoring: ") + *launchLink);
        launchLink.reset();
    }

    // 7: one instance per configuration folder.
    try {
        switch (environment.acquireLockOrForward(launchLink)) {
            case LockAcquisition::forwardedAndShouldExit:
                environment.exitProcess(0);
                // Reached when exitProcess returns, as a fake environment's can. Settings and
                // window are still untouched at this point.
                return false;
            case LockAcquisition::tookOverStaleLock:
                StartupValues::setTookOverStaleLock(true);
                Fimber::w(QStringLiteral("Previous session did not exit cleanly (stale running.lock)."));
                break;
            case LockAcquisition::freshStart:
            case LockAcquisition::coexistingInstance:
                break;
        }
    } catch (...) {
        // A lock that cannot be managed does not block the start; the link, if there is one, stays
        // with this process.
        Fimber::w(QStringLiteral("Error managing running.lock file: "), std::current_exception());
    }

    // 8
    if (launchLink) {
        // Has to follow the switch: a forwarded link has left through the return above, so the
        // link is kept only where this process must open it itself.
        StartupValues::setColdStartDeepLink(launchLink);
        Fimber::i(QStringLiteral("Cold-start deep link: ") + *launchLink);
    }

    // 9, 10, 11
    guarded(QStringLiteral("Error migrating cache files"),
            [&] { migrateCacheFiles(Constants::configDataFolderPath()); }, false);
    guarded(QStringLiteral("Error initializing date formatting."), [&] { environment.setDateFormattingLocale(); },
            false);
    guarded(QStringLiteral("Error initializing!"), [&] { environment.initWindowManager(); });

    // 12: the settings. Only a read that throws resets them with a notice; a missing or
    // broken file simply means a first run.
    std::optional<Settings> settings;
    bool settingsReadThrew = false;
    QString settingsError;
    try {
        settings = environment.loadSettings();
    } catch (...) {
        Fimber::e(QStringLiteral("Error reading app settings."), std::current_exception());
        settingsReadThrew = true;
        settingsError = settingsResetReason(std::current_exception());
        settings.reset();
    }

    // 13: what the shell shows after its first frame.
    for (const FirstFrameAction kind : firstFrameActionsFor(settings, settingsReadThrew, today)) {
        try {
            // Each action is built under its own guard, so one whose creation throws is left out
            // and the others keep their order. They are only queued here; runOnAppLoadedActions
            // runs them.
            onAppLoadedActions().append(environment.firstFrameAction(kind, settingsError));
        } catch (...) {
            Fimber::w(kind == FirstFrameAction::postUpdateNotice ? QStringLiteral("Error checking for changelog notification.")
                      : kind == FirstFrameAction::seasonalToast  ? QStringLiteral("Error checking for April Fools toast.")
                                                                 : QStringLiteral("Error queuing a start-up action."),
                      std::current_exception());
        }
    }

    // 14: the post-update notice shows once. Written only when it was due: a start that changes
    // nothing leaves the file alone, and its write (flushed to disk) costs the window its time.
    if (settings && settings->showChangelogNextLaunch.value_or(false)) {
        try {
            // The notice was already queued from the unchanged settings, so clearing the flag in a
            // copy does not lose it for this start.
            Settings written = *settings;
            written.showChangelogNextLaunch = false;
            environment.writeSettings(written);
        } catch (...) {
            Fimber::w(QStringLiteral("Error writing changelog notification setting."), std::current_exception());
        }
    }

    // 15, 16: crash reporting, then the user interface.
    const bool allowCrashReporting = settings && settings->allowCrashReporting.value_or(false);
    guarded(QStringLiteral("Error reading crash reporting setting."),
            [&] { environment.setCrashReportingAllowed(allowCrashReporting); }, false);
    bool wrap = false;
    if (allowCrashReporting) {
        try {
            environment.startCrashReporting();
            Fimber::i(QStringLiteral("Sentry initialized."));
            // Set only once startCrashReporting has returned, so a client that failed to start
            // leads to runHalyx(false).
            wrap = true;
        } catch (...) {
            Fimber::e(QStringLiteral("Error initializing Sentry."), std::current_exception());
        }
    }
    environment.runHalyx(wrap);

    // 17, 18: title and frame.
    guarded(QStringLiteral("Error setting window title."), [&] { environment.setWindowTitle(halyxWindowTitle()); });
    guarded(QStringLiteral("Error restoring window position and size."),
            [&] { restoreWindowFrame(environment, settings); });

    // 19, 20: files earlier versions left behind. Nothing of the start needs them gone, and the
    // window need not wait for a listing of the program's folder and all below it.
    guarded(QStringLiteral("Error cleaning up old files."), [&] {
        // The folder is looked up here and copied into the task, so the worker does not touch the
        // environment.
        environment.runOnWorker([folder = environment.executableFolder()] {
            // The outer guard covers only the handing over. On the worker each cleanup needs its
            // own, and a failure in the first still lets the second run.
            guarded(QStringLiteral("Error cleaning up old files."), [&] { cleanUpOldFiles(folder); });
            guarded(
                QStringLiteral("Error cleaning up old self-update files."), [&] { cleanUpOldUpdateFiles(folder); },
                false);
        });
    });
    // True even when guarded steps failed; false is kept for a forwarded link.
    return true;
}
