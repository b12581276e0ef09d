/*
 * Turns a HalyxTheme, a handful of colours, into a full HalyxThemeData and renders that as a
 * QPalette, a style sheet and fonts. convertToThemeData picks the dark or light path; both derive
 * a scheme from the theme's primary colour, let customizeTheme lay the theme's own colours over
 * it, and then compute the surface containers. The order matters, since the later steps read what
 * customizeTheme stored. palette() and styleSheet() read the finished data without changing it.
 * The current font choice is process-wide state, read when a conversion names no font.
 */
#include "themes/theme_conversion.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Atomic so that one thread can store the choice while another converts a theme. A new choice
// affects later conversions; theme data already built keeps its families.
std::atomic<AppFont> appFont{AppFont::roboto};

const QColor signalOrange(0xFC, 0x63, 0x00);

// Replaces the alpha instead of scaling it, so the input's own transparency is lost. The opacity
// must lie within 0 to 1: 0.38 gives 96.9, rounded to alpha 97.
QColor withOpacity(const QColor& color, double opacity) {
    QColor result = color;
    result.setAlpha(static_cast<int>(std::lround(opacity * 255)));
    return result;
}

// The percentage is of the full 0 to 255 range, not of the channel's value, so red, green and blue
// move by the same amount. 5 percent is 12.75, rounded to 13: a channel of 100 becomes 87 with
// direction -1 and 113 with direction 1. Alpha is kept.
QColor shift(const QColor& color, double percent, int direction) {
    const int amount = static_cast<int>(std::lround(percent * 255.0 / 100.0)) * direction;
    auto channel = [amount](int value) { return std::clamp(value + amount, 0, 255); };
    return QColor(channel(color.red()), channel(color.green()), channel(color.blue()), color.alpha());
}

