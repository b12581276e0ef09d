#pragma once

// Which scroll bars a data grid has and when their thumbs show.

enum class ScrollbarVisibility {
    // The bar exists and shows while there is something to scroll, as the platform's bars do.
    // (`auto` is a keyword.)
    automatic,
    // The thumb is always shown.
    always,
    // No bar.
    never,
};

struct ScrollbarConfig {
    // At the left edge of the grid's content; it moves sideways with the content.
    ScrollbarVisibility leftVertical = ScrollbarVisibility::always;
    // At the right edge of the visible area.
    ScrollbarVisibility rightVertical = ScrollbarVisibility::always;
    // Along the bottom.
    ScrollbarVisibility horizontal = ScrollbarVisibility::always;

    bool operator==(const ScrollbarConfig&) const = default;
};
