/*
 * Turns the text of a forum's mod index into catalog entries and thread summaries, in two steps.
 * FossicMod::parseList reads the JSON objects into FossicMod records, and convertFossicMods then
 * builds one catalog entry per record. An entry is made before its thread summary, because the
 * summary copies the title, authors, game version and address settled there. HTML references stay
 * in the parsed records and are decoded only while the entry is built. Odd shapes are mostly
 * skipped, but a wrong type read under a number key, or a mod_releases value that is no list, ends
 * the whole parse with an exception.
 */
#include "catalog/fossic_catalog.h"

#include "catalog/catalog_addresses.h"
#include "models/version.h"
#include "utils/constants.h"
#include "utils/json.h"
#include "utils/json/record_mapping.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace {

// A missing key yields a shared static null, so callers treat absent and null alike. A found value
// is returned by reference into `object`, which must outlive its use.
const Json& fossicValue(const Json& object, const char* key) {
    static const Json none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// A number key holds a number or null; a fraction is cut. Any other value fails the index.
std::optional<qint64> fossicNumber(const Json& object, const char* key) {
    const Json& value = fossicValue(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_number()) {
        throw RecordMappingException(QStringLiteral("Fossic index: ") + QString::fromLatin1(key) +
                                     QStringLiteral(" is not a number: ") + jsonTextForm(value));
    }
    if (value.is_number_integer()) return static_cast<qint64>(value.get<std::int64_t>());
    // The cut is toward zero: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<qint64>(std::trunc(value.get<double>()));
}

// None means absent or null; an empty string is a present, empty text. A value of another type
// goes through jsonTextForm instead of being refused, unlike in fossicNumber.
std::optional<QString> fossicText(const Json& object, const char* key) {
    const Json& value = fossicValue(object, key);
    if (value.is_null()) return std::nullopt;
    return jsonTextForm(value);
}

// Null elements are left out, so the result can be shorter than the JSON list. An absent key or a
// value that is no list gives an empty list.
QStringList fossicTextList(const Json& object, const char* key) {
    const Json& value = fossicValue(object, key);
    QStringList texts;
    if (!value.is_array()) return texts;
    for (const Json& element : value) {
        if (!element.is_null()) texts.append(jsonTextForm(element));
    }
    return texts;
}

std::optional<FossicRelease> fossicRelease(const Json& object) {
    // The attachment id only decides whether the release counts; its value is not kept. Without
    // one the release is dropped before its other number keys are checked.
    if (!fossicNumber(object, "attachment_id")) return std::nullopt;
    FossicRelease release;
    release.gameVersion = fossicText(object, "game_version").value_or(QString());
    release.modVersion = fossicText(object, "mod_version").value_or(QString());
    release.displayName = fossicText(object, "display_name");
    release.downloadCount = fossicNumber(object, "download_count");
    release.fileName = fossicText(object, "file_name");
    release.fileSize = fossicNumber(object, "file_size");
    release.uploadedAt = fossicNumber(object, "uploaded_at");
    release.downloadUrl = fossicText(object, "download_url");
    return release;
}

// Only the thread id is required; missing views and heats count as 0. A thread id that is present
// but not a number still throws from fossicNumber.
std::optional<FossicThreadMeta> fossicThreadMeta(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const std::optional<qint64> tid = fossicNumber(value, "tid");
    if (!tid) return std::nullopt;
    return FossicThreadMeta{*tid, fossicNumber(value, "views").value_or(0), fossicNumber(value, "heats").value_or(0)};
}

std::optional<FossicMod> fossicMod(const Json& object) {
    FossicMod mod;
    mod.modInfoType = fossicText(object, "mod_info_type").value_or(QStringLiteral("original"));
    const std::optional<QString> modId = fossicText(object, "mod_id");
    const std::optional<QString> name = fossicText(object, "mod_name_cn");
    // Number and list keys are checked before a record is dropped, so a wrong type fails the
    // index whichever record carries it.
    mod.updateDate = fossicNumber(object, "mod_update_date").value_or(0);
    const Json& releases = fossicValue(object, "mod_releases");
    if (!releases.is_null() && !releases.is_array())
        throw RecordMappingException(QStringLiteral("Fossic index: mod_releases is not a list"));
    // An absent or null list leaves `releases` unset, while an empty list sets it to an empty
    // list. The two compare as different in FossicMod's operator==.
    if (releases.is_array()) {
        QList<FossicRelease> read;
        for (const Json& element : releases) {
            // An element that is no object is skipped, but a wrong number type inside a release
            // with an attachment id throws.
            if (!element.is_object()) continue;
            if (std::optional<FossicRelease> release = fossicRelease(element)) read.append(*release);
        }
        mod.releases = read;
    }
    mod.threadMeta = fossicThreadMeta(fossicValue(object, "thread_meta"));
    // The id must be present and not empty; the name only has to be present, so an empty name
    // still passes.
    if (!modId || modId->isEmpty() || !name) return std::nullopt;
    mod.modId = *modId;
    mod.modNameCn = *name;
    mod.authorNames = fossicTextList(object, "mod_author_names");
    mod.translatorNames = fossicTextList(object, "mod_translator_names");
    mod.modCategory = fossicText(object, "mod_category").value_or(QString());
    mod.gameVersions = fossicTextList(object, "mod_game_versions");
    mod.modVersion = fossicText(object, "mod_version").value_or(QString());
    mod.shortDescription = fossicText(object, "mod_short_description").value_or(QString());
    mod.language = fossicText(object, "mod_language").value_or(QString());
    mod.publishUrls = fossicTextList(object, "mod_publish_urls");
    return mod;
}

// Turns blank text into none, so optional entry fields stay unset instead of holding an empty
// string. For example, "  A &amp; B " is trimmed and then decoded to "A & B", and "   " gives
// none.
std::optional<QString> fossicPlainOrNone(const std::optional<QString>& text) {
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QString decoded = decodeFossicText(trimmed);
    if (decoded.isEmpty()) return std::nullopt;
    return decoded;
}

// Prefers the first published address that carries a thread id, then an address built from the
// thread's metadata, and last the first published address whatever its site.
QString fossicForumUrlFor(const FossicMod& mod) {
    for (const QString& address : mod.publishUrls) {
        if (fossicThreadIdFromUrl(address)) return address;
    }
    if (mod.threadMeta) return Constants::fossicThreadUrl(mod.threadMeta->tid);
    // value(0) gives an empty string when the list is empty, where first() would need an element.
    // Callers must therefore expect an empty address.
    return mod.publishUrls.value(0);
}

// Orders the releases by game version, highest first, and within one version by upload time,
// latest first. With compareVersions ranking 0.98 above 0.97, releases 0.97 at time 100, 0.98 at
// 50 and 0.97 at 200 come out as 0.98, 0.97 at 200, 0.97 at 100. fossicEntryFor relies on this
// order when it takes the first one as the direct download.
QList<ModRepoDownload> fossicDownloadsFor(const FossicMod& mod) {
    QList<FossicRelease> releases;
    for (const FossicRelease& release : mod.releases.value_or(QList<FossicRelease>())) {
        // Dropping releases without an address here is what allows the unchecked dereference of
        // downloadUrl below.
        if (release.downloadUrl && !release.downloadUrl->isEmpty()) releases.append(release);
    }
    // The stable sort keeps the index's order for releases equal in both version and time. A
    // release without an upload time counts as time 0.
    std::stable_sort(releases.begin(), releases.end(), [](const FossicRelease& a, const FossicRelease& b) {
        const int byGame = Version::compareVersions(a.gameVersion, b.gameVersion);
        if (byGame != 0) return byGame > 0;
        return a.uploadedAt.value_or(0) > b.uploadedAt.value_or(0);
    });
    QList<ModRepoDownload> downloads;
    for (const FossicRelease& release : releases) {
        ModRepoDownload download;
        download.url = *release.downloadUrl;
        download.label = fossicPlainOrNone(release.displayName);
        download.fileName = fossicPlainOrNone(release.fileName);
        download.gameVersion = fossicPlainOrNone(release.gameVersion);
        download.modVersion = fossicPlainOrNone(release.modVersion);
        download.fileSizeBytes = release.fileSize;
        download.downloadCount = release.downloadCount;
        if (release.uploadedAt) download.uploadedAt = QDateTime::fromSecsSinceEpoch(*release.uploadedAt);
        downloads.append(download);
    }
    return downloads;
}

std::optional<QString> fossicNewestGameVersion(const QStringList& versions) {
    if (versions.isEmpty()) return std::nullopt;
    QString newest = versions.first();
    for (const QString& version : versions) {
        // The strict comparison keeps the first of several versions that compare as equal.
        if (Version::compareVersions(version, newest) > 0) newest = version;
    }
    return newest;
}

// Display names by key, put together once per conversion and used for both the entries' categories
// and the thread summaries.
struct FossicNames {
    QMap<QString, QString> categories;
    QMap<QString, QString> languages;
};

// These names are fixed: unlike categories and languages, the fetched metadata has no map that
// could replace them.
const QMap<QString, QString>& fossicInfoTypeNames() {
    static const QMap<QString, QString> names{{QStringLiteral("original"), QStringLiteral("原创")},
                                              {QStringLiteral("translated"), QStringLiteral("汉化")},
                                              {QStringLiteral("reposted"), QStringLiteral("转载")}};
    return names;
}

// Starts from built-in names and lays the fetched ones over them. Since insert replaces an
// existing key, a fetched name for "ui" wins, while keys that were not fetched keep their built-in
// name. Empty metadata thus still leaves usable names.
FossicNames fossicNamesWith(const FossicMeta& meta) {
    FossicNames names;
    names.categories = {{QStringLiteral("faction"), QStringLiteral("势力")},
                        {QStringLiteral("content"), QStringLiteral("内容")},
                        {QStringLiteral("utility"), QStringLiteral("功能")},
                        {QStringLiteral("feature_overhauls"), QStringLiteral("独立")},
                        {QStringLiteral("ui"), QStringLiteral("美化")},
                        {QStringLiteral("campaign"), QStringLiteral("战役")},
                        {QStringLiteral("megamod"), QStringLiteral("大型")},
                        {QStringLiteral("library"), QStringLiteral("前置")},
                        {QStringLiteral("mod_extension"), QStringLiteral("Mod扩展")},
                        {QStringLiteral("misc"), QStringLiteral("杂项")}};
    names.languages = {{QStringLiteral("chinese"), QStringLiteral("中文")},
                       {QStringLiteral("english"), QStringLiteral("英文")},
                       {QStringLiteral("other"), QStringLiteral("其它")},
                       {QStringLiteral("no_text"), QStringLiteral("无文本")}};
    for (auto it = meta.categories.cbegin(); it != meta.categories.cend(); ++it)
        names.categories.insert(it.key(), it.value());
    for (auto it = meta.languages.cbegin(); it != meta.languages.cend(); ++it)
        names.languages.insert(it.key(), it.value());
    return names;
}

// Gives type, category and language in that order, without blanks or repeats. A key with no known
// name is shown as the key itself. With the built-in names, "translated", "ui" and an empty
// language give "汉化" and "美化".
QStringList fossicCategoriesFor(const FossicMod& mod, const FossicNames& names) {
    QStringList categories;
    for (const QString& name : {fossicInfoTypeNames().value(mod.modInfoType, mod.modInfoType),
                                names.categories.value(mod.modCategory, mod.modCategory),
                                names.languages.value(mod.language, mod.language)}) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !categories.contains(trimmed)) categories.append(trimmed);
    }
    return categories;
}

