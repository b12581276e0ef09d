#pragma once

// Which installed mod each catalog entry stands for, and the entries added for the extra mods
// of a forum thread that offers several.

#include "catalog/catalog_link.h"
#include "catalog/forum_mod_index.h"
#include "catalog/mod_repo_entry.h"
#include "mod_records/mod_record.h"
#include "models/mod.h"
#include "utils/state/provider_container.h"

#include <QList>

#include <optional>

// The rules that link an entry to an installed mod, in the order they are tried.
enum class CatalogLinkSignal { persistedRecord, modId, threadId, nexusId, exactName, fuzzyName };

// The links of the entries, in their order; an entry links by the first rule that finds a mod:
// a mod record naming it, its mod id, forum thread or Nexus Mods id (not for an entry split
// from a thread), then its name exactly or by letters and digits. Linear in entries and mods.
QList<CatalogLink> matchCatalogToInstalled(const QList<ModRepoEntry>& entries, const QList<Mod>& mods,
                                           const std::optional<ModRecords>& records);
// The same, saying which rule linked each entry (for tests and diagnostics).
QList<std::pair<CatalogLink, CatalogLinkSignal>> matchCatalogToInstalledWithSignals(
    const QList<ModRepoEntry>& entries, const QList<Mod>& mods, const std::optional<ModRecords>& records);

// The entries followed by one for each mod a thread's AI data lists beside the thread's own
// entry and the catalog's other entries.
QList<ModRepoEntry> withSynthesizedAddonEntries(const QList<ModRepoEntry>& entries,
                                                const ForumIndexByTopicId& forumIndex);

// The catalog's entries with the synthesized ones; empty while no catalog has loaded.
extern const Provider<QList<ModRepoEntry>> modRepoEntriesProvider;
// The entries linked to installed mods.
extern const Provider<CatalogLinks> catalogLinksProvider;
