/*
 * Gathers the image paths that a mod's tables, JSON files, Java sources and compiled classes
 * mention, each with the file that names it. A registry pairs parser ids with collect functions; a
 * call to collect() starts an empty map, and the function picks its files, reads them one at a
 * time and adds what it finds. A second stage, the two expand() methods, takes the paths already
 * referenced and adds numbered frames and glow images lying beside them, so it has to run after
 * the collectors. Cancelling ends the file loops early and leaves a partial or empty result.
 */
#include "vram_estimator/selectors/references/reference_parsers.h"

#include "compression/libarchive_library.h"
#include "l10n/app_localizations.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_system_exception.h"
#include "vram_estimator/selectors/references/graphics_lib_references.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace {

using CollectReferences = void (*)(const VramCheckerMod&, const QList<VramModFile>&, const VramSelectorContext&,
                                   ReferenceMap&);

// readAll() has no way to report a failure and returns whatever it got. Without the error check
// afterwards, a file cut short by a read error would be parsed as if it were complete.
QByteArray readReferencedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Cannot open file: ") + file.errorString(), path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemException(QStringLiteral("Cannot read file: ") + file.errorString(), path);
    return bytes;
}

Json readReferenceJson(const QString& path) {
    const QString text = stripJsonComments(QString::fromUtf8(readReferencedFile(path)), true);
    Json json = parseStarsectorJson(text);
    // The collectors look up keys in the result straight away, so a root that is a list or a bare
    // value is turned into an exception, which eachReferenceFile logs as one line.
    if (!json.is_object()) throw HalyxException(QStringLiteral("The document is not an object"));
    return json;
}

// Every text in list elements and map values at any depth; keys are never read.
void forEachJsonString(const Json& value, const std::function<void(const QString&)>& visit) {
    if (value.is_string()) {
        visit(fromStd(value.get<std::string>()));
    } else if (value.is_array() || value.is_object()) {
        // Iterating an object yields its values. Numbers, booleans and nulls match neither branch
        // and end the descent.
        for (const Json& element : value) forEachJsonString(element, visit);
    }
}

// Sieves strings that may be anything, such as names and descriptions. Either sign is enough: an
// image extension in any folder, or a place below "graphics/" even without an extension. "Fast
// attack craft" has neither and is dropped.
bool isPathShaped(const QString& text) {
    if (text.isEmpty()) return false;
    const QString normalized = PathNormalizer::normalize(text);
    return !normalized.isEmpty() &&
           (PathNormalizer::hasImageExtension(normalized) || normalized.startsWith(QLatin1String("graphics/")));
}

