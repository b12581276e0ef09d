/*
 * Builds a Faction from game JSON and derives its names, attribution, colour and files.
 * buildFactionFromJson first reads the texts and sections whose wrong kind must throw, then fills
 * the rest through the lenient readers of faction_values, which skip or default what they cannot
 * read. fromMap and toMap are a separate path that stores finished records through the field
 * tables. The order of a faction's sources carries meaning: the first one that registers the
 * faction counts as its adder, while the last one is asked first for images and files.
 */
#include "faction_viewer/models/faction.h"

#include "l10n/app_localizations.h"
#include "models/mod_file_lookup.h"
#include "starsector_json/java_values.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/string_utils.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

// ---- Codecs of the record's own mapping ---------------------------------------------------

struct IntListCodec {
    // Elements go through the same toInt as game data, so a stored 12.6 comes back as 13 and an
    // unreadable element as 0.
    static QList<qint64> read(const JsonRecordReader& reader, const char* key) {
        return reader.list<qint64>(key, [](const Json& element) { return faction_values::toInt(element); });
    }
    static Json write(const QList<qint64>& value) {
        Json list = Json::array();
        for (qint64 element : value) list.push_back(static_cast<std::int64_t>(element));
        return list;
    }
    static QString text(const QList<qint64>& value) {
        QStringList texts;
        for (qint64 element : value) texts.append(QString::number(element));
        return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

// Values are flattened to text on reading, so a number in the map is written back as a string.
// QMap keeps the keys sorted, which makes the output independent of the order they were read in.
struct TextMapCodec {
    static QMap<QString, QString> read(const JsonRecordReader& reader, const char* key) {
        QMap<QString, QString> map;
        for (const auto& [name, value] : ObjectCodec::requireObject(reader, key).items()) {
            map.insert(fromStd(name), jsonTextForm(value));
        }
        return map;
    }
    static Json write(const QMap<QString, QString>& value) {
        Json object = Json::object();
        for (auto it = value.cbegin(); it != value.cend(); ++it) object[toStd(it.key())] = toStd(it.value());
        return object;
    }
    static QString text(const QMap<QString, QString>& value) { return fromStd(write(value).dump()); }
};

}  // namespace

namespace {

// One list of key, member and codec drives both reading and writing, so the two directions cannot
// drift apart. The quoted names are the keys of the stored map: renaming one loses touch with maps
// already written.
struct FactionFileDataFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("mergeKey", &FactionFileData::mergeKey, RequiredTextCodec{});
        visit("sourceName", &FactionFileData::sourceName, RequiredTextCodec{});
        visit("sourceZuliId", &FactionFileData::sourceZuliId, Optional<TextCodec>{});
        visit("registersFaction", &FactionFileData::registersFaction, BoolCodec{});
        visit("json", &FactionFileData::json, ObjectCodec{});
    }
};

// modVariant is not listed, so fromJson leaves it at its default and toJson drops it. Code that
// tells mods from the game by modVariant needs sources that were given it some other way.
struct FactionSourceFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("name", &FactionSource::name, RequiredTextCodec{});
        visit("registersFaction", &FactionSource::registersFaction, BoolCodec{});
    }
};

// The two probabilities are optional while the other values are plain integers, matching
// buildFactionFromJson, where a missing probability stays distinct from 0 but a missing integer
// becomes 0.
struct FactionDoctrineFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("warships", &FactionDoctrine::warships, IntCodec{});
        visit("carriers", &FactionDoctrine::carriers, IntCodec{});
        visit("phaseShips", &FactionDoctrine::phaseShips, IntCodec{});
        visit("officerQuality", &FactionDoctrine::officerQuality, IntCodec{});
        visit("shipQuality", &FactionDoctrine::shipQuality, IntCodec{});
        visit("numShips", &FactionDoctrine::numShips, IntCodec{});
        visit("shipSize", &FactionDoctrine::shipSize, IntCodec{});
        visit("aggression", &FactionDoctrine::aggression, IntCodec{});
        visit("combatFreighterProbability", &FactionDoctrine::combatFreighterProbability, Optional<DoubleCodec>{});
        visit("autofitRandomizeProbability", &FactionDoctrine::autofitRandomizeProbability, Optional<DoubleCodec>{});
    }
};

