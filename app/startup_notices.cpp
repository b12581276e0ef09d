/*
 * Builds the notices that start-up can show over the main window and wraps each one as a named
 * action to be run later with a context object. The dialogs (settings reset, onboarding) finish
 * their task when they are closed, whereas the toasts finish it as soon as they are handed over,
 * so their answers arrive afterwards through callbacks. Those callbacks hold the window weakly and
 * look up the application root again when they run. Answers go into the settings through one
 * helper that nobody awaits.
 */
#include "startup_notices.h"

#include "april_fools_2026_toast.h"
#include "halyx/changelog/ui/changelog_dialog.h"
#include "halyx/self_update/ui/self_update_toast.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/links/protocol_registration.h"
#include "widgets/controls/app_root.h"
#include "l10n/app_localizations.h"
#include "models/version.h"
#include "onboarding/onboarding_carousel.h"
#include "utils/constants.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "widgets/dialog_finished.h"
#include "widgets/link_icon.h"
#include "widgets/toast_displayer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gives null when the context has been destroyed or is not a widget, so callers must cope with
// having no window.
QWidget* windowOf(const QPointer<QObject>& context) {
    auto* widget = qobject_cast<QWidget*>(context.data());
    return widget != nullptr ? widget->window() : nullptr;
}

// Stores a settings change in whichever application state runs when the button is pressed.
void updateSettings(const QPointer<QWidget>& window, std::function<Settings(const Settings&)> change) {
    // The toast's window may have gone by the time the answer comes; the change is then dropped.
    AppRoot* root = window ? AppRoot::find(window) : nullptr;
    if (root == nullptr) return;
    // The change is a parameter, not a capture: parameters are moved into the coroutine's frame,
    // while captures would die with this local lambda at the first suspension. The container is
    // only referenced, so it has to outlive the update.
    auto storing = [](ProviderContainer& container, std::function<Settings(const Settings&)> change) -> QCoro::Task<> {
        try {
            auto updating = container.notifier(appSettings).update(std::move(change));
            co_await updating;
        } catch (...) {
            // Nobody awaits this task, so a failure has to be logged here or it would go
            // unnoticed.
            Fimber::e(QStringLiteral("Error storing a start-up answer."), std::current_exception());
        }
    }(root->container(), std::move(change));
}

// Both parameters are taken by value because the coroutine outlives the call that started it.
QCoro::Task<> showSettingsResetNotice(QPointer<QObject> context, QString errorText) {
    auto* box = new QMessageBox(QMessageBox::Warning, appText("startup.settingsReset.title"_msg),
                                appText("startup.settingsReset.text"_msg).arg(errorText), QMessageBox::NoButton,
                                windowOf(context));
    box->setObjectName(QStringLiteral("settingsResetNotice"));
    box->addButton(appText("startup.close"_msg), QMessageBox::AcceptRole);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once instead of blocking; the task waits below. The box deletes itself on
    // closing, so it must not be touched after the await.
    box->open();
    auto closed = dialogFinished(box);
    co_await closed;
}

// Finishes without waiting for an answer. If the 15 seconds run out, neither button handler runs
// and the stored setting stays as it was.
QCoro::Task<> showLinkSupportPrompt(QPointer<QObject> context) {
    QPointer<QWidget> window = windowOf(context);
    if (!window) co_return;
    new StartupToast(window, appText("startup.linkPrompt.title"_msg), appText("startup.linkPrompt.text"_msg),
                     {{QStringLiteral("linkPromptNoThanks"), appText("startup.linkPrompt.noThanks"_msg),
                       [window] {
                           updateSettings(window, [](const Settings& s) {
                               return s.copyWith([](Settings& c) { c.deepLinkProtocolRegistered = false; });
                           });
                       }},
                      {QStringLiteral("linkPromptEnable"), appText("startup.linkPrompt.enable"_msg),
                       [window] {
                           updateSettings(window, [](const Settings& s) {
                               return s.copyWith([](Settings& c) { c.deepLinkProtocolRegistered = true; });
                           });
                           // Looked up again because updateSettings keeps its root to itself.
                           // Registration starts without waiting for the setting to be stored, so
                           // neither step depends on the other's success.
                           if (AppRoot* root = window ? AppRoot::find(window) : nullptr) {
                               ProtocolRegistration::registerSchemeUnawaited(root->container());
                           }
                       }}},
                     15);
    co_return;
}

