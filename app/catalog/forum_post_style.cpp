/*
 * Turns the CSS text of inline styles into typed values: a font size, a colour, a font family.
 * parseInlineStyle only splits a style into raw strings by property name; the size, colour and
 * font readers each take one such value and return nothing when they don't recognise it, so a bad
 * declaration can be ignored by itself. contrastSafeColor works on a finished colour and swaps it
 * when it would be hard to read on the theme's surface. The functions keep no state between calls
 * except constant lookup tables built on first use.
 */
#include "catalog/forum_post_style.h"

#include "utils/color_utils.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <utility>

// Only the first colon separates name from value, so later colons stay in the value. Names are
// lowercased for lookup while values keep their case, and a repeated property keeps its last
// value.
QHash<QString, QString> parseInlineStyle(const QString& style) {
    QHash<QString, QString> declarations;
    for (const QString& piece : style.split(QLatin1Char(';'))) {
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        // A piece without a colon, such as the empty one after a trailing semicolon, is no
        // declaration.
        if (colon < 0) continue;
        const QString name = piece.left(colon).trimmed().toLower();
        if (name.isEmpty()) continue;
        declarations.insert(name, piece.mid(colon + 1).trimmed());
    }
    return declarations;
}

// A unit is required, so a bare number or a keyword gives nothing, and so does a negative size.
std::optional<double> parseFontSize(const QString& value, double base) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9.]+)\\s*(pt|px|em)$"));
    const QRegularExpressionMatch match = pattern.match(value.trimmed().toLower());
    if (!match.hasMatch()) return std::nullopt;
    // The pattern also lets through text such as "1.2.3", which fails here.
    bool ok = false;
    const double number = match.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    const QString unit = match.captured(2);
    double size = number;
    // Ten points equal the base size: with a base of 14, 12pt gives 14 * 12 / 10 = 16.8 before
    // clamping. Pixels are taken as they are.
    if (unit == QLatin1String("pt")) size = base * number / 10;
    else if (unit == QLatin1String("em"))
        size = base * number;
    return std::clamp(size, minPostFontSize, maxPostFontSize);
}

