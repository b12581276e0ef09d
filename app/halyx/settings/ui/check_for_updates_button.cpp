/*
 * A click starts a coroutine that fetches the newest release, compares its tag with the running
 * version and ends in a notice or in the update toast. The up-to-date notice carries an action
 * that starts a second coroutine, which asks again and shows the toast without comparing versions.
 * Both hold the button through a guarded pointer, because it can be destroyed while they wait.
 */
#include "halyx/settings/ui/check_for_updates_button.h"

#include "halyx/app_state.h"
#include "halyx/self_update/self_updater.h"
#include "widgets/feature_parts.h"
#include "l10n/app_localizations.h"
#include "models/version.h"
#include "utils/constants.h"
#include "utils/logging.h"
#include "widgets/controls/snack_bar.h"

#include <QHideEvent>
#include <QPointer>

CheckForUpdatesButton::CheckForUpdatesButton(ProviderContainer& container, QWidget* parent)
    : QPushButton(appText("debug.checkForUpdate"_msg), parent), container_(container) {
    setObjectName(QStringLiteral("checkForUpdates"));
    connect(this, &QPushButton::clicked, this, [this] { check(); });
}

// host_ is null when no check has run or when the notice area was destroyed first, so neither case
// reaches dismiss().
CheckForUpdatesButton::~CheckForUpdatesButton() {
    if (host_) host_->dismiss();
}

void CheckForUpdatesButton::hideEvent(QHideEvent* event) {
    // Leaving the page (not minimising the window) takes the check's notice along.
    if (!event->spontaneous() && host_) host_->dismiss();
    QPushButton::hideEvent(event);
}

QCoro::Task<> CheckForUpdatesButton::check() {
    const QPointer<CheckForUpdatesButton> self(this);
    // Taken before the wait, so that hideEvent() and the destructor know the notice area from the
    // moment a check starts.
    host_ = SnackBarHost::of(this);
    std::optional<Release> release;
    try {
        auto checking = container_.notifier(AppState::selfUpdate).checkLatestRelease();
        release = co_await checking;
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error fetching releases: ") + QString::fromUtf8(error.what()), error);
        if (self) showSnackBar(this, appText("debug.checkFailed"_msg));
        co_return;
    }
    // The button may have been destroyed during the wait; past this point its members are used
    // again.
    if (!self) co_return;
    if (!release) {
        showSnackBar(this, appText("debug.noNewRelease"_msg));
        co_return;
    }
    const QString current = Constants::currentVersionText();
    // Equal versions count as up to date: with 1.2.0 running and a release tagged 1.2.0, the toast
    // is only offered through the notice's action.
    if (Version::parse(release->tagName, true).atMost(Version::parse(current, true))) {
        const QString mark = release->prerelease ? appText("debug.prereleaseMark"_msg) : QString();
        SnackBarAction action{appText("debug.showUpdateAnyway"_msg), [self] {
                                  if (self) self->showUpdateAnyway();
                              }};
        // All three texts go into one arg() call, so a percent sign in the tag is not taken for a
        // placeholder.
        showSnackBar(this, appText("debug.alreadyLatest"_msg).arg(current, release->tagName, mark), std::nullopt,
                     std::move(action));
        co_return;
    }
    showUpdateToast(*release);
}

QCoro::Task<> CheckForUpdatesButton::showUpdateAnyway() {
    const QPointer<CheckForUpdatesButton> self(this);
    auto asking = container_.notifier(AppState::selfUpdate).getLatestRelease();
    const std::optional<Release> release = co_await asking;
    if (!release) {
        Fimber::d(QStringLiteral("No release found"));
        co_return;
    }
    if (self) showUpdateToast(*release);
}

void CheckForUpdatesButton::showUpdateToast(const Release& release) {
    const std::shared_ptr<const FeatureParts> parts = featureParts(container_);
    if (parts->showSelfUpdateToast) parts->showSelfUpdateToast(this, release);
}

#include "moc_check_for_updates_button.cpp"