bool isSlashed(const QString& text) { return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')); }

// For fields whose meaning already says they hold an image, so a text without an extension or
// folder is accepted too. Where strings of unknown meaning are scanned, addPathShaped is used
// instead.
void addAnyText(ReferenceMap& map, const QString& text, const QString& source) {
    if (!text.isEmpty()) map.addRefsWithSource(PathNormalizer::expand(text), source);
}

void addPathShaped(ReferenceMap& map, const QString& text, const QString& source) {
    if (isPathShaped(text)) map.addRefsWithSource(PathNormalizer::expand(text), source);
}

// Every picked file, guarded: its failure is one line and the next file is read.
template <class Pick, class Read>
void eachReferenceFile(const QList<VramModFile>& files, const VramSelectorContext& context, const char* parserClass,
                       const char* failure, Pick&& pick, Read&& read) {
    for (const VramModFile& file : files) {
        // Cancelling is noticed between files, not inside one. What earlier files added to the map
        // stays there.
        if (context.isCancelled()) return;
        if (!pick(file)) continue;
        // References that a file added before it failed are kept; the exception ends that file
        // alone.
        try {
            read(file);
        } catch (const std::exception& error) {
            context.verboseOut(QStringLiteral("[%1] %2 %3: %4")
                                   .arg(QLatin1String(parserClass), QLatin1String(failure), file.file,
                                        QString::fromUtf8(error.what())));
        }
    }
}

// Only the file's side is normalized, so the literal passed in must already be in normalized form.
bool normalizedIs(const VramModFile& file, const char* path) {
    return PathNormalizer::normalize(file.relativePath) == QLatin1String(path);
}

bool normalizedUnder(const VramModFile& file, const char* folder, std::initializer_list<const char*> endings) {
    const QString path = PathNormalizer::normalize(file.relativePath);
    // The folder is given with its closing slash, so "data/hulls/" does not match
    // "data/hulls_old/x.ship". Files in deeper subfolders do match.
    if (!path.startsWith(QLatin1String(folder))) return false;
    for (const char* ending : endings) {
        if (path.endsWith(QLatin1String(ending))) return true;
    }
    return false;
}

// The cells of the named columns (those present, in the order given) in every row after the
// header that is long enough.
void addCsvColumns(ReferenceMap& map, const VramModFile& file, std::initializer_list<const char*> columns) {
    const QList<QStringList> rows = readReferenceCsvRows(file.file);
    if (rows.isEmpty()) return;
    QList<qsizetype> indexes;
    for (const char* column : columns) {
        // A column the table lacks is left out without a complaint, so a mod's table may carry
        // just some of the named columns.
        const qsizetype at = rows.first().indexOf(QLatin1String(column));
        if (at >= 0) indexes.append(at);
    }
    for (qsizetype r = 1; r < rows.size(); ++r) {
        for (const qsizetype at : indexes) {
            // With "sprite name" at index 1, a row of a single cell is passed over rather than
            // read out of range. Numbers and empty cells are dropped as well.
            if (at < rows.at(r).size() && isTextCell(rows.at(r).at(at)))
                addAnyText(map, rows.at(r).at(at), file.relativePath);
        }
    }
}

// The paths are kept normalized because considerCodeString compares them with a normalized prefix.
QStringList modImagePathsOf(const QList<VramModFile>& files) {
    QStringList paths;
    for (const VramModFile& file : files) {
        const QString path = PathNormalizer::normalize(file.relativePath);
        if (PathNormalizer::hasImageExtension(path)) paths.append(path);
    }
    return paths;
}

// A string found in code: a directory prefix brings in every image of the mod below it.
void considerCodeString(const QString& text, const QStringList& modImagePaths, QStringList& found) {
    const QString normalized = PathNormalizer::normalize(text);
    if (!ScriptingStringFilter::shouldRetain(normalized)) return;
    if (ScriptingStringFilter::isDirectoryPrefix(normalized)) {
        for (const QString& image : modImagePaths) {
            // For the string "graphics/fx/" this adds "graphics/fx/a.png" and whatever other
            // images lie below, as code often joins a folder and a file name at run time.
            if (image.startsWith(normalized)) found.append(image);
        }
    } else {
        found.append(PathNormalizer::expand(text));
    }
}

void collectShips(const VramCheckerMod&, const QList<VramModFile>& files, const VramSelectorContext& context,
                  ReferenceMap& map) {
    eachReferenceFile(
        files, context, "ShipReferences", "Failed to parse",
        [](const VramModFile& f) {
            return normalizedUnder(f, "data/hulls/", {".ship"}) || normalizedIs(f, "data/hulls/ship_data.csv");
        },
        [&](const VramModFile& f) {
            // The picker lets two kinds of file through, so the table is told apart here before
            // the rest is treated as JSON.
            if (normalizedIs(f, "data/hulls/ship_data.csv")) return addCsvColumns(map, f, {"sprite name"});
            const Json json = readReferenceJson(f.file);
            // A spriteName that is absent or not a string gives nothing and writes no line.
            if (const auto sprite = json.find("spriteName"); sprite != json.end() && sprite->is_string()) {
                addAnyText(map, fromStd(sprite->get<std::string>()), f.relativePath);
            }
        });
}

void collectWeapons(const VramCheckerMod&, const QList<VramModFile>& files, const VramSelectorContext& context,
                    ReferenceMap& map) {
    eachReferenceFile(
        files, context, "WeaponReferences", "Failed to parse",
        [](const VramModFile& f) {
            return normalizedUnder(f, "data/weapons/", {".wpn", ".proj"}) ||
                   normalizedIs(f, "data/weapons/weapon_data.csv");
        },
        [&](const VramModFile& f) {
            if (normalizedIs(f, "data/weapons/weapon_data.csv")) {
                return addCsvColumns(map, f,
                                     {"turret sprite", "hardpoint sprite", "turret under sprite",
                                      "hardpoint under sprite", "sprite name"});
            }
            // No key names are relied on: strings are taken at any depth, and the path-shape test
            // keeps ids and other words out.
            forEachJsonString(readReferenceJson(f.file),
                              [&](const QString& text) { addPathShaped(map, text, f.relativePath); });
        });
}

void collectFactions(const VramCheckerMod&, const QList<VramModFile>& files, const VramSelectorContext& context,
                     ReferenceMap& map) {
    eachReferenceFile(
        files, context, "FactionReferences", "Failed to parse",
        [](const VramModFile& f) { return normalizedUnder(f, "data/world/factions/", {".faction"}); },
        [&](const VramModFile& f) {
            const Json json = readReferenceJson(f.file);
            for (const char* key : {"logo", "crest"}) {
                if (const auto value = json.find(key); value != json.end() && value->is_string()) {
                    addAnyText(map, fromStd(value->get<std::string>()), f.relativePath);
                }
            }
            // The walk takes strings at any depth below "portraits", so lists grouped under
            // further keys are covered without naming those keys.
            if (const auto portraits = json.find("portraits"); portraits != json.end() && portraits->is_object()) {
                forEachJsonString(*portraits, [&](const QString& text) { addAnyText(map, text, f.relativePath); });
            }
        });
}

void collectPortraits(const VramCheckerMod&, const QList<VramModFile>& files, const VramSelectorContext& context,
                      ReferenceMap& map) {
    eachReferenceFile(
        files, context, "PortraitReferences", "Failed to parse",
        [](const VramModFile& f) { return normalizedIs(f, "data/characters/portraits/portraits.csv"); },
        [&](const VramModFile& f) {
            const QList<QStringList> rows = readReferenceCsvRows(f.file);
            // Reads every column instead of a named one, and uses the slash test to tell paths
            // from names and ids. Starting at 1 skips the header; an empty table never enters the
            // loop.
            for (qsizetype r = 1; r < rows.size(); ++r) {
                for (const QString& cell : rows.at(r)) {
                    if (isTextCell(cell) && isSlashed(cell))
                        map.addRefsWithSource(PathNormalizer::expand(cell), f.relativePath);
                }
            }
        });
}

void collectSettingsGraphics(const VramCheckerMod&, const QList<VramModFile>& files, const VramSelectorContext& context,
                             ReferenceMap& map) {
    eachReferenceFile(
        files, context, "SettingsGraphicsReferences", "Failed to parse",
        [](const VramModFile& f) { return normalizedIs(f, "data/config/settings.json"); },
        [&](const VramModFile& f) {
            const Json json = readReferenceJson(f.file);
            // Inside "graphics" any non-empty text counts as a path. The same file also passes
            // through collectDataConfigJson, which covers the whole document but accepts
            // path-shaped strings alone.
            if (const auto graphics = json.find("graphics"); graphics != json.end() && graphics->is_object()) {
                forEachJsonString(*graphics, [&](const QString& text) { addAnyText(map, text, f.relativePath); });
            }
        });
}

void collectDataConfigJson(const VramCheckerMod&, const QList<VramModFile>& files, const VramSelectorContext& context,
                           ReferenceMap& map) {
    eachReferenceFile(
        files, context, "DataConfigJsonReferences", "Failed to parse",
        [](const VramModFile& f) { return normalizedUnder(f, "data/config/", {".json"}); },
        [&](const VramModFile& f) {
            forEachJsonString(readReferenceJson(f.file),
                              [&](const QString& text) { addPathShaped(map, text, f.relativePath); });
        });
}

void collectDataCsv(const VramCheckerMod&, const QList<VramModFile>& files, const VramSelectorContext& context,
                    ReferenceMap& map) {
    eachReferenceFile(
        files, context, "DataCsvReferences", "Failed to parse",
        [](const VramModFile& f) {
            // These three tables have collectors of their own. They are left out here whether or
            // not those parsers are in use, so that their images depend on one parser each among
            // the table readers.
            return normalizedUnder(f, "data/", {".csv"}) && !normalizedIs(f, "data/hulls/ship_data.csv") &&
                   !normalizedIs(f, "data/weapons/weapon_data.csv") &&
                   !normalizedIs(f, "data/characters/portraits/portraits.csv");
        },
        [&](const VramModFile& f) {
            const QList<QStringList> rows = readReferenceCsvRows(f.file);
            if (rows.isEmpty()) return;
            const QStringList& header = rows.first();
            // GraphicsLib's map table is the "graphicslib" parser's.
            if (header.contains(QLatin1String("id")) && header.contains(QLatin1String("type")) &&
                header.contains(QLatin1String("map")) && header.contains(QLatin1String("path"))) {
                return;
            }
            // The header row is scanned like the others; a column name would be added only if it
            // looked like a path.
            for (const QStringList& row : rows) {
                for (const QString& cell : row) {
                    if (isTextCell(cell)) addPathShaped(map, cell, f.relativePath);
                }
            }
        });
}

void collectGraphicsLib(const VramCheckerMod& mod, const QList<VramModFile>& files, const VramSelectorContext& context,
                        ReferenceMap& map) {
    // Opens no file: it relies on the entries having been parsed into the context beforehand. The
    // assignment replaces the map, which is fine because collect() hands over an empty one.
    map = GraphicsLibReferences::referencedPathsWithSources(mod, files, context.graphicsLibEntries);
}

void collectJarStrings(const VramCheckerMod&, const QList<VramModFile>& files, const VramSelectorContext& context,
                       ReferenceMap& map) {
    // Built once and shared by all jars, since a folder prefix found in any class is matched
    // against the whole list.
    const QStringList images = modImagePathsOf(files);
    eachReferenceFile(
        files, context, "JarStringReferences", "Failed to read",
        [](const VramModFile& f) { return f.file.toLower().endsWith(QLatin1String(".jar")); },
        [&](const VramModFile& f) {
            const JarScanLimits limits;
            const QString jarLimit = QStringLiteral("[JarStringReferences] Skipped %1: ").arg(f.file);
            // Checked from the file's size before reading, so an oversized jar is never loaded
            // into memory.
            if (QFileInfo(f.file).size() > limits.maxJarBytes) {
                context.verboseOut(jarLimit + QStringLiteral("larger than %1 bytes").arg(limits.maxJarBytes));
                return;
            }
            // Limits hit inside the jar come back as log lines prefixed with its path, and the
            // strings found until then are still added below.
            const QStringList found = scanJarBytes(
                readReferencedFile(f.file), images, [&](const QString& line) { context.verboseOut(jarLimit + line); },
                limits);
            map.addRefsWithSource(found, f.relativePath);
        });
}

void collectJavaSources(const VramCheckerMod&, const QList<VramModFile>& files, const VramSelectorContext& context,
                        ReferenceMap& map) {
    const QStringList images = modImagePathsOf(files);
    eachReferenceFile(
        files, context, "JavaSourceReferences", "Failed to read",
        [](const VramModFile& f) { return f.file.toLower().endsWith(QLatin1String(".java")); },
        [&](const VramModFile& f) {
            QStringList found;
            // Literals go through the same sieve as the strings of compiled classes, so source and
            // jar yield references by the same rules.
            for (const QString& literal : javaStringLiterals(QString::fromUtf8(readReferencedFile(f.file)))) {
                considerCodeString(literal, images, found);
            }
            map.addRefsWithSource(found, f.relativePath);
        });
}

// Gives the registry rows of the expanders a real function, so collect() can call its pointer
// without a null test.
void collectNothing(const VramCheckerMod&, const QList<VramModFile>&, const VramSelectorContext&, ReferenceMap&) {}

// One registry row as an object: the fixed texts and a plain function pointer replace a subclass
// per parser. It holds no mutable state, and results live in the map that each collect() call
// creates.
class TableReferenceParser final : public ReferenceParser {
public:
    TableReferenceParser(const char* id, MessageId name, MessageId description, CollectReferences collect)
        : id_(QString::fromLatin1(id)), name_(name), description_(description), collect_(collect) {}
    QString id() const override { return id_; }
    // The text is looked up on each call instead of being stored, as the objects are built once
    // and then kept.
    QString displayName() const override { return appText(name_); }
    QString description() const override { return appText(description_); }
    ReferenceMap collect(const VramCheckerMod& mod, const QList<VramModFile>& files,
                         const VramSelectorContext& context) const override {
        ReferenceMap map;
        collect_(mod, files, context, map);
        return map;
    }

private:
    QString id_;
    MessageId name_;
    MessageId description_;
    CollectReferences collect_;
};

// A frame or glow anchor: referenced images sharing a folder and a name stem.
struct SiblingAnchor {
    QString folder;
    QString stem;
    // The referenced images that led to this anchor; they become the sources of the siblings found
    // through it.
    QSet<QString> sources;
};

// "graphics/fx/a.png" gives "graphics/fx" and "a.png". A path without a slash gets an empty
// folder, which works as a key like any other.
std::pair<QString, QString> splitFolderAndName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? std::pair{QString(), path} : std::pair{path.left(slash), path.mid(slash + 1)};
}

