#pragma once

// The one control that starts the game: the animated game icon in the sidebar and the top
// bar, a text button on the launch card. Its tooltip sums up what a click does; it is
// disabled while the game runs.

#include "themes/theme_conversion.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

class ProviderContainer;
class QPainter;
class QPushButton;
class QVariantAnimation;
class Disable;

// The colours of the game icon for a theme.
struct StarsectorIconColors {
    QColor background;
    std::optional<QColor> border;  // none with the rainbow frame
    QColor glow;                   // at 25 % opacity
    QColor tightShadow;
    QColor letterOutline;
    QColor letterFill;
};
StarsectorIconColors starsectorIconColors(const HalyxThemeData& theme, std::optional<QColor> backgroundColor,
                                          bool rainbow);

// The game-style icon: a rounded box with a glow and the letter "S" outlined.
struct StarsectorIconStyle {
    std::optional<QColor> backgroundColor;
    double glowRadius = 2;
    std::optional<double> letterSize;  // 22 when none
    double height = 28;
    double width = 32;
    QPointF letterOffset;
    bool rainbow = false;
    double scale = 1.0;
};
// Paints the icon centred in `area`.
void paintStarsectorIcon(QPainter& painter, const QRectF& area, const StarsectorIconStyle& style,
                         const HalyxThemeData& theme);

class StarsectorIcon final : public QWidget {
    Q_OBJECT
public:
    explicit StarsectorIcon(StarsectorIconStyle style, QWidget* parent = nullptr);
    void setIconStyle(const StarsectorIconStyle& style);
    const StarsectorIconStyle& iconStyle() const { return style_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StarsectorIconStyle style_;
};

// What the tooltip shows.
struct LauncherTooltipInputs {
    bool running = false;
    QString gameVersion;
    bool useCustomGameExePath = false;
    std::optional<QString> gameExecutable;
    std::optional<QString> ramInMb;
    bool enableDirectLaunch = false;
    QString appName;
};
// The tooltip: labels named "launcherTooltipTitle", "launcherTooltipBody", "launcherTooltipTip"
// and "launcherTooltipWarning" (the last only with direct launch on); only the title while
// the game runs.
QWidget* buildLauncherTooltip(const LauncherTooltipInputs& inputs, const HalyxThemeData& theme);

struct LauncherButtonConfig {
    bool showTextButton = false;
    std::optional<double> letterSize;
    double iconHeight = 28;
    double iconWidth = 32;
    QPointF letterOffset;

    static LauncherButtonConfig sidebar() { return {false, 20, 28, 32, {0, 0}}; }
    static LauncherButtonConfig topBar() { return {false, 30, 38, 42, {0, -1}}; }
    static LauncherButtonConfig card() { return {true, std::nullopt, 28, 32, {0, 0}}; }
};

class LauncherButton final : public QWidget {
    Q_OBJECT
public:
    LauncherButton(ProviderContainer& container, LauncherButtonConfig config, QWidget* parent = nullptr);
    ~LauncherButton() override;

    bool isGameRunning() const { return running_; }
    LauncherTooltipInputs tooltipInputs() const;
    // The control inside the disabling wrapper (the icon, or the text button).
    QWidget* control() const { return control_; }
    // What shows the tooltip: the disabling wrapper around the control.
    QWidget* tooltipTarget() const;
    // A click: starts the launch (with its precheck) unless the game runs or a launch has
    // just started.
    void activate();

private:
    class IconControl;
    void refresh();

    ProviderContainer& container_;
    LauncherButtonConfig config_;
    Disable* disable_ = nullptr;
    QWidget* control_ = nullptr;
    IconControl* icon_ = nullptr;
    QPushButton* text_ = nullptr;
    bool running_ = false;
};
