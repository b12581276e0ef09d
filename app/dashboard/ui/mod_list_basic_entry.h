#pragma once

// One row of the dashboard's mod list (icon, colour bar, name, version, update icon; a click
// enables or disables the mod). What the row shares with every page that shows a mod's update
// icon: widgets/mod_controls/ui/mod_version_check_actions.h.

#include "models/mod.h"

#include "dashboard/dashboard_mod_list.h"
#include "themes/palette_theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class CheckboxWithLabel;
class ModUpdateIcon;
class ProviderContainer;
class QLabel;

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
