#pragma once

// The factions of the game core and every mod. Each source's data/world/factions folder (its
// ".faction" files and the factions.csv that says which of them the source adds) is read into
// FactionFileData records, kept per source in the viewer cache ("factions"); the merged list
// deep-merges every source's copy of one file, the game core first and the mods after it in
// load order, remembering who set what.

#include "faction_viewer/models/faction.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>

struct FactionsCachePayload {
    QList<FactionFileData> files;

    bool operator==(const FactionsCachePayload&) const = default;
};

// One source's factions folder below `rootFolder`; none when it has no faction file.
std::optional<FactionsCachePayload> parseFactionFolder(const QString& rootFolder, const ModVariant* variant,
                                                       ParseRecorder& recorder, ParseMessages& messages);

class FactionsDomain final : public CachedDomain<FactionsCachePayload> {
public:
    QString domain() const override { return QStringLiteral("factions"); }
    int schemaVersion() const override { return 6; }
    std::optional<FactionsCachePayload> parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                     ParseMessages& messages) const override;
    std::optional<FactionsCachePayload> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                     ParseMessages& messages) const override;
    // {"files": [each file's map]}.
    QByteArray encodePayload(const FactionsCachePayload& payload) const override;
    // An element that does not decode is left out with a warning.
    FactionsCachePayload decodePayload(const QByteArray& bytes) const override;
};

class FactionListNotifier final : public CachedStreamListNotifier<FactionFileData, FactionsCachePayload> {
public:
    explicit FactionListNotifier(ViewerInputsWatcher inputs = watchAppViewerInputs);

protected:
    QList<FactionFileData> itemsFromPayload(const FactionsCachePayload& payload) const override {
        return payload.files;
    }
    QString itemId(const FactionFileData& item) const override { return item.itemId(); }
    void onBuildStart() override;
    void onBuildComplete(bool complete) override;
};

using FactionListProvider = NotifierProvider<FactionListNotifier>;
extern const FactionListProvider factionListNotifierProvider;
// True from the start of a scan of the faction files until it ends.
extern const StateProvider<bool> isLoadingFactionsList;

// A merged list that is replaced, never changed: unchanged inputs give the very same object.
using FactionList = std::shared_ptr<const QList<Faction>>;

// The merge of `files` over `sources` (in merge order, the game core last): one faction per
// merge key in order of first appearance; files of sources not in the list take no part, and
// a faction that only a source outside the list adds is left out.
QList<Faction> mergeFactionFiles(const QList<FactionFileData>& files, const QList<MergeSource>& sources);

// The last merge per flag with the inputs it was made of, so an unchanged input gives back
// the same list.
struct LastMergedFactions {
    struct Entry {
        QList<FactionFileData> files;
        OrderedSources sources;
        FactionList factions;
    };
    std::map<bool, Entry> byFlag;
};

class MergedFactionListProviderFamily final {
    Q_DISABLE_COPY_MOVE(MergedFactionListProviderFamily)

public:
    // Over any list of faction files and any sources (both must outlive the family).
    MergedFactionListProviderFamily(const FactionListProvider& files, const OrderedSourcesProviderFamily& sources);
    const Provider<FactionList>& operator()(bool onlyEnabledMods) const { return family_(onlyEnabledMods); }

private:
    const FactionListProvider& files_;
    const OrderedSourcesProviderFamily& sources_;
    Provider<std::shared_ptr<LastMergedFactions>> memo_;
    ProviderFamily<bool, Provider<FactionList>> family_;
};

// The merged factions for the flag, over factionListNotifierProvider and
// orderedSourcesProvider; empty while the faction files are not read yet.
extern const MergedFactionListProviderFamily mergedFactionListProvider;

// The factions one of whose sources has exactly this name, for the mods' menus.
QList<Faction> factionsWithSourceNamed(const QList<Faction>& factions, const QString& sourceName);
