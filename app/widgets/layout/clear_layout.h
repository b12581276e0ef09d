#pragma once

// Emptying a layout before it is filled again. Each widget leaves the window at once (hidden
// and unparented, so no findChild, paint or focus chain meets it again) and is deleted from the
// event loop, because a rebuild often runs inside one of the old widgets' own events (a click,
// a listener it owns). Nested layouts are emptied the same way, so none of their widgets stays
// behind in the parent.

class QLayout;

struct ClearLayoutOptions {
    // Items that stay at the start and at the end (a row's leading stretch, a list's trailing one).
    int keepFirst = 0;
    int keepLast = 0;
    // Deletes the widgets at once, for owners whose rebuild never runs inside the widgets' own events.
    bool deleteNow = false;
};

void clearLayout(QLayout* layout, ClearLayoutOptions options = {});
