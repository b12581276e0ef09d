/*
 * Builds the two toasts around updating the application, one offering a newer release and one
 * confirming a finished update, and runs the startup check that leads to the first. The check asks
 * the self-updater's notifier for a release and hands it to the offer toast. That toast then
 * listens to the same notifier's state and redraws its progress and error from it. Both toasts
 * open changelogs through the container's feature parts.
 */
#include "halyx/self_update/ui/self_update_toast.h"

#include "halyx/app_state.h"
#include "widgets/feature_parts.h"
#include "halyx/self_update/self_updater.h"
#include "l10n/app_localizations.h"
#include "models/version.h"
#include "utils/constants.h"
#include "utils/logging.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/halyx_buttons.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/clear_layout.h"
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/app_toast_card.h"
#include "widgets/toast_displayer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

SelfUpdateToast::SelfUpdateToast(ProviderContainer& container, Release release, QWidget* parent)
    : QFrame(parent), container_(container), release_(std::move(release)) {
    setObjectName(QStringLiteral("selfUpdateToast"));
    QVBoxLayout* column = layOutAppToastCard(this, container_, appText("activityPanel.updateTitle"_msg));
    auto* available = new QLabel(appText("activityPanel.updateAvailable"_msg).arg(release_.tagName));
    available->setObjectName(QStringLiteral("available"));
    available->setWordWrap(true);
    column->addWidget(available);

    const QColor iconColor = controlThemeData(this).iconColor;
    auto* buttons = new QHBoxLayout;
    auto* changelog = new HalyxOutlinedButton(halyxIcon(QStringLiteral("log"), iconColor, 16),
                                              appText("activityPanel.viewChangelog"_msg));
    changelog->setObjectName(QStringLiteral("viewChangelog"));
    connect(changelog, &QPushButton::clicked, this, [this] {
        Version version = Version::parse(release_.tagName);
        // The changelog is asked for without the build part, so a tag that carries one leads to
        // the same version as a tag that does not.
        version.build.reset();
        const std::shared_ptr<const FeatureParts> parts = featureParts(container_);
        // The viewer is optional: when the feature parts bring none, the click does nothing.
        if (parts->showHalyxChangelog) parts->showHalyxChangelog(this, version);
    });
    buttons->addWidget(changelog);
    update_ = new HalyxOutlinedButton(halyxIcon(QStringLiteral("download"), iconColor, 16),
                                      appText("activityPanel.update"_msg));
    update_->setObjectName(QStringLiteral("update"));
    // Outlined: a disabled button keeps a readable label on the toast's surface.
    connect(update_, &QPushButton::clicked, this, [this] {
        // Not awaited: on success the process ends; a stop shows in the state.
        auto updating = container_.notifier(AppState::selfUpdate).updateSelf(release_);
    });
    buttons->addWidget(update_);
    buttons->addStretch();
    column->addLayout(buttons);
    // Holds nothing but the indicator, so showState can empty and refill it without touching the
    // rows around it.
    progressBox_ = new QVBoxLayout;
    column->addLayout(progressBox_);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #FC6300;"));
    error_->hide();
    column->addWidget(error_);
    // Registered last: showState uses update_, progressBox_ and error_ without null checks, so all
    // three must exist before the first state arrives.
    container_.listen(
        AppState::selfUpdate, this, [this](const SelfUpdateState& state) { showState(state); }, true);
}

void SelfUpdateToast::showState(const SelfUpdateState& state) {
    // A state without progress enables the button again, which lets the user retry after an update
    // that stopped.
    update_->setEnabled(!state.progress.has_value());
    // Every state gets a new indicator, so the previous one has to go first or they would pile up
    // in the column.
    clearLayout(progressBox_);
    HalyxDownloadProgress progress;
    if (state.progress) {
        progress = *state.progress;
    } else {
        // With no download running, the indicator still tells the size of this platform's asset; a
        // release without such an asset gives a total of 0.
        const std::optional<Asset> asset = SelfUpdater::getAssetForPlatform(release_);
        progress.bytesTotal = asset ? asset->size : 0;
    }
    auto* indicator = new HalyxDownloadProgressIndicator(progress);
    indicator->setObjectName(QStringLiteral("progress"));
    progressBox_->addWidget(indicator);
    error_->setVisible(state.error.has_value());
    // An absent error also empties the label, so no old message stays behind while it is hidden.
    error_->setText(state.error.value_or(QString()));
}

SelfUpdateToast* SelfUpdateToast::showIn(QWidget* context, ProviderContainer& container, const Release& release) {
    // The area is looked up before the toast is made, so a context without one gives null and
    // leaves no parentless widget behind.
    ToastDisplayer* area = ToastDisplayer::of(context);
    if (!area) return nullptr;
    auto* toast = new SelfUpdateToast(container, release);
    area->showToast(toast);
    return toast;
}

PostUpdateToast::PostUpdateToast(ProviderContainer& container, QWidget* parent)
    : QFrame(parent), container_(container) {
    setObjectName(QStringLiteral("postUpdateToast"));
    QVBoxLayout* column = layOutAppToastCard(this, container_, QString());
    auto* updated = new QLabel(appText("activityPanel.updated"_msg).arg(Constants::currentVersionText()));
    updated->setObjectName(QStringLiteral("updated"));
    updated->setWordWrap(true);
    column->addWidget(updated);
    auto* buttons = new QHBoxLayout;
    auto* changelog = new HalyxOutlinedButton(
        halyxIcon(QStringLiteral("assets/images/icon-bullhorn-variant.svg"), controlThemeData(this).iconColor, 16),
        appText("activityPanel.viewChangelog"_msg));
    changelog->setObjectName(QStringLiteral("viewChangelog"));
    // This build's own version, read as it is written.
    connect(changelog, &QPushButton::clicked, this, [this] {
        const std::shared_ptr<const FeatureParts> parts = featureParts(container_);
        if (parts->showHalyxChangelog)
            parts->showHalyxChangelog(this, Version::parse(Constants::currentVersionText(), false));
    });
    buttons->addWidget(changelog);
    buttons->addStretch();
    column->addLayout(buttons);
}

PostUpdateToast* PostUpdateToast::showIn(QWidget* context, ProviderContainer& container) {
    ToastDisplayer* area = ToastDisplayer::of(context);
    if (!area) return nullptr;
    auto* toast = new PostUpdateToast(container);
    // This toast is given a closing time, while the update offer is shown without one.
    area->showToast(toast, autoCloseAfter);
    return toast;
}

// The pointers are taken by value as QPointer because the coroutine outlives the call: each turns
// null when its object is destroyed during the wait.
QCoro::Task<> checkForUpdatesAfterFirstFrame(QPointer<ProviderContainer> container, QPointer<QWidget> context) {
    if (!SelfUpdater::automaticCheckEnabled() || !container || container->isRetired()) co_return;
    // Kept in a local so that the hold lasts across the await, until the coroutine ends.
    auto holding = container->holdWhileRunning();
    auto checking = container->notifier(AppState::selfUpdate).checkForNewRelease();
    const std::optional<Release> release = co_await checking;
    // The wait may have outlasted the window or the container, so both are checked again before
    // they are used.
    if (!release || !container || container->isRetired() || !context) co_return;
    SelfUpdateToast::showIn(context, *container, *release);
}

#include "moc_self_update_toast.cpp"
