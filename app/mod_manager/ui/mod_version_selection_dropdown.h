#pragma once

// The version column's control of a mods-grid row: enable, disable, switch to another
// installed version or to the newest, and the place that warns about conflicting installs,
// unmet dependencies and a game-version mismatch. It keeps no state: every rebuild derives
// all it shows from the mod and the watched providers.

#include "mod_manager/mod_version_selection.h"
#include "models/mod.h"
#include "widgets/context_menu/context_menu.h"

#include <QColor>
#include <QWidget>

#include <optional>

class Disable;
class ProviderContainer;
class QPushButton;
class QToolButton;

// The colours that carry meaning, from the selection, the theme and the high-contrast setting.
struct VersionControlColors {
    QColor background;
    QColor foreground;
    // Invalid under a rainbow-accent theme: no border line.
    QColor border;
    QColor sideBackground;
    QColor sideDivider;

    bool operator==(const VersionControlColors&) const = default;
};

class ModVersionSelectionDropdown final : public QWidget {
    Q_OBJECT

public:
    ModVersionSelectionDropdown(ProviderContainer& container, Mod mod, double width, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModVersionSelectionDropdown)

    const ModVersionSelection& selection() const { return selection_; }
    const VersionControlColors& colors() const { return colors_; }
    QPushButton* mainButton() const { return main_; }
    // The upgrade button or the list button; null in the single-button form.
    QToolButton* sideButton() const { return side_; }
    // Usable: takes input at full opacity.
    bool isUsable() const;

    // What the main part (or the single button) does when pressed.
    void pressMain();
    // The list as it opens now: "Disable" when enabled, then each version.
    ContextMenu versionMenu();
    void setWidth(double width);

    // Measured and placed as a layout around the wrapper would: the wrapper fills the control.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // Rebuilds only when what the control shows changed: it listens to every settings change.
    void rebuildIfChanged();
    void pressSide();

    ProviderContainer& container_;
    Mod mod_;
    double width_;
    ModVersionSelection selection_;
    VersionControlColors colors_;
    bool rainbow_ = false;
    Disable* disable_ = nullptr;
    QWidget* bar_ = nullptr;
    QPushButton* main_ = nullptr;
    QToolButton* side_ = nullptr;
};
