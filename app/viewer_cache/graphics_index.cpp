/*
 * Lists the images below a source's "graphics" folder, turns the list into msgpack and back, and
 * builds path resolvers from the lists. A freshly listed payload carries its root; a decoded one
 * does not, so rehydratePayload has to run before asSource() is of use. The resolver family looks
 * payloads up by source key, takes their sources in merge order and returns its previous resolver
 * while those source objects are identical. That identity rests on the holder that copies of a
 * payload share.
 */
#include "viewer_cache/graphics_index.h"

#include "utils/files/file_system_exception.h"
#include "utils/store/msgpack.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

// Goes by the name's ending alone, never the content: "Hull.PNG" passes, "hull.png.bak" does not.
bool isIndexedImage(const QString& fileName) {
    const QString lower = fileName.toLower();
    return lower.endsWith(QStringLiteral(".png")) || lower.endsWith(QStringLiteral(".jpg")) ||
           lower.endsWith(QStringLiteral(".jpeg"));
}

}  // namespace

GraphicsIndexPayload::GraphicsIndexPayload(QString sourceKey, QString rootPath, QStringList imageFiles)
    : sourceKey_(std::move(sourceKey)), rootPath_(std::move(rootPath)), imageFiles_(std::move(imageFiles)) {}

void GraphicsIndexPayload::setRootPath(QString rootPath) {
    rootPath_ = std::move(rootPath);
    // A new holder instead of a cleared one: copies made earlier still share the old holder and
    // keep their source over the old root.
    holder_ = std::make_shared<SourceHolder>();
}

// Fills the shared holder even though the method is const, so a source built through one copy is
// also found by copies made before that first call. Nothing locks the holder.
const std::shared_ptr<const GameFileSource>& GraphicsIndexPayload::asSource() const {
    if (!holder_->source) {
        holder_->source =
            std::make_shared<const GameFileSource>(GameFileSource::withImageFiles(rootPath_, imageFiles_));
    }
    return holder_->source;
}

std::optional<GraphicsIndexPayload> indexGraphicsFolder(const QString& root, const QString& sourceKey) {
    const QString imagesFolder = QDir(root).filePath(QStringLiteral("graphics"));
    const QFileInfo folderInfo(imagesFolder);
    // A source without the folder is ordinary and gives none without a log line, unlike the
    // unreadable folder below.
    if (!folderInfo.isDir()) return std::nullopt;
    QStringList images;
    try {
        // QDirIterator reports no error for a folder it cannot open; it just finds nothing.
        // Without this check an unreadable folder would pass silently for one without images. Only
        // the top folder is checked.
        if (!folderInfo.isReadable() || !folderInfo.isExecutable()) {
            throw FileSystemException(QStringLiteral("The folder cannot be read."), imagesFolder, EACCES);
        }
        const QDir base(root);
        QDirIterator it(imagesFolder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo& info = it.fileInfo();
            // QDir::Files also lets links to files through, so they are dropped here; linked
            // folders are not entered because FollowSymlinks is not set.
            if (info.isSymLink() || !isIndexedImage(info.fileName())) continue;
            // With the root "/mods/a", "/mods/a/graphics/ships/x.png" is kept as
            // "graphics/ships/x.png".
            images.append(base.relativeFilePath(info.filePath()).replace(QLatin1Char('\\'), QLatin1Char('/')));
        }
    } catch (const std::exception& error) {
        Fimber::w(
            QStringLiteral("Could not list ") + imagesFolder + QStringLiteral(": ") + QString::fromUtf8(error.what()),
            error, stackTraceOfException(std::current_exception()));
        // Images gathered before the failure are dropped too, so a partial list is never returned.
        return std::nullopt;
    }
    if (images.isEmpty()) return std::nullopt;
    // The folder's order differs between starts; sorted, every start lists the same and the
    // same one of two names that differ in case wins.
    std::sort(images.begin(), images.end());
    return GraphicsIndexPayload(sourceKey, root, std::move(images));
}

std::optional<GraphicsIndexPayload> GraphicsIndexDomain::parseVanilla(const QString& gameCoreFolder, ParseRecorder&,
                                                                      ParseMessages&) const {
    return indexGraphicsFolder(gameCoreFolder, MergeSource::vanilla().key);
}

std::optional<GraphicsIndexPayload> GraphicsIndexDomain::parseVariant(const ModVariant& variant, ParseRecorder&,
                                                                      ParseMessages&) const {
    return indexGraphicsFolder(variant.modFolder, variant.zuliId());
}

QByteArray GraphicsIndexDomain::encodePayload(const GraphicsIndexPayload& payload) const {
    Json files = Json::array();
    for (const QString& file : payload.imageFiles()) files.push_back(toStd(file));
    Json object = Json::object();
    // decodePayload looks for exactly these names and types. Changing them needs a new
    // schemaVersion(), or older files would still be accepted by version and then fail to decode.
    object["sourceKey"] = toStd(payload.sourceKey());
    object["imageFiles"] = std::move(files);
    return encodeMsgpack(object);
}

