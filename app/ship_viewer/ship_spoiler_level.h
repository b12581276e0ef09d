#pragma once

// How much of the game's hidden content the ships page, the codex and the faction fleets show.

#include "utils/enum_table.h"

#include <QStringList>

class Ship;

enum class SpoilerLevel { showNone, showSlightSpoilers, showAllSpoilers };
HALYX_ENUM_TABLE(SpoilerLevel, showNone, false, {SpoilerLevel::showNone, "showNone", "showNone"},
                 {SpoilerLevel::showSlightSpoilers, "showSlightSpoilers", "showSlightSpoilers"},
                 {SpoilerLevel::showAllSpoilers, "showAllSpoilers", "showAllSpoilers"});

// Below all spoilers a `hidden` item and one tagged "threat" or "dweller" stay hidden; one
// tagged "codex_unlockable" shows from slight spoilers on. Tags in any case.
bool tagsMatchShipSpoilerLevel(const QStringList& tags, SpoilerLevel level, bool hidden = false);
// The tags test over the ship's tags, hidden when a hint is "hide_in_codex" in any case.
bool shipMatchesSpoilerLevel(const Ship& ship, SpoilerLevel level);
