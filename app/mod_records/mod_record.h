#pragma once

// What Halyx has learnt about each mod, source by source: the installed folder, the
// version-checker file, the online catalog, Halyx's own download history and the forum
// index. The user may override fields of a source; the merged view takes the user's value
// where there is one.

#include "utils/insertion_ordered_map.h"
#include "utils/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>

// ---- Sources --------------------------------------------------------------------------------
// Every field may be null; in an override a null field is not overridden. `lastSeen`: when the
// data was last gathered (null in an override).

struct InstalledSource {
    static constexpr const char* sourceType = "installed";
    std::optional<QString> name;
    std::optional<QString> author;
    // The absolute path of the installed variant's folder.
    std::optional<QString> installPath;
    std::optional<QString> version;
    std::optional<QDateTime> lastSeen;
    bool operator==(const InstalledSource&) const = default;
};

struct VersionCheckerSource {
    static constexpr const char* sourceType = "versionChecker";
    std::optional<QString> forumThreadId;
    std::optional<QString> nexusModsId;
    std::optional<QString> directDownloadUrl;
    std::optional<QString> changelogUrl;
    std::optional<QString> masterVersionFileUrl;
    std::optional<QDateTime> lastSeen;
    bool operator==(const VersionCheckerSource&) const = default;
};

struct CatalogSource {
    static constexpr const char* sourceType = "catalog";
    std::optional<QString> name;
    std::optional<QStringList> authors;
    std::optional<QString> forumUrl;
    std::optional<QString> nexusUrl;
    std::optional<QString> discordUrl;
    std::optional<QString> directDownloadUrl;
    std::optional<QString> downloadPageUrl;
    std::optional<QString> forumThreadId;
    std::optional<QString> nexusModsId;
    std::optional<QStringList> categories;
    std::optional<QDateTime> lastSeen;
    bool operator==(const CatalogSource&) const = default;
};

struct DownloadHistorySource {
    static constexpr const char* sourceType = "downloadHistory";
    // The address the archive was downloaded from.
    std::optional<QString> lastDownloadedFrom;
    std::optional<QDateTime> lastDownloadedAt;
    std::optional<QDateTime> lastSeen;
    bool operator==(const DownloadHistorySource&) const = default;
};

struct ForumDataSource {
    static constexpr const char* sourceType = "forumData";
    std::optional<qint64> topicId;
    std::optional<qint64> views;
    std::optional<qint64> replies;
    std::optional<QDateTime> lastPostDate;
    std::optional<QString> lastPostBy;
    std::optional<QDateTime> createdDate;
    std::optional<bool> isWip;
    std::optional<bool> isArchived;
    std::optional<bool> inModIndex;
    std::optional<QString> category;
    std::optional<QString> gameVersion;
    std::optional<QString> thumbnailPath;
    std::optional<QDateTime> lastSeen;
    bool operator==(const ForumDataSource&) const = default;
};

using ModRecordSource =
    std::variant<InstalledSource, VersionCheckerSource, CatalogSource, DownloadHistorySource, ForumDataSource>;
using ModRecordSourceMap = InsertionOrderedMap<ModRecordSource>;

// The kind's discriminator, which is also its key in a record's maps: "installed", ...
QString sourceTypeOf(const ModRecordSource& source);
std::optional<QDateTime> lastSeenOf(const ModRecordSource& source);
// "InstalledSource(name: ..., lastSeen: ...)".
QString toString(const ModRecordSource& source);

// The address as records keep it: without user name, password and query, so no credential
// or token of a download link is written to the records file.
QString recordableDownloadAddress(const QString& address);

// ---- Records --------------------------------------------------------------------------------

struct ModRecord {
    // The mod id, or for a catalog entry no installed mod is linked to its syntheticKey.
    QString recordKey;
    // Null for a catalog-only record.
    std::optional<QString> modId;
    std::optional<QDateTime> firstSeen;
    // Gathered data, at most one source per type, keyed by sourceTypeOf.
    ModRecordSourceMap sources;
    // The user's values, keyed and typed the same way.
    ModRecordSourceMap userOverrides;

    // The sources with the overrides applied field by field (lastSeen stays the gathered one);
    // an override of another kind than its source is taken whole.
    ModRecordSourceMap resolvedSources() const;
    std::optional<InstalledSource> installed() const;
    std::optional<VersionCheckerSource> versionChecker() const;
    std::optional<CatalogSource> catalog() const;
    std::optional<DownloadHistorySource> downloadHistory() const;
    std::optional<ForumDataSource> forumData() const;
    // Installed name, then catalog name; each once.
    QStringList allNames() const;
    // Installed author, then the catalog's authors; each once.
    QStringList allAuthors() const;
    // The version checker's, else the catalog's.
    std::optional<QString> forumThreadId() const;
    std::optional<QString> nexusModsId() const;
    std::optional<QString> downloadedFrom() const;

    // Both records describe the same mod: the newer of each gathered source (the argument's
    // on equal times or when this one has no time), this record's overrides first, the mod id
    // as key when either has one, and the earlier firstSeen.
    ModRecord merge(const ModRecord& other) const;

    // "catalog:" and a slug of a catalog entry's name: lower case, only a-z, 0-9, blanks and
    // "-" kept, trimmed, blank runs as one "-".
    static QString syntheticKey(const QString& name);

    struct Changes {
        std::optional<QString> recordKey = {};
        std::optional<std::optional<QString>> modId = {};
        std::optional<std::optional<QDateTime>> firstSeen = {};
        std::optional<ModRecordSourceMap> sources = {};
        std::optional<ModRecordSourceMap> userOverrides = {};
    };
    ModRecord copyWith(const Changes& changes) const;

    // "ModRecord(recordKey: ..., ..., downloadedFrom: ...)": the fields, then the derived values.
    QString toString() const;

    bool operator==(const ModRecord&) const = default;
};

// The content of the records file.
struct ModRecords {
    InsertionOrderedMap<ModRecord> records;
    bool operator==(const ModRecords&) const = default;
};

// A new record of a mod (key and mod id the id, first seen `now`), or `existing`, with the
// gathered download history set to the (recordable) address, downloaded and seen `now`.
ModRecord withDownloadHistory(const std::optional<ModRecord>& existing, const QString& modId,
                              const QString& address, const QDateTime& now);

// ---- JSON -----------------------------------------------------------------------------------
// Every field written (null as null) in declaration order, a source ending with "sourceType";
// date-times as ISO-8601 UTC text with milliseconds. Reading accepts ISO text or milliseconds
// since the epoch and ignores unknown keys; it throws RecordMappingException for a source
// without a known "sourceType" and for a record without "recordKey".

// "2025-03-01T09:15:02.123Z".
QString recordDateTimeText(const QDateTime& value);

Json toJson(const ModRecordSource& source);
Json toJson(const ModRecord& record);
Json toJson(const ModRecords& records);
ModRecordSource modRecordSourceFromJson(const Json& json);
ModRecord modRecordFromJson(const Json& json);
ModRecords modRecordsFromJson(const Json& json);
QString toJsonText(const ModRecords& records);
ModRecords modRecordsFromJsonText(const QString& text);
