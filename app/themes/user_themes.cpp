/*
 * Turns the user's theme file into themes plus a list of problem texts, and writes theme entries
 * back out as text for pasting. Reading goes from the file on a background task to the parser,
 * which blanks comment lines, finds the "themes" object and converts its entries one at a time. A
 * failure of the whole file gives one problem and no themes, while a failure inside an entry costs
 * that entry alone. When the file is missing, the starter text is written and an empty result
 * comes back without parsing.
 */
#include "themes/user_themes.h"

#include "l10n/app_localizations.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/store/atomic_write.h"
#include "utils/constants.h"
#include "utils/files/file_system_exception.h"
#include "utils/json.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString themesFileName = QString::fromLatin1(UserThemes::fileName);

// Whole-line "//" comments go; their lines stay as blank lines so that positions in a parse
// error still match the user's editor.
QString withoutCommentLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // Trimming lets indented comment lines count too. A "//" that follows other text on its
        // line is left for the reader.
        if (line.trimmed().startsWith(QLatin1String("//"))) line.clear();
    }
    return lines.join(QLatin1Char('\n'));
}

// A member set to null counts as absent. The pointer refers into the given object, so it is valid
// only while that object lives and is not changed.
const Json* userThemeMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

QString keyText(const char* key) { return QString::fromLatin1(key); }

// Members of the built-in themes that a user entry does not set.
constexpr const char* notFromUserEntries[] = {"id", "isUserTheme", "error", "onError", "iconAsset", "iconGradient"};

// Expects an object entry, which parse checks first. It edits a copy of the entry until it looks
// like a built-in theme's hex codes, then hands it to the shared converter and rewords the
// converter's errors for the user.
HalyxTheme themeFromEntry(const QString& key, const Json& entry) {
    Json codes = entry;
    // Erasing comes before the id and the user flag are set, so an entry's own values for them
    // cannot survive.
    for (const char* notRead : notFromUserEntries) codes.erase(notRead);
    // The key "my-theme" gives the id "user:my-theme". Changing the prefix would change the ids by
    // which an active user theme is found again after a reload.
    codes["id"] = toStd(QStringLiteral("user:") + key);
    codes["isUserTheme"] = true;
    if (userThemeMember(codes, "displayName") == nullptr) codes["displayName"] = toStd(key);
    try {
        return HalyxTheme::fromHexCodes(codes);
    } catch (const ThemeMemberColorException& error) {
        throw UserThemeEntryException(appText("themes.userThemes.badColor"_msg).arg(error.member(), error.text()));
    } catch (const ThemeMemberException& error) {
        switch (error.problem()) {
        case ThemeMemberException::Problem::notText:
            throw UserThemeEntryException(appText("themes.userThemes.notText"_msg).arg(error.member()));
        case ThemeMemberException::Problem::notColorText:
            throw UserThemeEntryException(appText("themes.userThemes.colorNotText"_msg).arg(error.member()));
        case ThemeMemberException::Problem::notBoolean:
            throw UserThemeEntryException(appText("themes.userThemes.notBoolean"_msg).arg(error.member()));
        case ThemeMemberException::Problem::missing:
            // Leaves the switch and reaches the rethrow below, so this problem keeps its original
            // exception and parse reports its message.
            break;
        }
        throw;
    }
}

// The shared result for a file that could not be read or parsed: the details go to the log, the
// user gets one general text.
UserThemesReadResult unreadable(const LoggedError& error) {
    Fimber::w(QStringLiteral("Couldn't read %1.").arg(themesFileName), error);
    return UserThemesReadResult{{appText("themes.userThemes.unreadable"_msg)}, {}};
}

// Exceptions of the app carry a QString message; for others the bytes of what() are taken as
// UTF-8.
QString exceptionText(const std::exception& error) {
    if (const auto* halyx = dynamic_cast<const HalyxException*>(&error)) return halyx->message();
    return QString::fromUtf8(error.what());
}

std::optional<StackTrace> userThemeStackOf(const std::exception& error) {
    if (const auto* halyx = dynamic_cast<const HalyxException*>(&error)) return halyx->stackTrace();
    return std::nullopt;
}

