#include "themes/halyx_theme.h"

#include "l10n/app_localizations.h"

#include <QStringList>

#include <algorithm>

namespace {

QString colorText(const std::optional<QColor>& color) {
    if (!color) return QStringLiteral("null");
    return QStringLiteral("Color(0x%1)").arg(color->rgba(), 8, 16, QLatin1Char('0'));
}

QString optionalText(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

QColor parseThemeColor(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    digits = digits.trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isHexDigit)) {
        throw ThemeColorFormatException(appText("themes.color.notHex"_msg).arg(text));
    }
    // Only the last six digits reach red, green and blue; anything above (an alpha byte) is ignored.
    const quint32 value = digits.right(6).toUInt(nullptr, 16);
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

std::optional<QColor> parseThemeColor(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return parseThemeColor(*text);
}

QString themeColorHex(const QColor& color) {
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

HalyxTheme HalyxTheme::fromHexCodes(const HexCodes& codes) {
    HalyxTheme theme;
    theme.id = codes.id;
    theme.displayName = codes.displayName;
    theme.isDark = codes.isDark;
    theme.primary = parseThemeColor(codes.primary);
    theme.secondary = parseThemeColor(codes.secondary);
    theme.surface = parseThemeColor(codes.surface);
    theme.surfaceContainer = parseThemeColor(codes.surfaceContainer);
    theme.error = parseThemeColor(codes.error);
    theme.onPrimary = parseThemeColor(codes.onPrimary);
    theme.onSecondary = parseThemeColor(codes.onSecondary);
    theme.onSurface = parseThemeColor(codes.onSurface);
    theme.onError = parseThemeColor(codes.onError);
    theme.fontFamily = codes.fontFamily;
    theme.rainbowAccent = codes.rainbowAccent;
    theme.iconAsset = codes.iconAsset;
    theme.iconGradient = codes.iconGradient;
    theme.appNameOverride = codes.appNameOverride;
    theme.isUserTheme = codes.isUserTheme;
    theme.successSeed = parseThemeColor(codes.successSeed);
    theme.warningSeed = parseThemeColor(codes.warningSeed);
    theme.infoSeed = parseThemeColor(codes.infoSeed);
    theme.neutralSeed = parseThemeColor(codes.neutralSeed);
    return theme;
}

QString toString(const HalyxTheme& theme) {
    const QStringList fields{
        QStringLiteral("displayName: ") + theme.displayName,
        QStringLiteral("isDark: ") + boolText(theme.isDark),
        QStringLiteral("primary: ") + colorText(theme.primary),
        QStringLiteral("secondary: ") + colorText(theme.secondary),
        QStringLiteral("surface: ") + colorText(theme.surface),
        QStringLiteral("surfaceContainer: ") + colorText(theme.surfaceContainer),
        QStringLiteral("error: ") + colorText(theme.error),
        QStringLiteral("onPrimary: ") + colorText(theme.onPrimary),
        QStringLiteral("onSecondary: ") + colorText(theme.onSecondary),
        QStringLiteral("onSurface: ") + colorText(theme.onSurface),
        QStringLiteral("onError: ") + colorText(theme.onError),
        QStringLiteral("fontFamily: ") + optionalText(theme.fontFamily),
        QStringLiteral("rainbowAccent: ") + boolText(theme.rainbowAccent),
        QStringLiteral("iconGradient: ") + optionalText(theme.iconGradient),
        QStringLiteral("successSeed: ") + colorText(theme.successSeed),
        QStringLiteral("warningSeed: ") + colorText(theme.warningSeed),
        QStringLiteral("infoSeed: ") + colorText(theme.infoSeed),
        QStringLiteral("neutralSeed: ") + colorText(theme.neutralSeed),
    };
    return QStringLiteral("HalyxTheme{id: ") + theme.id + QStringLiteral(", ") + fields.join(QStringLiteral(", ")) +
           QStringLiteral("}");
}

const HalyxTheme& starsectorHalyxTheme() {
    static const HalyxTheme theme = [] {
        HalyxTheme t;
        t.id = QString::fromLatin1(starsectorHalyxThemeId);
        t.displayName = QStringLiteral("Starsector");
        t.isDark = true;
        t.primary = QColor(0x49, 0xFC, 0xFF);
        t.secondary = QColor(0x3B, 0xCB, 0xE8);
        t.surface = QColor(0x0E, 0x16, 0x2B);
        t.surfaceContainer = QColor(0x20, 0x29, 0x41);
        return t;
    }();
    return theme;
}
