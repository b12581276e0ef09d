#pragma once

// Colours and icons the bars and their buttons draw with, taken from the theme in force.

#include "halyx/halyx_tools.h"
#include "themes/backgrounds/background_effect.h"
#include "themes/theme_modifiers.h"
#include "widgets/icons/halyx_icons.h"

#include <QColor>
#include <QIcon>
#include <QString>

class GlitterBackground;
class ProviderContainer;
class QWidget;

struct ToolbarColors {
    QColor primary;
    QColor onPrimary;
    QColor onSurface;
    QColor surface;
    QColor surfaceContainer;
    QColor success;
    QColor onSuccess;
    QColor tertiary;
    QColor error;
    QColor divider;
    QColor icon;
    QColor card;
    bool rainbowAccent = false;
};

// The active theme's colours; the application palette's before the themes have loaded.
ToolbarColors toolbarColors(ProviderContainer& container);

// The colour with its alpha replaced by `opacity` (0..1).
QColor withOpacity(const QColor& color, double opacity);

// The selected colour of bar entries with the rainbow accent: FF229AC9 with 77 added to each
// channel.
inline constexpr QRgb rainbowSelectedColor = 0xFF6FE7FF;
inline constexpr QRgb rainbowSelectedBackground = 0xFF229AC9;
inline constexpr QRgb rainbowSelectedMark = 0xFFE67585;
inline constexpr QRgb warningYellow = 0xFFFDD418;

// The icon named `name` (widgets/icons/halyx_icons.h) drawn in `color` at `size` logical
// pixels; a null icon when nothing is named so.
QIcon glyphIcon(const QString& name, const QColor& color, int size);
// The page's icon in `color`.
QIcon toolIcon(HalyxTools tool, const QColor& color, int size);
// What toolIcon(tool, color, size) draws, as requests to draw ahead.
QList<HalyxIconRequest> toolIconRequests(HalyxTools tool, const QColor& color, int size);

// The theme modifiers stored in the settings.
ThemeModifiers storedThemeModifiers(ProviderContainer& container);

// Keeps the background's appearance in step with the theme modifiers and the theme, for as
// long as the background lives.
void followGlitterAppearance(ProviderContainer& container, GlitterBackground* background);

// The application name to show: the one the theme modifiers pick, else the theme's own
// override, else "Halyx".
QString appNameWithModifiers(ProviderContainer& container);
// "v" and Halyx's version.
QString appVersionText();
