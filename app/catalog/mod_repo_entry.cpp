/*
 * Maps the catalog's records to and from JSON by means of field tables, and answers a few
 * questions about an entry. A table's forEach pairs a JSON key with a member and a codec, and for
 * ModRepoFile the same table drives reading, writing and the text form. Codecs for addresses and
 * sources drop unknown enum values and report them to CatalogDecodeScope, which
 * ModRepoFile::fromJson opens around the whole decode. A key missing from a table is therefore
 * neither read nor written.
 */
#include "catalog/mod_repo_entry.h"

#include "catalog/catalog_json.h"
#include "utils/json/record_mapping.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// gameVersionReq through normalizeCatalogGameVersion; a value that is no text is read as
// any text field.
struct GameVersionReqCodec : TextCodec {
    // Replaces only TextCodec's read; the rest is inherited, so a version normalized on reading is
    // written back in its normalized form.
    static QString read(const JsonRecordReader& reader, const char* key) {
        const Json& raw = reader.value(key);
        if (!raw.is_string()) return jsonTextForm(raw);
        return normalizeCatalogGameVersion(fromStd(raw.get_ref<const std::string&>()));
    }
};

// Addresses by kind; a kind this version does not know is dropped.
struct RepoUrlsCodec {
    // The object is dereferenced without a check, so the key must hold one when this runs. The
    // field table uses this codec inside Optional.
    static QMap<ModUrlType, QString> read(const JsonRecordReader& reader, const char* key) {
        const Json* object = reader.optionalObject(key);
        QMap<ModUrlType, QString> urls;
        for (const auto& [name, value] : object->items()) {
            const std::optional<ModUrlType> type = tryDecodeEnum<ModUrlType>(Json(name));
            if (!type) {
                CatalogDecodeScope::dropped(QStringLiteral("urls: unknown kind ") + fromStd(name));
                continue;
            }
            // A null address of a known kind is skipped without being reported as dropped.
            if (value.is_null()) continue;
            urls.insert(*type, jsonTextForm(value));
        }
        return urls;
    }
    static Json write(const QMap<ModUrlType, QString>& urls) {
        Json object = Json::object();
        for (auto it = urls.cbegin(); it != urls.cend(); ++it) object[toStd(enumName(it.key()))] = toStd(it.value());
        return object;
    }
    static QString text(const QMap<ModUrlType, QString>& urls) {
        QStringList texts;
        for (auto it = urls.cbegin(); it != urls.cend(); ++it)
            texts << enumText(it.key()) + QStringLiteral(": ") + it.value();
        return QLatin1Char('{') + texts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// Sources; a source this version does not know is dropped.
struct RepoSourcesCodec {
    // Known sources keep their order and repeats; an unknown one is reported and the rest of the
    // list is still read.
    static QList<ModSource> read(const JsonRecordReader& reader, const char* key) {
        QList<ModSource> sources;
        const Json* list = reader.optionalList(key);
        for (const Json& value : *list) {
            if (const std::optional<ModSource> source = tryDecodeEnum<ModSource>(value)) {
                sources.append(*source);
            } else {
                CatalogDecodeScope::dropped(QStringLiteral("sources: unknown source ") + jsonTextForm(value));
            }
        }
        return sources;
    }
    static Json write(const QList<ModSource>& sources) {
        Json list = Json::array();
        for (const ModSource source : sources) list.push_back(encodeEnum(source));
        return list;
    }
    static QString text(const QList<ModSource>& sources) {
        QStringList texts;
        for (const ModSource source : sources) texts << toString(source);
        return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

// Images as name and image pairs in a list. Unlike an unknown address kind, an image that cannot
// be read is not dropped: the error ends the reading of this field.
struct RepoImagesCodec {
    static ModRepoImages read(const JsonRecordReader& reader, const char* key) {
        const Json* object = reader.optionalObject(key);
        ModRepoImages images;
        try {
            for (const auto& [name, value] : object->items())
                images.append({fromStd(name), ModRepoImage::fromJson(value)});
        } catch (const MissingParameterException&) {
            // A missing required parameter passes through as its own exception type. Other errors
            // go to reader.fail with this key, so the message names the field they arose in.
            throw;
        } catch (const std::exception& error) {
            reader.fail(key, QString::fromUtf8(error.what()));
        }
        return images;
    }
    static Json write(const ModRepoImages& images) {
        Json object = Json::object();
        for (const auto& [name, image] : images) object[toStd(name)] = toJson(image);
        return object;
    }
    static QString text(const ModRepoImages& images) {
        QStringList texts;
        for (const auto& [name, image] : images) texts << name + QStringLiteral(": ") + image.toString();
        return QLatin1Char('{') + texts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// Only the address is required; a download without any of the other keys still reads.
struct ModRepoDownloadFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using F = ModRepoDownload;
        visit("url", &F::url, RequiredTextCodec{});
        visit("label", &F::label, Optional<TextCodec>{});
        visit("fileName", &F::fileName, Optional<TextCodec>{});
        visit("gameVersion", &F::gameVersion, Optional<TextCodec>{});
        visit("modVersion", &F::modVersion, Optional<TextCodec>{});
        visit("fileSizeBytes", &F::fileSizeBytes, Optional<IntCodec>{});
        visit("downloadCount", &F::downloadCount, Optional<IntCodec>{});
        visit("uploadedAt", &F::uploadedAt, LenientTimeCodec{});
    }
};

// Only the id is required, so an image may come with neither of its two addresses.
struct ModRepoImageFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using F = ModRepoImage;
        visit("id", &F::id, RequiredTextCodec{});
        visit("filename", &F::filename, Optional<TextCodec>{});
        visit("description", &F::description, Optional<TextCodec>{});
        visit("contentType", &F::contentType, Optional<TextCodec>{});
        visit("size", &F::size, Optional<IntCodec>{});
        visit("url", &F::url, Optional<TextCodec>{});
        visit("proxyUrl", &F::proxyUrl, Optional<TextCodec>{});
    }
};

// Only the name is required. A new member of ModRepoEntry needs a line here to take part in JSON.
struct ModRepoEntryFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using F = ModRepoEntry;
        visit("name", &F::name, RequiredTextCodec{});
        visit("summary", &F::summary, Optional<TextCodec>{});
        visit("description", &F::description, Optional<TextCodec>{});
        visit("modVersion", &F::modVersion, Optional<TextCodec>{});
        // This single version goes through GameVersionReqCodec, while the gameVersions list below
        // uses the plain list codec.
        visit("gameVersionReq", &F::gameVersionReq, Optional<GameVersionReqCodec>{});
        visit("gameVersions", &F::gameVersions, OptionalTextListCodec{});
        visit("modId", &F::modId, Optional<TextCodec>{});
        visit("authorsList", &F::authorsList, OptionalTextListCodec{});
        visit("urls", &F::urls, Optional<RepoUrlsCodec>{});
        visit("sources", &F::sources, Optional<RepoSourcesCodec>{});
        visit("categories", &F::categories, OptionalTextListCodec{});
        visit("images", &F::images, Optional<RepoImagesCodec>{});
        visit("downloadReleases", &F::downloadReleases, Optional<RecordListCodec<ModRepoDownload>>{});
        visit("dateTimeCreated", &F::dateTimeCreated, LenientTimeCodec{});
        visit("dateTimeEdited", &F::dateTimeEdited, LenientTimeCodec{});
        visit("partOfThreadTitle", &F::partOfThreadTitle, Optional<TextCodec>{});
    }
};

