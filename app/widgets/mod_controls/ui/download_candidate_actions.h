#pragma once

// Running a catalog mod's download choice: an install link goes to the install-link handler,
// a file to the download manager (which installs it), anything else opens in a browser. Also
// the confirmation before a download and how a choice shows in a menu.

#include "catalog/data/download_candidates.h"
#include "models/download_target.h"
#include "widgets/context_menu/context_menu.h"
#include "utils/search/download_source_hint.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;
class QWidget;

// Shows an address: the catalog's built-in browser, or the system's.
using CatalogOpenUrl = std::function<void(const QString& address)>;

// Picking a choice is the user's confirmation: a download starts without a dialog. With
// `hasOwnBusyIndicator` the caller shows the progress, so no "Preparing to install" notice.
// An address that is not http or https is logged and not opened.
void executeDownloadCandidate(QWidget* context, ProviderContainer& container, const DownloadCandidate& candidate,
                              const CatalogOpenUrl& openUrl, const QString& modName,
                              const DownloadSourceHint& sourceHint, bool hasOwnBusyIndicator = false);

// Asks "Do you want to download '<name>'?" unless `skipDialog`; runs `action` on "Download".
// True when the action ran; false when the user cancelled or dismissed the dialog. A
// `shownAddress` stands under the question, so the user sees where a followed link ended.
QCoro::Task<bool> confirmAndDownloadMod(QWidget* context, QString modName, std::function<void()> action,
                                        bool skipDialog, std::optional<QString> shownAddress = std::nullopt);
// The same, the action being the download manager's download and installation of `address`.
QCoro::Task<bool> confirmAndDownloadModViaManager(QWidget* context, ProviderContainer& container, QString address,
                                                  QString modName, bool skipDialog = false,
                                                  std::optional<DownloadSourceHint> sourceHint = std::nullopt,
                                                  bool showAddress = false);

// The host and "opens in browser", joined by " · "; empty without either.
QString downloadCandidateSubtitle(const DownloadCandidate& candidate);
// The choice's 16-pixel icon.
QWidget* downloadCandidateIconWidget(ProviderContainer& container, const DownloadCandidate& candidate, QWidget* parent);

// A menu entry for a choice: its icon, its label with the subtitle below, its address on hover.
// Choosing it closes the menu and, for a choice that downloads, first marks `target` as clicked,
// so every download button of the mod shows that it is starting; then runs `onPressed`.
class DownloadCandidateMenuItem final : public ContextMenuItem {
public:
    DownloadCandidateMenuItem(ProviderContainer& container, DownloadCandidate candidate, DownloadTarget target,
                              std::function<void()> onPressed);

    QWidget* build(ContextMenuState& state) override;

    const DownloadCandidate candidate;
    const DownloadTarget target;

private:
    ProviderContainer& container_;
};
