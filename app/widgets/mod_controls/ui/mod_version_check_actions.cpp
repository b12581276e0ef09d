/*
 * Assembles a mod's version-check details in two forms, a tooltip and a dialog, and starts update
 * downloads. Both forms put an optional changelog view before a VersionCheckTextReadout in a
 * horizontal row. The view comes from a factory held in the container, so this code doesn't depend
 * on the changelog widget itself. The two content builders return widgets without a parent, which
 * the caller has to place or delete.
 */
#include "widgets/mod_controls/ui/mod_version_check_actions.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "l10n/app_localizations.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/mod_controls/ui/version_check_icon.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The mod's changelog view when it has an address and the view exists; else null.
QWidget* changelogViewFor(ProviderContainer& container, const Mod& mod, const std::optional<QString>& changelogUrl,
                          bool withVersionChips) {
    // An empty address counts as no address, so the factory isn't even looked up.
    if (!changelogUrl || changelogUrl->isEmpty()) return nullptr;
    const ModChangelogViewFactory factory = container.read(modChangelogView);
    return factory ? factory(container, mod, withVersionChips) : nullptr;
}

}  // namespace

// Starts out as an empty function, which changelogViewFor tests before calling; until a factory is
// set, both forms show the readout alone.
const StateProvider<ModChangelogViewFactory> modChangelogView(QStringLiteral("modChangelogView"), {});

QWidget* buildVersionCheckTextReadoutForTooltip(ProviderContainer& container, const Mod& mod,
                                                const std::optional<QString>& changelogUrl,
                                                std::optional<int> comparisonInt,
                                                const std::optional<VersionCheckerInfo>& local,
                                                const std::optional<RemoteVersionCheckResult>& remote) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("versionCheckTooltip"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The tooltip asks for the view without version chips, the dialog further down for the one
    // with them.
    if (QWidget* changelog = changelogViewFor(container, mod, changelogUrl, false)) {
        auto* column = new QVBoxLayout;
        auto* box = new TooltipFrame(changelog, {}, &container);
        box->setObjectName(QStringLiteral("changelogBox"));
        box->setFixedSize(400, 400);
        column->addWidget(box);
        auto* more = new QLabel(appText("dashboard.rightClickForMore"_msg));
        QFont font = more->font();
        font.setPixelSize(12);
        font.setBold(true);
        more->setFont(font);
        QPalette palette = more->palette();
        palette.setColor(QPalette::WindowText, controlThemeData(more).colorScheme.secondary);
        more->setPalette(palette);
        column->addWidget(more);
        // The frame and the label were added to a column that had no parent yet; adding the column
        // to the row makes them children of `content`, which then owns them.
        row->addLayout(column);
    }
    auto* readout = new VersionCheckTextReadout(container, comparisonInt, local, remote, true);
    readout->setFixedWidth(400);
    auto* readoutBox = new TooltipFrame(readout, {}, &container);
    // Bottom alignment keeps the readout at its own height beside the taller changelog column
    // instead of stretching it. With a changelog the row is 400 + 8 + 400 = 808 wide at least,
    // without one just the readout's box.
    row->addWidget(readoutBox, 0, Qt::AlignBottom);
    return content;
}

bool startUpdateDownload(ProviderContainer& container, const DownloadTarget& target, const VersionCheckerInfo& remote,
                         const ModInfo& modInfo) {
    const bool started = container.notifier(downloadManager).downloadUpdateViaBrowser(remote, modInfo);
    // The mark depends on the result: when no download started in the app, a marked button would
    // look busy with no download to wait for.
    if (started) container.notifier(pendingDownloadClicks).markClicked(target);
    return started;
}

QWidget* changeAndVersionCheckAlertDialogContent(ProviderContainer& container, const Mod& mod,
                                                 const std::optional<QString>& changelogUrl,
                                                 const std::optional<VersionCheckerInfo>& local,
                                                 const std::optional<RemoteVersionCheckResult>& remote,
                                                 std::optional<int> comparisonInt) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("versionCheckDetails"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    // Unlike the tooltip's fixed frame, the dialog wraps the changelog in a scroll area, so a view
    // taller than 500 can be read to its end.
    if (QWidget* changelog = changelogViewFor(container, mod, changelogUrl, true)) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("changelogBox"));
        // The view follows the viewport's width instead of keeping its own size; setWidget() also
        // hands its ownership to the scroll area.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(changelog);
        scroll->setFixedSize(500, 500);
        row->addWidget(scroll, 0, Qt::AlignTop);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        row->addWidget(divider);
    }
    // The stretch of 1 gives the readout the width left beside the fixed changelog box and the
    // divider.
    row->addWidget(new VersionCheckTextReadout(container, comparisonInt, local, remote, false), 1, Qt::AlignTop);
    return content;
}

QDialog* showVersionCheckDialog(ProviderContainer& container, QWidget* context, const Mod& mod,
                                const std::optional<QString>& changelogUrl,
                                const std::optional<VersionCheckerInfo>& local,
                                const std::optional<RemoteVersionCheckResult>& remote,
                                std::optional<int> comparisonInt) {
    AlertDialogOptions options;
    options.widget =
        changeAndVersionCheckAlertDialogContent(container, mod, changelogUrl, local, remote, comparisonInt);
    // The list is set explicitly and left empty, so the dialog has no buttons; that makes closing
    // on an outside click, set next, necessary.
    options.actions = QList<DialogAction>{};
    options.closeOnClickOutside = true;
    QDialog* dialog = createAlertDialog(context, std::move(options));
    dialog->setObjectName(QStringLiteral("versionCheckDialog"));
    showDialog(dialog);
    return dialog;
}