// Alpha is written as an integer out of 255, the scale QColor uses, not as the fraction that web
// CSS expects.
QString css(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// `ink` over the opaque `ground` at `opacity`, or as much more opaque as it takes to reach
// `ratio` against the ground.
QColor inkReaching(const QColor& ground, const QColor& ink, double opacity, double ratio) {
    QColor mixed = lerpColor(ground, ink, opacity);
    // The cap at 1.0 ends the loop even when the pure ink cannot reach the ratio; the ink itself
    // is then the result. A first mix that already has enough contrast is returned unchanged.
    while (opacity < 1.0 && contrastRatio(mixed, ground) < ratio) {
        opacity = std::min(1.0, opacity + 0.02);
        mixed = lerpColor(ground, ink, opacity);
    }
    return mixed;
}

// Rounds to whole pixels, so half of an odd size goes up: 2.5 becomes 3px.
QString px(double value) { return QString::number(static_cast<int>(std::lround(value))) + QStringLiteral("px"); }

// The family each named font choice stands for.
std::optional<QString> namedFamily(AppFont font, const std::optional<QString>& themeFontFamily) {
    switch (font) {
        // None means that no family is forced, so toFont keeps those of its base font.
        case AppFont::system: return std::nullopt;
        // Here the theme's own font may step in; the other named choices ignore it.
        case AppFont::roboto: return themeFontFamily.value_or(QStringLiteral("Roboto"));
        case AppFont::inter: return QStringLiteral("Inter");
        case AppFont::openSans: return QStringLiteral("Open Sans");
        case AppFont::comicSans: return QStringLiteral("Comic Relief");
    }
    // Reached only for a value outside the enumerators, which is treated like the system font.
    return std::nullopt;
}

// What both brightnesses share, on the seed-derived scheme.
HalyxThemeData customizeTheme(const HalyxTheme& theme, const HalyxColorScheme& seed, AppFont font) {
    // Every source of themes provides surfaceContainer; should one not, the seed's keeps the
    // conversion whole instead of failing the whole theme list.
    const QColor surfaceContainer = theme.surfaceContainer.value_or(seed.surfaceContainer);

    HalyxThemeData data;
    data.brightness = seed.brightness;
    data.textTheme = applyFont(HalyxTextTheme::material(), font, theme.fontFamily);
    data.textTheme.style(TextStyleRole::bodyMedium).pixelSize = 16;

    // Starting from the seed's scheme leaves a usable colour in each slot the theme does not name.
    HalyxColorScheme scheme = seed;
    scheme.primary = theme.primary;
    scheme.secondary = theme.secondary.value_or(seed.secondary);
    scheme.onSurface = theme.onSurface.value_or(seed.onSurface);
    scheme.onPrimary = theme.onPrimary.value_or(seed.onPrimary);
    scheme.onSecondary = theme.onSecondary.value_or(seed.onSecondary);
    scheme.surface = theme.surface.value_or(seed.surface);
    // With both colours known, the variant is the midpoint between text and surface, a dimmer
    // text. With the text colour alone there is nothing to mix it with, so it is used as it is;
    // with neither, the seed's variant stays.
    if (theme.onSurface && theme.surface) {
        scheme.onSurfaceVariant = lerpColor(*theme.onSurface, *theme.surface, 0.5);
    } else if (theme.onSurface) {
        scheme.onSurfaceVariant = *theme.onSurface;
    }
    scheme.error = signalOrange;
    // 5 percent takes 13 off each channel, so (252, 99, 0) becomes (239, 86, 0), with blue held at
    // zero. Both error colours are the same for all themes.
    scheme.errorContainer = darken(signalOrange, 5);
    if (theme.onSurface) scheme.onErrorContainer = *theme.onSurface;
    data.colorScheme = scheme;

    // Besides being the window's colour, this carries the unshifted surface container to darkTheme
    // and lightTheme, which derive the container steps from it.
    data.windowBackgroundColor = surfaceContainer;
    data.dialogBackgroundColor = surfaceContainer;
    data.cardColor = surfaceContainer;
    data.cardTheme = CardThemeData{surfaceContainer, 4.0, QColor(Qt::transparent)};
    data.appBarTheme = AppBarThemeData{surfaceContainer};
    // Seven tenths of the way from the primary colour to the background, so the border is a muted
    // tint. lightTheme replaces this whole value.
    data.outlinedButtonTheme = OutlinedButtonThemeData{lerpColor(theme.primary, surfaceContainer, 0.7),
                                                       withOpacity(seed.onSurface, 0.8), seed.onSurface};
    data.elevatedButtonTheme = ElevatedButtonThemeData{seed.surfaceContainer};
    data.floatingActionButtonTheme = FloatingActionButtonThemeData{theme.primary, seed.surface};
    // styleSheet() tests for a fully transparent check colour to draw a filled box with no mark.
    data.checkboxTheme = CheckboxThemeData{QColor(Qt::transparent)};
    data.sliderTheme = SliderThemeData{false, QSizeF(4, 20), 0.0, 4.0};
    data.progressIndicatorTheme = ProgressIndicatorThemeData{false, QColor(Qt::transparent), 0.0};
    // Without the accent the scroll bar settings stay at their defaults; styleSheet() writes
    // scroll bar rules only if a hover or drag colour is set.
    if (theme.rainbowAccent) {
        data.scrollbarTheme = ScrollbarThemeData{theme.primary, withOpacity(theme.primary, 0.7)};
    }
    return data;
}

void applySurfaceContainers(HalyxColorScheme& scheme, const HalyxTheme& theme, const QColor& surfaceContainer) {
    // The steps run from darkest to lightest in both brightnesses. For a container channel of 100,
    // 15 percent down gives 62, 5 down gives 87, 5 up gives 113 and 10 up gives 126.
    scheme.surfaceContainerLowest = darken(surfaceContainer, 15);
    scheme.surfaceContainerLow = darken(surfaceContainer, 5);
    // The scheme's own container is one step lighter than the window's background, so the two must
    // not be used interchangeably. Passing this value in again would lighten it twice.
    scheme.surfaceContainer = lighten(surfaceContainer, 5);
    scheme.surfaceContainerHigh = lighten(surfaceContainer, 10);
    // A theme without a surface keeps the seed's highest container, which is not tied to the steps
    // above.
    if (theme.surface) scheme.surfaceContainerHighest = *theme.surface;
}

HalyxThemeData darkTheme(const HalyxTheme& theme, AppFont font) {
    const HalyxColorScheme seed = HalyxColorScheme::fromSeed(theme.primary, Brightness::dark);
    HalyxThemeData data = customizeTheme(theme, seed, font);
    // Must follow customizeTheme, which sets the window background read here and would otherwise
    // overwrite the scheme.
    applySurfaceContainers(data.colorScheme, theme, data.windowBackgroundColor);
    data.iconColor = data.colorScheme.onSurfaceVariant;
    data.extension = HalyxThemeExtension::build(theme, Brightness::dark);
    return data;
}

HalyxThemeData lightTheme(const HalyxTheme& theme, AppFont font) {
    const HalyxColorScheme seed = HalyxColorScheme::fromSeed(theme.primary, Brightness::light);
    HalyxThemeData data = customizeTheme(theme, seed, font);
    data.colorScheme.primary = theme.primary;
    if (theme.secondary) data.colorScheme.secondary = *theme.secondary;
    applySurfaceContainers(data.colorScheme, theme, data.windowBackgroundColor);
    data.textTheme.style(TextStyleRole::bodyMedium).pixelSize = 16;
    // Light icons are the text colour at 70 percent, while dark ones take the opaque
    // onSurfaceVariant.
    data.iconColor = withOpacity(data.colorScheme.onSurface, 0.7);
    data.tabBarTheme = TabBarThemeData{data.colorScheme.onSurface, data.colorScheme.onSurfaceVariant};
    // Light themes replace the outlined buttons' settings with a lighter border only.
    data.outlinedButtonTheme = OutlinedButtonThemeData{lerpColor(theme.primary, data.windowBackgroundColor, 0.2),
                                                       std::nullopt, std::nullopt};
    data.extension = HalyxThemeExtension::build(theme, Brightness::light);
    return data;
}

}  // namespace

