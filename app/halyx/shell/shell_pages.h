/*
 * Turns a page into its position in the page stack and back through one array, so both directions
 * follow the same order. Input the array does not hold leads to the dashboard, at position 0.
 */
#pragma once

// Where each page stands in the shell's page stack. Fixed, whatever order the bars list the
// pages in.

#include "halyx/halyx_tools.h"

#include <array>

inline constexpr std::array shellPageOrder{
    HalyxTools::dashboard, HalyxTools::modManager, HalyxTools::modProfiles, HalyxTools::vramEstimator,
    HalyxTools::brannix,   HalyxTools::portraits,  HalyxTools::ships,       HalyxTools::weapons,
    HalyxTools::hullmods,  HalyxTools::factions,   HalyxTools::settings,    HalyxTools::catalog,
    HalyxTools::tips,      HalyxTools::sectorMap,  HalyxTools::codex,
};

constexpr int shellPageIndex(HalyxTools tool) {
    for (std::size_t i = 0; i < shellPageOrder.size(); ++i) {
        if (shellPageOrder[i] == tool) return static_cast<int>(i);
    }
    return 0;
}

// The range test runs before the array is read: with 15 entries, -1 and 15 both give the
// dashboard.
constexpr HalyxTools shellPageAt(int index) {
    return index >= 0 && index < static_cast<int>(shellPageOrder.size()) ? shellPageOrder[index]
                                                                          : HalyxTools::dashboard;
}