// True for empty text. The glow test relies on that to accept a bare "_glow", while the frame test
// has to rule out emptiness itself.
bool isAsciiDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// What follows a sibling's stem up to its image extension (any letter case), or none.
std::optional<QStringView> siblingMiddle(QStringView name, QStringView stem) {
    // For the stem "ship", "ship_glow1.png" yields "_glow1" and "ship.png" yields an empty view,
    // which is different from none. The view points into the name, so the name must outlive it.
    if (!name.startsWith(stem, Qt::CaseInsensitive)) return std::nullopt;
    const QStringView rest = name.mid(stem.size());
    for (const QString& extension : vramImageExtensions()) {
        if (rest.endsWith(extension, Qt::CaseInsensitive)) return rest.chopped(extension.size());
    }
    return std::nullopt;
}

// The shared course of both expanders; `stemOf` gives a referenced image's stem (none: no
// anchor) and `isSibling` whether what follows the stem in a name (before its extension)
// makes it a sibling. Plain comparisons rather than a pattern per anchor: a mod has thousands.
ReferenceMap expandSiblings(const QList<VramModFile>& files, const VramSelectorContext& context,
                            const OrderedPathSet& referenced,
                            const std::function<std::optional<QString>(const QString& base)>& stemOf,
                            bool (*isSibling)(QStringView middle)) {
    ReferenceMap result;
    if (referenced.isEmpty()) return result;
    QHash<QString, QStringList> namesByFolder;
    QHash<QString, QStringList> pathsByFolder;
    for (const VramModFile& file : files) {
        // Nothing has been matched yet, so cancelling here gives an empty map; in the anchor loop
        // below it gives the matches made so far.
        if (context.isCancelled()) return {};
        const QString path = PathNormalizer::normalize(file.relativePath);
        if (!PathNormalizer::hasImageExtension(path)) continue;
        const auto [folder, name] = splitFolderAndName(path);
        // The two lists of a folder grow together, so one index means the same image in both. The
        // matching loop depends on this.
        namesByFolder[folder].append(name);
        pathsByFolder[folder].append(path);
    }
    QList<SiblingAnchor> anchors;
    QHash<QString, qsizetype> anchorAt;
    for (const QString& path : referenced.paths()) {
        const auto extension = std::find_if(vramImageExtensions().begin(), vramImageExtensions().end(),
                                            [&](const QString& e) { return path.endsWith(e); });
        if (extension == vramImageExtensions().end()) continue;
        const auto [folder, name] = splitFolderAndName(path);
        const QString base = name.left(name.size() - extension->size());
        // A file whose name is nothing but an extension would give an empty stem, and every name
        // in the folder starts with that.
        if (base.isEmpty()) continue;
        const std::optional<QString> stem = stemOf(base);
        if (!stem) continue;
        // The separator keeps the two parts distinct: without it, folder "a" with stem "bc" and
        // folder "ab" with stem "c" would share a key.
        const QString key = folder + QLatin1Char('|') + *stem;
        auto found = anchorAt.constFind(key);
        if (found == anchorAt.constEnd()) {
            // The size before the append is the index the new anchor is about to get. An index
            // stays valid when the list grows and moves its elements, where a pointer would not.
            found = anchorAt.insert(key, anchors.size());
            anchors.append({folder, *stem, {}});
        }
        // Frames "boom01" and "boom02" share the stem "boom", so they meet in one anchor with two
        // sources and the folder is walked once for both.
        anchors[*found].sources.insert(path);
    }
    for (const SiblingAnchor& anchor : anchors) {
        if (context.isCancelled()) return result;
        const auto names = namesByFolder.constFind(anchor.folder);
        if (names == namesByFolder.constEnd() || names->isEmpty()) continue;
        const QStringList& paths = pathsByFolder[anchor.folder];
        for (qsizetype i = 0; i < names->size(); ++i) {
            const std::optional<QStringView> middle = siblingMiddle(names->at(i), anchor.stem);
            // A referenced frame matches its own anchor as well, since its digits pass the test. A
            // glow anchor does not match itself, because nothing follows its stem.
            if (middle && isSibling(*middle)) result.addSources(paths.at(i), anchor.sources);
        }
    }
    return result;
}

}  // namespace

