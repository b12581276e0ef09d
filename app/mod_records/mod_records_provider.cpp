#include "halyx/app_state.h"
#include "mod_records/mod_records_store.h"
#include "halyx/state/mod_state.h"

// The catalog and the forum index join the inputs once the catalog has providers of its own.
const AsyncNotifierProvider<ModRecordsStore> AppState::modRecordsStore(QStringLiteral("modRecordsStore"), [] {
    ModRecordsStore::Inputs inputs;
    inputs.modVariants = ModRecordsInput<QList<ModVariant>>::fromAsync(ModState::modVariants);
    inputs.mods = [](ProviderContainer& container) { return container.read(ModState::mods); };
    return std::make_unique<ModRecordsStore>(std::move(inputs));
});