// Plain pointers are enough here: nothing suspends between looking them up and using them.
QCoro::Task<> showPostUpdateNotice(QPointer<QObject> context) {
    QWidget* window = windowOf(context);
    AppRoot* root = window ? AppRoot::find(window) : nullptr;
    if (root == nullptr) co_return;
    PostUpdateToast::showIn(window, root->container());
    co_return;
}

QCoro::Task<> showSeasonalToast(QPointer<QObject> context) {
    QPointer<QWidget> window = windowOf(context);
    if (!window) co_return;
    // The answer comes long after this coroutine has ended, hence the weak window pointer captured
    // by value.
    auto* toast = new AprilFools2026Toast([window](bool show) {
        updateSettings(window, [show](const Settings& s) {
            return s.copyWith([show](Settings& c) { c.showAprilFools2026 = show; });
        });
    });
    // The toast area takes it over; it stays until it is answered.
    ToastDisplayer::of(window)->showToast(toast);
    co_return;
}

}  // namespace

QCoro::Task<> showOnboarding(QPointer<QObject> context) {
    QWidget* window = windowOf(context);
    // Without an application root there is no container for the carousel, so onboarding is skipped
    // and the task ends at once.
    AppRoot* root = AppRoot::find(context);
    if (root == nullptr) co_return;
    auto* dialog = new OnboardingCarousel(root->container(), root, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    auto closed = dialogFinished(dialog);
    co_await closed;
}

// Constructing the toast also shows it and gives up ownership, so it must be created with new and
// callers need not keep the pointer.
StartupToast::StartupToast(QWidget* window, const QString& title, const QString& text, const QList<Button>& buttons,
                           std::optional<int> autoCloseSeconds)
    : QFrame(window) {
    setObjectName(QStringLiteral("startupToast"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    // An empty title leaves out the whole heading row, icon included.
    if (!title.isEmpty()) {
        auto* headingRow = new QHBoxLayout;
        headingRow->addWidget(new LinkIcon(16));
        auto* heading = new QLabel(title);
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        headingRow->addWidget(heading, 1);
        layout->addLayout(headingRow);
    }
    auto* body = new QLabel(text);
    body->setWordWrap(true);
    layout->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const Button& button : buttons) {
        auto* push = new QPushButton(button.label);
        push->setObjectName(button.objectName);
        // The action is copied into the handler because the button list may be a temporary that is
        // gone by the time of the click. An empty action just closes the toast.
        connect(push, &QPushButton::clicked, this, [this, action = button.onPressed] {
            if (action) action();
            close();
        });
        row->addWidget(push);
    }
    layout->addLayout(row);
    // Stays empty when no time was given, so no closing time is passed on; 15 becomes 15000 ms.
    std::optional<std::chrono::milliseconds> autoClose;
    if (autoCloseSeconds) autoClose = std::chrono::seconds(*autoCloseSeconds);
    // The toast area takes the toast over and deletes it once it has left.
    ToastDisplayer::of(window)->showToast(this, autoClose);
}

// Nothing is shown here: the result pairs a name with a function that opens the notice when it is
// called.
AppLoadedAction makeFirstFrameAction(FirstFrameAction kind, const QString& errorText) {
    switch (kind) {
    case FirstFrameAction::settingsResetNotice:
        // The error text is copied into the function, since the caller's reference may be gone
        // when the action runs.
        return {QStringLiteral("settingsResetNotice"),
                [errorText](QPointer<QObject> context) { return showSettingsResetNotice(context, errorText); }};
    case FirstFrameAction::onboarding:
        return {QStringLiteral("onboarding"), [](QPointer<QObject> context) { return showOnboarding(context); }};
    case FirstFrameAction::linkSupportPrompt:
        return {QStringLiteral("linkSupportPrompt"),
                [](QPointer<QObject> context) { return showLinkSupportPrompt(context); }};
    case FirstFrameAction::postUpdateNotice:
        return {QStringLiteral("postUpdateNotice"),
                [](QPointer<QObject> context) { return showPostUpdateNotice(context); }};
    case FirstFrameAction::seasonalToast:
        return {QStringLiteral("seasonalToast"), [](QPointer<QObject> context) { return showSeasonalToast(context); }};
    }
    // Reached only by a value that matches none of the cases, such as a kind added to the enum
    // without a case here.
    throw HalyxException(QStringLiteral("Unknown start-up action."));
}

#include "moc_startup_notices.cpp"
