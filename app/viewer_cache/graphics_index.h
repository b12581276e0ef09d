#pragma once

// The graphics index: per source (the game core, each mod variant) the image files below its
// "graphics" folder, cached like every viewer domain, and the path resolvers built from it.
// A resolver answers from memory which file a "graphics/..." path stands for, in any letter
// case, in merge order.

#include "halyx/state/ordered_sources.h"
#include "starsector_json/merge/game_file_resolver.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

// One source's images. Copies share the resolver source built from it.
class GraphicsIndexPayload {
public:
    GraphicsIndexPayload() = default;
    GraphicsIndexPayload(QString sourceKey, QString rootPath, QStringList imageFiles);

    // The variant's zuliId, or "__vanilla__" for the game core.
    const QString& sourceKey() const { return sourceKey_; }
    // Not kept in the cache: restored from the variant or the game core folder on load.
    const QString& rootPath() const { return rootPath_; }
    void setRootPath(QString rootPath);
    // Relative to the root, "/" separators, sorted by code units.
    const QStringList& imageFiles() const { return imageFiles_; }

    // The resolver's source over these images, made on first use and then always the same
    // object (user-interface thread).
    const std::shared_ptr<const GameFileSource>& asSource() const;

    bool operator==(const GraphicsIndexPayload& other) const {
        return sourceKey_ == other.sourceKey_ && rootPath_ == other.rootPath_ && imageFiles_ == other.imageFiles_;
    }

private:
    struct SourceHolder {
        std::shared_ptr<const GameFileSource> source;
    };
    QString sourceKey_;
    QString rootPath_;
    QStringList imageFiles_;
    std::shared_ptr<SourceHolder> holder_ = std::make_shared<SourceHolder>();
};

// The images below `root`/graphics as the index keeps them (".png", ".jpg", ".jpeg" in any
// case; links are not followed); none when there is no such folder, it cannot be listed
// (logged) or it holds no image.
std::optional<GraphicsIndexPayload> indexGraphicsFolder(const QString& root, const QString& sourceKey);

// Parsing half of the graphics index: schema 1, no fingerprints (every build lists again).
class GraphicsIndexDomain final : public CachedDomain<GraphicsIndexPayload> {
public:
    QString domain() const override { return QStringLiteral("graphics_index"); }
    int schemaVersion() const override { return 1; }
    std::optional<GraphicsIndexPayload> parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                     ParseMessages& messages) const override;
    std::optional<GraphicsIndexPayload> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                     ParseMessages& messages) const override;
    // {"sourceKey": text, "imageFiles": [text, …]}.
    QByteArray encodePayload(const GraphicsIndexPayload& payload) const override;
    // Throws for anything else; the root is left empty.
    GraphicsIndexPayload decodePayload(const QByteArray& bytes) const override;
};

class GraphicsIndexNotifier final : public CachedStreamListNotifier<GraphicsIndexPayload, GraphicsIndexPayload> {
public:
    explicit GraphicsIndexNotifier(ViewerInputsWatcher inputs = watchAppViewerInputs);

protected:
    QList<GraphicsIndexPayload> itemsFromPayload(const GraphicsIndexPayload& payload) const override {
        return {payload};
    }
    QString itemId(const GraphicsIndexPayload& item) const override { return item.sourceKey(); }
    void rehydratePayload(GraphicsIndexPayload& payload, const ModVariant* variant,
                          const QString& gameCoreFolder) override;
};

using GraphicsIndexProvider = NotifierProvider<GraphicsIndexNotifier>;

// The application's index over its mods and game core.
extern const GraphicsIndexProvider graphicsIndexProvider;

// The last resolver per flag, with the sources it was built from.
struct LastGameFileResolvers {
    struct Entry {
        QList<std::shared_ptr<const GameFileSource>> sources;
        std::shared_ptr<GameFileResolver> resolver;
    };
    std::map<bool, Entry> byFlag;
};

// The resolvers keyed by the only-enabled-mods flag: the sources of that flag that have
// images, in merge order. While those are the very same source objects, the very same
// resolver comes back, keeping what it looked up and sparing its watchers a recomputation.
class GameFileResolverProviderFamily final {
    Q_DISABLE_COPY_MOVE(GameFileResolverProviderFamily)

public:
    using ResolverProvider = Provider<std::shared_ptr<GameFileResolver>>;

    // Both must outlive the family.
    GameFileResolverProviderFamily(const GraphicsIndexProvider& graphicsIndex,
                                   const OrderedSourcesProviderFamily& orderedSources);

    const ResolverProvider& operator()(bool onlyEnabledMods) const { return family_(onlyEnabledMods); }

private:
    Provider<std::shared_ptr<LastGameFileResolvers>> lastResolvers_;
    ProviderFamily<bool, ResolverProvider> family_;
};

extern const GameFileResolverProviderFamily gameFileResolverProvider;
