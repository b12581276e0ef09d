#pragma once

#include "catalog/mod_repo_entry.h"
#include "models/mod.h"

// A catalog entry and the installed mod it belongs to.
struct CatalogLink {
    ModRepoEntry entry;
    Mod mod;
};
