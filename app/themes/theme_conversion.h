#pragma once

#include "themes/color_scheme.h"
#include "themes/halyx_theme.h"
#include "themes/halyx_theme_extension.h"
#include "themes/theme_modifiers.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

// Turning a theme into what the widgets draw with: a Material 3 colour scheme derived from the
// theme's primary colour and overridden by the colours the theme names, a text theme in the
// chosen font, the settings of the shared controls, and the app's own extension values. The
// widget side applies it as a QPalette, a style sheet and the application font.
//
// Everything here is a pure function of the theme and the font choice.

enum class TextStyleRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};
inline constexpr int textStyleRoleCount = 15;

// The family after every style's own, for the Chinese characters: Debian's fonts-noto-cjk.
inline constexpr const char* chineseFontFamily = "Noto Sans CJK SC";

// One style of the text theme. No family means the platform's default font.
struct HalyxTextStyle {
    std::optional<QString> family;
    int pixelSize = 14;
    int weight = 400;  // CSS weight, 100..900
    double letterSpacing = 0;

    bool operator==(const HalyxTextStyle&) const = default;

    // The style on top of `base` (the platform's font): family when named, then
    // chineseFontFamily; size, weight, spacing.
    QFont toFont(const QFont& base) const;
};

struct HalyxTextTheme {
    std::array<HalyxTextStyle, textStyleRoleCount> styles;

    bool operator==(const HalyxTextTheme&) const = default;

    const HalyxTextStyle& style(TextStyleRole role) const { return styles.at(static_cast<std::size_t>(role)); }
    HalyxTextStyle& style(TextStyleRole role) { return styles.at(static_cast<std::size_t>(role)); }

    // The Material 3 type scale in the platform's font.
    static HalyxTextTheme material();
};

// Settings of the shared controls. An absent value leaves the control as the toolkit draws it.
struct CardThemeData {
    std::optional<QColor> color;
    std::optional<double> elevation;
    std::optional<QColor> surfaceTintColor;
    bool operator==(const CardThemeData&) const = default;
};

struct AppBarThemeData {
    std::optional<QColor> backgroundColor;
    bool operator==(const AppBarThemeData&) const = default;
};

struct OutlinedButtonThemeData {
    std::optional<QColor> borderColor;
    std::optional<QColor> iconColor;
    std::optional<QColor> foregroundColor;
    bool operator==(const OutlinedButtonThemeData&) const = default;
};

struct ElevatedButtonThemeData {
    std::optional<QColor> backgroundColor;
    bool operator==(const ElevatedButtonThemeData&) const = default;
};

struct FloatingActionButtonThemeData {
    std::optional<QColor> backgroundColor;
    std::optional<QColor> foregroundColor;
    bool operator==(const FloatingActionButtonThemeData&) const = default;
};

struct CheckboxThemeData {
    std::optional<QColor> checkColor;
    bool operator==(const CheckboxThemeData&) const = default;
};

struct SliderThemeData {
    // The 2023 design draws a gap around a tall thumb; false keeps the slim classic one.
    bool year2023 = true;
    std::optional<QSizeF> thumbSize;
    std::optional<double> tickMarkRadius;
    std::optional<double> trackHeight;
    bool operator==(const SliderThemeData&) const = default;
};

struct ProgressIndicatorThemeData {
    bool year2023 = true;
    std::optional<QColor> stopIndicatorColor;
    std::optional<double> trackGap;
    bool operator==(const ProgressIndicatorThemeData&) const = default;
};

struct ScrollbarThemeData {
    // Thumb colours while dragged and hovered; absent: the toolkit's own.
    std::optional<QColor> thumbDraggedColor;
    std::optional<QColor> thumbHoveredColor;
    bool operator==(const ScrollbarThemeData&) const = default;
};

struct TabBarThemeData {
    std::optional<QColor> labelColor;
    std::optional<QColor> unselectedLabelColor;
    bool operator==(const TabBarThemeData&) const = default;
};

// A converted theme.
//
// styleSheet() styles standard widgets, the card panel type `HalyxCard`, and the three button
// kinds by type: `HalyxOutlinedButton`, `HalyxElevatedButton` and `HalyxFabButton`
// (widgets/controls/halyx_buttons.h).
struct HalyxThemeData {
    Brightness brightness = Brightness::dark;
    HalyxColorScheme colorScheme;
    HalyxTextTheme textTheme;
    QColor windowBackgroundColor;
    QColor dialogBackgroundColor;
    QColor cardColor;
    QColor iconColor;
    CardThemeData cardTheme;
    AppBarThemeData appBarTheme;
    OutlinedButtonThemeData outlinedButtonTheme;
    ElevatedButtonThemeData elevatedButtonTheme;
    FloatingActionButtonThemeData floatingActionButtonTheme;
    CheckboxThemeData checkboxTheme;
    SliderThemeData sliderTheme;
    ProgressIndicatorThemeData progressIndicatorTheme;
    ScrollbarThemeData scrollbarTheme;
    TabBarThemeData tabBarTheme;
    HalyxThemeExtension extension;

    bool operator==(const HalyxThemeData&) const = default;

    // The widgets' palette of these colours (active, inactive and disabled groups).
    QPalette palette() const;
    // The style sheet of the controls' settings.
    QString styleSheet() const;

    // A copy whose cards are the scheme's surface lightened by 8 (for pages of many cards).
    HalyxThemeData lowContrastCardTheme() const;
};

// Each of red, green and blue lowered (darken) or raised (lighten) by percent × 255 / 100,
// rounded half away from zero and kept within 0..255; alpha stays.
QColor darken(const QColor& color, double percent);
QColor lighten(const QColor& color, double percent);

// The process-wide font choice of the user (roboto until set); the theme manager sets it from
// the settings before it converts the active theme.
AppFont currentAppFont();
void setCurrentAppFont(AppFont font);

// The text theme in the chosen font: `system` keeps the platform's font (and ignores the
// theme's font family); `roboto` uses the theme's font family when it names one, else Roboto.
HalyxTextTheme applyFont(HalyxTextTheme textTheme, AppFont font, const std::optional<QString>& themeFontFamily);

// The dark conversion for a dark theme, the light one otherwise.
HalyxThemeData convertToThemeData(const HalyxTheme& theme, AppFont font);
HalyxThemeData convertToThemeData(const HalyxTheme& theme);