// The sources and both attribution maps are left out, so a Faction that went through toMap and
// fromMap has lost them, and with them its attribution and the folders for its images. A new
// member that must survive storage needs a line here.
struct FactionFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("mergeKey", &Faction::mergeKey, RequiredTextCodec{});
        visit("id", &Faction::id, RequiredTextCodec{});
        visit("displayName", &Faction::displayName, RequiredTextCodec{});
        visit("displayNameWithArticle", &Faction::displayNameWithArticle, Optional<TextCodec>{});
        visit("displayNameLong", &Faction::displayNameLong, Optional<TextCodec>{});
        visit("displayNameLongWithArticle", &Faction::displayNameLongWithArticle, Optional<TextCodec>{});
        visit("color", &Faction::color, IntListCodec{});
        visit("baseUIColor", &Faction::baseUIColor, Optional<IntListCodec>{});
        visit("darkUIColor", &Faction::darkUIColor, Optional<IntListCodec>{});
        visit("gridUIColor", &Faction::gridUIColor, Optional<IntListCodec>{});
        visit("brightUIColor", &Faction::brightUIColor, Optional<IntListCodec>{});
        visit("logo", &Faction::logo, Optional<TextCodec>{});
        visit("crest", &Faction::crest, Optional<TextCodec>{});
        visit("showInIntelTab", &Faction::showInIntelTab, BoolCodec{});
        visit("shipNamePrefix", &Faction::shipNamePrefix, Optional<TextCodec>{});
        visit("shipNameSources", &Faction::shipNameSources, Optional<ObjectCodec>{});
        visit("doctrine", &Faction::doctrine, Optional<RecordCodec<FactionDoctrine>>{});
        visit("knownShipIds", &Faction::knownShipIds, TextListCodec{});
        visit("priorityShipIds", &Faction::priorityShipIds, TextListCodec{});
        visit("knownWeaponIds", &Faction::knownWeaponIds, TextListCodec{});
        visit("priorityWeaponIds", &Faction::priorityWeaponIds, TextListCodec{});
        visit("knownFighterIds", &Faction::knownFighterIds, TextListCodec{});
        visit("priorityFighterIds", &Faction::priorityFighterIds, TextListCodec{});
        visit("knownHullModIds", &Faction::knownHullModIds, TextListCodec{});
        visit("knownShipTags", &Faction::knownShipTags, TextListCodec{});
        visit("knownWeaponTags", &Faction::knownWeaponTags, TextListCodec{});
        visit("knownFighterTags", &Faction::knownFighterTags, TextListCodec{});
        visit("knownHullModTags", &Faction::knownHullModTags, TextListCodec{});
        visit("priorityShipTags", &Faction::priorityShipTags, TextListCodec{});
        visit("malePortraits", &Faction::malePortraits, TextListCodec{});
        visit("femalePortraits", &Faction::femalePortraits, TextListCodec{});
        visit("illegalCommodities", &Faction::illegalCommodities, TextListCodec{});
        visit("customFlags", &Faction::customFlags, ObjectCodec{});
        visit("music", &Faction::music, Optional<TextMapCodec>{});
        visit("shipRoles", &Faction::shipRoles, Optional<ObjectCodec>{});
        visit("hullFrequency", &Faction::hullFrequency, Optional<ObjectCodec>{});
        visit("variantOverrides", &Faction::variantOverrides, Optional<ObjectCodec>{});
    }
};

