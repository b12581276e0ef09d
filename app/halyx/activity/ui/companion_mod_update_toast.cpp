/*
 * Shows a small card that offers to bring the companion mod up to the bundled version, and runs
 * that update on request. offerCompanionModUpdates listens to the mod list and, when its check
 * returns a version, posts the creation of a toast to a later event. The toast builds its card
 * once; a click starts runUpdate, which swaps the button for a spinner, awaits the manager's setup
 * and closes the toast.
 */
#include "halyx/activity/ui/companion_mod_update_toast.h"

#include "companion_mod/companion_mod_manager.h"
#include "halyx/activity/download_activity.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/halyx_buttons.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/app_toast_card.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/toast_displayer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

CompanionModUpdateToast::CompanionModUpdateToast(ProviderContainer& container, Version installedVersion, QWidget* parent)
    : QFrame(parent), container_(container) {
    setObjectName(QStringLiteral("companionModUpdateToast"));
    QVBoxLayout* column = layOutAppToastCard(this, container_, appText("activityPanel.companionTitle"_msg));
    auto* versions = new QLabel(installedVersion.toString() + QStringLiteral(" \u2192 ") +
                                QLatin1String(CompanionModManager::bundledVersion));
    versions->setObjectName(QStringLiteral("versions"));
    column->addWidget(versions);

    const QColor iconColor = controlThemeData(this).iconColor;
    auto* buttons = new QHBoxLayout;
    update_ = new HalyxOutlinedButton(halyxIcon(QStringLiteral("download"), iconColor, 16),
                                      appText("activityPanel.update"_msg));
    update_->setObjectName(QStringLiteral("update"));
    // The task object is dropped at once: the coroutine has already started and runs on without
    // it, so runUpdate has to deal with its own errors.
    connect(update_, &QPushButton::clicked, this, [this] { auto updating = runUpdate(); });
    buttons->addWidget(update_);
    spinner_ = new ThemedCircularProgressIndicator(std::nullopt, 2);
    spinner_->setObjectName(QStringLiteral("updating"));
    spinner_->setFixedSize(20, 20);
    spinner_->hide();
    buttons->addWidget(spinner_);
    buttons->addStretch();
    column->addLayout(buttons);
}

// updating_ is never set back, because the toast closes after success and failure alike; another
// call while the setup runs ends at the first line.
QCoro::Task<> CompanionModUpdateToast::runUpdate() {
    if (updating_) co_return;
    updating_ = true;
    update_->hide();
    spinner_->show();
    // The toast may be destroyed while the setup is awaited, so after the co_await it is reached
    // only through this pointer. The local shared_ptr below keeps the manager alive for the same
    // time.
    QPointer<CompanionModUpdateToast> self(this);
    const std::shared_ptr<CompanionModManager> manager = container_.read(companionModManagerProvider);
    try {
        auto settingUp = manager->fullySetUpCompanionMod(container_);
        co_await settingUp;
    } catch (...) {
        // Nothing may escape into the event loop: the failure is logged where it ends.
        Fimber::e(QStringLiteral("Error updating the companion mod."), std::current_exception());
    }
    if (self) close();
}

void offerCompanionModUpdates(ProviderContainer& container, QWidget* host) {
    // One check serves all calls of the listener, so what it remembers carries over from one mod
    // list to the next.
    auto check = std::make_shared<CompanionModUpdateCheck>();
    const QPointer<QWidget> guardHost(host);
    const QPointer<ProviderContainer> guard(&container);
    container.listen(
        ModState::mods, host,
        [check, guardHost, guard](const QList<Mod>& mods) {
            const std::optional<Version> installed = check->offerFor(mods);
            if (!installed) return;
            // Not while the mods are being published: after the current event.
            QTimer::singleShot(0, guardHost, [guardHost, guard, version = *installed] {
                // The host may be gone, or the container gone or retired, between the posting and
                // this event.
                if (!guardHost || !guard || guard->isRetired()) return;
                if (ToastDisplayer* area = ToastDisplayer::of(guardHost)) {
                    area->showToast(new CompanionModUpdateToast(*guard, version));
                }
            });
        },
        true);
}

#include "moc_companion_mod_update_toast.cpp"