const QList<const ReferenceParser*>& registeredReferenceParsers() {
    static const auto parsers = [] {
        // Static because the returned list holds pointers to these rows; they must live as long as
        // the list does. Both are built once, on the first call, which the language makes
        // thread-safe.
        static const TableReferenceParser table[] = {
            {"ships", "vram.parser.ships.name"_msg, "vram.parser.ships.description"_msg, &collectShips},
            {"weapons", "vram.parser.weapons.name"_msg, "vram.parser.weapons.description"_msg, &collectWeapons},
            {"factions", "vram.parser.factions.name"_msg, "vram.parser.factions.description"_msg, &collectFactions},
            {"portraits", "vram.parser.portraits.name"_msg, "vram.parser.portraits.description"_msg, &collectPortraits},
            {"settings-graphics", "vram.parser.settingsGraphics.name"_msg,
             "vram.parser.settingsGraphics.description"_msg, &collectSettingsGraphics},
            {"data-config-json", "vram.parser.dataConfigJson.name"_msg, "vram.parser.dataConfigJson.description"_msg,
             &collectDataConfigJson},
            {"data-csv", "vram.parser.dataCsv.name"_msg, "vram.parser.dataCsv.description"_msg, &collectDataCsv},
            {"graphicslib", "vram.parser.graphicslib.name"_msg, "vram.parser.graphicslib.description"_msg,
             &collectGraphicsLib},
            {"jar-strings", "vram.parser.jarStrings.name"_msg, "vram.parser.jarStrings.description"_msg,
             &collectJarStrings},
            {"java-sources", "vram.parser.javaSources.name"_msg, "vram.parser.javaSources.description"_msg,
             &collectJavaSources},
            // The expanders stand in the registry for their switches; their work is expand().
            {"frame-animations", "vram.parser.frameAnimations.name"_msg, "vram.parser.frameAnimations.description"_msg,
             &collectNothing},
            {"phase-glows", "vram.parser.phaseGlows.name"_msg, "vram.parser.phaseGlows.description"_msg,
             &collectNothing},
        };
        // Keeps the order of the table, which is therefore the order callers see.
        QList<const ReferenceParser*> list;
        for (const TableReferenceParser& parser : table) list.append(&parser);
        return list;
    }();
    return parsers;
}

