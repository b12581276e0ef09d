#pragma once

// The records of the catalog file ("ModRepo.json"): the whole file, one mod, one release and
// one image. The Fossic conversion and the entries split from multi-mod forum threads use the
// same records, so every reader sees one shape.

#include "utils/enum_table.h"
#include "utils/json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The kinds of web address a catalog entry lists, in their stored order.
enum class ModUrlType { Forum, Discord, NexusMods, DirectDownload, DownloadPage };
HALYX_ENUM_TABLE(ModUrlType, Forum, false,  //
                 {ModUrlType::Forum, "Forum", "Forum"}, {ModUrlType::Discord, "Discord", "Discord"},
                 {ModUrlType::NexusMods, "NexusMods", "NexusMods"},
                 {ModUrlType::DirectDownload, "DirectDownload", "DirectDownload"},
                 {ModUrlType::DownloadPage, "DownloadPage", "DownloadPage"});

// Where a catalog entry was gathered from, in their stored order.
enum class ModSource { Index, ModdingSubforum, Discord, NexusMods };
HALYX_ENUM_TABLE(ModSource, Index, false,  //
                 {ModSource::Index, "Index", "Index"},
                 {ModSource::ModdingSubforum, "ModdingSubforum", "ModdingSubforum"},
                 {ModSource::Discord, "Discord", "Discord"}, {ModSource::NexusMods, "NexusMods", "NexusMods"});

// The member's name ("NexusMods").
QString modSourceName(ModSource source);
// "ModSource." followed by the member's name, as the catalog search matches it.
QString toString(ModSource source);

// One downloadable release of a mod.
struct ModRepoDownload {
    QString url;
    std::optional<QString> label;
    std::optional<QString> fileName;
    std::optional<QString> gameVersion;
    std::optional<QString> modVersion;
    std::optional<qint64> fileSizeBytes;
    std::optional<qint64> downloadCount;
    std::optional<QDateTime> uploadedAt;

    static ModRepoDownload fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ModRepoDownload&) const = default;
};
Json toJson(const ModRepoDownload& download);

// One image of a mod.
struct ModRepoImage {
    QString id;
    std::optional<QString> filename;
    std::optional<QString> description;
    std::optional<QString> contentType;
    std::optional<qint64> size;
    std::optional<QString> url;
    std::optional<QString> proxyUrl;

    static ModRepoImage fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ModRepoImage&) const = default;
};
Json toJson(const ModRepoImage& image);

// A mod's images under their keys, in file order.
using ModRepoImages = QList<std::pair<QString, ModRepoImage>>;

// One mod of the online catalog, as its catalog file describes it.
struct ModRepoEntry {
    // May be empty in the data; the catalog then falls back to forum titles.
    QString name;
    std::optional<QString> summary;
    std::optional<QString> description;
    std::optional<QString> modVersion;
    // The game version the mod requires; ".97a" and "97a" are read as "0.97a".
    std::optional<QString> gameVersionReq;
    std::optional<QStringList> gameVersions;
    std::optional<QString> modId;
    std::optional<QStringList> authorsList;
    std::optional<QMap<ModUrlType, QString>> urls;
    std::optional<QList<ModSource>> sources;
    std::optional<QStringList> categories;
    std::optional<ModRepoImages> images;
    std::optional<QList<ModRepoDownload>> downloadReleases;
    std::optional<QDateTime> dateTimeCreated;
    std::optional<QDateTime> dateTimeEdited;
    // The forum thread this entry was split from (one of several mods it offers); such an
    // entry is never linked to an installed mod by its id.
    std::optional<QString> partOfThreadTitle;

    // The addresses by kind; empty when the entry lists none.
    QMap<ModUrlType, QString> getUrls() const { return urls.value_or(QMap<ModUrlType, QString>()); }
    QStringList getAuthors() const { return authorsList.value_or(QStringList()); }
    QStringList getCategories() const { return categories.value_or(QStringList()); }
    QList<ModSource> getSources() const { return sources.value_or(QList<ModSource>()); }
    // The authors without repeats (compared ignoring case), as first written.
    QStringList getAuthorsDeduplicated() const;
    // The page to open as the mod's web page: its forum thread, else its Nexus Mods page.
    std::optional<QString> getBestWebsiteUrl() const;

    static ModRepoEntry fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ModRepoEntry&) const = default;
};
Json toJson(const ModRepoEntry& entry);

// The game version a catalog names, as the catalog file means it: ".97a" gives "0.97a" and a
// text starting with two digits ("97a-RC11", "10.0") gets "0." in front; anything else stays
// as written, white space included.
QString normalizeCatalogGameVersion(const QString& version);

// The whole catalog file.
struct ModRepoFile {
    QList<ModRepoEntry> items;
    // When the catalog was produced; never parsed.
    QString lastUpdated;

    // Throws for text that is not JSON, a file without "items" or "lastUpdated", or an entry
    // that lacks its name. A value this version does not know (an address kind, a source, a
    // date form) is dropped alone and logged once for the file.
    static ModRepoFile fromJson(const QString& text);
    static ModRepoFile fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ModRepoFile&) const = default;
};
Json toJson(const ModRepoFile& file);
