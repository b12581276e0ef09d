#pragma once

#include "catalog/mod_repo_entry.h"

#include <QString>

#include <optional>

// Which catalog entry a download came from, so the downloaded mod can be linked back to its
// forum thread and Nexus Mods page.
struct DownloadSourceHint {
    // The catalog entry's or the download's display name.
    QString modName;
    // Digits of the entry's forum topic id.
    std::optional<QString> forumThreadId;
    // Digits of the entry's Nexus Mods id.
    std::optional<QString> nexusModId;

    // The ids read from the entry's forum and Nexus Mods links.
    static DownloadSourceHint fromModRepoEntry(const ModRepoEntry& entry);

    bool operator==(const DownloadSourceHint&) const = default;
};
