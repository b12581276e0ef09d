#pragma once

#include "themes/halyx_theme.h"
#include "themes/user_themes.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Every known theme, from three sources in this order: the theme built into the code, the
// built-in themes of the asset "assets/themes.json" (embedded as a resource), and the user's
// themes file.

// The built-in themes, embedded in the library so that the app and the tests find them
// without an installation step.
inline constexpr const char* builtInThemesAsset = ":/assets/themes.json";

// Themes by id, in the order they were first added; adding an id that is present replaces
// that theme where it stands.
class ThemeMap {
public:
    void insert(const HalyxTheme& theme);
    const HalyxTheme* find(const QString& id) const;
    bool contains(const QString& id) const { return find(id) != nullptr; }
    const QList<HalyxTheme>& themes() const { return themes_; }
    QStringList ids() const;
    qsizetype size() const { return themes_.size(); }
    bool isEmpty() const { return themes_.isEmpty(); }

    bool operator==(const ThemeMap&) const = default;

private:
    QList<HalyxTheme> themes_;
};

// One entry of the built-in themes asset. Throws (ThemeColorFormatException, or
// HalyxException for a missing "primary" or a member of the wrong type).
HalyxTheme builtInThemeFromEntry(const QString& key, const Json& entry);

// The fallback theme followed by the asset's themes. A bad entry is skipped and logged; an
// asset that cannot be read or has no "themes" object leaves only the fallback theme.
ThemeMap loadBuiltInThemes(const QString& assetPath = QString::fromLatin1(builtInThemesAsset));

struct LoadedThemes {
    ThemeMap allThemes;
    // Problems of the last read of the user themes file, for the settings page.
    QStringList userThemeProblems;

    bool operator==(const LoadedThemes&) const = default;
};

// The whole list: the built-in themes, then the user's (each problem is logged as a warning).
QCoro::Task<LoadedThemes> loadThemes(QString assetPath = QString::fromLatin1(builtInThemesAsset),
                                     QString userThemesFile = UserThemes::file());

// The theme "StarsectorHalyxTheme" when the list has one, else the list's first theme (the
// code's own theme when the list is empty).
HalyxTheme fallbackTheme(const ThemeMap& themes);

// The theme of that id, else the fallback theme: a stored or active id whose theme is gone
// (a removed user theme, an older version's theme) falls back without failing.
HalyxTheme themeOrFallback(const ThemeMap& themes, const QString& id);

// The user themes of the list, in list order.
QList<HalyxTheme> userThemesOf(const ThemeMap& themes);
