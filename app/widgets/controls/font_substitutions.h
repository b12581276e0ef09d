#pragma once

#include <QString>
#include <QStringList>

// Font families the themes and controls name that Debian does not package, each mapped to the
// nearest installed family: "Comic Relief" to Comic Neue, "Roboto Mono" to DejaVu Sans Mono,
// "Orbitron" to Inter Display. Roboto, Inter and Open Sans come from Debian's own packages.
// Installing them more than once is harmless.
void installFontSubstitutions();

// The family that stands in for `family`, or `family` itself when it needs none.
QString substituteFontFamily(const QString& family);
