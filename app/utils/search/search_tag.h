#pragma once

#include <QString>

// One text an item can be found by. Its penalty is added to every score the tag produces, so
// secondary tags (a slug, a description) rank below the main ones or never qualify alone.
struct SearchTag {
    QString term;
    double penalty = 0;

    bool operator==(const SearchTag&) const = default;
};
