/*
 * Asks for confirmation and then forces a game version onto one variant or the mods of a list. The
 * dialog only works out targets, version and wording; the coroutine
 * showForceGameVersionWarningDialog does the forcing, taking targets and version from the accepted
 * dialog or computing them itself when the warning is off. The install function hands the mod
 * manager a callback that runs the same coroutine for a single variant.
 */
#include "mod_manager/ui/force_game_version_warning_dialog.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_manager_notifier.h"
#include "utils/logging.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialog_finished.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The context may be a plain QObject, so the parents are climbed until a widget turns up. A null
// context, or a chain without widgets, gives null.
QWidget* forceDialogWindowOf(QObject* context) {
    for (QObject* object = context; object; object = object->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window();
    }
    return nullptr;
}

}  // namespace

ForceGameVersionWarningDialog::ForceGameVersionWarningDialog(ProviderContainer& container,
                                                             std::optional<ModVariant> variant,
                                                             std::optional<QList<Mod>> mods, QWidget* parent)
    : QDialog(parent), container_(container), variant_(std::move(variant)), mods_(std::move(mods)) {
    setObjectName(QStringLiteral("forceGameVersionWarningDialog"));
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the height its wrapped text needs, also after a rebuild.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    title_ = new QLabel;
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = scaledFont(title_->font(), 1.4);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    layout->addWidget(title_);
    body_ = new QLabel;
    body_->setTextFormat(Qt::RichText);
    body_->setWordWrap(true);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setFixedWidth(480);
    layout->addWidget(body_, 1);
    buttons_ = new QDialogButtonBox;
    layout->addWidget(buttons_);
    // The labels and the button box must exist by now, since rebuild fills them. The listener
    // below is for later changes.
    rebuild();
    container_.listen(ModState::isGameRunning, this, [this](const AsyncValue<bool>&) { rebuild(); });
}

// Works everything out again from the current state, so targets(), gameVersion() and prompt()
// always belong to the same pass as the text on screen.
void ForceGameVersionWarningDialog::rebuild() {
    gameVersion_ = forceGameVersionCurrent(container_);
    // Only a list is filtered by the version and the running game; a single variant stays the
    // target as it is.
    if (mods_) {
        targets_ = forceGameVersionTargets(*mods_, gameVersion_, forceGameVersionGameRunning(container_));
    } else {
        targets_ = variant_ ? QList<ModVariant>{*variant_} : QList<ModVariant>();
    }
    prompt_ = forceGameVersionPrompt(targets_, gameVersion_);
    setWindowTitle(prompt_.title);
    title_->setText(prompt_.title);
    body_->setText(forceTextToHtml(prompt_.body));
    // clear() deletes the old buttons, so both pointers are reset before the early return below
    // can leave them dangling.
    buttons_->clear();
    force_ = nullptr;
    cancel_ = nullptr;
    if (!prompt_.canForce) return;
    cancel_ = buttons_->addButton(appText("force.cancel"_msg), QDialogButtonBox::RejectRole);
    force_ = buttons_->addButton(appText("force.force"_msg), QDialogButtonBox::AcceptRole);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(force_, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<> showForceGameVersionWarningDialog(ProviderContainer& container, QPointer<QObject> context,
                                                std::optional<ModVariant> variant, std::optional<QList<Mod>> mods,
                                                std::function<QCoro::Task<>()> afterForcing, bool refreshModlistAfter) {
    const ProviderComputationHold hold = container.holdWhileRunning();
    QList<ModVariant> targets;
    std::optional<QString> gameVersion = forceGameVersionCurrent(container);
    // Turning the warning off skips the dialog only when the game version is known; without one
    // the dialog still opens to show its prompt.
    if (!container.read(appSettings).showForceUpdateWarning && gameVersion) {
        targets = mods ? forceGameVersionTargets(*mods, gameVersion, forceGameVersionGameRunning(container))
                       : (variant ? QList<ModVariant>{*variant} : QList<ModVariant>());
    } else {
        // The parent window may delete the dialog during the wait, which the QPointer shows by
        // turning null.
        QPointer<ForceGameVersionWarningDialog> dialog =
            new ForceGameVersionWarningDialog(container, variant, mods, forceDialogWindowOf(context));
        dialog->open();
        auto finished = dialogFinished(dialog.data());
        const std::optional<int> result = co_await finished;
        // Gone with its window: nothing was chosen. Otherwise it goes once its choice is read.
        if (!dialog) co_return;
        // Deletion waits for the event loop, so the dialog can still be read in the lines below,
        // which do not suspend.
        dialog->deleteLater();
        if (result != QDialog::Accepted) co_return;
        // Taken from the dialog rather than from before the wait, because it may have been rebuilt
        // while open.
        targets = dialog->targets();
        gameVersion = dialog->gameVersion();
    }
    // A list that needs nothing forced leaves the mods as they are.
    if (targets.isEmpty() || !gameVersion) co_return;
    // Carries a failure out of the catch block, so that it is reported here and does not reach the
    // awaiting caller.
    std::exception_ptr failure;
    try {
        auto forcing = forceGameVersions(container, targets, *gameVersion, afterForcing, refreshModlistAfter);
        co_await forcing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString reason = LoggedError(failure).text();
        // Looked up again because the context may have gone during the waits; then the failure is
        // not shown.
        if (QWidget* window = forceDialogWindowOf(context)) {
            showSnackBar(window, appText("force.failed"_msg).arg(reason), SnackBarType::error);
        }
    }
}

void installForceGameVersionWarningDialog(ProviderContainer& container) {
    container.notifier(modManager)
        .setForceGameVersionDialog(
            [&container](QPointer<QObject> context, ModVariant variant, std::function<QCoro::Task<>()> afterForcing) {
                // No list is passed, so the single variant becomes the target, and the mod list
                // refresh is asked for.
                return showForceGameVersionWarningDialog(container, context, std::move(variant), std::nullopt,
                                                         std::move(afterForcing), true);
            });
}

#include "moc_force_game_version_warning_dialog.cpp"
