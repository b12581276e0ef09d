#pragma once

// The few CSS declarations a forum post's "span" elements carry (font size, colour, font
// family), read without a CSS engine. Colours stay readable on the theme's surface, and font
// names map to generic families or to a fixed set of web-font families.

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Post font sizes outside this range are unreadable or break the layout; they are clamped.
inline constexpr double minPostFontSize = 6;
inline constexpr double maxPostFontSize = 72;

// The theme values a post is drawn against.
struct PostTheme {
    QColor surface;
    QColor onSurface;
    // The colour of the medium body text style; none when the style has none.
    std::optional<QColor> bodyText;
    QColor primary;
};

// Property name (lower case) to value (trimmed, case kept); a later declaration wins.
QHash<QString, QString> parseInlineStyle(const QString& style);
// A size in points (relative to `base`: 10pt is `base`), pixels or ems; none for other forms.
// The result is clamped to the readable range.
std::optional<double> parseFontSize(const QString& value, double base);
// "#rgb", "#rrggbb", "#aarrggbb", "rgb()"/"rgba()" or one of the colour names.
std::optional<QColor> parseCssColor(const QString& value);

// The colour, or the body text colour when it contrasts too little with the surface.
QColor contrastSafeColor(const PostTheme& theme, const QColor& color);

struct PostFontFamily {
    QString family;
    QStringList fallbacks;
    bool operator==(const PostFontFamily&) const = default;
};
// The family for a font-family list: the first generic family or known web font; none when
// no part of the list is known.
std::optional<PostFontFamily> resolvePostFont(const QString& value);
