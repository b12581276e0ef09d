#pragma once

#include "halyx/state/mod_metadata.h"
#include "models/mod.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/store_notifier.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The file of the mod metadata: "halyx_mod_metadata-v1.json" in the configuration folder.
class ModsMetadataManager : public GenericAsyncSettingsManager<ModsMetadata> {
public:
    static constexpr const char* storeFileName = "halyx_mod_metadata-v1.json";

    QString fileName() const override;
    Json toMap(const ModsMetadata& value) const override;
    ModsMetadata fromMap(const Json& map) const override;
};

// The mod metadata store. As soon as the mods are known, and whenever the set of installed
// variants changes, every installed mod gets a recorded entry with one variant entry per
// installed version (entries of removed versions are dropped; entries of removed mods and the
// user's entries stay).
//
// Every update is computed inside the store's update step from the state at that moment, so
// updates asked for in quick succession all take effect. Each returns the new state; nobody
// needs to wait for it, and the file is written after the store's quiet time.
class ModMetadataStore final : public GenericSettingsAsyncNotifier<ModsMetadata> {
public:
    struct Inputs {
        // Read when the entries are filled in.
        const Provider<QList<Mod>>& mods;
        // Listened to: a change of the installed variants fills in the entries again.
        const Provider<QStringList>& zuliIds;
    };
    using ModMutator = std::function<ModMetadata(const ModMetadata&)>;
    using VariantMutator = std::function<ModVariantMetadata(const ModVariantMetadata&)>;

    explicit ModMetadataStore(Inputs inputs);

    QCoro::Task<ModsMetadata> build(Ref& ref) override;

    QCoro::Task<ModsMetadata> updateModUserMetadata(QString modId, ModMutator mutator);
    QCoro::Task<ModsMetadata> updateModsUserMetadata(QStringList modIds, ModMutator mutator);
    QCoro::Task<ModsMetadata> updateModBaseMetadata(QString modId, ModMutator mutator);
    QCoro::Task<ModsMetadata> updateModVariantBaseMetadata(QString modId, QString zuliId, VariantMutator mutator);

    // The state with a recorded entry for every mod, holding exactly the installed variants'
    // entries (existing ones kept). `changed` tells whether any entry differs.
    static ModsMetadata initializeMissingMetadata(const QList<Mod>& mods, const ModsMetadata& state, bool& changed);

protected:
    std::unique_ptr<GenericAsyncSettingsManager<ModsMetadata>> createSettingsManager() override;
    ModsMetadata createDefaultState() override;
    // The mods listed when the file is read get their entries in the first state (and the
    // file), so a list shown from it is not built again for them a moment later.
    ModsMetadata upgradeLoadedState(const ModsMetadata& loaded) override;

    // Listens to the installed variants and fills the entries in: an update made inside the
    // build would be replaced by the build's own state.
    void afterFirstBuild() override;

private:
    QCoro::Task<> fillIn();

    Inputs inputs_;
    ProviderSubscription zuliIdsSubscription_;
};
