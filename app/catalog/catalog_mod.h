#pragma once

#include "catalog/forum_llm_data.h"
#include "catalog/mod_image_source.h"
#include "catalog/mod_repo_entry.h"
#include "models/mod.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One catalog entry merged with its forum thread, first post, AI data and linked installed
// mod: what every catalog view shows.
struct CatalogMod {
    ModRepoEntry entry;
    // The entry's name when not empty, else the forum post's title, else the forum index's
    // title, else "???".
    QString name;
    QString authors;
    std::optional<QString> partOfThreadTitle;
    std::optional<QString> authorTitle;
    std::optional<qint64> authorPostCount;
    std::optional<QString> authorAvatarUrl;
    // Plain texts: trimmed, Markdown removed, none when nothing is left.
    std::optional<QString> catalogSummary;
    std::optional<QString> catalogDescription;
    std::optional<QString> installedModDescription;
    std::optional<QString> aiSentence;
    std::optional<QString> aiParagraph;
    std::optional<ForumLlmMod> llmMod;
    std::optional<ForumLlmChangelog> changelog;
    QList<ForumLlmSupportLink> supportLinks;
    std::optional<QString> saveCompatibility;
    std::optional<QString> sourceCodeUrl;
    std::optional<QString> license;
    std::optional<ModImageSource> image;
    std::optional<QString> category;
    // The forum post's date, else the forum index's creation date, else the entry's
    // dateTimeCreated.
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> editedAt;
    // The forum index's counts and last post; absent without a forum index record.
    std::optional<qint64> views;
    std::optional<qint64> replies;
    std::optional<QString> topicUrl;
    std::optional<QDateTime> lastPostDate;
    // "download", "discord", "index", "forum", "wip", "archived", "sourceCode".
    QStringList attributeKeys;
    std::optional<Mod> installedMod;

    // The license when it is one http or https address.
    std::optional<QString> licenseUrl() const;

    bool operator==(const CatalogMod&) const = default;
};

// The catalog page's sort orders, in member order.
enum class CatalogSortKey { name, date, version, mostViewed, mostReplies, lastActivity };

// "Name", "Newest", "Game Version", "Popular", "Most Discussed", "Recently Active".
QString catalogSortKeyLabel(CatalogSortKey key);