namespace {

// Names must be lower case because the lookup text is. The values carry no alpha; parseCssColor
// adds it. The array size must follow the number of rows, or the spare entries hold null names.
constexpr std::array<std::pair<const char*, QRgb>, 22> colourNames{{
    {"black", 0x000000},  {"white", 0xFFFFFF},  {"red", 0xFF0000},     {"green", 0x008000},   {"blue", 0x0000FF},
    {"yellow", 0xFFFF00}, {"orange", 0xFFA500}, {"purple", 0x800080},  {"gray", 0x808080},    {"grey", 0x808080},
    {"silver", 0xC0C0C0}, {"maroon", 0x800000}, {"lime", 0x00FF00},    {"aqua", 0x00FFFF},    {"cyan", 0x00FFFF},
    {"teal", 0x008080},   {"navy", 0x000080},   {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF}, {"olive", 0x808000},
    {"pink", 0xFFC0CB},   {"brown", 0xA52A2A},
}};

// Accepts lower case only; parseCssColor lowercases its text first.
bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

std::optional<int> hexDigits(const QString& text, qsizetype from, qsizetype count) {
    bool ok = false;
    const int value = text.mid(from, count).toInt(&ok, 16);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

// Tries hex, then rgb()/rgba(), then the names. Text starting with # never falls through to the
// later forms.
std::optional<QColor> parseCssColor(const QString& value) {
    const QString text = value.trimmed().toLower();
    if (text.startsWith(QLatin1Char('#'))) {
        // Checking every digit first is what allows the hexDigits results below to be dereferenced
        // unchecked; toInt alone would also accept a sign.
        const QString digits = text.mid(1);
        for (const QChar c : digits)
            if (!isHexDigit(c)) return std::nullopt;
        if (digits.size() == 3) {
            int channels[3];
            // Multiplying by 17 doubles the digit: f becomes 15 * 17 = 255 and 8 becomes 136, or
            // 0x88.
            for (int i = 0; i < 3; ++i) channels[i] = *hexDigits(digits, i, 1) * 17;
            return QColor(channels[0], channels[1], channels[2]);
        }
        if (digits.size() == 6) return QColor(QRgb(0xFF000000u | uint(*hexDigits(digits, 0, 6))));
        // Read in pairs, since eight digits together can exceed an int. For example, #80ff0000 is
        // red with alpha 128.
        if (digits.size() == 8) {
            // Alpha comes first, as the forum writes it.
            return QColor(*hexDigits(digits, 2, 2), *hexDigits(digits, 4, 2), *hexDigits(digits, 6, 2),
                          *hexDigits(digits, 0, 2));
        }
        return std::nullopt;
    }
    static const QRegularExpression rgb(
        QStringLiteral("^rgba?\\(\\s*([0-9]+)\\s*,\\s*([0-9]+)\\s*,\\s*([0-9]+)(?:\\s*,\\s*([0-9.]+))?\\s*\\)$"));
    if (const QRegularExpressionMatch match = rgb.match(text); match.hasMatch()) {
        int channels[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const qlonglong channel = match.captured(i + 1).toLongLong(&ok);
            // Only a number too long for 64 bits fails here, and it rejects the whole colour.
            if (!ok) return std::nullopt;
            // Out-of-range components are clamped as browsers do, so 300 stays a full red.
            channels[i] = int(std::clamp<qlonglong>(channel, 0, 255));
        }
        // A missing or unreadable alpha leaves the colour opaque.
        double alpha = 1;
        if (match.hasCaptured(4)) {
            bool ok = false;
            const double read = match.captured(4).toDouble(&ok);
            if (ok && std::isfinite(read)) alpha = read;
        }
        // An alpha of 0.5 gives 127.5, rounded to 128; anything above 1 is clamped to 255.
        const int alphaByte = int(std::clamp<double>(std::round(alpha * 255), 0, 255));
        return QColor(channels[0], channels[1], channels[2], alphaByte);
    }
    for (const auto& [name, rgbValue] : colourNames)
        if (text == QLatin1String(name)) return QColor(QRgb(0xFF000000u | rgbValue));
    return std::nullopt;
}

// Keeps the colour when its contrast with the surface is at least 2.5 or can't be computed.
// Otherwise the theme's body text colour replaces it, or onSurface if the theme sets none; the
// replacement isn't checked again.
QColor contrastSafeColor(const PostTheme& theme, const QColor& color) {
    const double ratio = contrastRatio(color, theme.surface);
    if (std::isnan(ratio) || ratio >= 2.5) return color;
    return theme.bodyText.value_or(theme.onSurface);
}

namespace {

// One row of the font table. `names` refers to its array without owning it, so a row must not
// outlive the static list it is written in.
struct WebFont {
    const char* family;
    std::initializer_list<const char*> names;
    const char* generic;
};

// Post font names to the web-font families that stand in for them.
const std::initializer_list<WebFont>& webFonts() {
    static const std::initializer_list<WebFont> fonts{
        {"Roboto", {"arial", "helvetica", "helvetica neue", "roboto"}, "sans-serif"},
        {"Open Sans", {"verdana", "tahoma", "trebuchet ms", "open sans"}, "sans-serif"},
        {"Lato", {"calibri", "segoe ui", "lato"}, "sans-serif"},
        {"Montserrat", {"montserrat"}, "sans-serif"},
        {"Nunito", {"nunito"}, "sans-serif"},
        {"Poppins", {"poppins"}, "sans-serif"},
        {"Inter", {"inter"}, "sans-serif"},
        {"Oswald", {"oswald", "impact"}, "sans-serif"},
        {"Raleway", {"raleway"}, "sans-serif"},
        {"Ubuntu", {"ubuntu"}, "sans-serif"},
        {"Noto Sans", {"noto sans"}, "sans-serif"},
        {"Source Code Pro", {"source sans pro", "consolas", "monaco", "source code pro"}, "monospace"},
        {"Playfair Display", {"times new roman", "times", "playfair display"}, "serif"},
        {"Merriweather", {"georgia", "cambria", "merriweather"}, "serif"},
        {"EB Garamond", {"garamond", "eb garamond"}, "serif"},
        {"Lora", {"palatino", "palatino linotype", "book antiqua", "lora"}, "serif"},
        {"Noto Serif", {"noto serif"}, "serif"},
        {"PT Serif", {"pt serif"}, "serif"},
        {"Roboto Slab", {"roboto slab"}, "serif"},
        {"Source Serif 4", {"source serif pro"}, "serif"},
        {"Roboto Mono", {"courier new", "courier", "lucida console", "andale mono", "roboto mono"}, "monospace"},
        {"Fira Code", {"fira code"}, "monospace"},
        {"JetBrains Mono", {"jetbrains mono"}, "monospace"},
        {"Comic Neue", {"comic sans ms", "comic sans", "comic neue"}, "cursive"},
        {"Lobster", {"lobster"}, "cursive"},
        {"Pacifico", {"pacifico"}, "cursive"},
        {"Dancing Script", {"dancing script"}, "cursive"},
    };
    return fonts;
}

// Flattens the rows into one entry per name, so a lookup needs no scan. Names must be written in
// lower case to be found, and one listed in two rows would take the later row. The table is built
// once, on the first call, and that initialization is thread-safe.
const QHash<QString, PostFontFamily>& webFontTable() {
    static const QHash<QString, PostFontFamily> table = [] {
        QHash<QString, PostFontFamily> built;
        for (const WebFont& font : webFonts()) {
            for (const char* name : font.names) {
                built.insert(QString::fromLatin1(name),
                             {QString::fromLatin1(font.family), {QString::fromLatin1(font.generic)}});
            }
        }
        return built;
    }();
    return table;
}

}  // namespace

// Walks a CSS font list in order and returns the first name it knows, skipping unknown ones. For
// "Foo, 'Courier New', serif", Foo is skipped and Courier New gives Roboto Mono with monospace as
// its fallback; serif is never reached.
std::optional<PostFontFamily> resolvePostFont(const QString& value) {
    static const QStringList generic{QStringLiteral("serif"),     QStringLiteral("sans-serif"),
                                     QStringLiteral("monospace"), QStringLiteral("cursive"),
                                     QStringLiteral("fantasy"),   QStringLiteral("system-ui")};
    for (const QString& rawPart : value.split(QLatin1Char(','))) {
        QString part = rawPart.trimmed();
        part.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
        part = part.toLower();
        if (part.isEmpty()) continue;
        // A generic name is its own family and needs no fallback.
        if (generic.contains(part)) return PostFontFamily{part, {}};
        if (const auto found = webFontTable().constFind(part); found != webFontTable().constEnd()) return *found;
    }
    return std::nullopt;
}
