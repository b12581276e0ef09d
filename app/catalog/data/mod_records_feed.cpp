/*
 * Supplies the mod records store with what it works on: installed variants and mods, the active
 * catalog's entries, the forum index, and the function that links entries to mods. The inputs are
 * handed over when the provider creates its store.
 */
#include "catalog/data/catalog_manager.h"
#include "catalog/data/catalog_matching.h"
#include "catalog/data/forum_data_manager.h"
#include "halyx/app_state.h"
#include "halyx/state/mod_state.h"
#include "mod_records/mod_records_store.h"

// Defined here rather than beside the store: the records read the catalog, which lies above them.
const AsyncNotifierProvider<ModRecordsStore> AppState::modRecordsStore(QStringLiteral("modRecordsStore"), [] {
    ModRecordsStore::Inputs inputs;
    inputs.modVariants = ModRecordsInput<QList<ModVariant>>::fromAsync(ModState::modVariants);
    // Read when the store calls this, so the list is the container's at that moment.
    inputs.mods = [](ProviderContainer& container) { return container.read(ModState::mods); };
    inputs.catalogEntries = ModRecordsInput<QList<ModRepoEntry>>::fromAsync(
        browseModsNotifierProvider, [](const ModRepoFile& file) { return file.items; });
    inputs.forumIndex = ModRecordsInput<ForumIndexByTopicId>::fromAsync(
        forumDataProvider, [](const std::optional<ForumDataBundle>& bundle) {
            ForumIndexByTopicId byTopicId;
            if (bundle) {
                // A later entry with the same topic id replaces the earlier one; without a bundle
                // the map stays empty.
                for (const ForumModIndex& entry : bundle->index) byTopicId.insert(entry.topicId, entry);
            }
            return byTopicId;
        });
    // The records come in as an argument, so matching need not read this provider from within
    // itself.
    inputs.matchCatalogToInstalled = [](const QList<ModRepoEntry>& entries, const QList<Mod>& mods,
                                        const ModRecords& records) {
        return matchCatalogToInstalled(entries, mods, records);
    };
    return std::make_unique<ModRecordsStore>(std::move(inputs));
});
