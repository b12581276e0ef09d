/*
 * Reads, writes, prints and combines mod records, each of which holds gathered sources and user
 * overrides by key. The field lists at the top drive the shared mapping helpers, so JSON, copying
 * and text forms follow from one list per type. Lookups such as names, authors and ids do not use
 * the gathered sources directly: they go through resolvedSources(), which lays the overrides over
 * them. Merging works on the two raw maps instead and keeps them apart.
 */
#include "mod_records/mod_record.h"

#include "utils/json/record_mapping.h"

#include <QUrl>

#include <cstring>
#include <type_traits>

namespace {

// ---- The field lists ------------------------------------------------------------------------

using TextField = Optional<TextCodec>;
using TimeField = Optional<StoredTimeCodec>;

// Declared without a body, so a source kind that has no field list fails to compile instead of
// being mapped without fields. A specialisation supplies the type's printed name and calls visit
// with the JSON key, the member and its codec.
template <class S>
struct SourceFields;

template <>
struct SourceFields<InstalledSource> {
    static constexpr const char* name = "InstalledSource";
    template <class Visit>
    static void forEach(Visit&& visit) {
        using S = InstalledSource;
        visit("name", &S::name, TextField{});
        visit("author", &S::author, TextField{});
        visit("installPath", &S::installPath, TextField{});
        visit("version", &S::version, TextField{});
        // The key text matters beyond JSON: overlay() compares it with "lastSeen" to leave this
        // field out. Renaming the key here without changing that test would let overrides replace
        // the time.
        visit("lastSeen", &S::lastSeen, TimeField{});
    }
};

template <>
struct SourceFields<VersionCheckerSource> {
    static constexpr const char* name = "VersionCheckerSource";
    template <class Visit>
    static void forEach(Visit&& visit) {
        using S = VersionCheckerSource;
        visit("forumThreadId", &S::forumThreadId, TextField{});
        visit("nexusModsId", &S::nexusModsId, TextField{});
        visit("directDownloadUrl", &S::directDownloadUrl, TextField{});
        visit("changelogUrl", &S::changelogUrl, TextField{});
        visit("masterVersionFileUrl", &S::masterVersionFileUrl, TextField{});
        visit("lastSeen", &S::lastSeen, TimeField{});
    }
};

template <>
struct SourceFields<CatalogSource> {
    static constexpr const char* name = "CatalogSource";
    template <class Visit>
    static void forEach(Visit&& visit) {
        using S = CatalogSource;
        visit("name", &S::name, TextField{});
        visit("authors", &S::authors, Optional<AnyTextListCodec>{});
        visit("forumUrl", &S::forumUrl, TextField{});
        visit("nexusUrl", &S::nexusUrl, TextField{});
        visit("discordUrl", &S::discordUrl, TextField{});
        visit("directDownloadUrl", &S::directDownloadUrl, TextField{});
        visit("downloadPageUrl", &S::downloadPageUrl, TextField{});
        visit("forumThreadId", &S::forumThreadId, TextField{});
        visit("nexusModsId", &S::nexusModsId, TextField{});
        visit("categories", &S::categories, Optional<AnyTextListCodec>{});
        visit("lastSeen", &S::lastSeen, TimeField{});
    }
};

template <>
struct SourceFields<DownloadHistorySource> {
    static constexpr const char* name = "DownloadHistorySource";
    template <class Visit>
    static void forEach(Visit&& visit) {
        using S = DownloadHistorySource;
        visit("lastDownloadedFrom", &S::lastDownloadedFrom, TextField{});
        visit("lastDownloadedAt", &S::lastDownloadedAt, TimeField{});
        visit("lastSeen", &S::lastSeen, TimeField{});
    }
};

template <>
struct SourceFields<ForumDataSource> {
    static constexpr const char* name = "ForumDataSource";
    template <class Visit>
    static void forEach(Visit&& visit) {
        using S = ForumDataSource;
        visit("topicId", &S::topicId, Optional<IntCodec>{});
        visit("views", &S::views, Optional<IntCodec>{});
        visit("replies", &S::replies, Optional<IntCodec>{});
        visit("lastPostDate", &S::lastPostDate, TimeField{});
        visit("lastPostBy", &S::lastPostBy, TextField{});
        visit("createdDate", &S::createdDate, TimeField{});
        visit("isWip", &S::isWip, Optional<BoolCodec>{});
        visit("isArchived", &S::isArchived, Optional<BoolCodec>{});
        visit("inModIndex", &S::inModIndex, Optional<BoolCodec>{});
        visit("category", &S::category, TextField{});
        visit("gameVersion", &S::gameVersion, TextField{});
        visit("thumbnailPath", &S::thumbnailPath, TextField{});
        visit("lastSeen", &S::lastSeen, TimeField{});
    }
};

// A map of sources or records under their keys, in the file's order. A value that cannot be
// read fails the whole file with its own message.
template <class V, V (*readValue)(const Json&), Json (*writeValue)(const V&)>
struct OrderedMapCodec {
    // The template takes the functions for V as arguments, and their declared types pick the right
    // overload of toJson. The reader's exceptions are not caught, so one bad entry ends the whole
    // read.
    static InsertionOrderedMap<V> read(const JsonRecordReader& reader, const char* key) {
        InsertionOrderedMap<V> map;
        const Json* object = reader.optionalObject(key);
        for (auto it = object->begin(); it != object->end(); ++it) {
            V value = readValue(*it);
            map.insert(fromStd(it.key()), std::move(value));
        }
        return map;
    }
    static Json write(const InsertionOrderedMap<V>& map) {
        Json object = Json::object();
        for (const QString& key : map.keys()) object[toStd(key)] = writeValue(map.at(key));
        return object;
    }
    static QString text(const InsertionOrderedMap<V>& map) {
        QStringList entries;
        for (const QString& key : map.keys()) entries << key + QStringLiteral(": ") + toString(map.at(key));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

using SourceMapCodec = OrderedMapCodec<ModRecordSource, modRecordSourceFromJson, toJson>;

// The stored fields of a record. Values such as allNames are derived from them and are not listed,
// so they are not written to JSON. The type parameter lets the same list address another type
// whose members have these names.
struct ModRecordFields {
    template <class R = ModRecord, class Visit>
    static void forEach(Visit&& visit) {
        visit("recordKey", &R::recordKey, RequiredTextCodec{});
        visit("modId", &R::modId, TextField{});
        visit("firstSeen", &R::firstSeen, TimeField{});
        visit("sources", &R::sources, SourceMapCodec{});
        visit("userOverrides", &R::userOverrides, SourceMapCodec{});
    }
};

struct ModRecordsFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("records", &ModRecords::records, OrderedMapCodec<ModRecord, modRecordFromJson, toJson>{});
    }
};

// ---- Overlaying an override on a gathered source of the same kind --------------------------

// Each field the override sets replaces the gathered one; lastSeen stays the gathered one.
template <class S>
S overlay(S base, const S& override) {
    // base is the function's own copy, so the gathered source stays unchanged. An unset override
    // field is skipped, which means that an override can replace a value but cannot blank it. The
    // keys are C strings, so strcmp compares their text where == would compare addresses.
    SourceFields<S>::forEach([&](const char* key, auto member, auto) {
        if (override.*member && std::strcmp(key, "lastSeen") != 0) base.*member = override.*member;
    });
    return base;
}

ModRecordSource resolve(const ModRecordSource& gathered, const ModRecordSource& override) {
    // Fields of two different kinds cannot be laid over each other, so the override then replaces
    // the gathered source whole. Past this line both hold the same alternative, and std::get below
    // cannot throw.
    if (gathered.index() != override.index()) return override;
    return std::visit(
        [&override](const auto& base) -> ModRecordSource {
            using S = std::decay_t<decltype(base)>;
            return overlay(base, std::get<S>(override));
        },
        gathered);
}

template <class S>
std::optional<S> sourceOfKind(const ModRecordSourceMap& map) {
    // The lookup uses the kind's own type name as key. The type held is checked too, since a key
    // from a file or a whole replacement by an override does not guarantee the kind. The result is
    // a copy, so it stays valid when the caller passed a temporary map.
    const ModRecordSource* found = map.find(QLatin1String(S::sourceType));
    if (!found || !std::holds_alternative<S>(*found)) return std::nullopt;
    return std::get<S>(*found);
}

// The comparison is exact, so names that differ in case are both kept. A missing value adds
// nothing, but an empty string is a value and is added.
void appendOnce(QStringList& list, const std::optional<QString>& value) {
    if (value && !list.contains(*value)) list.append(*value);
}

// ---- Text forms -----------------------------------------------------------------------------

QString text(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }
QString text(const QStringList& value) {
    return QLatin1Char('{') + value.join(QStringLiteral(", ")) + QLatin1Char('}');
}

template <class S>
QString optionalSourceText(const std::optional<S>& source) {
    return source ? toString(ModRecordSource(*source)) : QStringLiteral("null");
}

// ---- A source of the kind its "sourceType" names, that type last ---------------------------

template <class... S>
struct SourceKindsOf {
    static constexpr const char* tagKey = "sourceType";
    static constexpr TagPlace tagPlace = TagPlace::afterFields;
    template <class Visit>
    static void forEach(Visit&& visit) {
        (visit(S::sourceType, recordKind<S, SourceFields<S>>), ...);
    }
    // Tells an unknown type from an absent one: the message quotes the tag's value if the key
    // exists and says "(missing)" if it does not.
    [[noreturn]] static void unknownTag(const Json& json, const Json& tag) {
        throw RecordMappingException(QStringLiteral("Unknown mod record source type: ") +
                                     (json.contains(tagKey) ? jsonTextForm(tag) : QStringLiteral("(missing)")));
    }
};

// Unpacks the alternatives of ModRecordSource into SourceKindsOf. The variant is thus the one list
// of kinds, and an alternative added there is read and written here once it has a field list and a
// sourceType.
template <class Variant>
struct SourceKindsFor;
template <class... S>
struct SourceKindsFor<std::variant<S...>> {
    using Kinds = SourceKindsOf<S...>;
};
using SourceKinds = SourceKindsFor<ModRecordSource>::Kinds;

}  // namespace