QFont HalyxTextStyle::toFont(const QFont& base) const {
    QFont font = base;
    // Chinese text takes its glyphs from the Simplified Chinese face: left to the system's
    // choice, they come in Japanese forms unless the system's locale is Chinese.
    QStringList families = family ? QStringList{*family} : base.families();
    // A base font may carry a single family and an empty list; without this step the Chinese face
    // would become the first choice for all text.
    if (families.isEmpty()) families.append(base.family());
    // Removing before appending puts the face in the list exactly once and at the end, so that it
    // serves as a fallback for glyphs the earlier families lack.
    families.removeAll(QLatin1String(chineseFontFamily));
    families.append(QLatin1String(chineseFontFamily));
    font.setFamilies(families);
    // A pixel size replaces the base font's point size. Qt rejects sizes of zero or less, so a
    // style must have a positive one.
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

HalyxTextTheme HalyxTextTheme::material() {
    HalyxTextTheme theme;
    // Assigns the whole style with no family; applyFont fills that in later.
    auto set = [&theme](TextStyleRole role, int size, int weight, double spacing) {
        theme.style(role) = HalyxTextStyle{std::nullopt, size, weight, spacing};
    };
    set(TextStyleRole::displayLarge, 57, 400, -0.25);
    set(TextStyleRole::displayMedium, 45, 400, 0);
    set(TextStyleRole::displaySmall, 36, 400, 0);
    set(TextStyleRole::headlineLarge, 32, 400, 0);
    set(TextStyleRole::headlineMedium, 28, 400, 0);
    set(TextStyleRole::headlineSmall, 24, 400, 0);
    set(TextStyleRole::titleLarge, 22, 400, 0);
    set(TextStyleRole::titleMedium, 16, 500, 0.15);
    set(TextStyleRole::titleSmall, 14, 500, 0.1);
    set(TextStyleRole::bodyLarge, 16, 400, 0.5);
    set(TextStyleRole::bodyMedium, 14, 400, 0.25);
    set(TextStyleRole::bodySmall, 12, 400, 0.4);
    set(TextStyleRole::labelLarge, 14, 500, 0.1);
    set(TextStyleRole::labelMedium, 12, 500, 0.5);
    set(TextStyleRole::labelSmall, 11, 500, 0.5);
    return theme;
}

// lighten undoes darken only where no channel was clamped: 10 darkened by 5 percent is 0, and
// lightening that gives 13.
QColor darken(const QColor& color, double percent) { return shift(color, percent, -1); }
QColor lighten(const QColor& color, double percent) { return shift(color, percent, 1); }

AppFont currentAppFont() { return appFont.load(); }
void setCurrentAppFont(AppFont font) { appFont.store(font); }

// Works on its own copy, so the caller's text theme is untouched. Without a family the styles are
// returned as they came; otherwise all of them get the same one, while sizes, weights and spacing
// stay.
HalyxTextTheme applyFont(HalyxTextTheme textTheme, AppFont font, const std::optional<QString>& themeFontFamily) {
    const std::optional<QString> family = namedFamily(font, themeFontFamily);
    if (!family) return textTheme;
    for (HalyxTextStyle& style : textTheme.styles) style.family = family;
    return textTheme;
}

HalyxThemeData convertToThemeData(const HalyxTheme& theme, AppFont font) {
    return theme.isDark ? darkTheme(theme, font) : lightTheme(theme, font);
}

// The font choice is read once here, so a change during the conversion cannot mix two fonts in one
// theme.
HalyxThemeData convertToThemeData(const HalyxTheme& theme) { return convertToThemeData(theme, currentAppFont()); }

HalyxThemeData HalyxThemeData::lowContrastCardTheme() const {
    HalyxThemeData copy = *this;
    // Raises the card 20 levels above the surface, since 8 percent of 255 is 20.4. cardColor keeps
    // its old value, but styleSheet() prefers this one for HalyxCard.
    copy.cardTheme.color = lighten(colorScheme.surface, 8);
    return copy;
}

QPalette HalyxThemeData::palette() const {
    const HalyxColorScheme& s = colorScheme;
    QPalette palette;
    // All three groups first get the same colours, so an inactive window looks like the active
    // one. The disabled overrides below must come after this loop, or it would undo them.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, windowBackgroundColor);
        palette.setColor(group, QPalette::WindowText, s.onSurface);
        palette.setColor(group, QPalette::Base, s.surface);
        palette.setColor(group, QPalette::AlternateBase, s.surfaceContainerLow);
        palette.setColor(group, QPalette::Text, s.onSurface);
        palette.setColor(group, QPalette::Button, elevatedButtonTheme.backgroundColor.value_or(s.surfaceContainerHigh));
        palette.setColor(group, QPalette::ButtonText, s.onSurface);
        palette.setColor(group, QPalette::BrightText, s.error);
        palette.setColor(group, QPalette::Highlight, s.primary);
        palette.setColor(group, QPalette::HighlightedText, s.onPrimary);
        palette.setColor(group, QPalette::Link, s.primary);
        palette.setColor(group, QPalette::LinkVisited, s.secondary);
        palette.setColor(group, QPalette::ToolTipBase, s.surfaceContainerHighest);
        palette.setColor(group, QPalette::ToolTipText, s.onSurface);
        palette.setColor(group, QPalette::PlaceholderText, s.onSurfaceVariant);
        palette.setColor(group, QPalette::Light, s.surfaceContainerHighest);
        palette.setColor(group, QPalette::Midlight, s.surfaceContainerHigh);
        palette.setColor(group, QPalette::Mid, s.outlineVariant);
        palette.setColor(group, QPalette::Dark, s.surfaceContainerLowest);
        palette.setColor(group, QPalette::Shadow, s.shadow);
    }
    // Material draws disabled content at 38% and disabled containers at 12% of on-surface.
    const QColor disabledContent = withOpacity(s.onSurface, 0.38);
    // Alpha 31 of 255, from 30.6; it is used for the disabled selection, while the button gets an
    // opaque mix instead.
    const QColor disabledContainer = withOpacity(s.onSurface, 0.12);
    // ButtonText gets the translucent colour here and is replaced further down by an opaque one
    // measured against the button's box.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::HighlightedText, QPalette::PlaceholderText}) {
        palette.setColor(QPalette::Disabled, role, disabledContent);
    }
    // A button's container is opaque: the style shades it into a gradient, and a translucent
    // colour came out as a near-white box behind the 38 % label.
    const QColor disabledButton =
        lerpColor(elevatedButtonTheme.backgroundColor.value_or(s.surfaceContainerHigh), s.onSurface, 0.12);
    palette.setColor(QPalette::Disabled, QPalette::Button, disabledButton);
    // Dimmed, yet readable on its box: the 38 % label came out below 2.5:1. The style draws the
    // box lighter than the palette's colour (by up to a fifth for a dark one), so the label is
    // measured against the box as drawn.
    const QColor drawnBox = disabledButton.lighter(100 + std::max(1, (180 - qGray(disabledButton.rgb())) / 6));
    // Starts at the usual 38 percent and gains opacity until the contrast is 3.5:1. The box colour
    // must be final before this, because the label is mixed from it.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, inkReaching(drawnBox, s.onSurface, 0.38, 3.5));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, disabledContainer);
    return palette;
}

