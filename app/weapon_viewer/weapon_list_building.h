#pragma once

// The weapon list: the per-source payloads merged into one Weapon per weapon id (a
// weapon_data.csv row joined with its ".wpn" file and its missile's data), sprites resolved to
// files. Pure functions; the provider that runs them is in weapons_manager.h.

#include "models/merge_source.h"
#include "starsector_json/merge/game_file_resolver.h"
#include "starsector_json/merge/item_mod_sources.h"
#include "weapon_viewer/models/weapon.h"
#include "weapon_viewer/models/weapons_cache_payload.h"

#include <QList>
#include <QString>

// Which areas of a weapon a ".wpn" key belongs to, for the sources line.
const AreaMap& weaponAreaLabels();

// The weapons in merge order. A source whose raw data does not decode is skipped with a
// warning; a weapon that fails is left out and reported once per build under "Building
// weapons"; a number cell that holds no number is dropped, named in the weapon's fieldErrors
// and counted under "Reading weapon stats".
QList<Weapon> buildWeapons(const QList<WeaponsCachePayload>& payloads, const QList<MergeSource>& sources,
                           GameFileResolver& resolver);

// The list as CSV: the first weapon's keys (without the data file lists) as the header, a row
// per weapon, every line ended by "\r\n". Cells a spreadsheet would run as formulas are
// neutralised. An empty list gives the empty text.
QString weaponsAsCsv(const QList<Weapon>& weapons);