QString sourceTypeOf(const ModRecordSource& source) {
    return std::visit([](const auto& s) { return QLatin1String(std::decay_t<decltype(s)>::sourceType); }, source);
}

// Compiles only while every kind in the variant has a lastSeen member of this type.
std::optional<QDateTime> lastSeenOf(const ModRecordSource& source) {
    return std::visit([](const auto& s) { return s.lastSeen; }, source);
}

QString toString(const ModRecordSource& source) {
    return std::visit(
        [](const auto& s) {
            using Fields = SourceFields<std::decay_t<decltype(s)>>;
            return QLatin1String(Fields::name) + QLatin1Char('(') + fieldsText<Fields>(s) + QLatin1Char(')');
        },
        source);
}

// Shortens a download address before it is recorded, by removing the user info and the query. The
// scheme, host and path are kept.
QString recordableDownloadAddress(const QString& address) {
    QUrl url(address, QUrl::StrictMode);
    // Strict parsing refuses malformed addresses, and a text without a scheme is not treated as a
    // full one. Such text is cut at the first question mark, so "mods/a.zip?key=1" becomes
    // "mods/a.zip".
    if (!url.isValid() || url.scheme().isEmpty()) {
        // Not an address Qt understands: at least the query goes.
        const qsizetype query = address.indexOf(QLatin1Char('?'));
        return query < 0 ? address : address.left(query);
    }
    url.setUserInfo(QString());
    url.setQuery(QString());
    return url.toString(QUrl::FullyEncoded);
}

