/*
 * Chooses which of a mod's image files go into the VRAM estimate, in one of two ways. The folder
 * scan takes each image file not marked unused, while the referenced selector runs the enabled
 * parsers, lets the expanders add to their paths, and then matches the mod's files against the
 * result. Paths meet as normalised text, so a reference and a file only match if both went through
 * the same normalisation. Along the way each path gathers the parsers and source files that named
 * it, and these end up as sorted texts on the asset. Cancelling is checked between steps and
 * files, and ends a selection early with what it has gathered.
 */
#include "vram_estimator/selectors/vram_selector.h"

#include "l10n/app_localizations.h"
#include "utils/json/record_mapping.h"
#include "vram_estimator/image_reader/image_header.h"
#include "vram_estimator/selectors/references/graphics_lib_references.h"
#include "vram_estimator/selectors/references/reference_parsers.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// Folders mod authors mark as left out of the game.
bool isMarkedUnused(const QString& relativePath) {
    // The test is case-sensitive and looks at the whole relative path, so a marker in a file name
    // counts as well as one in a folder name. Only the folder scan applies it: the referenced
    // selector still takes such a file.
    return relativePath.contains(QLatin1String("CURRENTLY_UNUSED")) ||
           relativePath.contains(QLatin1String("DO_NOT_USE"));
}

void timeSelectorStep(const VramSelectorContext& context, const QString& id, const QString& modId, qsizetype paths,
                      qint64 ms) {
    context.verboseOut(
        QStringLiteral("[VramChecker] parser=%1 mod=%2 paths=%3 time=%4ms").arg(id, modId).arg(paths).arg(ms));
}

// Adds one step's paths to the shared set and files their sources under path, then parser id. The
// entry is made even when the sources are empty, which is how a path named without a source still
// keeps its parser's id.
void mergeParserResult(const QString& parserId, const ReferenceMap& result, OrderedPathSet& referenced,
                       QHash<QString, QHash<QString, QSet<QString>>>& attribution) {
    for (const QString& path : result.paths()) {
        referenced.insert(path);
        attribution[path][parserId].unite(result.sourcesOf(path));
    }
}

}  // namespace

// Lower case with the leading dot, as the suffix test and the candidate building in PathNormalizer
// need them. The order here is also the order of the candidates.
const QStringList& vramImageExtensions() {
    static const QStringList extensions{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                        QStringLiteral(".gif"), QStringLiteral(".webp")};
    return extensions;
}

bool isVramImageFile(const QString& path) { return imageFileKind(path) != ImageFileKind::none; }

// Gives the one form in which paths are compared: forward slashes, lower case, no outer blanks, no
// leading slashes. For example " \Graphics\Ships\A.PNG " becomes "graphics/ships/a.png". Trimming
// comes before the slash loop, so a blank in front of a leading slash does not shield it. Doubled
// slashes inside the path stay.
QString PathNormalizer::normalize(const QString& path) {
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    text = text.toLower().trimmed();
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char('/')) ++start;
    return text.mid(start);
}

// Compares case-sensitively against lower-case extensions, so the path must be normalised first:
// "a.PNG" would fail here.
bool PathNormalizer::hasImageExtension(const QString& path) {
    return std::any_of(vramImageExtensions().begin(), vramImageExtensions().end(),
                       [&](const QString& extension) { return path.endsWith(extension); });
}

// Turns a reference that may lack its extension into the paths it could mean. "graphics/a.png"
// gives just itself, "graphics/a" gives itself and then "graphics/a.png", "graphics/a.jpg" and so
// on, and text that normalises to nothing gives an empty list.
QStringList PathNormalizer::expand(const QString& path) {
    const QString normalized = normalize(path);
    if (normalized.isEmpty()) return {};
    if (hasImageExtension(normalized)) return {normalized};
    QStringList paths{normalized};
    for (const QString& extension : vramImageExtensions()) paths.append(normalized + extension);
    return paths;
}

// Returns true only for a new path. The set answers lookups and the list keeps first-insertion
// order, so both must change together; a repeated path keeps its first place.
bool OrderedPathSet::insert(const QString& path) {
    if (members_.contains(path)) return false;
    members_.insert(path);
    order_.append(path);
    return true;
}

// Normalises the source but stores the paths as given, so callers must pass them normalised or the
// selector's lookup will miss them.
void ReferenceMap::addRefsWithSource(const QStringList& paths, const std::optional<QString>& source) {
    const QString normalizedSource = source && !source->isEmpty() ? PathNormalizer::normalize(*source) : QString();
    for (const QString& path : paths) {
        paths_.insert(path);
        // The lookup creates the entry, so a path without a source gets an empty set.
        QSet<QString>& sources = sources_[path];
        if (!normalizedSource.isEmpty()) sources.insert(normalizedSource);
    }
}

