#pragma once

// The arithmetic of the responsive grid: how many columns fit a width and how wide each item
// is, and how many rows the items take. Pure functions, so the layout is tested without a window.

#include <QtGlobal>

struct AdaptiveGridLayout {
    int columns = 1;
    double itemWidth = 0;

    friend bool operator==(const AdaptiveGridLayout&, const AdaptiveGridLayout&) = default;
};

// The most columns of at least `minItemWidth` that fit `availableWidth` with `spacing` between
// neighbours, each item taking an equal share of the width. When not even one fits, one column
// of the whole width (narrower than the minimum). A negative width counts as 0.
AdaptiveGridLayout calculateAdaptiveLayout(double availableWidth, double spacing, double minItemWidth);

// The rows that `itemCount` items take in `columns` columns (the last one may be partly filled).
qsizetype adaptiveGridRowCount(qsizetype itemCount, int columns);
