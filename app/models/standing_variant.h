#pragma once

#include "models/mod.h"

// The variant that stands for a mod (Mod::findFirstEnabledOrHighestVersion) without copying
// it: searching and sorting a thousand mods on every keystroke spent most of their time on
// those copies. Valid while the mod lives; null when the mod has no variant.
inline const ModVariant* standingVariant(const Mod& mod) {
    const QList<ModVariant>& enabled = mod.enabledVariants();
    if (!enabled.isEmpty()) return &enabled.first();
    // The greatest by compareTo; of equal ones the earliest, as findHighestVersion picks.
    const ModVariant* highest = nullptr;
    for (const ModVariant& variant : mod.modVariants()) {
        if (highest == nullptr || variant.compareTo(*highest) > 0) highest = &variant;
    }
    return highest;
}
