/*
 * Builds the hint from a catalog entry: a missing link map or link type reaches the id readers as
 * nullopt, so both ids take the same path.
 */
#include "utils/search/download_source_hint.h"

#include "utils/search/catalog_sorting.h"

DownloadSourceHint DownloadSourceHint::fromModRepoEntry(const ModRepoEntry& entry) {
    auto urlOf = [&](ModUrlType type) -> std::optional<QString> {
        if (!entry.urls || !entry.urls->contains(type)) return std::nullopt;
        return entry.urls->value(type);
    };
    return DownloadSourceHint{entry.name, extractForumThreadId(urlOf(ModUrlType::Forum)),
                              extractNexusModId(urlOf(ModUrlType::NexusMods))};
}
