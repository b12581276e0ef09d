#pragma once

#include "themes/backgrounds/background_effect.h"

#include <memory>

// A new, unseeded effect of that style moving at `speed` (0.25 in the top bars and tooltips,
// 0.15 in the sidebar; any positive factor works).
std::unique_ptr<BackgroundEffect> createBackgroundEffect(BackgroundStyle style, double speed);
