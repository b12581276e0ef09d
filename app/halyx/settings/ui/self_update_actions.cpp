/*
 * Fetches the newest release through the self-updater and either offers it in a toast or installs
 * it at once, without comparing versions here. The column widget starts the forced update and
 * draws the updater's shared state, so its bar moves by listening to that state and not through
 * the task the click started.
 */
#include "halyx/settings/ui/self_update_actions.h"

#include "halyx/app_state.h"
#include "halyx/self_update/self_updater.h"
#include "widgets/feature_parts.h"
#include "halyx/settings/ui/debug_controls.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "widgets/mod_controls/ui/mod_download_button.h"

#include <QPushButton>
#include <QVBoxLayout>

// The QPointer is a by-value parameter, so it lives in the coroutine's frame and can be checked
// after the wait; the container is a plain reference and must outlive the task.
QCoro::Task<> checkForUpdateAllowingOlder(ProviderContainer& container, QPointer<QWidget> context) {
    auto holding = container.holdWhileRunning();
    auto asking = container.notifier(AppState::selfUpdate).getLatestRelease();
    const std::optional<Release> release = co_await asking;
    if (!release) {
        Fimber::d(QStringLiteral("No release found"));
        co_return;
    }
    const std::shared_ptr<const FeatureParts> parts = featureParts(container);
    if (context && parts->showSelfUpdateToast) parts->showSelfUpdateToast(context, *release);
}

QCoro::Task<> forceUpdateToNewestRelease(ProviderContainer& container) {
    auto holding = container.holdWhileRunning();
    try {
        SelfUpdater& updater = container.notifier(AppState::selfUpdate);
        auto asking = updater.getLatestRelease();
        const std::optional<Release> release = co_await asking;
        // Thrown inside the try so that a missing release ends in the same handler as a failed
        // request or update; the click handler awaits nothing and could not catch it.
        if (!release) throw HalyxException(QStringLiteral("No release found to update to."));
        auto updating = container.notifier(AppState::selfUpdate).updateSelf(*release);
        co_await updating;
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

ForceUpdateColumn::ForceUpdateColumn(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setFixedWidth(columnWidth);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    QPushButton* force =
        createDebugButton(container_, QStringLiteral("system_update"), appText("debug.forceUpdate"_msg), this);
    force->setObjectName(QStringLiteral("forceUpdate"));
    connect(force, &QPushButton::clicked, this, [this] { forceUpdateToNewestRelease(container_); });
    column_->addWidget(force, 0, Qt::AlignLeft);
    container_.listen(AppState::selfUpdate, this, [this](const SelfUpdateState&) { showProgress(); });
    showProgress();
}

void ForceUpdateColumn::showProgress() {
    const SelfUpdateState& state = container_.read(AppState::selfUpdate);
    const HalyxDownloadProgress progress = state.progress.value_or(HalyxDownloadProgress{0, 1, false, std::nullopt});
    // The old bar leaves the layout before the new one is appended, so the bar stays below the
    // button and just one is laid out at a time.
    if (bar_ != nullptr) {
        column_->removeWidget(bar_);
        bar_->deleteLater();
    }
    bar_ = new HalyxDownloadProgressIndicator(progress, std::nullopt, this);
    bar_->setObjectName(QStringLiteral("selfUpdateProgress"));
    column_->addWidget(bar_);
}

#include "moc_self_update_actions.cpp"
