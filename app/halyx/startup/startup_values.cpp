/*
 * Keeps what start-up leaves for later readers in one process-wide Values object, reached through
 * values(). Start-up fills it, and the shell and the link handler read or take from it; nothing
 * here locks, so callers must not change it from several threads at once.
 */
#include "halyx/startup/startup_values.h"

#include "halyx/startup/app_links.h"

namespace {

struct Values {
    QList<AppLoadedAction> actions;
    std::optional<LoggedError> loggingSetupError;
    bool tookOverStaleLock = false;
    std::optional<QString> coldStartDeepLink;
    std::shared_ptr<AppLinks> appLinks;
};

Values& values() {
    static Values instance;
    return instance;
}

}  // namespace

QList<AppLoadedAction>& onAppLoadedActions() {
    return values().actions;
}

// The list lives in the coroutine's frame, so each action's closure outlives its suspensions. One
// queued meanwhile waits for another call.
QCoro::Task<> runOnAppLoadedActions(QPointer<QObject> context) {
    // Taken out first: an action that queues another must not make this loop run it twice.
    const QList<AppLoadedAction> actions = std::exchange(values().actions, {});
    for (const AppLoadedAction& action : actions) {
        std::exception_ptr failure;
        try {
            auto running = action.run(context);
            co_await running;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const LoggedError error(failure);
            Fimber::e(QStringLiteral("Error executing onAppLoadedActions: ") + error.text(), error);
        }
    }
}

const std::optional<LoggedError>& StartupValues::loggingSetupError() {
    return values().loggingSetupError;
}

void StartupValues::setLoggingSetupError(const LoggedError& error) {
    values().loggingSetupError = error;
}

bool StartupValues::tookOverStaleLock() {
    return values().tookOverStaleLock;
}

void StartupValues::setTookOverStaleLock(bool value) {
    values().tookOverStaleLock = value;
}

void StartupValues::setColdStartDeepLink(const std::optional<QString>& link) {
    values().coldStartDeepLink = link;
}

// Leaves none behind, so a second call returns nothing.
std::optional<QString> StartupValues::takeColdStartDeepLink() {
    return std::exchange(values().coldStartDeepLink, std::nullopt);
}

std::shared_ptr<AppLinks> StartupValues::appLinks() {
    return values().appLinks;
}

bool StartupValues::setAppLinks(std::shared_ptr<AppLinks> links) {
    // Only a non-null stream closes the slot: setting null returns true and a later stream is
    // still accepted.
    if (values().appLinks) return false;
    values().appLinks = std::move(links);
    return true;
}

void StartupValues::resetForTests() {
    values() = Values();
}