// Both keys are required, unlike most keys of the records inside the file.
struct ModRepoFileFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("items", &ModRepoFile::items, Required<RecordListCodec<ModRepoEntry>>{});
        visit("lastUpdated", &ModRepoFile::lastUpdated, RequiredTextCodec{});
    }
};

}  // namespace

QString modSourceName(ModSource source) { return enumName(source); }

QString toString(ModSource source) { return enumText(source); }

HALYX_CATALOG_RECORD(ModRepoDownload, ModRepoDownloadFields)

HALYX_CATALOG_RECORD(ModRepoImage, ModRepoImageFields)

HALYX_CATALOG_RECORD(ModRepoEntry, ModRepoEntryFields)

QStringList ModRepoEntry::getAuthorsDeduplicated() const {
    // A mod has a few authors: a list beats a hash set here, and the catalog asks for 3,000.
    QStringList kept;
    // `seen` holds lower-case forms for comparing and `kept` the original spellings, so the first
    // spelling wins and the order stays: "Ann", "ann", "Bob" give "Ann", "Bob".
    QStringList seen;
    for (const QString& author : getAuthors()) {
        QString folded = author.toLower();
        if (seen.contains(folded)) continue;
        seen.append(std::move(folded));
        kept.append(author);
    }
    return kept;
}

// The forum page comes before the Nexus Mods page. An empty address is passed over like an absent
// one, and download or Discord addresses are not considered.
std::optional<QString> ModRepoEntry::getBestWebsiteUrl() const {
    const QMap<ModUrlType, QString> all = getUrls();
    for (const ModUrlType type : {ModUrlType::Forum, ModUrlType::NexusMods}) {
        const QString address = all.value(type);
        if (!address.isEmpty()) return address;
    }
    return std::nullopt;
}

// Adds the leading "0." that some versions lack: ".97a" becomes "0.97a" and "95.1a" becomes
// "0.95.1a". "0.97a" stays, and so does "1.0", which starts with one digit only.
QString normalizeCatalogGameVersion(const QString& version) {
    static const QRegularExpression startsWithTwoDigits(QStringLiteral("^\\d{2}"));
    const QString trimmed = version.trimmed();
    // An unchanged version is returned with its outer spaces, while a completed one is built from
    // the trimmed text.
    if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("0."))) return version;
    if (trimmed.startsWith(QLatin1Char('.'))) return QLatin1Char('0') + trimmed;
    if (startsWithTwoDigits.match(trimmed).hasMatch()) return QStringLiteral("0.") + trimmed;
    return version;
}

// Parses the text, then leaves the decoding to the overload below, so both ways in share one
// decode scope.
ModRepoFile ModRepoFile::fromJson(const QString& text) { return fromJson(parseCatalogJson(text)); }

ModRepoFile ModRepoFile::fromJson(const Json& json) {
    // Must be a named object created before readFields: the codecs report dropped values through a
    // static call while the fields are being read.
    CatalogDecodeScope scope(QStringLiteral("Catalog file"));
    ModRepoFile file;
    readFields<ModRepoFileFields>(JsonRecordReader(json, "ModRepoFile"), file);
    return file;
}
QString ModRepoFile::toString() const {
    return QStringLiteral("ModRepoFile(") + fieldsText<ModRepoFileFields>(*this) + QLatin1Char(')');
}
Json toJson(const ModRepoFile& file) { return writeFields<ModRepoFileFields>(file); }
