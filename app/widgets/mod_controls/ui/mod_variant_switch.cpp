/*
 * Runs a variant switch as a coroutine and absorbs its failure: the exception is reported in a
 * snack bar, then the variants are reloaded. A reload that fails as well is only logged, so
 * neither failure reaches the awaiting caller. The second function starts the same coroutine and
 * drops its task.
 */
#include "widgets/mod_controls/ui/mod_variant_switch.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_manager_notifier.h"
#include "utils/logging.h"
#include "widgets/controls/snack_bar.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<> switchModVariantReporting(ProviderContainer& container, QWidget* context, Mod mod,
                                        std::optional<ModVariant> variant) {
    const ProviderComputationHold hold = container.holdWhileRunning();
    const QPointer<QWidget> shown(context);
    const QString name = mod.name();
    // A catch handler can't contain co_await, so the exception is carried out of it and the reload
    // is awaited further down.
    std::exception_ptr failure;
    try {
        auto switching =
            container.notifier(modManager).changeActiveModVariantWithForceModGameVersionDialogIfNeeded(mod, variant);
        co_await switching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // The widget may have been destroyed during the await; the message is then skipped, but the
    // reload still runs.
    if (shown) {
        showSnackBar(shown, appText("modVersion.switchFailed"_msg).arg(name, LoggedError(failure).text()),
                     SnackBarType::error);
    }
    try {
        auto reloading = container.notifier(ModState::modVariants).reloadModVariants();
        co_await reloading;
    } catch (...) {
        Fimber::e(QStringLiteral("Error reloading mod variants after a failed switch"), std::current_exception());
    }
}

void startModVariantSwitch(ProviderContainer& container, QWidget* context, Mod mod, std::optional<ModVariant> variant) {
    auto switching = switchModVariantReporting(container, context, std::move(mod), std::move(variant));
    Q_UNUSED(switching);
}
