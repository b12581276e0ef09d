#pragma once

// Start-up on this machine: Qt Widgets is the toolkit and the window manager, the window is
// the runner's main window.

#include "halyx/startup/startup_sequence.h"
#include "halyx_app.h"

#include <memory>
#include <optional>

class CrashReporter;
class QMainWindow;

class QtStartupEnvironment : public StartupEnvironment {
public:
    explicit QtStartupEnvironment(QMainWindow& window);
    ~QtStartupEnvironment() override;

    // Set when start-up ends the process before the event loop runs.
    std::optional<int> exitCode;
    // How the application is built (tests replace the process exit).
    HalyxApp::Options appOptions;

    void initUserInterfaceToolkit() override;
    void limitImageCache(qint64 maxBytes, int maxImages) override;
    QString applicationSupportFolder() override;
    void configureLogging() override;
    QString platformDescription() override;
    void exitProcess(int code) override;
    void setDateFormattingLocale() override;
    void initWindowManager() override;
    std::optional<Settings> loadSettings() override;
    void writeSettings(const Settings& settings) override;
    AppLoadedAction firstFrameAction(FirstFrameAction kind, const QString& errorText) override;
    void setCrashReportingAllowed(bool allowed) override;
    void startCrashReporting() override;
    void runHalyx(bool wrapForCrashReports) override;
    void setWindowTitle(const QString& title) override;
    QList<DisplayInfo> displays() override;
    void setDisplayWindowFrame(const QRectF& physicalFrame, const QRectF& logicalFrame) override;
    QRectF windowBounds() override;
    void setWindowBounds(const QRectF& bounds) override;
    void prepareWindow(const QSizeF& size, const QSizeF& minimumSize, std::function<void()> whenReady) override;
    void interceptClose() override;
    void showWindow() override;
    void focusWindow() override;
    void maximizeWindow() override;
    void nudgeWindowToRedraw() override;
    QString executableFolder() override;
    void runOnWorker(std::function<void()> work) override;

    QMainWindow& window() const { return window_; }
    RestartableApp* root() const { return root_; }

private:
    QMainWindow& window_;
    QPointer<RestartableApp> root_;
    std::unique_ptr<CrashReporter> crashReporter_;
};
