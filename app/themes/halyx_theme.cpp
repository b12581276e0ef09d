/*
 * Turns JSON theme entries into HalyxTheme values and themes back into text, and holds the
 * built-in theme. One field table, HalyxThemeFields, pairs each key with its member and a codec;
 * the kind check, the reading and the log text all walk that table. fromHexCodes goes through it
 * twice, first to check kinds and then to read, with colour texts ending up in parseThemeColor.
 */
#include "themes/halyx_theme.h"

#include "l10n/app_localizations.h"
#include "utils/json/record_mapping.h"

#include <QStringList>

#include <algorithm>

namespace {

// Accepts ASCII digits and letters only, so a sign, an inner blank or the x of a "0x" prefix makes
// a colour text invalid.
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

using Problem = ThemeMemberException::Problem;

// The codecs of the theme's fields, for the field table below. A theme entry is strict about
// kinds: a text member must be a JSON text, a flag a JSON boolean.

struct ThemeTextCodec {
    static constexpr Problem wrongKind = Problem::notText;
    static bool isOfKind(const Json& value) { return value.is_string(); }
    static QString read(const JsonRecordReader& reader, const char* key) {
        // get_ref throws when the value is not a string, so isOfKind must have accepted the member
        // first; fromHexCodes sees to that.
        return fromStd(reader.value(key).get_ref<const std::string&>());
    }
    static QString text(const QString& value) { return value; }
    static QString text(const std::optional<QString>& value) { return value.value_or(QStringLiteral("null")); }
};

struct ThemeFlagCodec {
    static constexpr Problem wrongKind = Problem::notBoolean;
    static bool isOfKind(const Json& value) { return value.is_boolean(); }
    static bool read(const JsonRecordReader& reader, const char* key) { return reader.value(key).get<bool>(); }
    static QString text(bool value) { return BoolCodec::text(value); }
};

struct ThemeColorCodec {
    static constexpr Problem wrongKind = Problem::notColorText;
    // Checks only that the value is a text. Whether it is hexadecimal shows in read, which is why
    // the two failures have different exceptions.
    static bool isOfKind(const Json& value) { return value.is_string(); }
    static QColor read(const JsonRecordReader& reader, const char* key) {
        const QString text = fromStd(reader.value(key).get_ref<const std::string&>());
        try {
            return parseThemeColor(text);
        } catch (const ThemeColorFormatException& error) {
            // Adds the member's key and its text as written, which parseThemeColor cannot know.
            // The new exception derives from the caught type, so handlers for
            // ThemeColorFormatException still catch it.
            throw ThemeMemberColorException(QString::fromLatin1(key), text, error.message());
        }
    }
    static QString text(const QColor& color) {
        // Eight digits padded with zeros, alpha first: an opaque #1080D6 prints as
        // Color(0xff1080d6).
        return QStringLiteral("Color(0x%1)").arg(color.rgba(), 8, 16, QLatin1Char('0'));
    }
    static QString text(const std::optional<QColor>& color) {
        return color ? text(*color) : QStringLiteral("null");
    }
};

// The one colour a theme cannot do without.
struct RequiredThemeColorCodec : ThemeColorCodec {
    // fromHexCodes tests whether this name exists, not its value, so setting it to false would not
    // make the field optional.
    static constexpr bool required = true;
};

// The single list of fields. A new HalyxTheme field needs a line here, or it is neither checked,
// read nor printed. The order also decides which faulty member is reported first, as the check
// stops at the first throw.
struct HalyxThemeFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using T = HalyxTheme;
        visit("id", &T::id, ThemeTextCodec{});
        visit("displayName", &T::displayName, ThemeTextCodec{});
        visit("isDark", &T::isDark, ThemeFlagCodec{});
        visit("primary", &T::primary, RequiredThemeColorCodec{});
        visit("secondary", &T::secondary, ThemeColorCodec{});
        visit("surface", &T::surface, ThemeColorCodec{});
        visit("surfaceContainer", &T::surfaceContainer, ThemeColorCodec{});
        visit("error", &T::error, ThemeColorCodec{});
        visit("onPrimary", &T::onPrimary, ThemeColorCodec{});
        visit("onSecondary", &T::onSecondary, ThemeColorCodec{});
        visit("onSurface", &T::onSurface, ThemeColorCodec{});
        visit("onError", &T::onError, ThemeColorCodec{});
        visit("fontFamily", &T::fontFamily, ThemeTextCodec{});
        visit("rainbowAccent", &T::rainbowAccent, ThemeFlagCodec{});
        visit("iconAsset", &T::iconAsset, ThemeTextCodec{});
        visit("iconGradient", &T::iconGradient, ThemeTextCodec{});
        visit("appNameOverride", &T::appNameOverride, ThemeTextCodec{});
        visit("isUserTheme", &T::isUserTheme, ThemeFlagCodec{});
        visit("successSeed", &T::successSeed, ThemeColorCodec{});
        visit("warningSeed", &T::warningSeed, ThemeColorCodec{});
        visit("infoSeed", &T::infoSeed, ThemeColorCodec{});
        visit("neutralSeed", &T::neutralSeed, ThemeColorCodec{});
    }
};

}  // namespace