ModRepoEntry fossicEntryFor(const FossicMod& mod, const FossicNames& names, const QString& forumUrl) {
    const CatalogAddresses& addresses = CatalogAddresses::fromBuild();
    ModRepoEntry entry;
    entry.name = decodeFossicText(mod.modNameCn);
    entry.summary = fossicPlainOrNone(mod.shortDescription);
    entry.modVersion = fossicPlainOrNone(mod.modVersion);
    entry.gameVersionReq = fossicNewestGameVersion(mod.gameVersions);
    // An empty list leaves the optional field unset; authors and downloads are handled the same
    // way below.
    if (!mod.gameVersions.isEmpty()) entry.gameVersions = mod.gameVersions;
    entry.modId = mod.modId;
    QStringList authors = mod.authorNames;
    // Translators join the authors' list after the real authors, marked by a suffix: author A and
    // translator B give "A" and "B（汉化）".
    for (const QString& translator : mod.translatorNames) authors.append(translator + QStringLiteral("（汉化）"));
    if (!authors.isEmpty()) entry.authorsList = authors;
    const QList<ModRepoDownload> downloads = fossicDownloadsFor(mod);
    QMap<ModUrlType, QString> urls;
    // The forum address is inserted even when it is empty, so readers of the map must test the
    // text and not only the key, as getBestWebsiteUrl does.
    urls.insert(ModUrlType::Forum, forumUrl);
    if (!downloads.isEmpty()) urls.insert(ModUrlType::DirectDownload, downloads.first().url);
    // Inserting replaces an earlier address of the same kind, so the last match in the published
    // list is the one kept.
    for (const QString& address : mod.publishUrls) {
        if (address.contains(addresses.nexusModsDomain)) urls.insert(ModUrlType::NexusMods, address);
        for (const QString& domain : addresses.discordDomains) {
            if (address.contains(domain)) urls.insert(ModUrlType::Discord, address);
        }
    }
    entry.urls = urls;
    entry.categories = fossicCategoriesFor(mod, names);
    if (!downloads.isEmpty()) entry.downloadReleases = downloads;
    return entry;
}