void ReferenceMap::addSources(const QString& path, const QSet<QString>& sources) {
    paths_.insert(path);
    sources_[path].unite(sources);
}

// An unknown path yields a shared empty set, so the returned reference is valid either way. A
// reference into the map should not be held across later additions, which may move the entries.
const QSet<QString>& ReferenceMap::sourcesOf(const QString& path) const {
    static const QSet<QString> none;
    const auto found = sources_.constFind(path);
    return found == sources_.constEnd() ? none : *found;
}

ReferencedAssetsSelectorConfig ReferencedAssetsSelectorConfig::defaults() {
    ReferencedAssetsSelectorConfig config;
    for (const ReferenceParser* parser : registeredReferenceParsers()) config.enabledParserIds.append(parser->id());
    return config;
}

ReferencedAssetsSelectorConfig ReferencedAssetsSelectorConfig::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "ReferencedAssetsSelectorConfig");
    // A null list is an error and does not fall back to defaults().
    if (reader.value("enabledParserIds").is_null()) throw MissingParameterException(QStringLiteral("enabledParserIds"));
    ReferencedAssetsSelectorConfig config;
    // Repeated ids are dropped and the first occurrence keeps its place.
    for (const QString& id : TextListCodec::read(reader, "enabledParserIds")) {
        if (!config.enabledParserIds.contains(id)) config.enabledParserIds.append(id);
    }
    config.suppressUnreferenced = reader.boolean("suppressUnreferenced");
    return config;
}

Json ReferencedAssetsSelectorConfig::toJson() const {
    Json json = Json::object();
    json["enabledParserIds"] = TextListCodec::write(enabledParserIds);
    json["suppressUnreferenced"] = suppressUnreferenced;
    return json;
}

// Sorts a copy so that the order of the ids does not matter, in line with operator==: "a, b" and
// "b, a" give the same hash. The seed is a fixed 0. A new setting that changes the selection
// belongs in both functions.
size_t ReferencedAssetsSelectorConfig::cacheHash() const {
    QStringList sorted = enabledParserIds;
    std::sort(sorted.begin(), sorted.end());
    return qHashMulti(0, qHashRange(sorted.begin(), sorted.end()), suppressUnreferenced);
}

bool ReferencedAssetsSelectorConfig::operator==(const ReferencedAssetsSelectorConfig& other) const {
    return suppressUnreferenced == other.suppressUnreferenced &&
           QSet<QString>(enabledParserIds.begin(), enabledParserIds.end()) ==
               QSet<QString>(other.enabledParserIds.begin(), other.enabledParserIds.end());
}

QString VramAssetSelector::displayName() const {
    return id() == VramSelectorId::referenced ? appText("vram.selector.referenced.label"_msg)
                                              : appText("vram.selector.folderScan.label"_msg);
}

QString VramAssetSelector::description() const {
    return id() == VramSelectorId::referenced ? appText("vram.selector.referenced.description"_msg)
                                              : appText("vram.selector.folderScan.description"_msg);
}

// The folder scan ignores the config. The referenced selector takes the given one, or the defaults
// when there is none.
std::unique_ptr<VramAssetSelector> VramAssetSelector::fromId(
    VramSelectorId id, const std::optional<ReferencedAssetsSelectorConfig>& config) {
    if (id == VramSelectorId::folderScan) return std::make_unique<FolderScanSelector>();
    return std::make_unique<ReferencedAssetsSelector>(config.value_or(ReferencedAssetsSelectorConfig::defaults()));
}

QList<SelectedAsset> FolderScanSelector::select(const VramCheckerMod& mod, const QList<VramModFile>& files,
                                                const VramSelectorContext& context) const {
    QList<SelectedAsset> assets;
    // Built once per mod, ahead of the loop, and then asked for each file.
    const GraphicsLibReferences::MapTypes mapTypes(mod, context.graphicsLibEntries);
    for (const VramModFile& file : files) {
        if (context.isCancelled()) return assets;
        if (!isVramImageFile(file.file) || isMarkedUnused(file.relativePath)) continue;
        assets.append({.file = file, .mapType = mapTypes.of(file)});
    }
    return assets;
}

