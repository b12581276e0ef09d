#pragma once

// Made-up tips for the benchmarks: six a mod, of lengths that vary, every fifteenth of them
// hidden by the user.

#include "tips/tip.h"

#include <QString>

inline constexpr int generatedTipsPerMod = 6;

inline QString generatedTipText(int mod, int tip) {
    return QStringLiteral(
               "[Bench %1] Tip number %2, with some words to make it as long as loading-screen tips tend "
               "to be (%3).")
        .arg(mod)
        .arg(tip)
        .arg(QString(QLatin1Char('x')).repeated((mod * 7 + tip * 13) % 60));
}

// Whether the user hid that tip.
inline bool generatedTipHidden(int mod, int tip) { return (mod * generatedTipsPerMod + tip) % 15 == 0; }
