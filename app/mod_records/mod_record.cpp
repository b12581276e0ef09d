#include "mod_records/mod_record.h"

#include "models/record_mapping.h"
#include "models/stored_time.h"

#include <QUrl>

namespace {

// ---- Overlaying an override on a gathered source of the same kind --------------------------

template <class T>
void overlayField(std::optional<T>& field, const std::optional<T>& override) {
    if (override) field = override;
}

InstalledSource overlay(InstalledSource base, const InstalledSource& o) {
    overlayField(base.name, o.name);
    overlayField(base.author, o.author);
    overlayField(base.installPath, o.installPath);
    overlayField(base.version, o.version);
    return base;
}

VersionCheckerSource overlay(VersionCheckerSource base, const VersionCheckerSource& o) {
    overlayField(base.forumThreadId, o.forumThreadId);
    overlayField(base.nexusModsId, o.nexusModsId);
    overlayField(base.directDownloadUrl, o.directDownloadUrl);
    overlayField(base.changelogUrl, o.changelogUrl);
    overlayField(base.masterVersionFileUrl, o.masterVersionFileUrl);
    return base;
}

CatalogSource overlay(CatalogSource base, const CatalogSource& o) {
    overlayField(base.name, o.name);
    overlayField(base.authors, o.authors);
    overlayField(base.forumUrl, o.forumUrl);
    overlayField(base.nexusUrl, o.nexusUrl);
    overlayField(base.discordUrl, o.discordUrl);
    overlayField(base.directDownloadUrl, o.directDownloadUrl);
    overlayField(base.downloadPageUrl, o.downloadPageUrl);
    overlayField(base.forumThreadId, o.forumThreadId);
    overlayField(base.nexusModsId, o.nexusModsId);
    overlayField(base.categories, o.categories);
    return base;
}

DownloadHistorySource overlay(DownloadHistorySource base, const DownloadHistorySource& o) {
    overlayField(base.lastDownloadedFrom, o.lastDownloadedFrom);
    overlayField(base.lastDownloadedAt, o.lastDownloadedAt);
    return base;
}

ForumDataSource overlay(ForumDataSource base, const ForumDataSource& o) {
    overlayField(base.topicId, o.topicId);
    overlayField(base.views, o.views);
    overlayField(base.replies, o.replies);
    overlayField(base.lastPostDate, o.lastPostDate);
    overlayField(base.lastPostBy, o.lastPostBy);
    overlayField(base.createdDate, o.createdDate);
    overlayField(base.isWip, o.isWip);
    overlayField(base.isArchived, o.isArchived);
    overlayField(base.inModIndex, o.inModIndex);
    overlayField(base.category, o.category);
    overlayField(base.gameVersion, o.gameVersion);
    overlayField(base.thumbnailPath, o.thumbnailPath);
    return base;
}

ModRecordSource resolve(const ModRecordSource& gathered, const ModRecordSource& override) {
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
    const ModRecordSource* found = map.find(QLatin1String(S::sourceType));
    if (!found || !std::holds_alternative<S>(*found)) return std::nullopt;
    return std::get<S>(*found);
}

void appendOnce(QStringList& list, const std::optional<QString>& value) {
    if (value && !list.contains(*value)) list.append(*value);
}

// ---- Text forms -----------------------------------------------------------------------------

QString text(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }
QString text(const std::optional<QDateTime>& value) {
    return value ? recordDateTimeText(*value) : QStringLiteral("null");
}
QString text(const std::optional<qint64>& value) { return value ? QString::number(*value) : QStringLiteral("null"); }
QString text(const std::optional<bool>& value) {
    return value ? (*value ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
}
QString text(const std::optional<QStringList>& value) {
    return value ? QLatin1Char('[') + value->join(QStringLiteral(", ")) + QLatin1Char(']') : QStringLiteral("null");
}
QString text(const QStringList& value) { return QLatin1Char('{') + value.join(QStringLiteral(", ")) + QLatin1Char('}'); }

class TextForm {
public:
    explicit TextForm(const char* type) : text_(QLatin1String(type) + QLatin1Char('(')) {}
    template <class V>
    TextForm& field(const char* name, const V& value) {
        if (!first_) text_ += QStringLiteral(", ");
        first_ = false;
        text_ += QLatin1String(name) + QStringLiteral(": ") + text(value);
        return *this;
    }
    QString done() { return text_ + QLatin1Char(')'); }

private:
    QString text_;
    bool first_ = true;
};

QString mapText(const ModRecordSourceMap& map) {
    QStringList entries;
    for (const QString& key : map.keys()) entries << key + QStringLiteral(": ") + toString(map.at(key));
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

template <class S>
QString optionalSourceText(const std::optional<S>& source) {
    return source ? toString(ModRecordSource(*source)) : QStringLiteral("null");
}

// ---- JSON -----------------------------------------------------------------------------------

Json jsonOf(const std::optional<QString>& value) { return optionalTextToJson(value); }
Json jsonOf(const std::optional<QDateTime>& value) {
    return value ? Json(toStd(recordDateTimeText(*value))) : Json(nullptr);
}
Json jsonOf(const std::optional<qint64>& value) { return value ? Json(*value) : Json(nullptr); }
Json jsonOf(const std::optional<bool>& value) { return value ? Json(*value) : Json(nullptr); }
Json jsonOf(const std::optional<QStringList>& value) {
    if (!value) return Json(nullptr);
    Json list = Json::array();
    for (const QString& item : *value) list.push_back(toStd(item));
    return list;
}

class SourceReader {
public:
    SourceReader(const Json& json, const char* type) : reader_(json, type) {}

    std::optional<QString> text(const char* key) const { return reader_.optionalText(key); }
    std::optional<QDateTime> dateTime(const char* key) const {
        const Json& value = reader_.value(key);
        if (value.is_null()) return std::nullopt;
        if (const std::optional<QDateTime> time = storedTimeFromJson(value)) return time;
        reader_.fail(key, QStringLiteral("not a date-time: ") + jsonTextForm(value));
    }
    std::optional<qint64> integer(const char* key) const {
        if (reader_.value(key).is_null()) return std::nullopt;
        return reader_.requiredInteger(key);
    }
    std::optional<bool> boolean(const char* key) const {
        if (reader_.value(key).is_null()) return std::nullopt;
        return reader_.boolean(key);
    }
    std::optional<QStringList> texts(const char* key) const {
        if (reader_.value(key).is_null()) return std::nullopt;
        const QList<QString> items =
            reader_.list<QString>(key, [](const Json& element) { return jsonTextForm(element); });
        return QStringList(items);
    }

private:
    JsonRecordReader reader_;
};

template <class S>
Json finishSource(Json object) {
    object["sourceType"] = S::sourceType;
    return object;
}

Json mapJson(const ModRecordSourceMap& map) {
    Json object = Json::object();
    for (const QString& key : map.keys()) object[toStd(key)] = toJson(map.at(key));
    return object;
}

ModRecordSourceMap mapFromJson(const Json* json) {
    ModRecordSourceMap map;
    if (!json) return map;
    for (auto it = json->begin(); it != json->end(); ++it) map.insert(fromStd(it.key()), modRecordSourceFromJson(*it));
    return map;
}

}  // namespace

QString sourceTypeOf(const ModRecordSource& source) {
    return std::visit([](const auto& s) { return QLatin1String(std::decay_t<decltype(s)>::sourceType); }, source);
}

std::optional<QDateTime> lastSeenOf(const ModRecordSource& source) {
    return std::visit([](const auto& s) { return s.lastSeen; }, source);
}

QString toString(const ModRecordSource& source) {
    struct Visitor {
        QString operator()(const InstalledSource& s) const {
            return TextForm("InstalledSource")
                .field("name", s.name)
                .field("author", s.author)
                .field("installPath", s.installPath)
                .field("version", s.version)
                .field("lastSeen", s.lastSeen)
                .done();
        }
        QString operator()(const VersionCheckerSource& s) const {
            return TextForm("VersionCheckerSource")
                .field("forumThreadId", s.forumThreadId)
                .field("nexusModsId", s.nexusModsId)
                .field("directDownloadUrl", s.directDownloadUrl)
                .field("changelogUrl", s.changelogUrl)
                .field("masterVersionFileUrl", s.masterVersionFileUrl)
                .field("lastSeen", s.lastSeen)
                .done();
        }
        QString operator()(const CatalogSource& s) const {
            return TextForm("CatalogSource")
                .field("name", s.name)
                .field("authors", s.authors)
                .field("forumUrl", s.forumUrl)
                .field("nexusUrl", s.nexusUrl)
                .field("discordUrl", s.discordUrl)
                .field("directDownloadUrl", s.directDownloadUrl)
                .field("downloadPageUrl", s.downloadPageUrl)
                .field("forumThreadId", s.forumThreadId)
                .field("nexusModsId", s.nexusModsId)
                .field("categories", s.categories)
                .field("lastSeen", s.lastSeen)
                .done();
        }
        QString operator()(const DownloadHistorySource& s) const {
            return TextForm("DownloadHistorySource")
                .field("lastDownloadedFrom", s.lastDownloadedFrom)
                .field("lastDownloadedAt", s.lastDownloadedAt)
                .field("lastSeen", s.lastSeen)
                .done();
        }
        QString operator()(const ForumDataSource& s) const {
            return TextForm("ForumDataSource")
                .field("topicId", s.topicId)
                .field("views", s.views)
                .field("replies", s.replies)
                .field("lastPostDate", s.lastPostDate)
                .field("lastPostBy", s.lastPostBy)
                .field("createdDate", s.createdDate)
                .field("isWip", s.isWip)
                .field("isArchived", s.isArchived)
                .field("inModIndex", s.inModIndex)
                .field("category", s.category)
                .field("gameVersion", s.gameVersion)
                .field("thumbnailPath", s.thumbnailPath)
                .field("lastSeen", s.lastSeen)
                .done();
        }
    };
    return std::visit(Visitor{}, source);
}

QString recordableDownloadAddress(const QString& address) {
    QUrl url(address, QUrl::StrictMode);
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
    if (userOverrides.isEmpty()) return sources;
    if (sources.isEmpty()) return userOverrides;
    ModRecordSourceMap resolved;
    for (const QString& key : sources.keys()) {
        const ModRecordSource* override = userOverrides.find(key);
        resolved.insert(key, override ? resolve(sources.at(key), *override) : sources.at(key));
    }
    for (const QString& key : userOverrides.keys()) {
        if (!sources.contains(key)) resolved.insert(key, userOverrides.at(key));
    }
    return resolved;
}

std::optional<InstalledSource> ModRecord::installed() const { return sourceOfKind<InstalledSource>(resolvedSources()); }
std::optional<VersionCheckerSource> ModRecord::versionChecker() const {
    return sourceOfKind<VersionCheckerSource>(resolvedSources());
}
std::optional<CatalogSource> ModRecord::catalog() const { return sourceOfKind<CatalogSource>(resolvedSources()); }
std::optional<DownloadHistorySource> ModRecord::downloadHistory() const {
    return sourceOfKind<DownloadHistorySource>(resolvedSources());
}
std::optional<ForumDataSource> ModRecord::forumData() const { return sourceOfKind<ForumDataSource>(resolvedSources()); }

QStringList ModRecord::allNames() const {
    QStringList names;
    if (const auto source = installed()) appendOnce(names, source->name);
    if (const auto source = catalog()) appendOnce(names, source->name);
    return names;
}

QStringList ModRecord::allAuthors() const {
    QStringList authors;
    if (const auto source = installed()) appendOnce(authors, source->author);
    if (const auto source = catalog(); source && source->authors) {
        for (const QString& author : *source->authors) appendOnce(authors, author);
    }
    return authors;
}

std::optional<QString> ModRecord::forumThreadId() const {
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

ModRecord ModRecord::merge(const ModRecord& other) const {
    ModRecordSourceMap mergedSources = sources;
    for (const QString& key : other.sources.keys()) {
        const ModRecordSource& theirs = other.sources.at(key);
        const ModRecordSource* ours = mergedSources.find(key);
        const std::optional<QDateTime> ourTime = ours ? lastSeenOf(*ours) : std::nullopt;
        const std::optional<QDateTime> theirTime = lastSeenOf(theirs);
        if (!ours || !ourTime || (theirTime && *theirTime >= *ourTime)) mergedSources.insert(key, theirs);
    }
    ModRecordSourceMap mergedOverrides = userOverrides;
    for (const QString& key : other.userOverrides.keys()) {
        if (!mergedOverrides.contains(key)) mergedOverrides.insert(key, other.userOverrides.at(key));
    }
    ModRecord merged;
    merged.modId = modId ? modId : other.modId;
    merged.recordKey = modId ? *modId : (other.modId ? *other.modId : recordKey);
    if (firstSeen && other.firstSeen) {
        merged.firstSeen = std::min(*firstSeen, *other.firstSeen);
    } else {
        merged.firstSeen = firstSeen ? firstSeen : other.firstSeen;
    }
    merged.sources = std::move(mergedSources);
    merged.userOverrides = std::move(mergedOverrides);
    return merged;
}

QString ModRecord::syntheticKey(const QString& name) {
    QString kept;
    for (const QChar c : name.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || c.isSpace()) kept.append(c);
    }
    QString slug;
    bool inBlank = false;
    for (const QChar c : kept.trimmed()) {
        if (c.isSpace()) {
            if (!inBlank) slug.append(QLatin1Char('-'));
            inBlank = true;
        } else {
            slug.append(c);
            inBlank = false;
        }
    }
    return QStringLiteral("catalog:") + slug;
}

ModRecord ModRecord::copyWith(const Changes& changes) const {
    ModRecord copy = *this;
    if (changes.recordKey) copy.recordKey = *changes.recordKey;
    if (changes.modId) copy.modId = *changes.modId;
    if (changes.firstSeen) copy.firstSeen = *changes.firstSeen;
    if (changes.sources) copy.sources = *changes.sources;
    if (changes.userOverrides) copy.userOverrides = *changes.userOverrides;
    return copy;
}

QString ModRecord::toString() const {
    QString form = TextForm("ModRecord")
                       .field("recordKey", std::optional<QString>(recordKey))
                       .field("modId", modId)
                       .field("firstSeen", firstSeen)
                       .done();
    form.chop(1);
    form += QStringLiteral(", sources: ") + mapText(sources) + QStringLiteral(", userOverrides: ") +
            mapText(userOverrides) + QStringLiteral(", resolvedSources: ") + mapText(resolvedSources()) +
            QStringLiteral(", installed: ") + optionalSourceText(installed()) + QStringLiteral(", versionChecker: ") +
            optionalSourceText(versionChecker()) + QStringLiteral(", catalog: ") + optionalSourceText(catalog()) +
            QStringLiteral(", downloadHistory: ") + optionalSourceText(downloadHistory()) +
            QStringLiteral(", forumData: ") + optionalSourceText(forumData()) + QStringLiteral(", allNames: ") +
            text(allNames()) + QStringLiteral(", allAuthors: ") + text(allAuthors()) +
            QStringLiteral(", forumThreadId: ") + text(forumThreadId()) + QStringLiteral(", nexusModsId: ") +
            text(nexusModsId()) + QStringLiteral(", downloadedFrom: ") + text(downloadedFrom()) + QLatin1Char(')');
    return form;
}

ModRecord withDownloadHistory(const std::optional<ModRecord>& existing, const QString& modId, const QString& address,
                              const QDateTime& now) {
    ModRecord record = existing ? *existing : ModRecord{modId, modId, now, {}, {}};
    record.sources.insert(QLatin1String(DownloadHistorySource::sourceType),
                          DownloadHistorySource{recordableDownloadAddress(address), now, now});
    return record;
}

// ---- JSON -----------------------------------------------------------------------------------

QString recordDateTimeText(const QDateTime& value) { return value.toUTC().toString(Qt::ISODateWithMs); }

Json toJson(const ModRecordSource& source) {
    struct Visitor {
        Json operator()(const InstalledSource& s) const {
            return finishSource<InstalledSource>(Json{{"name", jsonOf(s.name)},
                                                      {"author", jsonOf(s.author)},
                                                      {"installPath", jsonOf(s.installPath)},
                                                      {"version", jsonOf(s.version)},
                                                      {"lastSeen", jsonOf(s.lastSeen)}});
        }
        Json operator()(const VersionCheckerSource& s) const {
            return finishSource<VersionCheckerSource>(Json{{"forumThreadId", jsonOf(s.forumThreadId)},
                                                           {"nexusModsId", jsonOf(s.nexusModsId)},
                                                           {"directDownloadUrl", jsonOf(s.directDownloadUrl)},
                                                           {"changelogUrl", jsonOf(s.changelogUrl)},
                                                           {"masterVersionFileUrl", jsonOf(s.masterVersionFileUrl)},
                                                           {"lastSeen", jsonOf(s.lastSeen)}});
        }
        Json operator()(const CatalogSource& s) const {
            return finishSource<CatalogSource>(Json{{"name", jsonOf(s.name)},
                                                    {"authors", jsonOf(s.authors)},
                                                    {"forumUrl", jsonOf(s.forumUrl)},
                                                    {"nexusUrl", jsonOf(s.nexusUrl)},
                                                    {"discordUrl", jsonOf(s.discordUrl)},
                                                    {"directDownloadUrl", jsonOf(s.directDownloadUrl)},
                                                    {"downloadPageUrl", jsonOf(s.downloadPageUrl)},
                                                    {"forumThreadId", jsonOf(s.forumThreadId)},
                                                    {"nexusModsId", jsonOf(s.nexusModsId)},
                                                    {"categories", jsonOf(s.categories)},
                                                    {"lastSeen", jsonOf(s.lastSeen)}});
        }
        Json operator()(const DownloadHistorySource& s) const {
            return finishSource<DownloadHistorySource>(Json{{"lastDownloadedFrom", jsonOf(s.lastDownloadedFrom)},
                                                            {"lastDownloadedAt", jsonOf(s.lastDownloadedAt)},
                                                            {"lastSeen", jsonOf(s.lastSeen)}});
        }
        Json operator()(const ForumDataSource& s) const {
            return finishSource<ForumDataSource>(Json{{"topicId", jsonOf(s.topicId)},
                                                      {"views", jsonOf(s.views)},
                                                      {"replies", jsonOf(s.replies)},
                                                      {"lastPostDate", jsonOf(s.lastPostDate)},
                                                      {"lastPostBy", jsonOf(s.lastPostBy)},
                                                      {"createdDate", jsonOf(s.createdDate)},
                                                      {"isWip", jsonOf(s.isWip)},
                                                      {"isArchived", jsonOf(s.isArchived)},
                                                      {"inModIndex", jsonOf(s.inModIndex)},
                                                      {"category", jsonOf(s.category)},
                                                      {"gameVersion", jsonOf(s.gameVersion)},
                                                      {"thumbnailPath", jsonOf(s.thumbnailPath)},
                                                      {"lastSeen", jsonOf(s.lastSeen)}});
        }
    };
    return std::visit(Visitor{}, source);
}

Json toJson(const ModRecord& record) {
    return Json{{"recordKey", toStd(record.recordKey)},
                {"modId", jsonOf(record.modId)},
                {"firstSeen", jsonOf(record.firstSeen)},
                {"sources", mapJson(record.sources)},
                {"userOverrides", mapJson(record.userOverrides)}};
}

Json toJson(const ModRecords& records) {
    Json map = Json::object();
    for (const QString& key : records.records.keys()) map[toStd(key)] = toJson(records.records.at(key));
    return Json{{"records", map}};
}

ModRecordSource modRecordSourceFromJson(const Json& json) {
    if (!json.is_object()) throw RecordMappingException(QStringLiteral("A mod record source is not an object."));
    const auto type = json.find("sourceType");
    const QString sourceType =
        type != json.end() && type->is_string() ? fromStd(type->get<std::string>()) : QString();
    if (sourceType == QLatin1String(InstalledSource::sourceType)) {
        const SourceReader r(json, "InstalledSource");
        return InstalledSource{r.text("name"), r.text("author"), r.text("installPath"), r.text("version"),
                               r.dateTime("lastSeen")};
    }
    if (sourceType == QLatin1String(VersionCheckerSource::sourceType)) {
        const SourceReader r(json, "VersionCheckerSource");
        return VersionCheckerSource{r.text("forumThreadId"),     r.text("nexusModsId"),   r.text("directDownloadUrl"),
                                    r.text("changelogUrl"),      r.text("masterVersionFileUrl"),
                                    r.dateTime("lastSeen")};
    }
    if (sourceType == QLatin1String(CatalogSource::sourceType)) {
        const SourceReader r(json, "CatalogSource");
        return CatalogSource{r.text("name"),          r.texts("authors"),         r.text("forumUrl"),
                             r.text("nexusUrl"),      r.text("discordUrl"),       r.text("directDownloadUrl"),
                             r.text("downloadPageUrl"), r.text("forumThreadId"), r.text("nexusModsId"),
                             r.texts("categories"),   r.dateTime("lastSeen")};
    }
    if (sourceType == QLatin1String(DownloadHistorySource::sourceType)) {
        const SourceReader r(json, "DownloadHistorySource");
        return DownloadHistorySource{r.text("lastDownloadedFrom"), r.dateTime("lastDownloadedAt"),
                                     r.dateTime("lastSeen")};
    }
    if (sourceType == QLatin1String(ForumDataSource::sourceType)) {
        const SourceReader r(json, "ForumDataSource");
        return ForumDataSource{r.integer("topicId"),        r.integer("views"),       r.integer("replies"),
                               r.dateTime("lastPostDate"),  r.text("lastPostBy"),     r.dateTime("createdDate"),
                               r.boolean("isWip"),          r.boolean("isArchived"),  r.boolean("inModIndex"),
                               r.text("category"),          r.text("gameVersion"),    r.text("thumbnailPath"),
                               r.dateTime("lastSeen")};
    }
    throw RecordMappingException(QStringLiteral("Unknown mod record source type: ") +
                                 (type == json.end() ? QStringLiteral("(missing)") : jsonTextForm(*type)));
}

ModRecord modRecordFromJson(const Json& json) {
    const SourceReader r(json, "ModRecord");
    const JsonRecordReader reader(json, "ModRecord");
    ModRecord record;
    record.recordKey = reader.requiredText("recordKey");
    record.modId = r.text("modId");
    record.firstSeen = r.dateTime("firstSeen");
    record.sources = mapFromJson(reader.optionalObject("sources"));
    record.userOverrides = mapFromJson(reader.optionalObject("userOverrides"));
    return record;
}

ModRecords modRecordsFromJson(const Json& json) {
    const JsonRecordReader reader(json, "ModRecords");
    ModRecords records;
    if (const Json* map = reader.optionalObject("records")) {
        for (auto it = map->begin(); it != map->end(); ++it) {
            ModRecord record = modRecordFromJson(*it);
            records.records.insert(fromStd(it.key()), std::move(record));
        }
    }
    return records;
}

QString toJsonText(const ModRecords& records) { return fromStd(toJson(records).dump(2)); }

ModRecords modRecordsFromJsonText(const QString& text) {
    const std::string utf8 = toStd(text);
    return modRecordsFromJson(Json::parse(utf8));
}
