#pragma once

// The theme the shared controls draw with, read while painting so that a theme change needs no
// bookkeeping in each control.

#include "themes/theme_conversion.h"

class QWidget;

// The active theme of the application around `widget`, once it has loaded; else a theme made
// from the application palette (a widget outside the application, or before the first load).
// The reference stays valid until the theme or the palette changes: copy what must outlive that.
const HalyxThemeData& controlThemeData(const QWidget* widget);

// The colour at `opacity` (0..1) of its own alpha.
QColor colorWithOpacity(QColor color, double opacity);
