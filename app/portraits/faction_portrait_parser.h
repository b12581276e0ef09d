#pragma once

// Reads one source's portrait metadata: its ".faction" files and the characters of its
// "data/config/settings.json". Blocks on the disk: run it off the user-interface thread.

#include "models/mod_variant.h"
#include "portraits/portrait_metadata.h"

#include <optional>

namespace FactionPortraitParser {

// The metadata of the variant's folder, or of the game core folder for none. Unreadable
// folders and files are logged as warnings and skipped, keeping what was read before.
PortraitMetadataMap parseModFactions(const std::optional<ModVariant>& source, const QString& gameCoreFolder);

// One faction file's portraits, and the characters of a settings file's text.
PortraitMetadataMap parseFactionFile(const QString& file);
PortraitMetadataMap parseSettingsCharacters(const QString& settingsText);

}  // namespace FactionPortraitParser
