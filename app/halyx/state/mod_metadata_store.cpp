/*
 * Turns the installed mods and callers' edits into new metadata states. At load, the saved state
 * goes through upgradeLoadedState; once the first rows are up, a subscription to the installed
 * variants' ids calls fillIn on each change. Both paths use initializeMissingMetadata, which
 * alters base metadata and leaves user metadata as it was. The update methods copy the current
 * state inside updateState, change entries in the copy and return it, so none of them edits the
 * state in place.
 */
#include "halyx/state/mod_metadata_store.h"

#include "utils/logging.h"
#include "utils/state/first_rows_gate.h"

#include <QElapsedTimer>

namespace {

// The map comes in by value, so the insert lands in a private copy and the caller's map keeps its
// content.
InsertionOrderedMap<ModMetadata> withEntry(InsertionOrderedMap<ModMetadata> map, const QString& modId,
                                           const ModMetadata& entry) {
    map.insert(modId, entry);
    return map;
}

// Gives a mutator a full entry to work on even when the mod has no record yet, so mutators need
// not handle absence.
ModMetadata entryOrEmpty(const InsertionOrderedMap<ModMetadata>& map, const QString& modId) {
    const ModMetadata* entry = map.find(modId);
    return entry ? *entry : ModMetadata::empty();
}

}  // namespace

// Out of the header: the store's file code is compiled here, not in every unit that reads the store.
QString ModsMetadataManager::fileName() const { return QLatin1String(storeFileName); }
Json ModsMetadataManager::toMap(const ModsMetadata& value) const { return toJson(value); }
ModsMetadata ModsMetadataManager::fromMap(const Json& map) const { return modsMetadataFromJson(map); }

ModMetadataStore::ModMetadataStore(Inputs inputs) : inputs_(inputs) {}

std::unique_ptr<GenericAsyncSettingsManager<ModsMetadata>> ModMetadataStore::createSettingsManager() {
    return std::make_unique<ModsMetadataManager>();
}
ModsMetadata ModMetadataStore::createDefaultState() { return {}; }

ModsMetadata ModMetadataStore::upgradeLoadedState(const ModsMetadata& loaded) {
    bool changed = false;
    ModsMetadata filled = initializeMissingMetadata(container().read(inputs_.mods), loaded, changed);
    return changed ? filled : loaded;
}

QCoro::Task<ModsMetadata> ModMetadataStore::build(Ref& ref) {
    QElapsedTimer timer;
    timer.start();
    auto reading = GenericSettingsAsyncNotifier<ModsMetadata>::build(ref);
    ModsMetadata loaded = co_await reading;
    // The time covers the whole wait for the base build, suspensions included, not just the file
    // read.
    Fimber::d(QStringLiteral("Read metadata in ") + QString::number(timer.elapsed()) + QStringLiteral("ms."));
    co_return loaded;
}

void ModMetadataStore::afterFirstBuild() {
    // Both callbacks below may run after the store is gone. They hold the token by value and test
    // it before they touch `this`.
    const LifetimeToken alive = lifetimeToken();
    // The first state already has the entries of the mods listed then (upgradeLoadedState);
    // keeping them up to date shows in no row, so it waits for the first rows and then reads
    // the inputs as they are, missing no change meanwhile.
    container().read(firstRowsGateProvider)->afterFirstRows([this, alive] {
        if (alive.expired()) return;
        zuliIdsSubscription_ = container().listen(
            inputs_.zuliIds,
            [this, alive](const std::optional<QStringList>&, const QStringList&) {
                // Nobody awaits the returned task, which is why fillIn catches its own failures.
                if (!alive.expired()) fillIn();
            },
            [](std::exception_ptr error) { Fimber::w(QStringLiteral("Installed variants unavailable"), error); });
        fillIn();
    });
}

