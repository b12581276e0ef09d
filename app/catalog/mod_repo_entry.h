#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The kinds of web address a catalog entry lists, in their stored order.
enum class ModUrlType { Forum, Discord, NexusMods, DirectDownload, DownloadPage };

// Where a catalog entry was gathered from, in their stored order.
enum class ModSource { Index, ModdingSubforum, Discord, NexusMods };

// The member's name ("NexusMods").
QString modSourceName(ModSource source);
// "ModSource." followed by the member's name, as the catalog search matches it.
QString toString(ModSource source);

// One mod of the online catalog, as its catalog file describes it.
struct ModRepoEntry {
    // May be empty in the data; the catalog then falls back to forum titles.
    QString name;
    std::optional<QString> description;
    std::optional<QString> modVersion;
    // The game version the mod requires.
    std::optional<QString> gameVersionReq;
    std::optional<QStringList> authorsList;
    std::optional<QMap<ModUrlType, QString>> urls;
    std::optional<QList<ModSource>> sources;
    std::optional<QStringList> categories;
    std::optional<QDateTime> dateTimeCreated;

    // The addresses by kind; empty when the entry lists none.
    QMap<ModUrlType, QString> getUrls() const { return urls.value_or(QMap<ModUrlType, QString>()); }
    // The page to open as the mod's web page: its forum thread, else its Nexus Mods page.
    std::optional<QString> getBestWebsiteUrl() const;

    bool operator==(const ModRepoEntry&) const = default;
};
