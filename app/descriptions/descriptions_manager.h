#pragma once

// The merged descriptions of the game core and every installed mod (disabled ones too): each
// source's data/strings/descriptions.csv parsed once for the life of the notifier (the core
// again only when its folder changes), merged by (id, type) with the first source in merge
// order winning. No disk cache: descriptions are cheap to read and change with every mod.

#include "descriptions/description_entry.h"
#include "utils/state/provider_container.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>

// One source's rows in file order; a repeated (id, type) keeps its first row (reported).
struct DescriptionParseResult {
    QList<DescriptionRow> rows;
    QStringList errors;
    int filesParsed = 0;
};

// Reads `folder`/data/strings/descriptions.csv; `label` names the source in the error lines.
DescriptionParseResult parseDescriptionsCsv(const QString& folder, const QString& label);

// The rows of the sources (each without repeated pairs, as the parse gives them), in the
// sources' order (merge order), merged: the first source holding a pair wins.
DescriptionMap composeDescriptions(const std::map<QString, QList<DescriptionRow>>& rowsBySource,
                                   const QList<MergeSource>& sources);

class DescriptionsNotifier final : public Notifier<AsyncValue<DescriptionMap>> {
public:
    // The sources are every installed mod (ViewerBuildInputs::sources) and the game core.
    explicit DescriptionsNotifier(ViewerInputsWatcher inputs = watchAppViewerInputs);

    AsyncValue<DescriptionMap> build(Ref& ref) override;
    // Every publication is news: a stream delivers each map.
    bool updateShouldNotify(const AsyncValue<DescriptionMap>&, const AsyncValue<DescriptionMap>&) const { return true; }

    // Between two publications of one build, while sources are still parsed.
    static constexpr std::chrono::milliseconds publicationInterval{500};

private:
    QCoro::Task<> runBuild(int build, ViewerBuildInputs inputs);
    bool isCurrent(int build, const LifetimeToken& token) const { return !token.expired() && build == buildCounter_; }
    void publish(const QList<MergeSource>& sources);

    ViewerInputsWatcher inputs_;
    int buildCounter_ = 0;
    std::map<QString, QList<DescriptionRow>> memo_;
    std::optional<QString> lastGameCorePath_;
    std::optional<DescriptionMap> last_;
};

using DescriptionsProvider = NotifierProvider<DescriptionsNotifier>;
extern const DescriptionsProvider descriptionsNotifierProvider;

// The entry under (id, type) in the newest map, also while a newer one is made; none before
// the first map or for a pair it lacks.
class DescriptionProviderFamily final {
    Q_DISABLE_COPY_MOVE(DescriptionProviderFamily)

public:
    // `descriptions` must outlive the family.
    explicit DescriptionProviderFamily(const DescriptionsProvider& descriptions);
    const Provider<std::optional<DescriptionEntry>>& operator()(const DescriptionKey& key) const {
        return family_(key);
    }

private:
    ProviderFamily<DescriptionKey, Provider<std::optional<DescriptionEntry>>> family_;
};

extern const DescriptionProviderFamily descriptionProvider;
