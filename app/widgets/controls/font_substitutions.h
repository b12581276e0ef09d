#pragma once

#include <QString>
#include <QStringList>

// Font families the themes and controls name that Debian does not package, each mapped to the
// nearest installed family: "Comic Relief" to Comic Neue, "Roboto Mono" to DejaVu Sans Mono,
// "Orbitron" to Inter Display; the web fonts forum posts name likewise (sans families to Inter
// or Open Sans, serif ones to DejaVu Serif, monospace ones to DejaVu Sans Mono, script ones
// to Comic Neue). Roboto, Inter, Open Sans, Lato, Fira Code and JetBrains Mono come from
// Debian's own packages.
// Installing them more than once is harmless.
void installFontSubstitutions();

// The family that stands in for `family`, or `family` itself when it needs none.
QString substituteFontFamily(const QString& family);
