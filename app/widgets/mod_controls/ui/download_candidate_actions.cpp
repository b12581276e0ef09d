/*
 * Takes a chosen download to the install-link handler, the download manager or the address opener
 * passed in by the caller, and shows such a choice as a menu row. The kind of the candidate and
 * its manual-step flag together pick the route, the icon and whether a click is marked as pending,
 * so a new kind has to be thought through in each of those places. Both confirmation coroutines
 * share one path: the manager one only supplies the action and passes the answer on.
 */
#include "widgets/mod_controls/ui/download_candidate_actions.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "halyx/links/deep_link.h"
#include "halyx/links/deep_link_handler.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "utils/state/provider_container.h"
#include "widgets/app_icon.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/open_web_address.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QLabel>
#include <QPalette>
#include <QPointer>

#include <memory>

namespace {

// Catalog, forum and AI data name these addresses: only web pages may open.
void openCatalogAddress(const CatalogOpenUrl& openUrl, const QString& address) {
    // A refused address leaves only the log line; the user gets no notice and the caller is not
    // told.
    if (!isOpenableWebAddress(address)) {
        Fimber::w(QStringLiteral("Not opening a catalog address that is not http or https: ") + address);
        return;
    }
    openUrl(address);
}

}  // namespace

void executeDownloadCandidate(QWidget* context, ProviderContainer& container, const DownloadCandidate& candidate,
                              const CatalogOpenUrl& openUrl, const QString& modName,
                              const DownloadSourceHint& sourceHint, bool hasOwnBusyIndicator) {
    // Install links are tested first because they also pass the "not a website" test below, which
    // would hand the link to the download manager as if it were a file.
    if (candidate.kind == DownloadCandidateKind::halyxDeepLink) {
        // A candidate of this kind whose address yields no deep link falls back to the opener,
        // still through the web address check.
        const std::optional<QString> link = quorlinkToDeepLinkUri(candidate.url);
        if (!link) {
            openCatalogAddress(openUrl, candidate.url);
            return;
        }
        // The notice needs a widget to appear over; the link is handled either way.
        if (!hasOwnBusyIndicator && context != nullptr)
            showSnackBar(context, appText("catalog.preparingInstall"_msg).arg(modName), SnackBarType::info);
        container.read(deepLinkHandlerProvider)->handleUriString(*link, sourceHint);
        return;
    }
    // The returned task is not kept. With the dialog skipped nothing suspends, so the download
    // manager has been called by the time this statement ends.
    if (candidate.kind != DownloadCandidateKind::website && !candidate.requiresManualStep) {
        confirmAndDownloadModViaManager(context, container, candidate.url, modName, true, sourceHint);
        return;
    }
    openCatalogAddress(openUrl, candidate.url);
}

// The name, action and address are taken by value because the coroutine may suspend at the dialog,
// when the caller's own objects can already be gone.
QCoro::Task<bool> confirmAndDownloadMod(QWidget* context, QString modName, std::function<void()> action,
                                        bool skipDialog, std::optional<QString> shownAddress) {
    if (!skipDialog) {
        // Shared by this coroutine and the button's callback. It starts false and only "Download"
        // sets it, so cancelling, pressing Escape and clicking outside all count as a no.
        auto accepted = std::make_shared<bool>(false);
        AlertDialogOptions options;
        options.title = modName;
        options.content = appText("catalog.confirmDownload.text"_msg).arg(modName);
        // The content was assigned just above, so the optional can be dereferenced; the address
        // follows after a blank line.
        if (shownAddress) *options.content += QStringLiteral("\n\n") + *shownAddress;
        options.actions =
            QList<DialogAction>{{appText("catalog.confirmDownload.cancel"_msg), {}},
                                {appText("catalog.confirmDownload.download"_msg), [accepted] { *accepted = true; }}};
        options.closeOnClickOutside = true;
        QDialog* dialog = createAlertDialog(context, std::move(options));
        dialog->setObjectName(QStringLiteral("confirmDownloadDialog"));
        auto showing = showDialogAndWait(dialog);
        co_await showing;
        if (!*accepted) co_return false;
    }
    action();
    co_return true;
}

