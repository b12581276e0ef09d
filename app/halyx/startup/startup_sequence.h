#pragma once

// The start-up of the application in its fixed order, with every step that can fail guarded on
// its own. What each step does to the machine (toolkit, window, displays, files of other
// parts) goes through StartupEnvironment, so the order and the decisions are tested with a
// fake one; the program's real one lives beside halyxMain.

#include "halyx/startup/app_links.h"
#include "halyx/settings/settings.h"
#include "halyx/startup/single_instance.h"
#include "halyx/startup/startup_values.h"
#include "halyx/shell/window_frame_geometry.h"

#include <QDate>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

inline constexpr double defaultWindowWidth = 1050;
inline constexpr double defaultWindowHeight = 800;
inline constexpr double minimumWindowWidth = 1050;
inline constexpr double minimumWindowHeight = 700;
inline constexpr qint64 imageCacheMaxBytes = 33'554'432;
inline constexpr int imageCacheMaxImages = 400;

// "Halyx v" and the version of this build.
QString halyxWindowTitle();

// The title the running application keeps: the displayed name (the user's cosmetic
// modifiers applied) directly followed by "v" and the version, without a blank.
QString appTitleWithVersion(const QString& displayedName);

// The actions start-up may queue for the shell's first frame, in queue order.
enum class FirstFrameAction { settingsResetNotice, onboarding, linkSupportPrompt, postUpdateNotice, seasonalToast };

// Which actions to queue, in order: the reset notice only when reading the settings threw;
// the onboarding without settings or without a crash-report choice; the link-support prompt
// once that choice is made but the prompt was never answered; the post-update notice when the
// settings ask for it; the seasonal toast on 1 April 2026 without settings or without an
// answer to it.
QList<FirstFrameAction> firstFrameActionsFor(const std::optional<Settings>& settings, bool settingsReadThrew,
                                             const QDate& today);

// Moves the legacy cache files of the configuration folder into its "cache" folder; one that
// is already there wins and the old copy is deleted. A failure stops the move and is logged.
void migrateCacheFiles(const QString& configFolder);

// Whether a file in the program's folder is an old log or self-updater that start-up removes.
// Decided on the file's own name only: a folder named like one must not doom its contents.
bool isOldLogOrUpdaterFile(const QString& fileName);

// Deletes the old log and updater files directly in `folder` (not below it). Failures are
// logged; start-up goes on.
void cleanUpOldFiles(const QString& folder);

// Deletes the files left by a self-update (names ending ".delete-me") below `folder`.
// Returns how many were deleted.
int cleanUpOldUpdateFiles(const QString& folder);

// The machine as start-up sees it. Every call may throw; start-up guards each one.
class StartupEnvironment {
public:
    virtual ~StartupEnvironment() = default;

    // The user-interface toolkit with the global scale factor 1, and its image cache.
    virtual void initUserInterfaceToolkit() = 0;
    virtual void limitImageCache(qint64 maxBytes, int maxImages) = 0;
    // The user's application-support folder, which becomes the configuration folder.
    virtual QString applicationSupportFolder() = 0;
    // Starts configuring logging (not waited for).
    virtual void configureLogging() = 0;
    virtual QString platformDescription() = 0;

    // The stream of install links the system hands to the running program.
    virtual std::shared_ptr<AppLinks> appLinks() { return std::make_shared<AppLinks>(); }

    virtual bool claimLaunchDeepLink(const QString& link) { return SingleInstanceManager::claimLaunchDeepLink(link); }
    virtual LockAcquisition acquireLockOrForward(const std::optional<QString>& link) {
        return SingleInstanceManager::acquireLockOrForward(link);
    }
    // Ends the process at once (a link handed to the running instance).
    virtual void exitProcess(int code) = 0;

    virtual void setDateFormattingLocale() = 0;
    virtual void initWindowManager() = 0;

    // The settings file: none when missing or unreadable; throws only when the read itself
    // fails beyond that.
    virtual std::optional<Settings> loadSettings() = 0;
    virtual void writeSettings(const Settings& settings) = 0;

    // The action that shows what `kind` names. `errorText` is the settings read's failure.
    virtual AppLoadedAction firstFrameAction(FirstFrameAction kind, const QString& errorText) = 0;

    // Reconfigures logging for the crash-report choice (not waited for).
    virtual void setCrashReportingAllowed(bool allowed) = 0;
    // Starts the crash-report client; throws when it cannot.
    virtual void startCrashReporting() = 0;
    // Puts the root of the user interface on screen, wrapped for crash reports or not.
    virtual void runHalyx(bool wrapForCrashReports) = 0;

    virtual void setWindowTitle(const QString& title) = 0;
    virtual QList<DisplayInfo> displays() = 0;
    // The frame at the display level: in physical pixels, and the logical frame it came from
    // for window managers that take logical ones.
    virtual void setDisplayWindowFrame(const QRectF& physicalFrame, const QRectF& logicalFrame) = 0;
    virtual QRectF windowBounds() = 0;
    virtual void setWindowBounds(const QRectF& bounds) = 0;
    // Makes the window ready with the size and minimum size, then calls `whenReady`.
    virtual void prepareWindow(const QSizeF& size, const QSizeF& minimumSize, std::function<void()> whenReady) = 0;
    virtual void interceptClose() = 0;
    virtual void showWindow() = 0;
    virtual void focusWindow() = 0;
    virtual void maximizeWindow() = 0;
    virtual void nudgeWindowToRedraw() = 0;

    // The folder that holds the running program.
    virtual QString executableFolder() = 0;
    // Runs work that no later step of the start waits for, away from the thread that starts.
    virtual void runOnWorker(std::function<void()> work) = 0;
};

// Runs start-up. Returns false when the process is to end at once (its link went to the
// running instance; exitProcess(0) has been called).
bool runStartup(const QStringList& arguments, StartupEnvironment& environment,
                const QDate& today = QDate::currentDate());