// Gives a shared null for a missing key and also when the parent is no object, so lookups can be
// chained without checks: with "knownShips" absent, asking it for "hulls" is simply null again. A
// found value is returned by reference into the object, which must outlive its use.
const Json& member(const Json& object, const char* key) {
    static const Json null;
    if (!object.is_object()) return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

// A missing key and an explicit null both count as nothing. An empty text is kept as a value, so
// callers that want a fallback for it must test for it; a value of any other kind throws.
std::optional<QString> textOrNothing(const Json& json, const char* key) {
    const Json& value = member(json, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) {
        throw HalyxException(QStringLiteral("\"%1\" is not a text").arg(QString::fromLatin1(key)));
    }
    return fromStd(value.get_ref<const std::string&>());
}

// Returns null for an absent section instead of throwing, and throws only for a present value of
// another kind, such as a list. The result refers into json or to member's shared null, so nothing
// is copied.
const Json& objectOrNothing(const Json& json, const char* key) {
    const Json& value = member(json, key);
    if (!value.is_null() && !value.is_object()) {
        throw HalyxException(QStringLiteral("\"%1\" is not an object").arg(QString::fromLatin1(key)));
    }
    return value;
}

// Copies the section, because the Faction keeps it after the source JSON is gone.
std::optional<Json> optionalObject(const Json& json, const char* key) {
    const Json& value = objectOrNothing(json, key);
    return value.is_null() ? std::nullopt : std::optional<Json>(value);
}

// A path as game data writes it, found only inside `folder`: no absolute path, no ".."
// segment, and the file found (in any letter case) must really lie below the folder.
std::optional<QString> imageInsideFolder(const QString& folder, const QString& relative) {
    QString path = relative;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Runs after the backslashes are turned, so "..\x.png" is caught as well. Whole segments are
    // compared: "a..b.png" passes, while "graphics/../x.png" is refused even though it would end
    // up inside the folder.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return std::nullopt;
    const std::optional<QString> found = findExistingInsideFolder(folder, path);
    if (!found || !QFileInfo(*found).isFile()) return std::nullopt;
    // Canonical paths have symbolic links resolved, so a link inside the folder that leads
    // elsewhere fails the prefix test below. They are empty for a path that does not exist, hence
    // the check for an empty root.
    const QString canonicalRoot = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(*found).canonicalFilePath();
    // The added slash keeps a sibling with a longer name out: for the root "/mods/abc", the file
    // "/mods/abcd/x.png" shares the bare prefix but does not match "/mods/abc/".
    if (canonicalRoot.isEmpty() || !canonical.startsWith(canonicalRoot + QLatin1Char('/'))) return std::nullopt;
    return found;
}

}  // namespace

// ---- FactionFileData ----------------------------------------------------------------------

FactionFileData FactionFileData::fromMap(const Json& map) {
    FactionFileData data;
    readFields<FactionFileDataFields>(JsonRecordReader(map, "FactionFileData"), data);
    return data;
}

Json FactionFileData::toMap() const { return writeFields<FactionFileDataFields>(*this); }

QString FactionFileData::itemId() const {
    // Joins source and key, so one faction's files from different mods get different ids. Data
    // without a source id takes the fixed marker, giving for example "__vanilla__|hegemony".
    return sourceZuliId.value_or(QStringLiteral("__vanilla__")) + QLatin1Char('|') + mergeKey;
}

// ---- FactionSource, FactionDoctrine ------------------------------------------------------

FactionSource FactionSource::fromJson(const Json& json) {
    FactionSource source;
    readFields<FactionSourceFields>(JsonRecordReader(json, "FactionSource"), source);
    return source;
}

QString FactionSource::toString() const {
    return QStringLiteral("FactionSource(") + fieldsText<FactionSourceFields>(*this) + QLatin1Char(')');
}

Json toJson(const FactionSource& source) { return writeFields<FactionSourceFields>(source); }

FactionDoctrine FactionDoctrine::fromJson(const Json& json) {
    FactionDoctrine doctrine;
    readFields<FactionDoctrineFields>(JsonRecordReader(json, "FactionDoctrine"), doctrine);
    return doctrine;
}

QString FactionDoctrine::toString() const {
    return QStringLiteral("FactionDoctrine(") + fieldsText<FactionDoctrineFields>(*this) + QLatin1Char(')');
}

Json toJson(const FactionDoctrine& doctrine) { return writeFields<FactionDoctrineFields>(doctrine); }

// ---- Faction ------------------------------------------------------------------------------

Faction Faction::fromMap(const Json& map) {
    Faction faction;
    readFields<FactionFields>(JsonRecordReader(map, "Faction"), faction);
    return faction;
}

Json Faction::toMap() const { return writeFields<FactionFields>(*this); }

QString Faction::toString() const { return QStringLiteral("Faction(") + fieldsText<FactionFields>(*this) + ')'; }

// Falls back on absence only, not on emptiness: a displayNameLong that is present but empty is
// still the answer. displayNameLongWithArticle takes no part.
QString Faction::displayNameBest() const {
    if (displayNameLong) return *displayNameLong;
    if (displayNameWithArticle) return toTitleCase(*displayNameWithArticle);
    return displayName;
}

// List order decides when several sources register the faction: the first one is taken. Nothing is
// returned when the sources only change a faction that none of them registers.
std::optional<FactionSource> Faction::addedBy() const {
    for (const FactionSource& source : sources) {
        if (source.registersFaction) return source;
    }
    return std::nullopt;
}

