/*
 * Waits for the profiles to load, looks for a journal of an unfinished activation and, if there is
 * one, opens a message box with two answers. The coroutine then sleeps until the box is finished
 * and hands the chosen answer to the profiles' notifier; a second box reports a failure. Window
 * and container can go away during any of the waits, so both are held as QPointer and checked
 * again before they are used afterwards.
 */
#include "mod_profiles/ui/interrupted_activation_dialog.h"

#include "l10n/app_localizations.h"
#include "mod_profiles/mod_profile_manager.h"
#include "utils/logging.h"
#include "widgets/dialog_finished.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

using Choice = ModProfileManagerNotifier::InterruptedActivationChoice;

}  // namespace

QCoro::Task<> offerToResolveInterruptedActivation(QPointer<QWidget> parent, QPointer<ProviderContainer> container) {
    if (!container || container->isRetired()) co_return;
    // Kept just to know that loading failed; it is neither thrown on nor logged here.
    std::exception_ptr failure;
    try {
        auto loading = container->future(modProfilesProvider);
        co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    // The store's own error is shown where the profiles are.
    if (failure || !container || container->isRetired() || !parent) co_return;
    const std::optional<ProfileActivationJournal> journal =
        container->notifier(modProfilesProvider).interruptedActivation();
    if (!journal) co_return;

    auto* box = new QMessageBox(QMessageBox::Warning, appText("profiles.interrupted.title"_msg),
                                appText("profiles.interrupted.text"_msg).arg(journal->profileName), QMessageBox::NoButton,
                                parent->window());
    box->setObjectName(QStringLiteral("interruptedActivationDialog"));
    // The profile's name is the user's own text, never markup.
    box->setTextFormat(Qt::PlainText);
    // Neither answer is a "cancel": Escape must not pick one.
    QPushButton* finish = box->addButton(appText("profiles.interrupted.finish"_msg), QMessageBox::ActionRole);
    finish->setObjectName(QStringLiteral("finishInterruptedActivation"));
    QPushButton* goBack = box->addButton(appText("profiles.interrupted.goBack"_msg), QMessageBox::ActionRole);
    goBack->setObjectName(QStringLiteral("goBackFromInterruptedActivation"));
    box->setDefaultButton(finish);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Lives in this frame, which waits for the box as long as the box can be clicked.
    std::optional<Choice> answer;
    // Closing the box without either button leaves `answer` empty, and the function ends below
    // without touching the journal.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [&answer, finish, goBack](QAbstractButton* button) {
        if (button == finish) answer = Choice::finish;
        if (button == goBack) answer = Choice::goBack;
    });
    box->open();
    auto closed = dialogFinished(box);
    // The box deletes itself on close, so from here on only `answer` is used, not the box or its
    // buttons.
    co_await closed;
    if (!answer) co_return;
    if (!container || container->isRetired()) co_return;

    auto resolving = container->notifier(modProfilesProvider)
                         .resolveInterruptedActivation(*answer);
    const bool resolved = co_await resolving;
    // The container had to be there for the answer, but the window may have closed meanwhile;
    // without it the failure isn't shown.
    if (resolved || !parent) co_return;
    auto* notice = new QMessageBox(QMessageBox::Warning, appText("profiles.interrupted.title"_msg),
                                   appText("profiles.interrupted.failed"_msg), QMessageBox::Ok, parent->window());
    notice->setObjectName(QStringLiteral("interruptedActivationFailed"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->open();
}