// ---- ModRecord ------------------------------------------------------------------------------

ModRecordSourceMap ModRecord::resolvedSources() const {
    // With one side empty there is nothing to combine, and the other map is returned as it is.
    if (userOverrides.isEmpty()) return sources;
    if (sources.isEmpty()) return userOverrides;
    ModRecordSourceMap resolved;
    // Gathered keys come first in their own order, then the keys that exist only as overrides.
    // Sources A and B with overrides B and C give A as gathered, B combined and C as overridden.
    for (const QString& key : sources.keys()) {
        const ModRecordSource* override = userOverrides.find(key);
        resolved.insert(key, override ? resolve(sources.at(key), *override) : sources.at(key));
    }
    for (const QString& key : userOverrides.keys()) {
        if (!sources.contains(key)) resolved.insert(key, userOverrides.at(key));
    }
    return resolved;
}

// Each of these accessors resolves the maps again and returns a copy. A changed override shows at
// the next call, and changing the returned source does not change the record.
std::optional<InstalledSource> ModRecord::installed() const { return sourceOfKind<InstalledSource>(resolvedSources()); }
std::optional<VersionCheckerSource> ModRecord::versionChecker() const {
    return sourceOfKind<VersionCheckerSource>(resolvedSources());
}
std::optional<CatalogSource> ModRecord::catalog() const { return sourceOfKind<CatalogSource>(resolvedSources()); }
std::optional<DownloadHistorySource> ModRecord::downloadHistory() const {
    return sourceOfKind<DownloadHistorySource>(resolvedSources());
}
std::optional<ForumDataSource> ModRecord::forumData() const { return sourceOfKind<ForumDataSource>(resolvedSources()); }

