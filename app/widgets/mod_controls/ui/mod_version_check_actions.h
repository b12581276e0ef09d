#pragma once

// What every page that shows a mod's update icon offers around it: the icon's tooltip, starting
// an update, and the dialog with the mod's version-check details.

#include "models/download_target.h"
#include "mod_manager/version_checker.h"
#include "models/mod.h"
#include "models/mod_info.h"
#include "models/version_checker_info.h"
#include "utils/state/provider_container.h"

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

// The changelog view of a mod, with or without its version chips. Null leaves the tooltip and
// the dialog without a changelog box.
using ModChangelogViewFactory =
    std::function<QWidget*(ProviderContainer& container, const Mod& mod, bool withVersionChips)>;
// The container's changelog view: empty until the shell fills it with `Changelogs`; tests may
// put another view in its place.
extern const StateProvider<ModChangelogViewFactory> modChangelogView;

// A row, aligned to the bottom: with a changelog address and a changelog view, a framed
// 400 by 400 box of the changelog over "Right-click for more."; then the framed readout,
// 400 wide, with the click hints.
QWidget* buildVersionCheckTextReadoutForTooltip(ProviderContainer& container, const Mod& mod,
                                                const std::optional<QString>& changelogUrl,
                                                std::optional<int> comparisonInt,
                                                const std::optional<VersionCheckerInfo>& local,
                                                const std::optional<RemoteVersionCheckResult>& remote);

// Hands the update to the download list; when a download started in the app, the target is
// marked as clicked so its button looks busy until the download is listed. Without a direct
// download the mod's page opens in the browser and nothing is marked. Whether it started.
bool startUpdateDownload(ProviderContainer& container, const DownloadTarget& target, const VersionCheckerInfo& remote,
                         const ModInfo& modInfo);

// A dialog without buttons, closed by a click outside it, with the changelog (when there is
// one) beside the selectable readout. Returns at once with the shown dialog.
QDialog* showVersionCheckDialog(ProviderContainer& container, QWidget* context, const Mod& mod,
                                const std::optional<QString>& changelogUrl,
                                const std::optional<VersionCheckerInfo>& local,
                                const std::optional<RemoteVersionCheckResult>& remote,
                                std::optional<int> comparisonInt);
QWidget* changeAndVersionCheckAlertDialogContent(ProviderContainer& container, const Mod& mod,
                                                 const std::optional<QString>& changelogUrl,
                                                 const std::optional<VersionCheckerInfo>& local,
                                                 const std::optional<RemoteVersionCheckResult>& remote,
                                                 std::optional<int> comparisonInt);
