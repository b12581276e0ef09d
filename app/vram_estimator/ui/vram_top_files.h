#pragma once

// A mod's heaviest images as a short monospace table: the charts' hover tooltips and the mods
// page's VRAM cell show it. Texts come from the active language, so it can be built anywhere.

#include "vram_estimator/graphics_lib_config.h"
#include "vram_estimator/vram_mod.h"

#include <optional>

class QWidget;

QWidget* buildVramTopFilesTableWidget(const VramMod& mod, const std::optional<GraphicsLibConfig>& config);