// Ends in a logged warning instead of an exception, since its callers drop the task and could not
// receive one.
QCoro::Task<> ModMetadataStore::fillIn() {
    std::exception_ptr failure;
    try {
        auto updating = updateState([this](const ModsMetadata& current) {
            QElapsedTimer timer;
            timer.start();
            bool changed = false;
            // The mods are read inside the update step, so they are matched with the state current
            // when the step runs, not when fillIn was called.
            ModsMetadata next = initializeMissingMetadata(container().read(inputs_.mods), current, changed);
            Fimber::d(QStringLiteral("Updated metadata in ") + QString::number(timer.elapsed()) +
                      QStringLiteral("ms."));
            return changed ? next : current;
        });
        co_await updating;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Fimber::w(QStringLiteral("Could not record the metadata of the installed mods."), failure);
}

// For example, a mod recorded with versions A and B while B and C are installed ends up with B as
// recorded and an empty C; A is gone.
ModsMetadata ModMetadataStore::initializeMissingMetadata(const QList<Mod>& mods, const ModsMetadata& state,
                                                         bool& changed) {
    changed = false;
    ModsMetadata next = state;
    for (const Mod& mod : mods) {
        // Looks in the untouched `state`, so a mod is compared with what was recorded before this
        // call, not with inserts made by this loop.
        const ModMetadata* existing = state.baseMetadata.find(mod.id());
        ModMetadata entry = existing ? *existing : ModMetadata::empty();
        InsertionOrderedMap<ModVariantMetadata> variants;
        for (const ModVariant& variant : mod.modVariants()) {
            const QString zuliId = variant.zuliId();
            const ModVariantMetadata* known = entry.variantsMetadata.find(zuliId);
            variants.insert(zuliId, known ? *known : ModVariantMetadata::empty());
        }
        // Must follow the loop: `known` points into the old map that this assignment replaces.
        entry.variantsMetadata = std::move(variants);
        // A mod without a record counts as changed even if its entry equals the empty one, so it
        // still gets recorded.
        if (!existing || !(*existing == entry)) {
            next.baseMetadata.insert(mod.id(), entry);
            changed = true;
        }
    }
    return next;
}

QCoro::Task<ModsMetadata> ModMetadataStore::updateModUserMetadata(QString modId, ModMutator mutator) {
    auto updating = updateModsUserMetadata(QStringList{std::move(modId)}, std::move(mutator));
    ModsMetadata state = co_await updating;
    co_return state;
}

// Handles all the ids in one update step. If the mutator throws for one of them, no half-edited
// state is returned.
QCoro::Task<ModsMetadata> ModMetadataStore::updateModsUserMetadata(QStringList modIds, ModMutator mutator) {
    auto updating = updateState([modIds, mutator](const ModsMetadata& current) {
        ModsMetadata next = current;
        for (const QString& modId : modIds) {
            // Reads from `next`, not `current`, so an id given twice is mutated twice, the second
            // time on the first result.
            next.userMetadata = withEntry(next.userMetadata, modId, mutator(entryOrEmpty(next.userMetadata, modId)));
        }
        return next;
    });
    ModsMetadata state = co_await updating;
    co_return state;
}

// A later fillIn keeps the fields set here, because it copies the existing entry and replaces only
// its variant map.
QCoro::Task<ModsMetadata> ModMetadataStore::updateModBaseMetadata(QString modId, ModMutator mutator) {
    auto updating = updateState([modId, mutator](const ModsMetadata& current) {
        ModsMetadata next = current;
        next.baseMetadata = withEntry(next.baseMetadata, modId, mutator(entryOrEmpty(next.baseMetadata, modId)));
        return next;
    });
    ModsMetadata state = co_await updating;
    co_return state;
}

// A missing mod or variant starts out empty, so the edit can create both levels. A variant that is
// not installed lasts only until the next fill-in that finds its mod installed.
QCoro::Task<ModsMetadata> ModMetadataStore::updateModVariantBaseMetadata(QString modId, QString zuliId,
                                                                         VariantMutator mutator) {
    auto updating = updateState([modId, zuliId, mutator](const ModsMetadata& current) {
        ModsMetadata next = current;
        ModMetadata entry = entryOrEmpty(next.baseMetadata, modId);
        const ModVariantMetadata* variant = entry.variantsMetadata.find(zuliId);
        // `variant` points into the map being changed; the mutator has finished with it before the
        // insert begins.
        entry.variantsMetadata.insert(zuliId, mutator(variant ? *variant : ModVariantMetadata::empty()));
        next.baseMetadata = withEntry(next.baseMetadata, modId, entry);
        return next;
    });
    ModsMetadata state = co_await updating;
    co_return state;
}
