/*
 * Hooks a container's provider updates up to the debug log, with the container's name fixed at
 * installation.
 */
#include "utils/logging/provider_debug_observer.h"

#include "utils/logging.h"
#include "utils/logging/logging_setup.h"
#include "utils/state/provider_container.h"

void installProviderDebugObserver(ProviderContainer& container) {
    const QString containerDescription = QStringLiteral("ProviderContainer(") + container.objectName() + QLatin1Char(')');
    container.setUpdateObserver([containerDescription](const QString& provider, const QString& previous,
                                                       const QString& next) {
        // Asked at every update, so switching the setting works at once without installing the
        // observer again.
        if (!loggingSettings().shouldDebugProviders) return;
        Fimber::d(providerDebugLine(provider, previous, next, containerDescription));
    });
}