// Ids are compared exactly, and an unknown one gives a null pointer that the caller has to test
// for.
const ReferenceParser* findReferenceParser(const QString& id) {
    for (const ReferenceParser* parser : registeredReferenceParsers()) {
        if (parser->id() == id) return parser;
    }
    return nullptr;
}

// The slash is required even with an image extension, so a bare "icon.png" in code is refused.
// Class names such as "java/lang/String" have slashes but neither a known root nor an extension,
// and are refused too.
bool ScriptingStringFilter::shouldRetain(const QString& normalized) {
    if (normalized.isEmpty() || !normalized.contains(QLatin1Char('/'))) return false;
    return PathNormalizer::hasImageExtension(normalized) || normalized.startsWith(QLatin1String("graphics/")) ||
           normalized.startsWith(QLatin1String("data/")) || normalized.startsWith(QLatin1String("sounds/"));
}

// Needs both a known root folder and a closing slash: "graphics/fx/" is a prefix, while
// "graphics/fx" and "mymod/fx/" are not.
bool ScriptingStringFilter::isDirectoryPrefix(const QString& normalized) {
    return normalized.endsWith(QLatin1Char('/')) &&
           (normalized.startsWith(QLatin1String("graphics/")) || normalized.startsWith(QLatin1String("data/")) ||
            normalized.startsWith(QLatin1String("sounds/")));
}

