/*
 * Shows a mod's version check state, or a spinner while its download is in any phase but idle, and
 * acts on clicks. A status builder reports the download's phase to showStatus(), which stores it
 * and refills the row with either the icon or the spinner. The click handlers read that stored
 * phase, so they do nothing unless the download is idle and the options enable the control. A left
 * click starts an offered update and otherwise opens the details; a right click goes straight to
 * the details.
 */
#include "widgets/mod_controls/ui/mod_update_icon.h"

#include "widgets/mod_controls/ui/mod_version_check_actions.h"
#include "widgets/mod_controls/ui/version_check_icon.h"
#include "widgets/layout/clear_layout.h"
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QMouseEvent>

// target_ is computed from the members mod_ and options_, not from the moved-from parameters, so
// both must be declared before it in the class.
ModUpdateIcon::ModUpdateIcon(ProviderContainer& container, Mod mod, ModInfo modInfo, ModUpdateIconOptions options,
                             QWidget* parent)
    : QWidget(parent), container_(container), mod_(std::move(mod)), modInfo_(std::move(modInfo)),
      options_(std::move(options)), target_(targetFor(mod_, options_.comparison)) {
    // The row has to exist before the builder is made, because showStatus() works on layout().
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    new ModDownloadStatusBuilder(
        container_, target_, [this](const ModDownloadStatus& status) { showStatus(status); }, this);
}

DownloadTarget ModUpdateIcon::targetFor(const Mod& mod, const std::optional<VersionCheckComparison>& comparison) {
    DownloadTarget target;
    target.modId = mod.id();
    // Each level can be absent. The target then keeps its default url but still has the mod's id
    // and name.
    if (comparison && comparison->remoteVersionCheck && comparison->remoteVersionCheck->remoteVersion) {
        target.url = comparison->remoteVersionCheck->remoteVersion->directDownloadURL;
    }
    target.displayName = mod.name();
    return target;
}

void ModUpdateIcon::showStatus(const ModDownloadStatus& status) {
    status_ = status;
    QLayout* row = layout();
    // The old widget is deleted here, so both pointers are reset at once. One of them is set again
    // below, depending on the phase.
    clearLayout(row, {.deleteNow = true});
    icon_ = nullptr;
    spinner_ = nullptr;
    if (status.phase == ModDownloadPhase::idle) {
        row->setContentsMargins(5, 0, 5, 0);
        icon_ = VersionCheckIcon::fromComparison(container_, options_.comparison, mod_.id(), this);
        row->addWidget(icon_);
        setCursor(options_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const VersionCheckView view = VersionCheckView::of(options_.comparison);
        // Hides the changelog from the tooltip only: openDetails() passes options_.changelogUrl
        // whatever this option says.
        const std::optional<QString> changelogUrl =
            options_.showChangelogInTooltip ? options_.changelogUrl : std::optional<QString>();
        MovingTooltip::Options tooltip;
        tooltip.position = options_.tooltipPosition;
        tooltip.container = &container_;
        MovingTooltip::attach(
            this,
            [this, view, changelogUrl] {
                // The view and the url are captured by value, because this runs when showStatus()
                // has long returned.
                return buildVersionCheckTextReadoutForTooltip(container_, mod_, changelogUrl, view.comparisonInt,
                                                              view.local, view.remote);
            },
            true, tooltip);
        return;
    }
    row->setContentsMargins(options_.spinnerInset);
    spinner_ = new ModDownloadSpinner(options_.spinnerSize, status.progress, std::nullopt, this);
    row->addWidget(spinner_);
    unsetCursor();
    MovingTooltip::text(this, status.message().value_or(QString()), {.container = &container_});
}

void ModUpdateIcon::click() {
    if (status_.phase != ModDownloadPhase::idle || !options_.enabled) return;
    const VersionCheckView view = VersionCheckView::of(options_.comparison);
    if (view.offersUpdate()) {
        // Reads remote and its remoteVersion without a check, so offersUpdate() may be true only
        // when both are present.
        startUpdateDownload(container_, target_, *view.remote->remoteVersion, modInfo_);
        return;
    }
    openDetails();
}

void ModUpdateIcon::rightClick() {
    if (status_.phase != ModDownloadPhase::idle || !options_.enabled) return;
    openDetails();
}

void ModUpdateIcon::openDetails() {
    const VersionCheckView view = VersionCheckView::of(options_.comparison);
    showVersionCheckDialog(container_, this, mod_, options_.changelogUrl, view.local, view.remote, view.comparisonInt);
}

void ModUpdateIcon::mousePressEvent(QMouseEvent* event) {
    // Taken, so that the release comes here and acts.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ModUpdateIcon::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the icon cancels the click: on an icon 30 wide, a press at x = 10
    // released at x = 40 does nothing here.
    if (!rect().contains(event->position().toPoint())) return QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        click();
    } else if (event->button() == Qt::RightButton) {
        rightClick();
    } else {
        return QWidget::mouseReleaseEvent(event);
    }
    event->accept();
}

#include "moc_mod_update_icon.cpp"
