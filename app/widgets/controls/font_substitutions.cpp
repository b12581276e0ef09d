#include "widgets/controls/font_substitutions.h"

#include <QFont>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<const char*, const char*>, 3> substitutions{{
    {"Comic Relief", "Comic Neue"},
    {"Roboto Mono", "DejaVu Sans Mono"},
    {"Orbitron", "Inter Display"},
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
    return family;
}
