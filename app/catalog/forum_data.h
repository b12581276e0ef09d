#pragma once

// The forum data bundle of the catalog ("forum-data-bundle.json"): a time stamp, one summary
// per forum thread that carries a mod, and each thread's first post, read apart.

#include "catalog/forum_mod_index.h"
#include "utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The forum's own date texts ("March 4, 2024, 09:05:00 PM", English, local time). A text
// that does not fit, an ISO-8601 one too, is no date; a number is milliseconds since the
// epoch.
struct ForumDateHook {
    static std::optional<QDateTime> read(const Json& value);
    static Json write(const std::optional<QDateTime>& value);
};

// One link of a post.
struct ForumLink {
    QString url;
    QString text;
    // Leads off the forum.
    bool isExternal = false;
    // Points at a downloadable file.
    bool isDownloadable = false;

    static ForumLink fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ForumLink&) const = default;
};
Json toJson(const ForumLink& link);

// One thread's first post.
struct ForumModDetails {
    qint64 topicId = 0;
    QString title;
    std::optional<QString> category;
    std::optional<QString> gameVersion;
    QString author;
    std::optional<QString> authorTitle;
    std::optional<qint64> authorPostCount;
    // An absolute address or a path relative to the forum.
    std::optional<QString> authorAvatarPath;
    std::optional<QDateTime> postDate;
    std::optional<QDateTime> lastEditDate;
    std::optional<QStringList> images;
    std::optional<QList<ForumLink>> links;
    std::optional<QDateTime> scrapedAt;
    // The record carries no real post.
    bool isPlaceholderDetail = false;

    // The post's HTML. Kept gzipped (thousands of posts stay in memory while a view shows
    // one); unpacked on the first read, which copies of the record share.
    const QString& contentHtml() const;
    void setContentHtml(const QString& html);
    // Tests only: how many posts have been unpacked so far.
    static int unpackedHtmlCount();

    // Throws RecordMappingException when a required key (topicId, title, author, contentHtml,
    // isPlaceholderDetail) is missing or cannot be converted.
    static ForumModDetails fromJson(const Json& json);
    QString toString() const;
    // Every field, the HTML by its text.
    bool operator==(const ForumModDetails& other) const;

private:
    struct PackedHtml;
    std::shared_ptr<PackedHtml> html_;
};
Json toJson(const ForumModDetails& details);

// The first posts by topic id.
using ForumDetailsByTopicId = QHash<qint64, ForumModDetails>;

struct ForumDataBundle {
    QDateTime updatedAt;
    QList<ForumModIndex> index;

    // From the document's "updatedAt" (ISO-8601) and "index"; the posts ("details") are not
    // read here. Throws RecordMappingException for a document of another shape. An index
    // entry that does not decode is dropped alone (logged once for the bundle).
    static ForumDataBundle fromJson(const Json& json);
    bool operator==(const ForumDataBundle&) const = default;
};

// The bundle of a document's text (ForumDataBundle::fromJson); throws for text that is not a
// JSON object.
ForumDataBundle forumDataBundleFromText(const QString& text);

// The posts of a bundle's text ("details", keyed by the topic id as decimal text). An entry
// whose key is no number or whose value does not decode is skipped. Throws for text that is
// not a JSON object.
ForumDetailsByTopicId parseForumDetails(const QString& text);
