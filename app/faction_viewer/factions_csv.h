#pragma once

#include <QSet>
#include <QString>

// The faction keys that a source's factions.csv lists: each row's first cell, quotes, "\",
// letter case, the "data/world/factions/" folder and the ".faction" extension taken off, so
// that every way of naming one file gives the same key ("#" outside quotes starts a comment;
// the header cell "faction" is skipped).
QSet<QString> parseFactionsCsvKeys(const QString& text);