// Collects rules as strings, one per line. Where a component's setting is optional, it either
// falls back to a scheme colour or has its rule left out, which leaves that part to the style and
// the palette.
QString HalyxThemeData::styleSheet() const {
    const HalyxColorScheme& s = colorScheme;
    QStringList rules;
    if (appBarTheme.backgroundColor) {
        rules << QStringLiteral("QToolBar, QMenuBar { background-color: %1; }").arg(css(*appBarTheme.backgroundColor));
    }
    rules << QStringLiteral("QDialog { background-color: %1; }").arg(css(dialogBackgroundColor));
    // By type: a rule every widget matches (a property test) costs each widget's styling a
    // property look-up, and a list row is built of dozens of widgets.
    rules << QStringLiteral("HalyxCard { background-color: %1; border-radius: 12px; }")
                 .arg(css(cardTheme.color.value_or(cardColor)));

    {
        QStringList outlined{QStringLiteral("background-color: transparent;"), QStringLiteral("border-radius: 4px;"),
                             QStringLiteral("padding: 6px 16px;")};
        outlined << QStringLiteral("border: 1px solid %1;").arg(css(outlinedButtonTheme.borderColor.value_or(s.outline)));
        if (outlinedButtonTheme.foregroundColor) {
            outlined << QStringLiteral("color: %1;").arg(css(*outlinedButtonTheme.foregroundColor));
        }
        rules << QStringLiteral("HalyxOutlinedButton { %1 }").arg(outlined.join(QLatin1Char(' ')));
        // Disabled: Material's 38 % content on no container, readable on every surface.
        rules << QStringLiteral("HalyxOutlinedButton:disabled { color: %1; border-color: %2; }")
                     .arg(css(withOpacity(s.onSurface, 0.38)), css(withOpacity(s.onSurface, 0.12)));
    }
    rules << QStringLiteral(
                 "HalyxElevatedButton { background-color: %1; color: %2; border: none; "
                 "border-radius: 4px; padding: 6px 16px; }")
                 .arg(css(elevatedButtonTheme.backgroundColor.value_or(s.surfaceContainerLow)), css(s.primary));
    rules << QStringLiteral(
                 "HalyxFabButton { background-color: %1; "
                 "color: %2; border: none; border-radius: 16px; padding: 12px; }")
                 .arg(css(floatingActionButtonTheme.backgroundColor.value_or(s.primaryContainer)),
                      css(floatingActionButtonTheme.foregroundColor.value_or(s.onPrimaryContainer)));

    if (checkboxTheme.checkColor && checkboxTheme.checkColor->alpha() == 0) {
        // A filled box without a check mark.
        rules << QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; "
                                "border-radius: 2px; background-color: transparent; }")
                     .arg(css(s.onSurfaceVariant));
        // Partly checked boxes share the checked look, so the two states cannot be told apart by
        // the indicator.
        rules << QStringLiteral("QCheckBox::indicator:checked, QCheckBox::indicator:indeterminate { "
                                "background-color: %1; border-color: %1; image: none; }")
                     .arg(css(s.primary));
    }

    // Both sizes are needed, since the handle's margin is computed from their difference; with one
    // missing, the slider keeps the style's own look.
    if (sliderTheme.trackHeight && sliderTheme.thumbSize) {
        const double track = *sliderTheme.trackHeight;
        const QSizeF thumb = *sliderTheme.thumbSize;
        // How far the thumb sticks out on each side of the track: a thumb 20 high on a track of 4
        // gives 8. The rules negate it, because Qt otherwise keeps the handle inside the groove.
        const double margin = (thumb.height() - track) / 2;
        rules << QStringLiteral("QSlider::groove:horizontal { height: %1; background-color: %2; border-radius: %3; }")
                     .arg(px(track), css(s.secondaryContainer), px(track / 2));
        rules << QStringLiteral("QSlider::sub-page:horizontal { background-color: %1; border-radius: %2; }")
                     .arg(css(s.primary), px(track / 2));
        rules << QStringLiteral("QSlider::handle:horizontal { width: %1; height: %2; margin: -%3 0; "
                                "background-color: %4; border-radius: %5; }")
                     .arg(px(thumb.width()), px(thumb.height()), px(margin), css(s.primary), px(thumb.width() / 2));
        rules << QStringLiteral("QSlider::groove:vertical { width: %1; background-color: %2; border-radius: %3; }")
                     .arg(px(track), css(s.secondaryContainer), px(track / 2));
        // On a vertical slider Qt's add-page lies below the handle, where the minimum sits by
        // default, so it takes the filled colour that sub-page has on the horizontal one.
        rules << QStringLiteral("QSlider::add-page:vertical { background-color: %1; border-radius: %2; }")
                     .arg(css(s.primary), px(track / 2));
        // The thumb is turned by a quarter: its height becomes the width and the negative margin
        // moves to the left and right. The radius still comes from the thumb's short side.
        rules << QStringLiteral("QSlider::handle:vertical { width: %1; height: %2; margin: 0 -%3; "
                                "background-color: %4; border-radius: %5; }")
                     .arg(px(thumb.height()), px(thumb.width()), px(margin), css(s.primary), px(thumb.width() / 2));
    }

    if (!progressIndicatorTheme.year2023) {
        rules << QStringLiteral("QProgressBar { border: none; border-radius: 2px; background-color: %1; "
                                "color: %2; text-align: center; }")
                     .arg(css(s.secondaryContainer), css(s.onSurface));
        rules << QStringLiteral("QProgressBar::chunk { background-color: %1; border-radius: 2px; margin: 0px; }")
                     .arg(css(s.primary));
    }

    // One of the two colours is enough to restyle the whole scroll bar; the missing one falls back
    // to the idle colour, so that state shows no change.
    if (scrollbarTheme.thumbDraggedColor || scrollbarTheme.thumbHoveredColor) {
        const QColor idle = withOpacity(s.onSurface, 0.3);
        rules << QStringLiteral("QScrollBar:vertical { width: 10px; background: transparent; margin: 0; }");
        rules << QStringLiteral("QScrollBar:horizontal { height: 10px; background: transparent; margin: 0; }");
        rules << QStringLiteral("QScrollBar::handle { background-color: %1; border-radius: 4px; min-height: 24px; "
                                "min-width: 24px; margin: 1px; }")
                     .arg(css(idle));
        rules << QStringLiteral("QScrollBar::handle:hover { background-color: %1; }")
                     .arg(css(scrollbarTheme.thumbHoveredColor.value_or(idle)));
        // Follows the hover rule on purpose: a pressed handle is usually hovered as well, and
        // between equally specific rules the later one wins.
        rules << QStringLiteral("QScrollBar::handle:pressed { background-color: %1; }")
                     .arg(css(scrollbarTheme.thumbDraggedColor.value_or(idle)));
        // Zero size removes the arrow buttons at both ends.
        rules << QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }");
        rules << QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
    }

    if (tabBarTheme.labelColor) {
        rules << QStringLiteral("QTabBar::tab:selected { color: %1; }").arg(css(*tabBarTheme.labelColor));
    }
    if (tabBarTheme.unselectedLabelColor) {
        rules << QStringLiteral("QTabBar::tab:!selected { color: %1; }").arg(css(*tabBarTheme.unselectedLabelColor));
    }
    return rules.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
