#pragma once

// Which of a mod's files count before their images are measured: every image in the folder
// (the folder scan), or only those the mod's data files, sources and compiled code name (the
// referenced-assets selector, which returns the images nothing names apart).

#include "halyx/settings/settings_enums.h"
#include "vram_estimator/vram_mod.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// One file of the mod folder as the scan lists it.
struct VramModFile {
    QString file;          // its full path
    QString relativePath;  // relative to the mod folder, with "/" separators

    bool operator==(const VramModFile&) const = default;
};

// One image chosen for measuring.
struct SelectedAsset {
    VramModFile file;
    std::optional<MapType> mapType = {};
    bool isReferenced = true;
    // The attribution texts ("ships: data/hulls/a.ship"); only on referenced images.
    std::optional<QStringList> referencedBy = {};

    bool operator==(const SelectedAsset&) const = default;
};

// What the scan hands a selector and, through it, every parser and expander.
struct VramSelectorContext {
    std::function<void(const QString&)> verboseOut = [](const QString&) {};
    std::function<bool()> isCancelled = [] { return false; };
    bool showPerformance = false;
    QList<GraphicsLibInfo> graphicsLibEntries = {};
};

// The normalised form every reference is looked up by.
struct PathNormalizer {
    // Backslashes to "/", lower case, trimmed, then the leading "/" removed; nothing else.
    static QString normalize(const QString& path);
    // The path alone when it has an image extension, else also the path with each of the five
    // extensions appended (a reference written without one matches any kind); empty for an
    // empty path.
    static QStringList expand(const QString& path);
    // Ends with ".png", ".jpg", ".jpeg", ".gif" or ".webp", exactly (callers pass normalised text).
    static bool hasImageExtension(const QString& path);
};

// The five image extensions, in the order they are tried.
const QStringList& vramImageExtensions();
// Whether a file counts as an image by its full path's ending, in lower case.
bool isVramImageFile(const QString& path);

// A set of normalised paths that keeps the order they were first added in.
class OrderedPathSet {
public:
    bool insert(const QString& path);
    bool contains(const QString& path) const { return members_.contains(path); }
    const QStringList& paths() const { return order_; }
    qsizetype size() const { return order_.size(); }
    bool isEmpty() const { return order_.isEmpty(); }

private:
    QSet<QString> members_;
    QStringList order_;
};

// What every parser and expander gives: each normalised image path it found, in the order
// found, with the normalised mod-relative paths of the files that named it (possibly none).
class ReferenceMap {
public:
    // Adds the paths; a non-empty source is normalised and recorded for each of them.
    void addRefsWithSource(const QStringList& paths, const std::optional<QString>& source);
    void addSources(const QString& path, const QSet<QString>& sources);
    const QStringList& paths() const { return paths_.paths(); }
    const QSet<QString>& sourcesOf(const QString& path) const;
    bool contains(const QString& path) const { return paths_.contains(path); }
    qsizetype size() const { return paths_.size(); }
    bool isEmpty() const { return paths_.isEmpty(); }

private:
    OrderedPathSet paths_;
    QHash<QString, QSet<QString>> sources_;
};

// The options of the referenced-assets selector, kept in the settings as a JSON object.
struct ReferencedAssetsSelectorConfig {
    // The parser and expander ids that may run, in the order first given (compared as a set).
    QStringList enabledParserIds;
    bool suppressUnreferenced = false;

    // All twelve registered ids, nothing suppressed.
    static ReferencedAssetsSelectorConfig defaults();
    // Keys are the field names; "enabledParserIds" is required. Throws RecordMappingException.
    static ReferencedAssetsSelectorConfig fromJson(const Json& json);
    Json toJson() const;
    bool isEnabled(const QString& parserId) const { return enabledParserIds.contains(parserId); }
    // Lets the estimator notice in memory that the options changed: the same ids in any order
    // with the same flag hash the same. Never stored.
    size_t cacheHash() const;
    bool operator==(const ReferencedAssetsSelectorConfig& other) const;
};

// One reference parser (or expander, whose collect gives nothing).
class ReferenceParser {
public:
    virtual ~ReferenceParser() = default;
    virtual QString id() const = 0;
    virtual QString displayName() const = 0;
    virtual QString description() const = 0;
    virtual ReferenceMap collect(const VramCheckerMod& mod, const QList<VramModFile>& files,
                                 const VramSelectorContext& context) const = 0;
};

// The parsers and expanders in registry order, made once; they hold no state, so every
// worker thread may use them.
const QList<const ReferenceParser*>& registeredReferenceParsers();

class VramAssetSelector {
public:
    virtual ~VramAssetSelector() = default;
    virtual VramSelectorId id() const = 0;
    QString displayName() const;
    QString description() const;
    // The chosen images in the order of `files`; returns early with what it has when
    // cancelled.
    virtual QList<SelectedAsset> select(const VramCheckerMod& mod, const QList<VramModFile>& files,
                                        const VramSelectorContext& context) const = 0;

    // The selector for an id with these options (the defaults when none).
    static std::unique_ptr<VramAssetSelector> fromId(VramSelectorId id,
                                                     const std::optional<ReferencedAssetsSelectorConfig>& config);
};

class FolderScanSelector final : public VramAssetSelector {
public:
    VramSelectorId id() const override { return VramSelectorId::folderScan; }
    QList<SelectedAsset> select(const VramCheckerMod& mod, const QList<VramModFile>& files,
                                const VramSelectorContext& context) const override;
};

class ReferencedAssetsSelector final : public VramAssetSelector {
public:
    explicit ReferencedAssetsSelector(ReferencedAssetsSelectorConfig config) : config_(std::move(config)) {}
    VramSelectorId id() const override { return VramSelectorId::referenced; }
    const ReferencedAssetsSelectorConfig& config() const { return config_; }
    QList<SelectedAsset> select(const VramCheckerMod& mod, const QList<VramModFile>& files,
                                const VramSelectorContext& context) const override;

private:
    ReferencedAssetsSelectorConfig config_;
};

// One entry of the selector menu.
struct SelectorOption {
    VramSelectorId id;
    QString label;
    QString description;
};

QList<SelectorOption> allSelectorOptions();
// "referenced" or "folder-scan".
QString vramSelectorWire(VramSelectorId id);

// The attribution texts of one image: per parser id in ascending order, "<id>: <source>" for
// each of its sources in ascending order, or the id alone when it recorded none.
QStringList flattenAttribution(const QHash<QString, QSet<QString>>& byParser);