// The base is initialised before the members, so the message is built while member still holds its
// text; only then is it moved into member_. Both text problems share the wording "a text", and
// problem() tells them apart.
ThemeMemberException::ThemeMemberException(QString member, Problem problem)
    : HalyxException(problem == Problem::missing
                         ? QStringLiteral("\"%1\" is missing.").arg(member)
                         : QStringLiteral("\"%1\" is not %2.")
                               .arg(member, problem == Problem::notBoolean ? QStringLiteral("true or false")
                                                                           : QStringLiteral("a text"))),
      member_(std::move(member)),
      problem_(problem) {}

ThemeMemberColorException::ThemeMemberColorException(QString member, QString text, const QString& message)
    : ThemeColorFormatException(message), member_(std::move(member)), text_(std::move(text)) {}

QColor parseThemeColor(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    digits = digits.trimmed();
    // The empty test is needed because all_of is true for an empty range, so "#" alone would
    // otherwise pass as black.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isHexDigit)) {
        throw ThemeColorFormatException(appText("themes.color.notHex"_msg).arg(text));
    }
    // Only the last six digits reach red, green and blue; anything above (an alpha byte) is ignored.
    const quint32 value = digits.right(6).toUInt(nullptr, 16);
    // Fewer than six digits fill from the low end rather than being doubled: "FFF" is 0x000FFF,
    // which gives red 0, green 15 and blue 255.
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

std::optional<QColor> parseThemeColor(const std::optional<QString>& text) {
    // Only an absent text gives an absent colour; a text that is present but blank still throws in
    // the other overload.
    if (!text) return std::nullopt;
    return parseThemeColor(*text);
}

QString themeColorHex(const QColor& color) {
    // The width of 2 with a zero fill keeps every channel at two digits, so a blue of 5 becomes
    // "05" and the result has seven characters.
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

HalyxTheme HalyxTheme::fromHexCodes(const Json& codes) {
    const JsonRecordReader reader(codes, "theme");
    // A first pass that only checks. Were kinds checked while reading, a bad colour text early in
    // the table would hide a member of the wrong kind further down.
    HalyxThemeFields::forEach([&](const char* key, auto, auto codec) {
        using Codec = decltype(codec);
        const Json& value = reader.value(key);
        if (value.is_null()) {
            // Decided at compile time for each codec, so only the field using
            // RequiredThemeColorCodec gets the throw.
            if constexpr (requires { Codec::required; }) {
                throw ThemeMemberException(QString::fromLatin1(key), Problem::missing);
            }
            // Leaves the visitor for this field only; forEach goes on with the next one.
            return;
        }
        if (!Codec::isOfKind(value)) throw ThemeMemberException(QString::fromLatin1(key), Codec::wrongKind);
    });
    HalyxTheme theme;
    // Fills the default-built theme through the same table, now that every member present is known
    // to be of the right kind.
    readFields<HalyxThemeFields>(reader, theme);
    return theme;
}

QString toString(const HalyxTheme& theme) {
    return QStringLiteral("HalyxTheme{") + fieldsText<HalyxThemeFields>(theme) + QLatin1Char('}');
}

const HalyxTheme& starsectorHalyxTheme() {
    // Built on the first call and shared from then on. Initialising a local static is thread-safe,
    // and the returned reference stays valid until the program's statics are destroyed.
    static const HalyxTheme theme = [] {
        HalyxTheme t;
        t.id = QString::fromLatin1(starsectorHalyxThemeId);
        t.displayName = QStringLiteral("Starsector");
        t.isDark = true;
        t.primary = QColor(0x49, 0xFC, 0xFF);
        t.secondary = QColor(0x3B, 0xCB, 0xE8);
        t.surface = QColor(0x0E, 0x16, 0x2B);
        // The optional fields not set here stay absent, error and the on-colours among them.
        t.surfaceContainer = QColor(0x20, 0x29, 0x41);
        return t;
    }();
    return theme;
}