std::optional<QString> decodeJavaModifiedUtf8(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned b0 = b[i];
        // Java's encoding writes the character U+0000 as the two bytes C0 80, so a plain zero byte
        // means the data is not such a text.
        if (b0 == 0) return std::nullopt;
        if (b0 < 0x80) {
            text.append(QChar(char16_t(b0)));
            i += 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            if (i + 1 >= n) return std::nullopt;
            // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, the letter é.
            text.append(QChar(char16_t(((b0 & 0x1F) << 6) | (b[i + 1] & 0x3F))));
            i += 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            if (i + 2 >= n) return std::nullopt;
            // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC, the euro sign. Characters beyond
            // U+FFFF are stored as two surrogates of three bytes each; appended one after the
            // other, they form a valid pair in the QString.
            text.append(QChar(char16_t(((b0 & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F))));
            i += 3;
        } else {
            // Bytes that start no known sequence are kept as the character of the same number, so
            // one odd byte does not lose the whole text.
            text.append(QChar(char16_t(b0)));
            i += 1;
        }
    }
    return text;
}

// Walks the constant pool of a class file and returns its text entries. These include class,
// method and field names besides string literals; the caller's filter sorts them out. A pool that
// is cut short or has an unknown tag ends the walk, and the texts read so far are returned.
QStringList classFileStrings(QByteArrayView data) {
    QStringList texts;
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype n = data.size();
    // Ten bytes cover the magic number, the version and the pool count, so the fixed offsets below
    // are in range.
    if (n < 10 || b[0] != 0xCA || b[1] != 0xFE || b[2] != 0xBA || b[3] != 0xBE) return texts;
    const int count = (b[8] << 8) | b[9];
    qsizetype at = 10;
    // The stored count is one more than the highest entry number and numbering starts at 1, so a
    // count of 16 means entries 1 to 15.
    for (int entry = 1; entry < count && at < n; ++entry) {
        switch (b[at]) {
        case 1: {
            if (at + 3 > n) return texts;
            const qsizetype length = (b[at + 1] << 8) | b[at + 2];
            // The length comes from the file, so it is checked against the data before slicing.
            // The bytes 01 00 05 announce five bytes of text and an entry of eight in all.
            if (at + 3 + length > n) return texts;
            // A text that cannot be decoded is left out, but the position still moves past it and
            // the walk goes on.
            if (auto text = decodeJavaModifiedUtf8(data.sliced(at + 3, length))) texts.append(std::move(*text));
            at += 3 + length;
            break;
        }
        case 3:
        case 4:
        case 9:
        case 10:
        case 11:
        case 12:
        case 17:
        // One tag byte and four bytes of content. Each size must be exact, because the next tag is
        // found only by stepping over this entry.
        case 18: at += 5; break;
        case 5:
        case 6:
            // A long or a double takes two entries of the pool.
            at += 9;
            ++entry;
            break;
        case 7:
        case 8:
        case 16:
        case 19:
        case 20: at += 3; break;
        case 15: at += 4; break;
        // Without knowing the entry's size there is no way to find the next one.
        default: return texts;
        }
    }
    return texts;
}

