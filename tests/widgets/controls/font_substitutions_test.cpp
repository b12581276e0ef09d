#include "widgets/controls/font_substitutions.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

// The families the themes name resolve to an installed family: Debian's packages for Roboto,
// Inter and Open Sans, the stand-ins for the others (scripts/packages.txt installs them all).
TEST(FontSubstitutions, EveryNamedFamilyResolvesToAnInstalledOne) {
    installFontSubstitutions();
    struct Case {
        const char* named;
        const char* shown;
    };
    const Case cases[] = {
        {"Roboto", "Roboto"},
        {"Inter", "Inter"},
        {"Open Sans", "Open Sans"},
        {"Comic Relief", "Comic Neue"},
        {"Roboto Mono", "DejaVu Sans Mono"},
        {"Orbitron", "Inter Display"},
        {"Lato", "Lato"},
        {"Fira Code", "Fira Code"},
        {"JetBrains Mono", "JetBrains Mono"},
        {"Merriweather", "DejaVu Serif"},
        {"Source Code Pro", "DejaVu Sans Mono"},
        {"Pacifico", "Comic Neue"},
        {"Montserrat", "Inter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_TRUE(QFontDatabase::hasFamily(shown)) << "not installed: " << c.shown;
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(c.named))).family(), shown);
    }
    EXPECT_EQ(substituteFontFamily(QStringLiteral("comic relief")), QStringLiteral("Comic Neue"));
    EXPECT_EQ(substituteFontFamily(QStringLiteral("Roboto")), QStringLiteral("Roboto"));
}

}  // namespace