QList<SelectedAsset> ReferencedAssetsSelector::select(const VramCheckerMod& mod, const QList<VramModFile>& files,
                                                      const VramSelectorContext& context) const {
    OrderedPathSet referenced;
    QHash<QString, QHash<QString, QSet<QString>>> attribution;
    QElapsedTimer timer;
    for (const ReferenceParser* parser : registeredReferenceParsers()) {
        if (context.isCancelled()) break;
        if (!config_.isEnabled(parser->id())) continue;
        if (context.showPerformance) timer.start();
        // The guard is per parser: if collect throws, nothing of its result has been merged, while
        // the paths of earlier parsers stay and the next parser still runs.
        try {
            const ReferenceMap result = parser->collect(mod, files, context);
            mergeParserResult(parser->id(), result, referenced, attribution);
            if (context.showPerformance)
                timeSelectorStep(context, parser->id(), mod.modId(), result.size(), timer.elapsed());
        } catch (const std::exception& error) {
            context.verboseOut(QStringLiteral("[ReferencedAssetsSelector] Parser \"%1\" failed: %2")
                                   .arg(parser->id(), QString::fromUtf8(error.what())));
        }
    }

    // The expanders look beside what is referenced by then, phase glows also beside the frames.
    const struct {
        // The id is checked against the same enabled list as the parsers and is also the key in
        // the attribution; the label only serves the failure message.
        const char* id;
        const char* label;
        ReferenceMap (*expand)(const QList<VramModFile>&, const VramSelectorContext&, const OrderedPathSet&);
    } expanders[] = {{"frame-animations", "Frame-animation", &FrameAnimationReferences::expand},
                     {"phase-glows", "Phase-glow", &PhaseGlowReferences::expand}};
    for (const auto& expander : expanders) {
        const QString id = QString::fromLatin1(expander.id);
        if (context.isCancelled() || !config_.isEnabled(id)) continue;
        if (context.showPerformance) timer.start();
        try {
            const ReferenceMap result = expander.expand(files, context, referenced);
            // Merging inside the loop is what lets the second expander see the first one's paths:
            // a referenced "ship01.png" can bring in "ship02.png", which in turn can bring in
            // "ship02_glow.png". Swapping the table rows would lose that last image.
            mergeParserResult(id, result, referenced, attribution);
            if (context.showPerformance) timeSelectorStep(context, id, mod.modId(), result.size(), timer.elapsed());
        } catch (const std::exception& error) {
            context.verboseOut(QStringLiteral("[ReferencedAssetsSelector] %1 expansion failed: %2")
                                   .arg(QString::fromLatin1(expander.label), QString::fromUtf8(error.what())));
        }
    }

    if (context.showPerformance) timer.start();
    QList<SelectedAsset> assets;
    const GraphicsLibReferences::MapTypes mapTypes(mod, context.graphicsLibEntries);
    for (const VramModFile& file : files) {
        if (context.isCancelled()) break;
        if (!isVramImageFile(file.file)) continue;
        // The parsers' paths are normalised, so the file's path must be too before the lookup; the
        // asset itself keeps the file unchanged.
        const QString path = PathNormalizer::normalize(file.relativePath);
        const std::optional<MapType> mapType = mapTypes.of(file);
        if (referenced.contains(path)) {
            assets.append({.file = file,
                           .mapType = mapType,
                           .isReferenced = true,
                           .referencedBy = shareAttribution(flattenAttribution(attribution.value(path)))});
        } else if (!config_.suppressUnreferenced) {
            assets.append({.file = file, .mapType = mapType, .isReferenced = false});
        }
    }
    if (context.showPerformance) {
        context.verboseOut(
            QStringLiteral("[VramChecker] intersect mod=%1 referencedPaths=%2 selectedAssets=%3 time=%4ms")
                .arg(mod.modId())
                .arg(referenced.size())
                .arg(assets.size())
                .arg(timer.elapsed()));
    }
    return assets;
}

// Hash and set order is not stable, so ids and sources are both sorted to give the same texts each
// time. With "b" having no sources and "a" having "y" and "x", the result is "a: x", "a: y", "b".
QStringList flattenAttribution(const QHash<QString, QSet<QString>>& byParser) {
    QStringList parserIds = byParser.keys();
    std::sort(parserIds.begin(), parserIds.end());
    QStringList texts;
    for (const QString& parserId : parserIds) {
        const QSet<QString>& sources = byParser.value(parserId);
        if (sources.isEmpty()) {
            texts.append(parserId);
            continue;
        }
        QStringList sorted(sources.begin(), sources.end());
        std::sort(sorted.begin(), sorted.end());
        for (const QString& source : sorted) texts.append(parserId + QStringLiteral(": ") + source);
    }
    return texts;
}

// Builds a throwaway selector per enum member just to read its texts; no config is needed, so the
// referenced one gets the defaults.
QList<SelectorOption> allSelectorOptions() {
    QList<SelectorOption> options;
    for (const VramSelectorId id : enumMembers<VramSelectorId>()) {
        const auto selector = VramAssetSelector::fromId(id, std::nullopt);
        options.append({selector->id(), selector->displayName(), selector->description()});
    }
    return options;
}

QString vramSelectorWire(VramSelectorId id) { return fromStd(encodeEnum(id).get<std::string>()); }