QStringList scanJarBytes(const QByteArray& jar, const QStringList& modImagePaths,
                         const std::function<void(const QString&)>& log, const JarScanLimits& limits) {
    QStringList found;
    const LibArchive* archiveLibrary = libArchive();
    // A missing library is not an error for the estimate: it costs one log line per jar and the
    // jar's references.
    if (archiveLibrary == nullptr) {
        log(QStringLiteral("jar not scanned: %1").arg(libArchiveLoadError()));
        return found;
    }
    const LibArchive& lib = *archiveLibrary;
    // The deleter frees the reader on each of the returns below. The reader works directly on the
    // jar's bytes, which the caller's array keeps alive during the scan.
    const std::unique_ptr<archive, LibArchiveReadFree> reader(lib.archive_read_new());
    lib.archive_read_support_format_zip(reader.get());
    if (lib.archive_read_open_memory(reader.get(), jar.constData(), size_t(jar.size())) != ARCHIVE_OK) return found;
    // Counts across the whole jar, while maxClassBytes bounds a single class. Many small classes
    // can therefore still reach this limit.
    qint64 inflated = 0;
    archive_entry* entry = nullptr;
    while (lib.archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        if (lib.archive_entry_filetype(entry) != AE_IFREG) continue;
        const QString name = QString::fromUtf8(lib.archive_entry_pathname(entry));
        if (!name.toLower().endsWith(QLatin1String(".class"))) continue;
        // Sizes come from the archive and may lie: the reads below stop at the limits anyway.
        if (lib.archive_entry_size_is_set(entry) && lib.archive_entry_size(entry) > limits.maxClassBytes) {
            log(QStringLiteral("class %1 larger than %2 bytes").arg(name).arg(limits.maxClassBytes));
            continue;
        }
        QByteArray data;
        bool tooLarge = false;
        char buffer[65536];
        while (true) {
            const la_ssize_t read = lib.archive_read_data(reader.get(), buffer, sizeof buffer);
            // A damaged entry ends the scan of this jar. Its partial data is dropped, and strings
            // of the classes before it are kept.
            if (read < 0) return found;
            if (read == 0) break;
            // Bytes of an oversized class count too although they are thrown away, so draining it
            // cannot go on past the total limit.
            inflated += read;
            if (inflated > limits.maxInflatedBytes) {
                log(QStringLiteral("more than %1 bytes inflated").arg(limits.maxInflatedBytes));
                return found;
            }
            if (data.size() + read > limits.maxClassBytes) {
                tooLarge = true;
                continue;  // drain the entry without keeping it
            }
            data.append(buffer, read);
        }
        if (tooLarge) {
            // Reached when the archive gave no size or one that was too small; the class is
            // skipped whole rather than parsed from its first part.
            log(QStringLiteral("class %1 larger than %2 bytes").arg(name).arg(limits.maxClassBytes));
            continue;
        }
        for (const QString& text : classFileStrings(data)) considerCodeString(text, modImagePaths, found);
    }
    return found;
}

