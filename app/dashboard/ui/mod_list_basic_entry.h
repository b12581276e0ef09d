#pragma once

// One row of the dashboard's mod list (icon, colour bar, name, version, update icon; a click
// enables or disables the mod), and what the row offers every page that shows a mod's update
// icon: the icon's tooltip, starting an update, and the dialog with the mod's version-check
// details.

#include "mod_manager/version_checker.h"
#include "models/download_target.h"
#include "models/mod.h"
#include "models/mod_info.h"
#include "models/version_checker_info.h"

#include "dashboard/dashboard_mod_list.h"
#include "themes/palette_theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CheckboxWithLabel;
class ModUpdateIcon;
class ProviderContainer;
class QDialog;
class QLabel;

// The changelog view of a mod, with or without its version chips (`Changelogs`); tests may put
// another view in its place. Null leaves the tooltip and the dialog without a changelog box.
using ModChangelogViewFactory = std::function<QWidget*(ProviderContainer& container, const Mod& mod, bool withVersionChips)>;
ModChangelogViewFactory& modChangelogViewFactory();

class ModListBasicEntry final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 25;

    ModListBasicEntry(ProviderContainer& container, Mod mod, bool isGameRunning, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModListBasicEntry)

    const Mod& mod() const { return mod_; }
    // The variant the row stands for: the first enabled, else the highest, else the first.
    const std::optional<ModVariant>& shownVariant() const { return shown_; }
    // The icon the palette comes from: the shown variant's, else the first variant's.
    std::optional<QString> getIconPath() const;
    // What the row shows now.
    const DashboardModRowLook& look() const { return look_; }
    bool isChecked() const;
    QWidget* nameLabel() const { return name_; }
    QLabel* versionLabel() const { return version_; }
    // Null for a mod without a variant.
    ModUpdateIcon* updateIcon() const { return updateIcon_; }
    // The colour bar of the mod's metadata colour; null without one.
    QWidget* colorBar() const { return colorBar_; }
    CheckboxWithLabel* checkbox() const { return checkbox_; }

    // What a click on the row does: nothing while the game runs; enabling is refused with a
    // notice when a required mod is not installed; otherwise the mod manager enables the mod's
    // highest version, or disables the mod when it is enabled. Does not wait for the outcome.
    static void toggleMod(ProviderContainer& container, QWidget* host, const Mod& mod, bool isGameRunning);

    // A row, aligned to the bottom: with a changelog address and a changelog view, a framed
    // 400 by 400 box of the changelog over "Right-click for more."; then the framed readout,
    // 400 wide, with the click hints.
    static QWidget* buildVersionCheckTextReadoutForTooltip(ProviderContainer& container, const Mod& mod,
                                                          const std::optional<QString>& changelogUrl,
                                                          std::optional<int> comparisonInt,
                                                          const std::optional<VersionCheckerInfo>& local,
                                                          const std::optional<RemoteVersionCheckResult>& remote);

    // Hands the update to the download list; when a download started in the app, the target is
    // marked as clicked so its button looks busy until the download is listed. Without a direct
    // download the mod's page opens in the browser and nothing is marked. Whether it started.
    static bool startUpdateDownload(ProviderContainer& container, const DownloadTarget& target,
                                    const VersionCheckerInfo& remote, const ModInfo& modInfo);

    // A dialog without buttons, closed by a click outside it, with the changelog (when there is
    // one) beside the selectable readout. Returns at once with the shown dialog.
    static QDialog* showVersionCheckDialog(ProviderContainer& container, QWidget* context, const Mod& mod,
                                           const std::optional<QString>& changelogUrl,
                                           const std::optional<VersionCheckerInfo>& local,
                                           const std::optional<RemoteVersionCheckResult>& remote,
                                           std::optional<int> comparisonInt);
    static QWidget* changeAndVersionCheckAlertDialogContent(ProviderContainer& container, const Mod& mod,
                                                            const std::optional<QString>& changelogUrl,
                                                            const std::optional<VersionCheckerInfo>& local,
                                                            const std::optional<RemoteVersionCheckResult>& remote,
                                                            std::optional<int> comparisonInt);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();
    void requestPalette();

    ProviderContainer& container_;
    Mod mod_;
    bool isGameRunning_;
    std::optional<ModVariant> shown_;
    GameCompatibility compatibility_ = GameCompatibility::perfectMatch;
    std::optional<ColorPalette> palette_;
    DashboardModRowLook look_;
    CheckboxWithLabel* checkbox_ = nullptr;
    QWidget* name_ = nullptr;
    QLabel* version_ = nullptr;
    QWidget* colorBar_ = nullptr;
    ModUpdateIcon* updateIcon_ = nullptr;
};
