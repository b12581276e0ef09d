#pragma once

// The root of the user interface. RestartableApp owns the application state (the provider
// container) and everything built on it, and can throw both away and build them anew in the
// same window: the soft restart. HalyxApp is the application inside it: theme, language, the
// shell, the saved window frame and the orderly close.

#include "halyx/startup/orderly_close.h"
#include "halyx/shell/window_frame_saving.h"
#include "ui/app_shell.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/app_root.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ProviderContainer;
class QVBoxLayout;
class QWindow;

class RestartableApp final : public AppRoot {
    Q_OBJECT

public:
    // Builds the application on a fresh container, at start and after every soft restart,
    // inside `parent` (this root): a tree moved into another is styled again whole.
    using ChildFactory = std::function<QWidget*(ProviderContainer& container, QWidget* parent)>;
    // One that builds it without a parent; it is placed here once built.
    using UnparentedChildFactory = std::function<QWidget*(ProviderContainer& container)>;

    // With `exposureWindow`, a cold start builds the application only once that window is
    // first on screen, so that the window maps without waiting for the pages; a build due
    // before then waits for it (and for a second at most, should no exposure ever come).
    explicit RestartableApp(ChildFactory factory, QWidget* parent = nullptr, QWidget* exposureWindow = nullptr);
    explicit RestartableApp(UnparentedChildFactory factory, QWidget* parent = nullptr);
    ~RestartableApp() override;
    Q_DISABLE_COPY_MOVE(RestartableApp)

    ProviderContainer& container() const override { return *container_; }
    QWidget* child() const { return child_; }
    // Counts the soft restarts.
    int generation() const { return generation_; }

    // Writes what is pending (settings and stores), then discards the application and its
    // state and builds both anew. The process and the window stay.
    QCoro::Task<> softRestart() override;

signals:
    void restarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildChild();
    void buildChildWhenExposed();
    void watchExposureOf(QWindow* handle);
    void exposed();

    ChildFactory factory_;
    std::unique_ptr<ProviderContainer> container_;
    // On a cold start, until the first theme is applied.
    ProviderSubscription themeWait_;
    QPointer<QWidget> child_;
    QVBoxLayout* layout_ = nullptr;
    // The window whose first exposure the first build waits for.
    QPointer<QWidget> exposureWindow_;
    QPointer<QWindow> exposureHandle_;
    bool childDue_ = false;
    // The pages take values finished on workers while they are built, whose listeners may ask
    // for the application again before it is set.
    bool buildingChild_ = false;
    int generation_ = 0;
    bool restarting_ = false;
    // The first build remembers the icons its start asks for, until its first rows are painted.
    bool startIconsAsked_ = false;
    bool rememberingStartIcons_ = false;
};

class HalyxApp final : public QWidget, private WindowQueries, private OrderlyCloseHooks {
    Q_OBJECT

public:
    struct Options {
        // Ends the process after the orderly close; quits the event loop when empty.
        std::function<void()> exitProcess;
        AppShell::PageFactory pageFactory;
    };

    explicit HalyxApp(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~HalyxApp() override;
    Q_DISABLE_COPY_MOVE(HalyxApp)

    AppShell* shell() const { return shell_; }
    WindowFrameSaver& frameSaver() { return *frameSaver_; }
    // The window's title: the displayed application name directly followed by "v" and the
    // version.
    QString windowTitleText() const;

    // From now on closing `window` runs the orderly close instead of closing at once.
    static void interceptCloseOf(QWidget* window);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // WindowQueries
    QRectF bounds() override;
    bool isMaximized() override;
    bool isMinimized() override;
    QList<DisplayInfo> displays() override;
    // OrderlyCloseHooks
    QCoro::Task<bool> confirmCloseWhileInstalling() override;
    void hideWindow() override;
    void exitProcess() override;

    QCoro::Task<> closeWindow();
    void updateWindowTitle();

    ProviderContainer& container_;
    Options options_;
    AppShell* shell_ = nullptr;
    WindowFrameSaver* frameSaver_ = nullptr;
    QPointer<QWidget> watchedWindow_;
    QTimer movedTimer_;
    QTimer resizedTimer_;
    bool firstShown_ = false;
    bool closing_ = false;
};

// The displays as the system reports them, in logical pixels.
QList<DisplayInfo> currentDisplays();
