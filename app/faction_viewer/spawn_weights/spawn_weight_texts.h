#pragma once

// What the spawn-weights table and the share bar show of the weights, without widgets: role
// names and their order, the share and weight texts, the ship groups of one role, and the
// slices of a faction's spawn weight by source.

#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// "combatMedium" reads "Combat Medium", "carrier_small" "Carrier Small".
QString prettyRoleName(const QString& role);
// By the role's text without its size word, then small, medium, large, capital.
QStringList sortRoles(QStringList roles);
// "<0.1%" for a share above 0 and below 0.001, else one decimal: "12.5%".
QString formatSharePercent(double share);
// Two decimals, without a trailing ".00": "7", "12.50", "0.33".
QString trimZeros(double weight);
// The game's hull size word for people ("CAPITAL_SHIP" reads "Capital").
QString prettySize(const std::optional<QString>& hullSize);
// The requested role, or the first role along its fallbacks that has ships; the requested one
// when the walk finds none.
QString resolveDisplayRole(const QString& requested, const FactionSpawnWeights& weights);

// The entries of one hull within a role.
struct SpawnShipGroup {
    QList<SpawnWeightEntry> entries;
    double sum = 0;
    // The sum against the largest group's.
    double barFraction = 0;
    // The sources that set its weights, "Unknown" for none, sorted and joined by ", ".
    QString setBy;
};

// The role's entries grouped by hull in order of first appearance, those whose first entry's
// name or hull, or any entry's variant, contains the query (trimmed, any case), heaviest first.
QList<SpawnShipGroup> spawnShipGroups(const QList<SpawnWeightEntry>& entries, const QString& query);
double spawnWeightSum(const QList<SpawnWeightEntry>& entries);

// A fraction as a whole percentage, halves away from zero: 0.625 reads "63%".
QString formatShare(double fraction);
QString vanillaShareTooltip(const FactionSpawnSummary& summary);

// One slice of the share bar.
struct ShareBarSegment {
    enum class Kind { vanilla, mod, unattributed };
    Kind kind = Kind::mod;
    QString source;  // the mod's name for a mod slice
    double fraction = 0;
    // The slice's share of the bar's width: the fraction × 10000, at least 1.
    int flex = 1;
    // For a mod slice: the faction colour's shade by the mod's rank.
    QColor shade;
    QString tooltip;
};
// The core's slice, each mod's heaviest first, then what is not attributed yet.
QList<ShareBarSegment> shareBarSegments(const FactionSpawnSummary& summary, const QColor& factionColor,
                                        const QString& factionName);
// The faction colour with the lightness of the i-th of n mods: 0.66 for the heaviest down to
// 0.28 for the lightest; one mod keeps the colour's own lightness within 0.4 to 0.65.
QColor modShade(const QColor& colour, int index, int count);