// Complements addedBy: the adder is left out and the others keep their order. Without an adder,
// every source counts as a modifier.
QList<FactionSource> Faction::modifiedBy() const {
    const std::optional<FactionSource> adder = addedBy();
    if (!adder) return sources;
    QList<FactionSource> others;
    bool skipped = false;
    for (const FactionSource& source : sources) {
        // The adder is a copy, so it is found again by equality, and the flag limits the removal
        // to one entry. For sources A, B, A with A as the adder, the result is B, A.
        if (!skipped && source == *adder) {
            skipped = true;
            continue;
        }
        others.append(source);
    }
    return others;
}

QString Faction::sourceNames() const {
    QStringList names;
    for (const FactionSource& source : sources) names.append(source.name);
    return names.join(QStringLiteral(", "));
}

// A single source without a modVariant makes this false. With no sources at all it is true, since
// all_of holds for an empty range.
bool Faction::isModOnly() const {
    return std::all_of(sources.cbegin(), sources.cend(),
                       [](const FactionSource& source) { return source.modVariant.has_value(); });
}

// One line names the adder, or says there is none; a second line lists the modifiers and appears
// only if there are any. A faction without sources gets an empty text rather than the "not added"
// line.
QString Faction::attributionTooltip() const {
    if (sources.isEmpty()) return {};
    QStringList lines;
    const std::optional<FactionSource> adder = addedBy();
    lines.append(adder ? appText("factions.addedBy"_msg) + adder->name : appText("factions.notAddedByEnabledMod"_msg));
    const QList<FactionSource> others = modifiedBy();
    if (!others.isEmpty()) {
        QStringList names;
        for (const FactionSource& source : others) names.append(source.name);
        lines.append(appText("factions.modifiedBy"_msg) + names.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}

QColor Faction::factionColor() const {
    // Fewer than three values cannot make a colour, so an opaque grey stands in.
    if (color.size() < 3) return QColor::fromRgba(0xFF9E9E9E);
    // Wraps each value into 0 to 255, the range QColor accepts. The second addition and remainder
    // are for negatives, whose remainder in C++ is negative too: -1 gives -1, then 255, and stays
    // 255, while 300 gives 44.
    const auto part = [this](qsizetype index) { return int(((color.at(index) % 256) + 256) % 256); };
    // A fourth value is the opacity; without it the colour is fully opaque.
    return QColor(part(0), part(1), part(2), color.size() > 3 ? part(3) : 255);
}

// A source without a modVariant stands for the game itself and so maps to the core folder, which
// may be unset.
std::optional<QString> Faction::sourceFolder(const FactionSource& source,
                                             const std::optional<QString>& gameCoreFolder) {
    if (source.modVariant) return source.modVariant->modFolder;
    return gameCoreFolder;
}

std::optional<QString> Faction::resolveImageFile(const std::optional<QString>& relativePath,
                                                 const std::optional<QString>& gameCoreFolder) const {
    // Without a game core folder nothing is searched, not even the folders of mods.
    if (!relativePath || relativePath->isEmpty() || !gameCoreFolder) return std::nullopt;
    // Walks from the last source to the first, so a later source's image replaces an earlier one
    // with the same path. A source that lacks the file, or whose match is refused, just passes the
    // search on to the one before it.
    for (auto it = sources.crbegin(); it != sources.crend(); ++it) {
        const std::optional<QString> folder = sourceFolder(*it, gameCoreFolder);
        if (!folder) continue;
        if (std::optional<QString> found = imageInsideFolder(*folder, *relativePath)) return found;
    }
    return std::nullopt;
}

// Lists the faction's existing files with the last source first, then the remaining mods, then the
// remaining sources without a modVariant, each group in list order. Sources core, A, B, C give C,
// A, B, core.
QList<Faction::SourceFile> Faction::factionFiles(const std::optional<QString>& gameCoreFolder) const {
    if (sources.isEmpty()) return {};
    QList<FactionSource> ordered;
    ordered.append(sources.last());
    // The bound stops one short of the end, in both loops, because the last source has already
    // been added and would otherwise be listed twice.
    for (qsizetype index = 0; index + 1 < sources.size(); ++index) {
        if (sources.at(index).modVariant) ordered.append(sources.at(index));
    }
    for (qsizetype index = 0; index + 1 < sources.size(); ++index) {
        if (!sources.at(index).modVariant) ordered.append(sources.at(index));
    }
    QList<SourceFile> files;
    for (const FactionSource& source : ordered) {
        const std::optional<QString> folder = sourceFolder(source, gameCoreFolder);
        if (!folder) continue;
        const QString file =
            QDir(*folder).filePath(QStringLiteral("data/world/factions/") + mergeKey + QStringLiteral(".faction"));
        // A source may be credited without having a file under this exact name, so only files that
        // exist are offered.
        if (QFileInfo(file).isFile()) files.append({source.name, QDir::cleanPath(file)});
    }
    return files;
}

// ---- Value readers ------------------------------------------------------------------------

namespace faction_values {

// Accepts a number or a text holding one, trimmed and then parsed by Java's rules. Booleans, null,
// lists and objects give nothing, which leaves the choice of a default to the caller.
std::optional<double> toDouble(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        const QString trimmed = QString::fromStdString(text).trimmed();
        return parseJavaDouble(trimmed.toStdString());
    }
    return std::nullopt;
}

qint64 toInt(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    const std::optional<double> number = toDouble(value);
    // Converting NaN or an infinity to an integer is undefined in C++, so these become 0 along
    // with unreadable values.
    if (!number || !std::isfinite(*number)) return 0;
    // So 2.5 becomes 3 and -2.5 becomes -3.
    return qint64(std::round(*number));  // std::round takes halves away from zero
}

// An unreadable element becomes 0 instead of being dropped, so the later ones keep their
// positions: [255, "x", 40] gives 255, 0, 40, and the 40 is still the third colour part.
std::optional<QList<qint64>> toIntList(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    QList<qint64> list;
    list.reserve(qsizetype(value.size()));
    for (const Json& element : value) list.append(toInt(element));
    return list;
}

// Unlike toIntList, this drops elements of the wrong kind: ["a", 5, "b"] gives "a", "b". Order and
// repeats are kept, and a value that is no list gives an empty one.
QStringList stringList(const Json& value) {
    QStringList list;
    if (!value.is_array()) return list;
    for (const Json& element : value) {
        if (element.is_string()) list.append(fromStd(element.get_ref<const std::string&>()));
    }
    return list;
}

// Also takes the words as text, in any letter case and with spaces around them. Anything else, the
// number 1 included, gives nothing, so the caller's default applies.
std::optional<bool> gameBoolean(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) {
        const QString text = fromStd(value.get_ref<const std::string&>()).trimmed().toLower();
        if (text == QLatin1String("true")) return true;
        if (text == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

}  // namespace faction_values

// Throws when a text or section has the wrong kind, while wrong values inside the sections are
// skipped or defaulted. The sources must arrive in their order of precedence, since addedBy,
// resolveImageFile and factionFiles all rely on it.
Faction buildFactionFromJson(const QString& mergeKey, const Json& json, QList<FactionSource> sources,
                             QHash<QString, QList<SourceContribution>> sectionAttributions,
                             QHash<QString, QHash<QString, QString>> itemAttributions) {
    using namespace faction_values;
    Faction faction;
    faction.mergeKey = mergeKey;
    const std::optional<QString> id = textOrNothing(json, "id");
    // An empty id is treated like a missing one. The id is settled before the display name because
    // that falls back on it: with neither given, both equal mergeKey.
    faction.id = id && !id->isEmpty() ? *id : mergeKey;
    faction.displayName = textOrNothing(json, "displayName").value_or(faction.id);
    faction.displayNameWithArticle = textOrNothing(json, "displayNameWithArticle");
    faction.displayNameLong = textOrNothing(json, "displayNameLong");
    faction.displayNameLongWithArticle = textOrNothing(json, "displayNameLongWithArticle");
    faction.logo = textOrNothing(json, "logo");
    faction.crest = textOrNothing(json, "crest");
    // Every object key is checked first, so a faction of a wrong kind fails as a whole.
    const Json& doctrine = objectOrNothing(json, "factionDoctrine");
    const Json& custom = objectOrNothing(json, "custom");
    const Json& portraits = objectOrNothing(json, "portraits");
    const Json& knownShips = objectOrNothing(json, "knownShips");
    const Json& knownWeapons = objectOrNothing(json, "knownWeapons");
    const Json& knownFighters = objectOrNothing(json, "knownFighters");
    const Json& knownHullMods = objectOrNothing(json, "knownHullMods");
    const Json& priorityShips = objectOrNothing(json, "priorityShips");
    const Json& priorityWeapons = objectOrNothing(json, "priorityWeapons");
    const Json& priorityFighters = objectOrNothing(json, "priorityFighters");
    const Json& music = objectOrNothing(json, "music");
    faction.shipNameSources = optionalObject(json, "shipNameSources");
    faction.shipRoles = optionalObject(json, "shipRoles");
    faction.hullFrequency = optionalObject(json, "hullFrequency");
    faction.variantOverrides = optionalObject(json, "variantOverrides");

    // An unreadable main colour leaves the record's default in place, while the optional colours
    // below become nothing.
    if (std::optional<QList<qint64>> colour = toIntList(member(json, "color"))) faction.color = *colour;
    faction.baseUIColor = toIntList(member(json, "baseUIColor"));
    faction.darkUIColor = toIntList(member(json, "darkUIColor"));
    faction.gridUIColor = toIntList(member(json, "gridUIColor"));
    faction.brightUIColor = toIntList(member(json, "brightUIColor"));
    // A faction is shown unless its data clearly says otherwise; an unreadable value counts as
    // true.
    faction.showInIntelTab = gameBoolean(member(json, "showInIntelTab")).value_or(true);
    const Json& prefix = member(json, "shipNamePrefix");
    if (!prefix.is_null()) faction.shipNamePrefix = jsonTextForm(prefix);
    if (!doctrine.is_null()) {
        // A section that is present but empty still makes a doctrine, with 0 for each integer,
        // because toInt turns the shared null into 0. Only an absent section leaves
        // faction.doctrine unset.
        FactionDoctrine read;
        read.warships = toInt(member(doctrine, "warships"));
        read.carriers = toInt(member(doctrine, "carriers"));
        read.phaseShips = toInt(member(doctrine, "phaseShips"));
        read.officerQuality = toInt(member(doctrine, "officerQuality"));
        read.shipQuality = toInt(member(doctrine, "shipQuality"));
        read.numShips = toInt(member(doctrine, "numShips"));
        read.shipSize = toInt(member(doctrine, "shipSize"));
        read.aggression = toInt(member(doctrine, "aggression"));
        read.combatFreighterProbability = toDouble(member(doctrine, "combatFreighterProbability"));
        read.autofitRandomizeProbability = toDouble(member(doctrine, "autofitRandomizeProbability"));
        faction.doctrine = read;
    }
    // Absent sections need no test here: member passes their null on and stringList turns it into
    // an empty list.
    faction.knownShipIds = stringList(member(knownShips, "hulls"));
    faction.priorityShipIds = stringList(member(priorityShips, "hulls"));
    faction.knownWeaponIds = stringList(member(knownWeapons, "weapons"));
    faction.priorityWeaponIds = stringList(member(priorityWeapons, "weapons"));
    faction.knownFighterIds = stringList(member(knownFighters, "fighters"));
    faction.priorityFighterIds = stringList(member(priorityFighters, "fighters"));
    faction.knownHullModIds = stringList(member(knownHullMods, "hullMods"));
    faction.knownShipTags = stringList(member(knownShips, "tags"));
    faction.knownWeaponTags = stringList(member(knownWeapons, "tags"));
    faction.knownFighterTags = stringList(member(knownFighters, "tags"));
    faction.knownHullModTags = stringList(member(knownHullMods, "tags"));
    faction.priorityShipTags = stringList(member(priorityShips, "tags"));
    faction.malePortraits = stringList(member(portraits, "standard_male"));
    faction.femalePortraits = stringList(member(portraits, "standard_female"));
    faction.illegalCommodities = stringList(member(json, "illegalCommodities"));
    // An absent section keeps the record's default instead of storing null, so customFlags stays
    // whatever Faction starts with.
    if (!custom.is_null()) faction.customFlags = custom;
    if (!music.is_null()) {
        QMap<QString, QString> tracks;
        // Track values of any kind are kept as their text form, so an odd entry does not make the
        // faction fail.
        for (const auto& [name, value] : music.items()) tracks.insert(fromStd(name), jsonTextForm(value));
        faction.music = tracks;
    }
    // These three were taken by value, so they are moved in without a second copy; they must not
    // be read after this point.
    faction.sources = std::move(sources);
    faction.sectionAttributions = std::move(sectionAttributions);
    faction.itemAttributions = std::move(itemAttributions);
    return faction;
}
