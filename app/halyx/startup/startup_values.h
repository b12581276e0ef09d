#pragma once

// What start-up leaves behind for the rest of the run: the actions that wait for the shell's
// first frame, and a few values other parts read later. Process-wide: a soft restart of the
// user interface keeps them (and does not queue the actions again).

#include "utils/logging.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppLinks;

// One first-frame action. `context` is the shell's root widget (dialogs and toasts open over
// it); the action completes when what it shows has been dealt with.
struct AppLoadedAction {
    QString name;  // for the log and for tests
    std::function<QCoro::Task<>(QPointer<QObject> context)> run;
};

// The actions, in the order start-up queued them.
QList<AppLoadedAction>& onAppLoadedActions();

// Runs every queued action once, in order, each awaited before the next; a failing action is
// logged and the next one runs. Then the list is empty, so the actions run once per process.
QCoro::Task<> runOnAppLoadedActions(QPointer<QObject> context);

class StartupValues {
public:
    StartupValues() = delete;

    // Why logging could not be configured; none when it was. The shell shows it above the pages.
    static const std::optional<LoggedError>& loggingSetupError();
    static void setLoggingSetupError(const LoggedError& error);

    // This instance took over a running.lock whose owner was gone: the last run did not end
    // cleanly.
    static bool tookOverStaleLock();
    static void setTookOverStaleLock(bool value);

    // The install link this instance was started with. The install-link handler takes it once.
    static void setColdStartDeepLink(const std::optional<QString>& link);
    static std::optional<QString> takeColdStartDeepLink();

    // The link-scheme activation stream (`appLinks`); null until start-up sets it. It can be
    // set once: a later call keeps the first stream and returns false.
    static std::shared_ptr<AppLinks> appLinks();
    static bool setAppLinks(std::shared_ptr<AppLinks> links);

    // Tests only: forgets every value and queued action.
    static void resetForTests();
};
