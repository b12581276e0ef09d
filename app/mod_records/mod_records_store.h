#pragma once

#include "catalog/catalog_link.h"
#include "catalog/forum_mod_index.h"
#include "catalog/mod_repo_entry.h"
#include "mod_records/mod_record.h"
#include "models/mod.h"
#include "models/mod_variant.h"
#include "utils/search/download_source_hint.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/store_notifier.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The file of the mod records: "halyx_mod_records-v1.json" in the configuration folder.
class ModRecordsManager final : public GenericAsyncSettingsManager<ModRecords> {
public:
    static constexpr const char* storeFileName = "halyx_mod_records-v1.json";

    QString fileName() const override { return QLatin1String(storeFileName); }
    Json toMap(const ModRecords& value) const override { return toJson(value); }
    ModRecords fromMap(const Json& map) const override { return modRecordsFromJson(map); }
};

// One input of the auto-population: its value now (none while it has none), and a way to hear
// of each new state of it that holds a value.
template <class T>
struct ModRecordsInput {
    std::function<std::optional<T>(ProviderContainer&)> read;
    std::function<ProviderSubscription(ProviderContainer&, std::function<void()>)> listen;

    // From an asynchronous provider, its value mapped by `project`.
    template <class P, class Project>
    static ModRecordsInput fromAsync(const P& provider, Project project) {
        return {[&provider, project](ProviderContainer& container) -> std::optional<T> {
                    const auto& value = container.read(provider);
                    if (!value.hasValue()) return std::nullopt;
                    return T(project(*value.valueOrNull()));
                },
                [&provider](ProviderContainer& container, std::function<void()> onValue) {
                    return container.listen(
                        provider,
                        [onValue](const auto& next) {
                            if (next.hasValue()) onValue();
                        },
                        [](std::exception_ptr) {});
                }};
    }
    template <class P>
    static ModRecordsInput fromAsync(const P& provider) {
        return fromAsync(provider, [](const T& value) { return value; });
    }
};

// The mod records store. It fills the records by itself from the installed variants, the
// catalog and the forum index, once after loading and whenever one of those brings a new
// value, and offers the updates of the parts that learn something of a mod (installer,
// download manager, the sources dialog).
//
// Every change goes through the store's update, one at a time; auto-population too computes
// its result inside its update from the records held at that moment, so an update applied
// meanwhile (a user's overrides) is never overwritten, and a run that finds nothing new, apart
// from the times at which unchanged data was seen again, leaves the records and the file alone.
class ModRecordsStore final : public GenericSettingsAsyncNotifier<ModRecords> {
public:
    using CatalogMatcher = std::function<QList<CatalogLink>(const QList<ModRepoEntry>& entries, const QList<Mod>& mods,
                                                            const ModRecords& records)>;
    struct Inputs {
        ModRecordsInput<QList<ModVariant>> modVariants;
        // Read only.
        std::function<QList<Mod>(ProviderContainer&)> mods;
        // Without a source of its own: empty.
        std::optional<ModRecordsInput<QList<ModRepoEntry>>> catalogEntries;
        std::optional<ModRecordsInput<ForumIndexByTopicId>> forumIndex;
        // Without a matcher no entry is linked.
        CatalogMatcher matchCatalogToInstalled;
    };
    using RecordUpdate = std::function<ModRecord(const std::optional<ModRecord>& current)>;

    explicit ModRecordsStore(Inputs inputs) : inputs_(std::move(inputs)) {}

    // Sets the record under the key to `update` of the record there (none when absent).
    QCoro::Task<ModRecords> updateRecord(QString recordKey, RecordUpdate update);
    // Folds the catalog-only record under `syntheticKey` into the mod's record under `realKey`.
    QCoro::Task<ModRecords> mergeSyntheticIntoReal(QString syntheticKey, QString realKey);
    // Makes the mod's record carry the data of the catalog entry the hint names.
    QCoro::Task<ModRecords> linkCatalogEntryToMod(QString modId, DownloadSourceHint hint);
    // Runs the auto-population on the records held now; errors are logged.
    QCoro::Task<> autoPopulate();

    struct PopulationInputs {
        QList<ModVariant> modVariants;
        QList<Mod> mods;
        QList<ModRepoEntry> catalogEntries;
        ForumIndexByTopicId forumIndex;
        CatalogMatcher matchCatalogToInstalled;
        QDateTime now;
    };
    // The records filled from the inputs, or none when that changes nothing.
    static std::optional<ModRecords> autoPopulated(const ModRecords& current, const PopulationInputs& inputs);
    // The catalog source of an entry, seen `now`.
    static CatalogSource catalogSourceFrom(const ModRepoEntry& entry, const QDateTime& now);
    // The records with the catalog-only record folded into the real one (unchanged without it).
    static ModRecords mergedSyntheticIntoReal(const ModRecords& current, const QString& syntheticKey,
                                              const QString& realKey);

protected:
    std::unique_ptr<GenericAsyncSettingsManager<ModRecords>> createSettingsManager() override {
        return std::make_unique<ModRecordsManager>();
    }
    ModRecords createDefaultState() override { return {}; }
    // Listens to the inputs and runs the auto-population: an update made inside the build would
    // be replaced by the build's own state.
    void afterFirstBuild() override;

private:
    QList<ModRepoEntry> currentCatalog();

    Inputs inputs_;
    std::vector<ProviderSubscription> subscriptions_;
};