// Needs mod.threadMeta to be set, as it is dereferenced without a check; convertFossicMods tests
// it before calling. `entry` must be the one built from the same mod.
ForumModIndex fossicThreadFor(const FossicMod& mod, const ModRepoEntry& entry, const FossicNames& names) {
    ForumModIndex thread;
    thread.topicId = mod.threadMeta->tid;
    thread.title = entry.name;
    thread.category = names.categories.value(mod.modCategory, mod.modCategory);
    thread.inModIndex = true;
    thread.gameVersion = entry.gameVersionReq;
    thread.author = entry.getAuthors().join(QStringLiteral(", "));
    thread.replies = mod.threadMeta->heats;
    thread.views = mod.threadMeta->views;
    // The index's update date serves as the thread's creation date.
    thread.createdDate = QDateTime::fromSecsSinceEpoch(mod.updateDate);
    // Finds the latest upload time, counting releases without a download address too. Times 100,
    // none and 300 give 300; with no time at all the creation date is used instead.
    std::optional<qint64> lastUpload;
    for (const FossicRelease& release : mod.releases.value_or(QList<FossicRelease>())) {
        if (release.uploadedAt && (!lastUpload || *release.uploadedAt > *lastUpload)) lastUpload = release.uploadedAt;
    }
    thread.lastPostDate = lastUpload ? QDateTime::fromSecsSinceEpoch(*lastUpload) : thread.createdDate;
    thread.topicUrl = entry.getUrls().value(ModUrlType::Forum);
    return thread;
}

}  // namespace

