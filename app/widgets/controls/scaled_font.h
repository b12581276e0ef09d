#pragma once

#include <QFont>

// `font` made `factor` times as large. The theme may size its font in pixels, where the point
// size reads -1 and scaling it would ask Qt for a negative size (which it refuses, keeping the
// old size, with a warning each time).
QFont scaledFont(QFont font, qreal factor);
