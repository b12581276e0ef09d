#pragma once

#include "themes/halyx_theme.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The user's own colour themes, in "halyx_themes-v1.json" in the configuration folder: JSON
// with "//" comment lines, read by the lenient reader. Halyx writes a commented starter file
// when there is none and otherwise only reads it: the file is the user's to edit.
//
// Reading never fails as a whole. Each problem becomes a short text (in the active language)
// that the theme manager logs and the settings page shows after "Reload themes".

struct UserThemesReadResult {
    QStringList problems;      // in the order found
    QList<HalyxTheme> themes;  // in file order

    bool operator==(const UserThemesReadResult&) const = default;
};

// One user theme entry could not be made into a theme; the message says why.
class UserThemeEntryException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

class UserThemes {
public:
    static constexpr const char* fileName = "halyx_themes-v1.json";

    // The file in the configuration folder (it need not exist).
    static QString file();

    // Reads the user's themes; writes the starter file first when the file is missing.
    static QCoro::Task<UserThemesReadResult> read();
    static QCoro::Task<UserThemesReadResult> read(QString file);

    // Writes the starter text to a file that does not exist yet, creating its folder. Never
    // replaces an existing file. A failure is logged, not thrown.
    static QCoro::Task<> writeStarterFile(QString file);

    // The exact text of the starter file.
    static const QString& starterText();

    // The themes and problems of the file's text (the whole read, minus the file itself).
    static UserThemesReadResult parse(const QString& text);

    // One entry of the file for the theme, ready to paste under "themes": keyed by the slug of
    // its display name and "-copy"; every text is written as a JSON string with escapes.
    static QString asPasteableEntry(const HalyxTheme& theme);

    // Lower case, each run of characters other than a-z and 0-9 as one "-", no "-" at either end.
    static QString slug(const QString& text);
};
