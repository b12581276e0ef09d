#pragma once

// Where a scroll view's content fades out towards its edges: a pure function of how far the
// view is scrolled, so the fades are tested without a window.

#include <QList>

// How far a scroll view is scrolled, as its fades see it.
struct ScrollFadeState {
    // Whether the content is longer than the viewport.
    bool scrollable = false;
    // 0 at the start, 1 at the end (and 1 when the content fits).
    double progress = 0;

    friend bool operator==(const ScrollFadeState&, const ScrollFadeState&) = default;
};

// One stop of the fade mask along the scroll axis (0 = top or left edge, 1 = bottom or right):
// where the mask is opaque the content disappears, where it is transparent the content shows.
struct ScrollFadeStop {
    double position = 0;
    bool opaque = false;

    friend bool operator==(const ScrollFadeStop&, const ScrollFadeStop&) = default;
};

// Each fade spans at least this much and at most that much of the viewport: small enough to
// leave the content readable, large enough to be seen.
inline constexpr double minimumScrollFade = 0.05;
inline constexpr double maximumScrollFade = 0.175;

// The state for a scroll offset within a maximum scroll extent. An overscrolled offset counts as
// the nearest end; a maximum extent of 0 or less (content that fits) is not scrollable.
ScrollFadeState scrollFadeState(double offset, double maxScrollExtent);

// The stops of the fade mask, in order along the axis: a start fade when content lies before the
// viewport, an end fade when content lies after it. The start fade grows from 5 % to 17.5 % as
// the view scrolls towards the end, the end fade shrinks from 17.5 % to 5 %. No stops (the
// content drawn unmasked) when it is not scrollable.
QList<ScrollFadeStop> scrollFadeStops(const ScrollFadeState& state);