// Dumping a JSON string value adds the quotes and escapes. Non-ASCII characters stay readable, and
// invalid UTF-8 is replaced instead of making dump throw.
QString jsonString(const QString& text) {
    return fromStd(Json(toStd(text)).dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

QString UserThemes::file() { return QDir(Constants::configDataFolderPath()).filePath(themesFileName); }

// The text is built once, on the first call. Its comment lines are blanked by parse, which leaves
// an empty "themes" object, so an unedited starter file gives no themes and no problems.
const QString& UserThemes::starterText() {
    static const QString text = QStringLiteral(R"STARTER(// Your own Halyx themes. Add entries under "themes" below.
//
// Colours are hex, with or without the leading #.
//
//   primary           Required. The main accent: buttons, links, the app icon.
//   surfaceContainer  Required. Behind cards, panels, and the window itself.
//   displayName       What the theme is called in the picker.
//   isDark            true for a dark theme, false for a light one.
//   secondary         A second accent, used for a few highlights.
//   surface           Behind scrolling content.
//   onPrimary         Text and icons drawn on top of primary.
//   onSecondary       Text and icons drawn on top of secondary.
//   onSurface         Text and icons drawn on top of surface.
//   successSeed       Base colour for "good" badges.
//   warningSeed       Base colour for "needs attention" badges.
//   infoSeed          Base colour for informational badges.
//   fontFamily        A font installed on your system, e.g. "Comic Sans MS".
//   rainbowAccent     true to draw the rainbow accent bar.
//   appNameOverride   Renames the app while this theme is active.
//
// Leave anything else out and Halyx works it out from primary.
// Press "Reload themes" in Settings after editing.

{
  "themes": {
    // "my-theme": {
    //   "displayName": "My Theme",
    //   "isDark": true,
    //   "primary": "#1080D6",
    //   "secondary": "#2BE394",
    //   "surface": "#042138",
    //   "surfaceContainer": "#282C34"
    // }
  }
}
)STARTER");
    return text;
}

// Handles the text in two stages: errors in the document end the parse with a single problem,
// errors in an entry are collected and the loop goes on.
UserThemesReadResult UserThemes::parse(const QString& text) {
    Json root;
    try {
        root = parseStarsectorJson(withoutCommentLines(text));
    } catch (const std::exception& error) {
        return unreadable(error);
    }
    // A root that is no object, a missing or null "themes" and a "themes" of another type all end
    // in the same problem text.
    const Json* themes = root.is_object() ? userThemeMember(root, "themes") : nullptr;
    if (themes == nullptr || !themes->is_object()) {
        return UserThemesReadResult{{appText("themes.userThemes.noThemesSection"_msg)}, {}};
    }

    UserThemesReadResult result;
    for (const auto& [rawKey, entry] : themes->items()) {
        const QString key = fromStd(rawKey);
        try {
            if (!entry.is_object()) throw UserThemeEntryException(appText("themes.userThemes.entryNotObject"_msg));
            // Both required members are checked before converting, so an entry lacking both gets
            // one text naming the two. An entry with only "primary" is reported as missing
            // "surfaceContainer".
            QStringList missing;
            for (const char* required : {"primary", "surfaceContainer"}) {
                if (userThemeMember(entry, required) == nullptr) missing.append(keyText(required));
            }
            if (missing.size() == 1) {
                result.problems.append(appText("themes.userThemes.memberMissing"_msg).arg(key, missing[0]));
                continue;
            }
            if (missing.size() == 2) {
                result.problems.append(
                    appText("themes.userThemes.membersMissing"_msg).arg(key, missing[0], missing[1]));
                continue;
            }
            result.themes.append(themeFromEntry(key, entry));
        } catch (const std::exception& error) {
            // Caught inside the loop: with three entries of which the second has a bad colour, the
            // first and third still load and one problem is added.
            Fimber::w(QStringLiteral("Couldn't load user theme '%1'.").arg(key), error, userThemeStackOf(error));
            result.problems.append(appText("themes.userThemes.entryFailed"_msg).arg(key, exceptionText(error)));
        }
    }
    Fimber::i(QStringLiteral("Loaded %1 user themes from %2.").arg(result.themes.size()).arg(themesFileName));
    return result;
}

QCoro::Task<UserThemesReadResult> UserThemes::read() {
    QCoro::Task<UserThemesReadResult> reading = read(file());
    co_return co_await std::move(reading);
}

// The path is taken by value because a coroutine keeps its parameters in its own frame; a
// reference could dangle once the coroutine is suspended.
QCoro::Task<UserThemesReadResult> UserThemes::read(QString file) {
    if (!QFileInfo::exists(file)) {
        QCoro::Task<> writing = writeStarterFile(file);
        co_await std::move(writing);
        // Also reached when the starter file could not be written, since that failure is logged
        // there and not passed on.
        co_return UserThemesReadResult{};
    }
    QString text;
    try {
        // The lambda holds its own copy of the path and touches no shared state, as it runs in the
        // background. What it throws is caught around the await below.
        auto readText = [file] {
            QFile input(file);
            if (!input.open(QIODevice::ReadOnly)) {
                throw FileSystemException(input.errorString(), file);
            }
            const QByteArray bytes = input.readAll();
            // readAll has no way to report an error and may return only part of the data, so the
            // device is asked afterwards. Without this a cut-off file would be parsed as if whole.
            if (input.error() != QFileDevice::NoError) throw FileSystemException(input.errorString(), file);
            return QString::fromUtf8(bytes);
        };
        // Named locals: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<QString> reading = runInBackground(std::move(readText));
        text = co_await std::move(reading);
    } catch (const std::exception& error) {
        co_return unreadable(error);
    }
    co_return parse(text);
}

QCoro::Task<> UserThemes::writeStarterFile(QString file) {
    try {
        auto writeText = [file] {
            const QString folder = QFileInfo(file).absolutePath();
            // mkpath also succeeds when the folder already exists.
            if (!QDir().mkpath(folder)) throw FileSystemException(QStringLiteral("Couldn't create the folder."), folder);
            // The user never sees half a file, and a file that appeared meanwhile is kept.
            return writeNewFileAtomically(file, starterText().toUtf8());
        };
        QCoro::Task<bool> writing = runInBackground(std::move(writeText));
        const bool created = co_await std::move(writing);
        if (created) Fimber::i(QStringLiteral("Created %1 at %2.").arg(themesFileName, file));
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Couldn't create %1.").arg(themesFileName), error);
    }
}

// Lower-casing comes first because the pattern accepts only a-z. "Dark & Stormy!" becomes
// "dark-stormy-" and then "dark-stormy"; accented letters count as separators, and a text without
// a-z or 0-9 gives an empty slug.
QString UserThemes::slug(const QString& text) {
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString slug = text.toLower();
    slug.replace(others, QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-'))) slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
    return slug;
}

// Collects one line per member and joins them with commas, so the last member has none after it.
// Members that are unset are left out, which lets them be worked out again when the entry is read.
QString UserThemes::asPasteableEntry(const HalyxTheme& theme) {
    QStringList lines;
    // Takes a value that is already JSON, so texts must go through jsonString first while true and
    // false are passed bare.
    auto add = [&lines](const char* key, const QString& value) {
        lines.append(QStringLiteral("      \"%1\": %2").arg(QString::fromLatin1(key), value));
    };
    auto addColor = [&add](const char* key, const std::optional<QColor>& color) {
        if (color) add(key, jsonString(themeColorHex(*color)));
    };
    add("displayName", jsonString(theme.displayName + QStringLiteral(" (copy)")));
    add("isDark", theme.isDark ? QStringLiteral("true") : QStringLiteral("false"));
    add("primary", jsonString(themeColorHex(theme.primary)));
    addColor("secondary", theme.secondary);
    addColor("surface", theme.surface);
    addColor("surfaceContainer", theme.surfaceContainer);
    addColor("onPrimary", theme.onPrimary);
    addColor("onSecondary", theme.onSecondary);
    addColor("onSurface", theme.onSurface);
    addColor("successSeed", theme.successSeed);
    addColor("warningSeed", theme.warningSeed);
    addColor("infoSeed", theme.infoSeed);
    if (theme.fontFamily) add("fontFamily", jsonString(*theme.fontFamily));
    // Written only when on; an absent line stands for off.
    if (theme.rainbowAccent) add("rainbowAccent", QStringLiteral("true"));
    if (theme.appNameOverride) add("appNameOverride", jsonString(*theme.appNameOverride));
    // Both values go into a single arg call, so a "%1" inside a theme's name is not taken for a
    // placeholder. The closing comma lets another entry follow.
    return QStringLiteral("    %1: {\n%2\n    },")
        .arg(jsonString(slug(theme.displayName) + QStringLiteral("-copy")), lines.join(QStringLiteral(",\n")));
}
