#pragma once

// The Fossic forum's mod index and its conversion into the catalog's own records, so that the
// rest of the catalog works the same on either source.

#include "catalog/forum_mod_index.h"
#include "catalog/mod_repo_entry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct FossicRelease {
    QString gameVersion;
    QString modVersion;
    std::optional<QString> displayName;
    std::optional<qint64> downloadCount;
    std::optional<QString> fileName;
    std::optional<qint64> fileSize;
    // Seconds since 1970.
    std::optional<qint64> uploadedAt;
    std::optional<QString> downloadUrl;

    bool operator==(const FossicRelease&) const = default;
};

struct FossicThreadMeta {
    qint64 tid = 0;
    qint64 views = 0;
    // Taken as the thread's reply count.
    qint64 heats = 0;

    bool operator==(const FossicThreadMeta&) const = default;
};

struct FossicMod {
    QString modInfoType = QStringLiteral("original");
    QString modId;
    QString modNameCn;
    QStringList authorNames;
    QStringList translatorNames;
    QString modCategory;
    QStringList gameVersions;
    QString modVersion;
    std::optional<QList<FossicRelease>> releases;
    QString shortDescription;
    QString language;
    // Seconds since 1970.
    qint64 updateDate = 0;
    QStringList publishUrls;
    std::optional<FossicThreadMeta> threadMeta;

    // The index's records; text that is not JSON, or JSON that is not a list, gives none.
    // Records without "mod_id" or "mod_name_cn" are skipped. Throws RecordMappingException
    // when a number or list key holds another type.
    static QList<FossicMod> parseList(const QString& text);

    bool operator==(const FossicMod&) const = default;
};

// The fetched display names of the Fossic keys; empty when a fetch failed.
struct FossicMeta {
    QMap<QString, QString> categories;
    QMap<QString, QString> languages;
};

struct FossicCatalogData {
    ModRepoFile repoFile;
    // The thread summaries made for the converted entries, by Fossic thread id.
    ForumIndexByTopicId forumIndex;

    bool operator==(const FossicCatalogData&) const = default;
};

// The index as a catalog file and forum index; `now` becomes the file's lastUpdated.
FossicCatalogData convertFossicMods(const QList<FossicMod>& mods, const FossicMeta& meta, const QDateTime& now);

// The thread id of a Fossic forum address (its "tid", else the digits of "thread-<id>-"),
// none for an address on another host.
std::optional<qint64> fossicThreadIdFromUrl(const std::optional<QString>& address);

// The seven HTML references Fossic texts carry, decoded once ("&amp;lt;" stays "&lt;").
QString decodeFossicText(const QString& text);
