/*
 * Builds a toast card from a failed write and gets it on screen. The reported signal and the check
 * for an earlier report share one closure, which waits for the event loop, takes the failure from
 * the process-wide ConfigWriteFailures and hands a new card to the host's ToastDisplayer.
 */
#include "ui/config_write_failure_toast.h"

#include "l10n/app_localizations.h"
#include "utils/state/provider_container.h"
#include "widgets/app_toast_card.h"
#include "widgets/toast_displayer.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

ConfigWriteFailureToast::ConfigWriteFailureToast(ProviderContainer& container, const ConfigWriteFailure& failure,
                                                 QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("configWriteFailureToast"));
    QVBoxLayout* column = layOutAppToastCard(this, container, appText("files.cannotSave.title"_msg));
    // The folder and the system's reason are shown as they are, never as markup.
    auto* text = new QLabel(appText("files.cannotSave.text"_msg).arg(failure.folder, failure.reason));
    text->setObjectName(QStringLiteral("text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
}

void showConfigWriteFailures(ProviderContainer& container, QWidget* host) {
    const QPointer<QWidget> guardHost(host);
    const QPointer<ProviderContainer> guard(&container);
    auto show = [guardHost, guard] {
        // Not while the failed write is being reported: after the current event.
        if (!guardHost) return;
        QTimer::singleShot(0, guardHost.data(), [guardHost, guard] {
            // Tested again because either can go between queueing and running. The failure is
            // taken only after this, so a retired container does not use it up.
            if (!guardHost || !guard || guard->isRetired()) return;
            const std::optional<ConfigWriteFailure> failure = ConfigWriteFailures::instance().takeUnshown();
            // The signal and the check below can both queue a call; one that finds nothing left to
            // take ends here.
            if (!failure) return;
            if (ToastDisplayer* area = ToastDisplayer::of(guardHost)) {
                area->showToast(new ConfigWriteFailureToast(*guard, *failure));
            }
        });
    };
    // Connected before the check, so a report made earlier is found by hasReported() and a later
    // one by the signal.
    QObject::connect(&ConfigWriteFailures::instance(), &ConfigWriteFailures::reported, host, show);
    if (ConfigWriteFailures::instance().hasReported()) show();
}

#include "moc_config_write_failure_toast.cpp"
