/*
 * One constant table of family pairs serves two routes: installFontSubstitutions hands it to Qt's
 * application-wide font matching, while substituteFontFamily reads it directly and so gives its
 * answer whether or not the installation has run.
 */
#include "widgets/controls/font_substitutions.h"

#include <QFont>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<const char*, const char*>, 26> substitutions{{
    {"Comic Relief", "Comic Neue"},
    {"Roboto Mono", "DejaVu Sans Mono"},
    {"Orbitron", "Inter Display"},
    // The web fonts forum posts name (Lato, Fira Code and JetBrains Mono are Debian's own).
    {"Montserrat", "Inter"},
    {"Nunito", "Open Sans"},
    {"Poppins", "Inter"},
    {"Oswald", "Open Sans Condensed"},
    {"Raleway", "Inter"},
    {"Ubuntu", "Open Sans"},
    {"Noto Sans", "Noto Sans CJK SC"},
    {"Source Code Pro", "DejaVu Sans Mono"},
    {"Playfair Display", "DejaVu Serif"},
    {"Merriweather", "DejaVu Serif"},
    {"EB Garamond", "DejaVu Serif"},
    {"Lora", "DejaVu Serif"},
    {"Noto Serif", "Noto Serif CJK SC"},
    {"PT Serif", "DejaVu Serif"},
    {"Roboto Slab", "DejaVu Serif"},
    {"Source Serif 4", "DejaVu Serif"},
    {"Lobster", "Comic Neue"},
    {"Pacifico", "Comic Neue"},
    {"Dancing Script", "Comic Neue"},
    {"cursive", "Comic Neue"},
    {"monospace", "DejaVu Sans Mono"},
    {"serif", "DejaVu Serif"},
}};

}  // namespace

void installFontSubstitutions() {
    for (const auto& [family, standIn] : substitutions) {
        const QString name = QString::fromLatin1(family);
        if (!QFont::substitutes(name).contains(QString::fromLatin1(standIn))) {
            QFont::insertSubstitution(name, QString::fromLatin1(standIn));
        }
    }
}

QString substituteFontFamily(const QString& family) {
    for (const auto& [name, standIn] : substitutions) {
        if (family.compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0) return QString::fromLatin1(standIn);
    }
    // "Lato", for one, has no entry and comes back as spelled.
    return family;
}