// The installed name comes before the catalog's, and a catalog name with the same spelling is not
// repeated.
QStringList ModRecord::allNames() const {
    QStringList names;
    if (const auto source = installed()) appendOnce(names, source->name);
    if (const auto source = catalog()) appendOnce(names, source->name);
    return names;
}

QStringList ModRecord::allAuthors() const {
    QStringList authors;
    if (const auto source = installed()) appendOnce(authors, source->author);
    // The installed source has one author text, while the catalog has a list that may itself be
    // absent. Repeats are dropped both within the list and against the installed author.
    if (const auto source = catalog(); source && source->authors) {
        for (const QString& author : *source->authors) appendOnce(authors, author);
    }
    return authors;
}

std::optional<QString> ModRecord::forumThreadId() const {
    // The version checker's id wins. The catalog is asked when that source is missing or has no
    // id. The test is whether a value is set, so an empty string still counts as an id and hides
    // the catalog's.
    if (const auto source = versionChecker(); source && source->forumThreadId) return source->forumThreadId;
    if (const auto source = catalog()) return source->forumThreadId;
    return std::nullopt;
}

std::optional<QString> ModRecord::nexusModsId() const {
    if (const auto source = versionChecker(); source && source->nexusModsId) return source->nexusModsId;
    if (const auto source = catalog()) return source->nexusModsId;
    return std::nullopt;
}

std::optional<QString> ModRecord::downloadedFrom() const {
    if (const auto source = downloadHistory()) return source->lastDownloadedFrom;
    return std::nullopt;
}

// The two sides are not equal: for sources the newer wins and a tie goes to other, while for
// overrides and the mod id this record wins. Swapping the two records can therefore give a
// different result.
ModRecord ModRecord::merge(const ModRecord& other) const {
    ModRecordSourceMap mergedSources = sources;
    for (const QString& key : other.sources.keys()) {
        const ModRecordSource& theirs = other.sources.at(key);
        const ModRecordSource* ours = mergedSources.find(key);
        const std::optional<QDateTime> ourTime = ours ? lastSeenOf(*ours) : std::nullopt;
        const std::optional<QDateTime> theirTime = lastSeenOf(theirs);
        // A source is taken or left whole, not field by field. Theirs wins if ours is missing or
        // undated, or if theirs is at least as recent. Ours at 10:00 stays against an undated one
        // and gives way to another at 10:00.
        if (!ours || !ourTime || (theirTime && *theirTime >= *ourTime)) mergedSources.insert(key, theirs);
    }
    ModRecordSourceMap mergedOverrides = userOverrides;
    for (const QString& key : other.userOverrides.keys()) {
        if (!mergedOverrides.contains(key)) mergedOverrides.insert(key, other.userOverrides.at(key));
    }
    ModRecord merged;
    merged.modId = modId ? modId : other.modId;
    // A known mod id takes over as the key. A record keyed "catalog:foo" without an id, merged
    // with one whose id is "foo", ends up under "foo". Code that files records by key has to
    // expect this change.
    merged.recordKey = modId ? *modId : (other.modId ? *other.modId : recordKey);
    if (firstSeen && other.firstSeen) {
        // The earlier of two dates is kept. If one side has none, the other's is used.
        merged.firstSeen = std::min(*firstSeen, *other.firstSeen);
    } else {
        merged.firstSeen = firstSeen ? firstSeen : other.firstSeen;
    }
    merged.sources = std::move(mergedSources);
    merged.userOverrides = std::move(mergedOverrides);
    return merged;
}

