#pragma once

#include "utils/logging.h"

#include <QColor>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// Light or dark: which way a theme, and everything converted from it, leans.
enum class Brightness { light, dark };

// A colour text that is not a hexadecimal number.
class ThemeColorFormatException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// A member of a theme entry that cannot become its field.
class ThemeMemberException : public HalyxException {
public:
    enum class Problem { missing, notText, notColorText, notBoolean };

    ThemeMemberException(QString member, Problem problem);

    // The member's key.
    const QString& member() const { return member_; }
    Problem problem() const { return problem_; }

private:
    QString member_;
    Problem problem_;
};

// A colour member of a theme entry whose text is not hexadecimal; the message is that of
// parseThemeColor.
class ThemeMemberColorException : public ThemeColorFormatException {
public:
    ThemeMemberColorException(QString member, QString text, const QString& message);

    const QString& member() const { return member_; }
    const QString& text() const { return text_; }

private:
    QString member_;
    QString text_;
};

// One colour theme: the named colours, font and app-wide flags every page is drawn with.
// Colours are opaque sRGB; an absent optional colour is worked out by the conversion.
struct HalyxTheme {
    QString id;
    QString displayName;
    bool isDark = true;
    QColor primary;
    std::optional<QColor> secondary;
    std::optional<QColor> surface;
    // Optional in the record; the conversion needs it (every source of themes provides it).
    std::optional<QColor> surfaceContainer;
    std::optional<QColor> error;
    std::optional<QColor> onPrimary;
    std::optional<QColor> onSecondary;
    std::optional<QColor> onSurface;
    std::optional<QColor> onError;
    std::optional<QString> fontFamily;
    bool rainbowAccent = false;
    std::optional<QString> iconAsset;
    std::optional<QString> iconGradient;
    std::optional<QString> appNameOverride;
    bool isUserTheme = false;
    std::optional<QColor> successSeed;
    std::optional<QColor> warningSeed;
    std::optional<QColor> infoSeed;
    std::optional<QColor> neutralSeed;

    bool operator==(const HalyxTheme&) const = default;

    Brightness brightness() const { return isDark ? Brightness::dark : Brightness::light; }

    // Builds a theme from texts: `codes` is a theme entry, a JSON object with a member per field
    // named as the field. A colour is a hexadecimal text read by parseThemeColor; every other
    // member is taken as it is. An absent or null member gives an absent colour or the field's
    // default (isUserTheme false). Every member's kind is checked before any colour is read:
    // a member of the wrong kind, or no "primary", throws ThemeMemberException; then a colour
    // text that is not hexadecimal throws ThemeMemberColorException. Other members are ignored.
    static HalyxTheme fromHexCodes(const nlohmann::ordered_json& codes);
};

// "HalyxTheme{id: …, displayName: …, …}" with every field, for logs.
QString toString(const HalyxTheme& theme);

// Reads "#1080D6", "1080d6", " #1080D6 " or "FF1080D6" as the same opaque colour: every "#"
// is dropped, surrounding blanks are ignored, and only the low 24 bits count. Throws
// ThemeColorFormatException when the rest is not a hexadecimal number.
QColor parseThemeColor(const QString& text);
std::optional<QColor> parseThemeColor(const std::optional<QString>& text);

// "#1080D6": the colour as "#" and six upper-case hexadecimal digits, without alpha.
QString themeColorHex(const QColor& color);

// The theme built into the code, used when no other theme is available.
inline constexpr const char* starsectorHalyxThemeId = "StarsectorHalyxTheme";
const HalyxTheme& starsectorHalyxTheme();

// The one shadow of raised panels.
struct HalyxBoxShadow {
    QColor color;
    double spreadRadius;
    double blurRadius;
    double offsetX;
    double offsetY;
};

struct HalyxThemeConstants {
    static HalyxBoxShadow boxShadow() { return {QColor(0, 0, 0, 128), 4, 7, 0, 3}; }
};
