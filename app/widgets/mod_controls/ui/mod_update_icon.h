#pragma once

// The update icon of a mod: its version-check state, a click that starts the update (or opens
// the details), and a spinner while the update downloads.

#include "mod_manager/version_checker.h"
#include "models/download_target.h"
#include "models/mod.h"
#include "models/mod_info.h"
#include "utils/tooltip_placement.h"
#include "widgets/mod_controls/mod_download_status.h"

#include <QMargins>
#include <QWidget>

#include <optional>

class ModDownloadSpinner;
class ModDownloadStatusBuilder;
class ProviderContainer;
class VersionCheckIcon;

struct ModUpdateIconOptions {
    std::optional<VersionCheckComparison> comparison;
    std::optional<QString> changelogUrl;
    // Whether the tooltip shows the mod's changelog above the readout.
    bool showChangelogInTooltip = true;
    // Off: clicks do nothing (the game runs, say); the tooltip stays.
    bool enabled = true;
    double spinnerSize = 24;
    QMargins spinnerInset;
    TooltipPosition tooltipPosition = TooltipPosition::bottomRight;
};

class ModUpdateIcon final : public QWidget {
    Q_OBJECT

public:
    // `modInfo` is the mod information of the variant to update.
    ModUpdateIcon(ProviderContainer& container, Mod mod, ModInfo modInfo, ModUpdateIconOptions options,
                  QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModUpdateIcon)

    // The mod's id, the remote file's direct download address and the mod's name.
    static DownloadTarget targetFor(const Mod& mod, const std::optional<VersionCheckComparison>& comparison);

    const DownloadTarget& target() const { return target_; }
    const ModDownloadStatus& status() const { return status_; }
    // Null while an update downloads.
    VersionCheckIcon* versionCheckIcon() const { return icon_; }
    // Null while idle.
    ModDownloadSpinner* spinner() const { return spinner_; }

    // What a click and a right-click do while idle and enabled.
    void click();
    void rightClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showStatus(const ModDownloadStatus& status);
    void openDetails();

    ProviderContainer& container_;
    Mod mod_;
    ModInfo modInfo_;
    ModUpdateIconOptions options_;
    DownloadTarget target_;
    ModDownloadStatus status_;
    VersionCheckIcon* icon_ = nullptr;
    ModDownloadSpinner* spinner_ = nullptr;
};