// Makes a key for a name that has no mod id. "Ship & Weapon Pack 2.0" is lowered, loses the
// ampersand and the dot, and becomes "catalog:ship-weapon-pack-20".
QString ModRecord::syntheticKey(const QString& name) {
    QString kept;
    for (const QChar c : name.toLower()) {
        const char16_t u = c.unicode();
        // Letters outside a to z are dropped, not transliterated. Blanks are kept for now, because
        // the next loop turns them into hyphens.
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || c.isSpace()) kept.append(c);
    }
    QString slug;
    bool inBlank = false;
    for (const QChar c : kept.trimmed()) {
        if (c.isSpace()) {
            // A run of blanks gives one hyphen, including the double blank left by a dropped
            // character. Hyphens from the name itself are not merged, so "a - b" becomes "a---b".
            if (!inBlank) slug.append(QLatin1Char('-'));
            inBlank = true;
        } else {
            slug.append(c);
            inBlank = false;
        }
    }
    return QStringLiteral("catalog:") + slug;
}

ModRecord ModRecord::copyWith(const Changes& changes) const { return copyWithFields<ModRecordFields>(*this, changes); }

// Prints the stored fields followed by the derived values, so the effect of the overrides can be
// seen next to the raw maps.
QString ModRecord::toString() const {
    return QStringLiteral("ModRecord(") + fieldsText<ModRecordFields>(*this) + QStringLiteral(", resolvedSources: ") +
           SourceMapCodec::text(resolvedSources()) + QStringLiteral(", installed: ") + optionalSourceText(installed()) +
           QStringLiteral(", versionChecker: ") + optionalSourceText(versionChecker()) + QStringLiteral(", catalog: ") +
           optionalSourceText(catalog()) + QStringLiteral(", downloadHistory: ") +
           optionalSourceText(downloadHistory()) + QStringLiteral(", forumData: ") + optionalSourceText(forumData()) +
           QStringLiteral(", allNames: ") + text(allNames()) + QStringLiteral(", allAuthors: ") + text(allAuthors()) +
           QStringLiteral(", forumThreadId: ") + text(forumThreadId()) + QStringLiteral(", nexusModsId: ") +
           text(nexusModsId()) + QStringLiteral(", downloadedFrom: ") + text(downloadedFrom()) + QLatin1Char(')');
}

ModRecord withDownloadHistory(const std::optional<ModRecord>& existing, const QString& modId, const QString& address,
                              const QDateTime& now) {
    // A new record uses the mod id as its key too and counts as first seen now. An existing one
    // keeps its key, its first-seen time and its other sources.
    ModRecord record = existing ? *existing : ModRecord{modId, modId, now, {}, {}};
    // The download source is set as a whole, so it describes the latest download and keeps no
    // earlier ones. The given time serves as both the download time and lastSeen.
    record.sources.insert(QLatin1String(DownloadHistorySource::sourceType),
                          DownloadHistorySource{recordableDownloadAddress(address), now, now});
    return record;
}

// ---- JSON -----------------------------------------------------------------------------------

QString recordDateTimeText(const QDateTime& value) { return StoredTimeCodec::text(value); }

Json toJson(const ModRecordSource& source) { return writeKinds<SourceKinds>(source); }

Json toJson(const ModRecord& record) { return writeFields<ModRecordFields>(record); }

Json toJson(const ModRecords& records) { return writeFields<ModRecordsFields>(records); }

ModRecordSource modRecordSourceFromJson(const Json& json) {
    // Checked before the type tag is looked up, so a list or a bare value gets this message and
    // not the one about an unknown type.
    if (!json.is_object()) throw RecordMappingException(QStringLiteral("A mod record source is not an object."));
    return readKinds<SourceKinds, ModRecordSource>(json);
}

ModRecord modRecordFromJson(const Json& json) {
    ModRecord record;
    readFields<ModRecordFields>(JsonRecordReader(json, "ModRecord"), record);
    return record;
}

ModRecords modRecordsFromJson(const Json& json) {
    ModRecords records;
    readFields<ModRecordsFields>(JsonRecordReader(json, "ModRecords"), records);
    return records;
}

QString toJsonText(const ModRecords& records) { return fromStd(toJson(records).dump(2)); }

// Text that is not JSON throws from the parser, and JSON of the wrong shape throws from the
// mapping. Neither is caught here, so the caller has to handle both and gets no partial result.
ModRecords modRecordsFromJsonText(const QString& text) {
    const std::string utf8 = toStd(text);
    return modRecordsFromJson(Json::parse(utf8));
}