QCoro::Task<bool> confirmAndDownloadModViaManager(QWidget* context, ProviderContainer& container, QString address,
                                                  QString modName, bool skipDialog,
                                                  std::optional<DownloadSourceHint> sourceHint, bool showAddress) {
    // The container outlives the dialog: it belongs to the application, not to the view.
    ProviderContainer* manager = &container;
    // Runs only after the dialog has closed, so it holds its own copies of the address, name and
    // hint.
    std::function<void()> download = [manager, address, modName, sourceHint] {
        manager->notifier(downloadManager).downloadAndInstallMod(modName, address, sourceHint);
    };
    auto confirming = confirmAndDownloadMod(context, modName, std::move(download), skipDialog,
                                            showAddress ? std::optional(address) : std::nullopt);
    const bool ran = co_await confirming;
    co_return ran;
}

// An absent host and an empty one are treated alike, so no stray separator appears: host "mods"
// with a manual step gives "mods · opens in browser", an empty host just "opens in browser".
QString downloadCandidateSubtitle(const DownloadCandidate& candidate) {
    QStringList parts;
    if (candidate.host && !candidate.host->isEmpty()) parts << *candidate.host;
    if (candidate.requiresManualStep) parts << QStringLiteral("opens in browser");
    return parts.join(QStringLiteral(" · "));
}

QWidget* downloadCandidateIconWidget(ProviderContainer& container, const DownloadCandidate& candidate,
                                     QWidget* parent) {
    // A manual step outranks the kind here and below: an install link or forum mirror that needs
    // one gets the "open-in-new" icon.
    if (!candidate.requiresManualStep && candidate.kind == DownloadCandidateKind::halyxDeepLink)
        return new HalyxAppIcon(container, 16, 16, std::nullopt, std::nullopt, parent);
    QString name = QStringLiteral("download");
    if (candidate.requiresManualStep) {
        name = QStringLiteral("open-in-new");
    } else if (candidate.kind == DownloadCandidateKind::website) {
        name = QStringLiteral("open-in-browser");
    } else if (candidate.kind == DownloadCandidateKind::forumMirror) {
        name = QStringLiteral("cloud-download");
    }
    auto* icon = new QLabel(parent);
    icon->setFixedSize(16, 16);
    icon->setPixmap(halyxIcon(name, icon->palette().color(QPalette::WindowText), 16).pixmap(16, 16));
    return icon;
}

DownloadCandidateMenuItem::DownloadCandidateMenuItem(ProviderContainer& container, DownloadCandidate candidate,
                                                     DownloadTarget target, std::function<void()> onPressed)
    : candidate(std::move(candidate)), target(std::move(target)), container_(container) {
    // `this->` matters: the plain name means the constructor parameter, which has already been
    // moved from.
    const bool downloads =
        this->candidate.kind != DownloadCandidateKind::website && !this->candidate.requiresManualStep;
    // The target is copied into the callback, while the container is held by reference and must
    // outlive it. The click is marked before `onPressed` runs, so the pending state is in place
    // when the download starts.
    onSelected = [&container, downloads, marked = this->target, onPressed = std::move(onPressed)] {
        if (downloads) container.notifier(pendingDownloadClicks).markClicked(marked);
        if (onPressed) onPressed();
    };
}

QWidget* DownloadCandidateMenuItem::build(ContextMenuState&) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(downloadCandidateIconWidget(container_, candidate, row), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Labels and hosts come from catalog and forum data: plain text only.
    auto* label = new QLabel(candidate.label, row);
    label->setTextFormat(Qt::PlainText);
    texts->addWidget(label);
    const QString subtitle = downloadCandidateSubtitle(candidate);
    // Without a host or a manual step no second label is made, so the row has no blank line.
    if (!subtitle.isEmpty()) {
        auto* below = new QLabel(subtitle, row);
        below->setTextFormat(Qt::PlainText);
        below->setObjectName(QStringLiteral("downloadCandidateSubtitle"));
        QFont small = below->font();
        small = scaledFont(small, 0.85);
        below->setFont(small);
        texts->addWidget(below);
    }
    layout->addLayout(texts, 1);
    MovingTooltip::text(row, candidate.url, {.container = &container_});
    return row;
}
