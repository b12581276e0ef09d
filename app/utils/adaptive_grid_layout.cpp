#include "utils/adaptive_grid_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

AdaptiveGridLayout calculateAdaptiveLayout(double availableWidth, double spacing, double minItemWidth) {
    const double width = std::isnan(availableWidth) ? 0.0 : std::max(availableWidth, 0.0);
    const double step = minItemWidth + spacing;
    // A step of nothing would fit endlessly many columns; the whole width in one is the only
    // layout that still makes sense.
    if (!(step > 0)) return {1, width};
    const double fitting = std::floor((width + spacing) / step);
    const int most = fitting >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(fitting);
    // Counting down guards against rounding putting the share a hair under the minimum.
    for (int columns = most; columns >= 1; --columns) {
        const double itemWidth = (width - (columns - 1) * spacing) / columns;
        if (itemWidth >= minItemWidth) return {columns, itemWidth};
    }
    return {1, width};
}

qsizetype adaptiveGridRowCount(qsizetype itemCount, int columns) {
    if (itemCount <= 0) return 0;
    const qsizetype perRow = std::max(columns, 1);
    return (itemCount + perRow - 1) / perRow;
}
