/*
 * Builds the list of themes the app can choose from and resolves a stored id to one of them.
 * loadThemes runs loadBuiltInThemes on a worker beside the read of the user's file, then merges
 * both results into one ThemeMap. Order decides precedence: a later insert with a known id
 * replaces the earlier theme but keeps its position. A failure in the asset is logged and narrows
 * the list, down to the code's own theme at worst.
 */
#include "themes/theme_loading.h"

#include "starsector_json/starsector_json_reader.h"
#include "utils/state/run_in_background.h"

#include <QFile>

namespace {

class BuiltInThemeException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// A JSON null counts as absent. The pointer refers into `object`, so it must not be used after
// that object changes or is gone.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// Only HalyxException carries a stack trace; for other exceptions, such as those of the standard
// library, the log call gets none.
std::optional<StackTrace> stackOf(const std::exception& error) {
    if (const auto* halyx = dynamic_cast<const HalyxException*>(&error)) return halyx->stackTrace();
    return std::nullopt;
}

}  // namespace

void ThemeMap::insert(const HalyxTheme& theme) {
    for (HalyxTheme& existing : themes_) {
        if (existing.id == theme.id) {
            existing = theme;
            return;
        }
    }
    themes_.append(theme);
}

// The pointer refers into themes_, so copy the theme if it is needed after a later insert.
const HalyxTheme* ThemeMap::find(const QString& id) const {
    for (const HalyxTheme& theme : themes_) {
        if (theme.id == id) return &theme;
    }
    return nullptr;
}

QStringList ThemeMap::ids() const {
    QStringList ids;
    for (const HalyxTheme& theme : themes_) ids.append(theme.id);
    return ids;
}

HalyxTheme builtInThemeFromEntry(const QString& key, const Json& entry) {
    if (!entry.is_object()) throw BuiltInThemeException(QStringLiteral("The entry is not an object."));
    Json codes = entry;
    // The asset cannot mark one of its entries as a user theme, and an "id" inside the entry gives
    // way to the key it is listed under.
    codes.erase("isUserTheme");
    codes["id"] = toStd(key);
    if (member(codes, "displayName") == nullptr) codes["displayName"] = toStd(key);
    return HalyxTheme::fromHexCodes(codes);
}

ThemeMap loadBuiltInThemes(const QString& assetPath) {
    ThemeMap themes;
    // Inserted before the asset is touched, so both return paths have at least this theme, and it
    // stays first even when the asset replaces it by id.
    themes.insert(starsectorHalyxTheme());
    Json root;
    try {
        QFile asset(assetPath);
        if (!asset.open(QIODevice::ReadOnly)) {
            throw BuiltInThemeException(QStringLiteral("%1: %2").arg(assetPath, asset.errorString()));
        }
        root = parseStarsectorJson(QString::fromUtf8(asset.readAll()));
        const Json* entries = member(root, "themes");
        // Thrown inside the try, so a wrong shape takes the same path as an unreadable file:
        // logged, then the list as it stands.
        if (entries == nullptr || !entries->is_object()) {
            throw BuiltInThemeException(QStringLiteral("The asset has no \"themes\" object."));
        }
    } catch (const std::exception& error) {
        Fimber::e(QStringLiteral("Error loading themes from assets."), error, stackOf(error));
        return themes;
    }
    for (const auto& [key, entry] : root["themes"].items()) {
        // The try is inside the loop so that a bad entry costs only itself.
        try {
            themes.insert(builtInThemeFromEntry(fromStd(key), entry));
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Error loading theme: ") + fromStd(key), error, stackOf(error));
        }
    }
    Fimber::i(QStringLiteral("Loaded themes: [%1]").arg(themes.ids().join(QStringLiteral(", "))));
    return themes;
}

QCoro::Task<LoadedThemes> loadThemes(QString assetPath, QString userThemesFile) {
    LoadedThemes loaded;
    // Parsed on a worker while the user's file is read beside it: the first theme is due while
    // the window is being prepared. Named tasks: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<ThemeMap> parsingBuiltIn = runInBackground([assetPath] { return loadBuiltInThemes(assetPath); });
    QCoro::Task<UserThemesReadResult> reading = UserThemes::read(userThemesFile);
    loaded.allThemes = co_await std::move(parsingBuiltIn);
    const UserThemesReadResult userThemes = co_await std::move(reading);
    loaded.userThemeProblems = userThemes.problems;
    // User themes go in last and so win: built-in ids A, B and user ids B, C give A, the user's B,
    // C.
    for (const HalyxTheme& theme : userThemes.themes) loaded.allThemes.insert(theme);
    for (const QString& problem : loaded.userThemeProblems) Fimber::w(problem);
    co_return loaded;
}

// Returns a copy, so the result does not depend on the map's lifetime.
HalyxTheme fallbackTheme(const ThemeMap& themes) {
    if (const HalyxTheme* theme = themes.find(QString::fromLatin1(starsectorHalyxThemeId))) return *theme;
    if (!themes.isEmpty()) return themes.themes().first();
    return starsectorHalyxTheme();
}

HalyxTheme themeOrFallback(const ThemeMap& themes, const QString& id) {
    if (const HalyxTheme* theme = themes.find(id)) return *theme;
    return fallbackTheme(themes);
}

QList<HalyxTheme> userThemesOf(const ThemeMap& themes) {
    QList<HalyxTheme> userThemes;
    for (const HalyxTheme& theme : themes.themes()) {
        if (theme.isUserTheme) userThemes.append(theme);
    }
    return userThemes;
}