QList<FossicMod> FossicMod::parseList(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The last argument turns exceptions off: on a syntax error the parser returns a discarded
    // value, which is not an array, so the check below covers both bad text and a wrong top-level
    // type.
    const Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    QList<FossicMod> mods;
    if (!document.is_array()) return mods;
    mods.reserve(static_cast<qsizetype>(document.size()));
    for (const Json& element : document) {
        if (!element.is_object()) continue;
        if (std::optional<FossicMod> mod = fossicMod(element)) mods.append(std::move(*mod));
    }
    return mods;
}

// Entries keep the order of `mods`, and a repeated mod id is not merged, so the file has as many
// items as the list.
FossicCatalogData convertFossicMods(const QList<FossicMod>& mods, const FossicMeta& meta, const QDateTime& now) {
    const FossicNames names = fossicNamesWith(meta);
    FossicCatalogData data;
    data.repoFile.items.reserve(mods.size());
    for (const FossicMod& mod : mods) {
        const ModRepoEntry entry = fossicEntryFor(mod, names, fossicForumUrlFor(mod));
        data.repoFile.items.append(entry);
        // The first mod naming a thread supplies its summary; later mods with the same thread id
        // still get an entry but do not overwrite it.
        if (mod.threadMeta && !data.forumIndex.contains(mod.threadMeta->tid))
            data.forumIndex.insert(mod.threadMeta->tid, fossicThreadFor(mod, entry, names));
    }
    data.repoFile.lastUpdated = now.toString(Qt::ISODateWithMs);
    return data;
}

std::optional<qint64> fossicThreadIdFromUrl(const std::optional<QString>& address) {
    const QString domain = CatalogAddresses::fromBuild().fossicDomain;
    // Most addresses are on other sites: no parse for them.
    if (!address || !address->contains(domain, Qt::CaseInsensitive)) return std::nullopt;
    const QUrl url(*address);
    const QString host = url.host().toLower();
    // The substring test above is only a quick filter, since the domain may also occur in a path
    // or query. Here the host must be the domain itself or end in a dot and the domain, so a
    // subdomain passes and a longer name that merely ends in the same letters does not.
    if (host.isEmpty() || (host != domain && !host.endsWith(QLatin1Char('.') + domain))) return std::nullopt;
    QString id = QUrlQuery(url).queryItemValue(QStringLiteral("tid"));
    // Without a "tid" in the query, the id is taken from the path form: "thread-123-1-1" gives
    // 123.
    if (id.isEmpty()) {
        static const QRegularExpression threadPathTid(QStringLiteral("thread-(\\d+)-"));
        const QRegularExpressionMatch match = threadPathTid.match(*address);
        if (match.hasMatch()) id = match.captured(1);
    }
    bool isNumber = false;
    // Conversion fails on an empty id, on text that is no number and on a number too large for 64
    // bits, and each of these gives none.
    const qint64 threadId = id.toLongLong(&isNumber);
    if (!isNumber) return std::nullopt;
    return threadId;
}

QString decodeFossicText(const QString& text) {
    if (!text.contains(QLatin1Char('&'))) return text;
    QString decoded = text;
    decoded.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    decoded.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    decoded.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    decoded.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    decoded.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    decoded.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // "&amp;" has to come last. Replaced earlier, it would turn "&amp;lt;" into "&lt;", which the
    // "&lt;" step would then decode a second time.
    decoded.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return decoded;
}