// Takes comments out first so that quoted paths inside them are not collected as literals.
QString stripJavaComments(const QString& source) {
    QString out;
    out.reserve(source.size());
    bool inString = false;
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = source.at(i);
        // Inside a literal, slashes are plain text. Without this state "graphics//a.png" would
        // lose everything after its first folder.
        if (inString) {
            out.append(c);
            if (c == QLatin1Char('"') && (i == 0 || source.at(i - 1) != QLatin1Char('\\'))) inString = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            out.append(c);
            inString = true;
        } else if (c == QLatin1Char('/') && i + 1 < n && source.at(i + 1) == QLatin1Char('/')) {
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            if (end < 0) break;
            // The loop's increment then lands on the line end, which is copied, so the code before
            // and after the comment stays on separate lines.
            i = end - 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && source.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) break;
            i = end + 1;
        } else {
            out.append(c);
        }
    }
    return out;
}

QStringList javaStringLiterals(const QString& source) {
    // A backslash is consumed together with the character after it, so an escaped quote does not
    // end the match. The group holds the text between the quotes with its escapes still in place.
    static const QRegularExpression literal(QStringLiteral(R"re("((?:\\[^\n]|[^"\\])*)")re"));
    QStringList texts;
    for (auto it = literal.globalMatch(stripJavaComments(source)); it.hasNext();) {
        const QString raw = it.next().captured(1);
        if (raw.isEmpty()) continue;
        QString text;
        text.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // Ordinary characters are copied as they are. The length test keeps the step to the
            // next character in range if a backslash comes last.
            if (raw.at(i) != QLatin1Char('\\') || i + 1 >= raw.size()) {
                text.append(raw.at(i));
                continue;
            }
            const QChar next = raw.at(++i);
            if (next == QLatin1Char('n')) text.append(QLatin1Char('\n'));
            else if (next == QLatin1Char('t'))
                text.append(QLatin1Char('\t'));
            else if (next == QLatin1Char('r'))
                text.append(QLatin1Char('\r'));
            else
                text.append(next);
        }
        texts.append(text);
    }
    return texts;
}

// One referenced frame brings in the other numbered images of its stem: "boom03.png" leads to
// "boom00.png" and "boom12.png", whatever the number of digits, but not to "boom_big.png" or the
// unnumbered "boom.png".
ReferenceMap FrameAnimationReferences::expand(const QList<VramModFile>& files, const VramSelectorContext& context,
                                              const OrderedPathSet& referenced) {
    return expandSiblings(
        files, context, referenced,
        [](const QString& base) -> std::optional<QString> {
            // The base without its trailing digits; a base without any, or only digits, is no frame.
            qsizetype end = base.size();
            while (end > 0 && base.at(end - 1) >= u'0' && base.at(end - 1) <= u'9') --end;
            // "ship" loses nothing and "007" loses everything, so neither becomes an anchor.
            // "boom03" stops at 4 and gives "boom".
            if (end == base.size() || end == 0) return std::nullopt;
            return base.left(end);
        },
        [](QStringView middle) { return !middle.isEmpty() && isAsciiDigits(middle); });
}

// A referenced "ship.png" brings in "ship_glow.png" and "ship_glow2.png" from the same folder, in
// any letter case.
ReferenceMap PhaseGlowReferences::expand(const QList<VramModFile>& files, const VramSelectorContext& context,
                                         const OrderedPathSet& referenced) {
    return expandSiblings(
        files, context, referenced,
        [](const QString& base) -> std::optional<QString> {
            // A glow image itself anchors nothing.
            const qsizetype glow = base.lastIndexOf(QLatin1String("_glow"), -1, Qt::CaseInsensitive);
            // The 5 is the length of "_glow". "ship_glow2" leaves "2" and is refused, as is
            // "ship_glow" with nothing left; "ship_glowing" leaves "ing" and stays an ordinary
            // image that can be an anchor.
            if (glow >= 0 && isAsciiDigits(QStringView(base).mid(glow + 5))) return std::nullopt;
            return base;
        },
        [](QStringView middle) {
            // The digits are optional here, but anything else after "_glow" makes the name a
            // different image.
            return middle.startsWith(QLatin1String("_glow"), Qt::CaseInsensitive) && isAsciiDigits(middle.mid(5));
        });
}
