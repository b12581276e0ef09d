/*
 * Turns a scroll offset into a progress clamped between 0 and 1, then turns that progress into
 * pairs of mask stops at the start edge, the end edge or both.
 */
#include "utils/faded_scroll_gradient.h"

#include <algorithm>
#include <cmath>

ScrollFadeState scrollFadeState(double offset, double maxScrollExtent) {
    // NaN compares false, so an extent that is not a number counts as content that fits.
    if (!(maxScrollExtent > 0)) return {false, 1};
    const double progress = offset / maxScrollExtent;
    // A NaN offset, or infinity divided by infinity, would pass through the clamp unchanged; it
    // counts as the start instead.
    if (std::isnan(progress)) return {true, 0};
    return {true, std::clamp(progress, 0.0, 1.0)};
}

QList<ScrollFadeStop> scrollFadeStops(const ScrollFadeState& state) {
    QList<ScrollFadeStop> stops;
    if (!state.scrollable) return stops;
    if (state.progress > 0) {
        stops.append({0.0, true});
        // Progress 0.5 puts this stop at 0.0875; below about 0.286 the product falls under 0.05
        // and the minimum holds.
        stops.append({std::max(state.progress * maximumScrollFade, minimumScrollFade), false});
    }
    if (state.progress < 1) {
        stops.append({std::min(1 - maximumScrollFade + state.progress * maximumScrollFade, 1 - minimumScrollFade), false});
        stops.append({1.0, true});
    }
    return stops;
}
