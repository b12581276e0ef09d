// The user's own themes file (halyx_themes-v1.json), which the user edits by hand.

#include "fuzz_support.h"
#include "themes/user_themes.h"

#include <algorithm>

int fuzzUserThemes(const std::uint8_t* data, std::size_t size) {
    // Reading never fails as a whole: every problem is a message.
    const UserThemesReadResult result = UserThemes::parse(utf8Text(data, size));
    for (const HalyxTheme& theme : result.themes) {
        FUZZ_CHECK(theme.isUserTheme && theme.id.startsWith(QLatin1String("user:")),
                  QStringLiteral("a user theme not marked as one"));
        toString(theme);
        // The entry offered for pasting reads back as the same colours. (On a line holding an
        // escaped quote, "#" may start a comment, as in the game's reader: such names are left
        // out.)
        const QString entry = UserThemes::asPasteableEntry(theme);
        const QStringList lines = entry.split(QLatin1Char('\n'));
        if (std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
                return line.contains(QLatin1Char('#')) && line.contains(QLatin1String("\\\""));
            })) {
            continue;
        }
        const UserThemesReadResult pasted =
            UserThemes::parse(QStringLiteral("{\"themes\": {\n") + entry + QStringLiteral("\n}}"));
        FUZZ_CHECK(pasted.problems.isEmpty() && pasted.themes.size() == 1,
                  QStringLiteral("the pasteable entry does not read: ") + pasted.problems.join(QLatin1Char('|')) +
                      QStringLiteral("\n") + entry);
        const HalyxTheme& copy = pasted.themes.first();
        FUZZ_CHECK(copy.primary == theme.primary && copy.surfaceContainer == theme.surfaceContainer &&
                      copy.secondary == theme.secondary && copy.onSurface == theme.onSurface &&
                      copy.isDark == theme.isDark && copy.fontFamily == theme.fontFamily &&
                      copy.appNameOverride == theme.appNameOverride &&
                      copy.displayName == theme.displayName + QStringLiteral(" (copy)"),
                  QStringLiteral("the pasteable entry reads back differently:\n") + entry);
    }
    return 0;
}