GraphicsIndexPayload GraphicsIndexDomain::decodePayload(const QByteArray& bytes) const {
    const Json decoded =
        CachedStreamListNotifier<GraphicsIndexPayload, GraphicsIndexPayload>::normalizeForMapper(decodeMsgpack(bytes));
    if (!decoded.is_object()) throw HalyxException(QStringLiteral("The graphics index payload is no map."));
    const auto key = decoded.find("sourceKey");
    const auto files = decoded.find("imageFiles");
    if (key == decoded.end() || !key->is_string()) {
        throw HalyxException(QStringLiteral("The graphics index payload has no \"sourceKey\" text."));
    }
    if (files == decoded.end() || !files->is_array()) {
        throw HalyxException(QStringLiteral("The graphics index payload has no \"imageFiles\" list."));
    }
    QStringList images;
    images.reserve(static_cast<qsizetype>(files->size()));
    for (const Json& file : *files) {
        // One bad entry rejects the whole payload instead of leaving a gap in the list.
        if (!file.is_string()) throw HalyxException(QStringLiteral("An image file of the graphics index is no text."));
        images.append(fromStd(file.get<std::string>()));
    }
    return GraphicsIndexPayload(fromStd(key->get<std::string>()), QString(), std::move(images));
}

GraphicsIndexNotifier::GraphicsIndexNotifier(ViewerInputsWatcher inputs)
    : CachedStreamListNotifier(std::make_shared<const GraphicsIndexDomain>(), std::move(inputs)) {}

void GraphicsIndexNotifier::rehydratePayload(GraphicsIndexPayload& payload, const ModVariant* variant,
                                             const QString& gameCoreFolder) {
    // No variant means the payload is the game core's; with no core folder known either, the root
    // stays as it was.
    if (variant != nullptr) {
        payload.setRootPath(variant->modFolder);
    } else if (!gameCoreFolder.isEmpty()) {
        payload.setRootPath(gameCoreFolder);
    }
}

const GraphicsIndexProvider graphicsIndexProvider(QStringLiteral("graphicsIndexProvider"));

GameFileResolverProviderFamily::GameFileResolverProviderFamily(const GraphicsIndexProvider& graphicsIndex,
                                                               const OrderedSourcesProviderFamily& orderedSources)
    : lastResolvers_(QStringLiteral("_lastResolvers"), [](Ref&) { return std::make_shared<LastGameFileResolvers>(); }),
      family_([this, &graphicsIndex, &orderedSources](const bool& onlyEnabledMods) {
          const QString name = QStringLiteral("gameFileResolverProvider(") +
                               (onlyEnabledMods ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
          return std::make_unique<ResolverProvider>(
              name, [this, &graphicsIndex, &orderedSources, onlyEnabledMods](Ref& ref) {
                  const AsyncValue<QList<GraphicsIndexPayload>>& index = ref.watch(graphicsIndex);
                  // The pointers lead into the list held by `index`, so the map must not outlive
                  // this computation. For a repeated key the first payload stays.
                  std::map<QString, const GraphicsIndexPayload*> byKey;
                  if (const QList<GraphicsIndexPayload>* payloads = index.valueOrNull()) {
                      for (const GraphicsIndexPayload& payload : *payloads)
                          byKey.emplace(payload.sourceKey(), &payload);
                  }
                  const OrderedSources& sources = ref.watch(orderedSources(onlyEnabledMods));
                  QList<std::shared_ptr<const GameFileSource>> used;
                  for (const MergeSource& source : *sources) {
                      // Sources without a payload, such as mods without images, are skipped and do
                      // not affect the comparison below.
                      if (const auto found = byKey.find(source.key); found != byKey.end()) {
                          used.append(found->second->asSource());
                      }
                  }
                  LastGameFileResolvers::Entry& last = ref.read(lastResolvers_)->byFlag[onlyEnabledMods];
                  // Compares pointers in order, so a changed merge order also builds anew. The
                  // null check matters when no source has images: a new entry's empty list equals
                  // `used`, but it has no resolver yet.
                  if (last.resolver && last.sources == used) return last.resolver;
                  QList<GameFileSource> copies;
                  copies.reserve(used.size());
                  for (const auto& source : used) copies.append(*source);
                  // Keeping `used` holds the old sources alive, so a new source cannot reuse an
                  // old address and be mistaken for it.
                  last = {used, std::make_shared<GameFileResolver>(std::move(copies))};
                  return last.resolver;
              });
      }) {}

const GameFileResolverProviderFamily gameFileResolverProvider(graphicsIndexProvider, orderedSourcesProvider);
